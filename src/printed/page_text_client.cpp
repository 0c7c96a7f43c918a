/*
 * Asks the helper for page words and folded titles over one socket pair that serves as the child's
 * standard input and output. run_helper builds the request, forks, exchanges bytes, closes the
 * socket, waits for the child and only then parses, so the whole answer sits in memory before its
 * first line is read. One deadline on the monotonic clock covers both the exchange and the wait. A
 * reply counts only when it parses to its last byte and the child exits with status 0; otherwise
 * its pages and titles are emptied. read_page_text turns exceptions into failed replies.
 */
#include "printed/page_text_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <new>
#include <string_view>

#include "printed/helper_lines.h"

namespace {

constexpr std::string_view helper_name = "number-bookmarks-page-text";

// A reply beyond these is a fault of the helper, not a document: no page holds a
// million words, no word a megabyte.
constexpr size_t max_words_per_page = 1'000'000;
// Applies to each length the reply announces, so the two lengths parse_word adds together come to
// 2 MiB at most and cannot overflow.
constexpr size_t max_string = size_t{1} << 20;
// The size limit grows with the pages asked: 10 pages allow 16 + 10 = 26 MiB, and from 1008 pages
// on the 1 GiB cap holds.
constexpr size_t reply_base = size_t{16} << 20;
constexpr size_t reply_per_page = size_t{1} << 20;
constexpr size_t reply_cap = size_t{1} << 30;
constexpr double max_coordinate = 1e7;

// Found from the running executable's own location, so neither the working directory nor PATH
// matters. readlink writes no terminating zero, hence the string built from its length. An empty
// result means the path could not be found.
std::string helper_path() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    const std::string exe(self, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return exe.substr(0, slash + 1) + std::string(helper_name);
}

// The byte count goes before the bytes, so a newline inside a path or title cannot be taken for
// the end of the field. "path" with "a.pdf" becomes "path 5", then "a.pdf", each on its own line;
// with an empty key, as for titles, the first line is the count alone.
void put_string(std::string& out, std::string_view key, std::string_view bytes) {
    if (!key.empty()) out.append(key).append(" ");
    out.append(std::to_string(bytes.size())).append("\n").append(bytes).append("\n");
}

// A password that was given but is empty is still sent, with length 0; one not given has no line
// at all. Pages 3 and 7 go out as "pages 2" and then "3 7"; with no pages, that second line is
// there but empty.
std::string request_bytes(const page_text_request& request) {
    std::string out(page_text_magic);
    out += '\n';
    put_string(out, "path", request.input_path);
    if (request.password.given) put_string(out, "password", request.password.text);
    out += "pages " + std::to_string(request.pages.size()) + "\n";
    for (size_t i = 0; i < request.pages.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(request.pages[i]);
    }
    out += "\ntitles " + std::to_string(request.titles.size()) + "\n";
    for (const std::string& title : request.titles) put_string(out, "", title);
    out += "end\n";
    return out;
}

// Monotonic, so that setting the system clock during a run neither cuts the deadline short nor
// stretches it.
double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A plain record without a destructor: run_helper has to close the socket, which is the tool's end
// of the pair, and see that the pid is reaped.
struct child {
    pid_t pid = -1;
    int socket = -1;  // the child's standard input and output
};

// What the child sets before exec, worked out before fork.
struct child_limits {
    bool limit_memory = false;
    rlimit memory{};
    int open_files = 1024;  // where to stop closing descriptors if close_range fails
};

child_limits limits_for(int64_t memory_bytes) {
    child_limits limits;
    rlimit current{};
#if !defined(NB_SANITIZE)
    if (memory_bytes > 0 && getrlimit(RLIMIT_AS, &current) == 0) {
        // Never above a limit the tool itself runs under.
        const auto wanted = static_cast<rlim_t>(memory_bytes);
        // Raising a hard limit takes privilege, and a failed setrlimit ends the child with 127, so
        // the value is lowered instead: 2 GiB wanted under a hard limit of 1 GiB gives 1 GiB.
        const rlim_t value =
            current.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, current.rlim_max);
        limits.limit_memory = true;
        limits.memory = {value, value};
    }
#else
    (void)memory_bytes;
#endif
    // An unlimited count keeps the default of 1024, and 65536 is the most otherwise, so the
    // fallback loop that closes descriptors one by one stays bounded.
    if (getrlimit(RLIMIT_NOFILE, &current) == 0 && current.rlim_cur != RLIM_INFINITY) {
        limits.open_files = static_cast<int>(std::min<rlim_t>(current.rlim_cur, 65536));
    }
    return limits;
}

// Only async-signal-safe calls between fork and exec: the tool may run threads.
[[noreturn]] void exec_helper(int socket, const char* path, const child_limits& limits,
                              pid_t tool) {
    // Ends with the tool, however the tool ends (a signal, SIGKILL among them):
    // a helper stuck on a page would otherwise run on alone, past its wall limit,
    // which only the tool keeps. Where the tool is gone already, so is the run.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != tool) _exit(127);
    // The socket pair is close-on-exec, but the copies dup2 makes are not, so they outlive exec.
    // What the helper writes to standard error is dropped.
    const int null = open("/dev/null", O_WRONLY);
    if (dup2(socket, STDIN_FILENO) < 0 || dup2(socket, STDOUT_FILENO) < 0 || null < 0 ||
        dup2(null, STDERR_FILENO) < 0) {
        _exit(127);
    }
    // Run after the dup2 calls, since it also closes the originals they copied, along with
    // whatever files the tool had open. The loop serves where the kernel refuses close_range.
    if (close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < limits.open_files; ++fd) close(fd);
    }
    if (limits.limit_memory && setrlimit(RLIMIT_AS, &limits.memory) != 0) _exit(127);
    // The helper starts with the default disposition of SIGPIPE and no signal
    // blocked, whatever the tool set for itself.
    struct sigaction default_action {};
    // Ignored signals and the blocked mask both survive exec, so they have to be reset here.
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const argv[] = {const_cast<char*>(path), nullptr};
    // Returns only on failure. status_reason reads the 127 as "could not be started", as it does
    // for the earlier exits in this function.
    execv(path, argv);
    _exit(127);
}

bool start_child(const std::string& path, int64_t memory_bytes, child* c) {
    const child_limits limits = limits_for(memory_bytes);
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    // Taken before fork so that the child can compare it with getppid: a tool that died before
    // prctl took effect would send no death signal.
    const pid_t tool = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(sockets[0]);
        close(sockets[1]);
        return false;
    }
    if (pid == 0) exec_helper(sockets[1], path.c_str(), limits, tool);
    // If the tool kept the child's end open, recv would never report the end of the stream, even
    // after the helper had exited.
    close(sockets[1]);
    fcntl(sockets[0], F_SETFL, fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
    c->pid = pid;
    c->socket = sockets[0];
    return true;
}

// done means that the stream ended or reading failed, not that the reply is complete; parse_reply
// settles that.
enum class exchange_end { done, timed_out, too_large, broken };

// Writes the request and reads the reply at once, so that neither side waits on
// a full buffer, until the child closes its output or the time is up. The
// request goes by send with MSG_NOSIGNAL: a helper that is gone does not raise
// SIGPIPE in the tool.
exchange_end exchange(const child& c, std::string_view request, double deadline, size_t limit,
                      std::string* reply) {
    size_t sent = 0;
    char buffer[65536];
    for (;;) {
        const double left = deadline - now_seconds();
        if (left <= 0) return exchange_end::timed_out;
        // POLLOUT is asked for only while bytes remain to be sent. A socket with room is always
        // writable, so asking for longer would make poll return at once and the loop spin.
        pollfd p{c.socket, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        // Rounded up, so 0.4 ms left waits 1 ms instead of polling with 0. The cap of 1000 seconds
        // keeps the milliseconds within an int; a longer deadline just takes more rounds.
        const int ready = poll(&p, 1, static_cast<int>(std::ceil(std::min(left, 1000.0) * 1000)));
        if (ready < 0 && errno != EINTR) return exchange_end::broken;
        if (ready <= 0) continue;
        if ((p.revents & POLLOUT) != 0 && sent < request.size()) {
            const ssize_t n = send(c.socket, request.data() + sent, request.size() - sent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<size_t>(n);
            // Closes only the sending direction: the helper sees the end of its input and can
            // still write its reply.
            if (n > 0 && sent == request.size()) shutdown(c.socket, SHUT_WR);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                sent = request.size();  // it stopped reading: its reply says why
            }
        }
        // Hang-up and error also lead to recv, which hands over bytes still queued before it
        // reports the end.
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = recv(c.socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return exchange_end::done;
            // A hard read error ends the exchange like a normal close, so what has arrived is
            // still parsed and may hold the helper's own reason.
            if (n < 0 && errno != EAGAIN && errno != EINTR) return exchange_end::done;
            if (n > 0) {
                // Checked before appending, so the stored reply never grows past the limit.
                if (reply->size() + static_cast<size_t>(n) > limit) return exchange_end::too_large;
                reply->append(buffer, static_cast<size_t>(n));
            }
        }
    }
}

// The child's status once it ends, by the deadline; false when it did not end in time.
bool wait_child(pid_t pid, double deadline, int* status) {
    // Polls about once a millisecond. waitpid comes before the clock, so a child that has already
    // ended is still collected when the time is just up.
    for (;;) {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return false;
        if (now_seconds() >= deadline) return false;
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
}

// Waits without a deadline, since SIGKILL cannot be caught or blocked. The loop repeats only when
// a signal interrupts the wait, and the reaping leaves no zombie behind.
void kill_child(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The whole field must be one number: "12.5x" is refused. The isfinite test is needed because
// from_chars accepts "inf" and "nan". The bound applies to font sizes as well as coordinates.
bool parse_real(std::string_view text, double* value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return !text.empty() && ec == std::errc{} && ptr == end && std::isfinite(*value) &&
           std::fabs(*value) <= max_coordinate;
}

// A word is one line of five reals, the line index and two byte lengths, followed by both strings
// back to back. Lengths 5 and 4 take nine bytes, the first five the printed text and the last four
// the folded one. The folded length may be 0, since a word made of dashes folds to nothing.
bool parse_word(line_cursor& c, text_word* w) {
    std::string_view line = take_line(c);
    double* const reals[] = {&w->x0, &w->y0, &w->x1, &w->y1, &w->font_size};
    for (double* real : reals) {
        if (!parse_real(take_field(line), real)) return false;
    }
    int64_t index = 0, text_size = 0, folded_size = 0;
    if (!parse_integer(take_field(line), 0, INT32_MAX, &index) ||
        !parse_integer(take_field(line), 1, max_string, &text_size) ||
        !parse_integer(line, 0, max_string, &folded_size)) {
        return false;
    }
    w->line = static_cast<int32_t>(index);
    const std::string_view both = take_bytes(c, static_cast<size_t>(text_size + folded_size));
    if (!c.ok) return false;
    w->text = both.substr(0, static_cast<size_t>(text_size));
    w->folded = both.substr(static_cast<size_t>(text_size));
    return c.ok;
}

// The page index is parsed with the range asked to asked, so an answer for another page fails like
// a malformed number.
bool parse_page(line_cursor& c, int32_t asked, page_words* page) {
    std::string_view line = take_line(c);
    int64_t index = 0, rotate = 0, words = 0;
    page_geometry& g = page->geometry;
    if (!c.ok || take_field(line) != "page" ||
        !parse_integer(take_field(line), asked, asked, &index) ||
        !parse_integer(take_field(line), 0, 270, &rotate) || rotate % 90 != 0 ||
        !parse_real(take_field(line), &g.crop_x0) || !parse_real(take_field(line), &g.crop_y0) ||
        !parse_real(take_field(line), &g.crop_x1) || !parse_real(take_field(line), &g.crop_y1) ||
        !parse_integer(line, 0, max_words_per_page, &words)) {
        return false;
    }
    page->page = asked;
    g.rotate = static_cast<int32_t>(rotate);
    int32_t previous_line = -1;
    for (int64_t i = 0; i < words; ++i) {
        text_word w;
        // Lines are numbered from 0 in reading order, none skipped.
        if (!parse_word(c, &w) || w.line < std::max(previous_line, 0) ||
            w.line > previous_line + 1) {
            return false;
        }
        previous_line = w.line;
        page->words.push_back(std::move(w));
    }
    return true;
}

// "failed REASON" from the helper, made safe to print: printable ASCII, short.
std::string helper_reason(std::string_view line) {
    // Works byte by byte, so a two-byte UTF-8 character becomes two question marks. The limit is
    // 200 bytes.
    std::string reason;
    for (const char ch : line.substr(0, 200)) reason += (ch >= ' ' && ch <= '~') ? ch : '?';
    return reason;
}

// Only looks ahead and leaves the cursor where it is, so parse_reply can test for a failure line
// wherever the next record could begin. The 7 is the length of "failed " with its space.
bool is_failure(std::string_view rest, std::string* reason) {
    if (rest.substr(0, 7) != "failed ") return false;
    const size_t end = rest.find('\n');
    *reason = helper_reason(rest.substr(7, end == std::string_view::npos ? rest.size() : end - 7));
    return true;
}

// The reply into `reply`; false with the reason when it is not one, or says the helper failed.
// `said_failed` tells a failure the helper reported from a reply cut short.
bool parse_reply(std::string_view bytes, const page_text_request& request, page_text_reply* reply,
                 bool* said_failed) {
    line_cursor c{bytes};
    std::string failure;
    const auto fail = [&](const std::string& why) {
        reply->reason = "page-text helper failed: " + why;
        return false;
    };
    const auto helper_failed = [&] {
        *said_failed = true;
        return fail(failure);
    };
    if (take_line(c) != page_text_magic) return fail("no reply");
    if (is_failure(c.rest, &failure)) return helper_failed();
    int64_t page_count = 0;
    take_keyed(c, "pages", INT32_MAX, &page_count);
    // Stored before any page is parsed, and run_helper does not clear it, so a failed reply can
    // still tell how many pages there are.
    reply->page_count = static_cast<int32_t>(page_count);
    for (const int32_t asked : request.pages) {
        // Tested before the page itself; otherwise the helper's own reason would be lost to "a
        // reply out of bounds".
        if (is_failure(c.rest, &failure)) return helper_failed();
        page_words page;
        if (!c.ok || !parse_page(c, asked, &page)) return fail("a reply out of bounds");
        reply->pages.push_back(std::move(page));
    }
    if (is_failure(c.rest, &failure)) return helper_failed();
    int64_t titles = 0;
    if (!take_keyed(c, "titles", INT32_MAX, &titles) ||
        static_cast<size_t>(titles) != request.titles.size())
        return fail("a reply out of bounds");
    for (int64_t i = 0; i < titles && c.ok; ++i) {
        int64_t size = 0;
        if (!parse_integer(take_line(c), 0, max_string, &size)) c.ok = false;
        reply->folded_titles.emplace_back(take_bytes(c, static_cast<size_t>(size)));
    }
    // "end" must be the last line with nothing after it, which catches both a reply cut short and
    // extra bytes.
    if (!c.ok || take_line(c) != "end" || !c.rest.empty()) return fail("a reply out of bounds");
    return true;
}

std::string status_reason(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "could not be started";
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

page_text_reply run_helper(const page_text_request& request) {
    page_text_reply reply;
    const std::string path = helper_path();
    // Tested ahead of the fork so that an absent helper gets its own reason, apart from one that
    // fails to start.
    if (path.empty() || access(path.c_str(), X_OK) != 0) {
        reply.reason = "page-text helper missing";
        return reply;
    }
    // The clock starts before the fork, so starting the child counts too. Negative seconds become
    // 0, and the exchange then times out on its first round.
    const double deadline = now_seconds() + std::max(request.seconds, 0.0);
    const size_t limit = std::min(reply_cap, reply_base + reply_per_page * request.pages.size());
    const std::string bytes = request_bytes(request);
    child c;
    if (!start_child(path, request.memory_bytes, &c)) {
        reply.reason = "page-text helper failed: could not be started";
        return reply;
    }
    std::string answer;
    const exchange_end end = exchange(c, bytes, deadline, limit, &answer);
    // Closed before the wait, so a helper still using the socket has its reads end and its writes
    // fail instead of blocking until the deadline.
    close(c.socket);
    int status = 0;
    // When the exchange did not end as done, wait_child is skipped and kill_child does the
    // reaping. A child that closes its output but runs on past the deadline is killed too, and
    // reported as timed out.
    if (end != exchange_end::done || !wait_child(c.pid, deadline, &status)) {
        kill_child(c.pid);
        reply.reason = end == exchange_end::too_large ? "page-text helper failed: a reply too large"
                       : end == exchange_end::broken  ? "page-text helper failed: no reply"
                                                      : "page-text helper timed out";
        return reply;
    }
    bool said_failed = false;
    const bool parsed = parse_reply(answer, request, &reply, &said_failed);
    const bool exited_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    reply.ok = parsed && exited_ok;
    // A crash often cuts the reply short, so the exit status replaces the parser's complaint, but
    // not a reason the helper gave itself. With exit status 0 the parser's reason stands.
    if (!exited_ok && !said_failed) {
        reply.reason = "page-text helper failed: " + status_reason(status);
    }
    if (!reply.ok) {
        reply.pages.clear();
        reply.folded_titles.clear();
    }
    return reply;
}

}  // namespace

// Each handler fills a fresh reply, so nothing half-read from run_helper gets out.
page_text_reply read_page_text(const page_text_request& request) {
    try {
        return run_helper(request);
    } catch (const std::bad_alloc&) {
        page_text_reply reply;
        reply.reason = "page-text helper failed: out of memory in the tool";
        return reply;
    } catch (...) {
        page_text_reply reply;
        reply.reason = "page-text helper failed: the reply could not be read";
        return reply;
    }
}
