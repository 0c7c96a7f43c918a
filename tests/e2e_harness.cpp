/*
 * Runs the built binary and other commands through the shell and hands their exit status and
 * output back as strings. A test makes a directory, writes its inputs there, runs the tool in it
 * and then reads or lists what is left; the answers and captured streams live beside that
 * directory, so a listing shows only the test's inputs and what the tool wrote. The directories
 * are remembered in one shared list and removed when the program exits. The prompt texts are kept
 * here too, so that tests can compare a whole dialogue.
 */
#include "e2e_harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Every directory made for a test is removed when the test program ends.
static std::vector<std::string>& made_dirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

// The error code keeps remove_all from throwing on a file system error, so one directory that
// cannot be removed does not stop the rest.
static void remove_made_dirs() {
    for (const std::string& dir : made_dirs()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nb-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in a null byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) std::abort();
    // The list is empty only on the first call, so the handler is registered once. Calling
    // made_dirs() first matters: exit handlers and static destructors run in reverse order, so the
    // list is still alive when the handler reads it.
    if (made_dirs().empty()) std::atexit(remove_made_dirs);
    made_dirs().push_back(name.data());
    return name.data();
}

// A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int run_command(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
    int status = ::pclose(pipe);
    // A command ended by a signal is reported as a shell would: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

tool_run run_tool(const std::string& dir, const std::string& answers, const std::string& prefix,
                  const std::string& wrapper) {
    // For /tmp/x this gives /tmp/x/../x, so the helper files become /tmp/x.answers and so on,
    // outside the directory that tests list.
    std::string base = dir + "/../" + dir.substr(dir.rfind('/') + 1);
    std::string answers_path = base + ".answers";
    std::string out_path = base + ".out";
    std::string status_path = base + ".status";
    write_file(answers_path, answers);
    // The tool's stdout goes through a pipe, so a file-size limit in `prefix`
    // limits only the files the tool writes.
    std::string command = "cd " + shell_quoted(dir) + " && { ( " + prefix + " " + wrapper + " " +
                          shell_quoted(NB_BINARY) + " < " + shell_quoted(answers_path) +
                          " 2>&1; echo $? > " + shell_quoted(status_path) + " ) | cat > " +
                          shell_quoted(out_path) + "; }";
    std::system(("sh -c " + shell_quoted(command)).c_str());
    tool_run run;
    // The pipeline's own status is that of cat, so the tool's status comes from the file written
    // by echo. If that file is missing or empty, the result is -1.
    std::string status = read_file(status_path);
    run.status = status.empty() ? -1 : std::stoi(status);
    run.stdout_text = read_file(out_path);
    for (const std::string& path : {answers_path, out_path, status_path}) ::unlink(path.c_str());
    return run;
}

command_run run_with_args(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& input) {
    std::string base = dir + "/../" + dir.substr(dir.rfind('/') + 1);
    std::string out_path = base + ".stdout";
    std::string err_path = base + ".stderr";
    // Without input the tool meets end of file at once instead of reading the terminal of the test
    // run.
    std::string in_path = "/dev/null";
    if (!input.empty()) {
        in_path = base + ".stdin";
        write_file(in_path, input);
    }
    std::string command = "cd " + shell_quoted(dir) + " && " + shell_quoted(NB_BINARY);
    for (const std::string& arg : args) command += " " + shell_quoted(arg);
    command += " < " + shell_quoted(in_path) + " > " + shell_quoted(out_path) + " 2> " +
               shell_quoted(err_path);
    // There is no pipe here, so the shell's exit status is the tool's own.
    int status = std::system(("sh -c " + shell_quoted(command)).c_str());
    command_run run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    ::unlink(out_path.c_str());
    ::unlink(err_path.c_str());
    // Without input the path is /dev/null, which must not be unlinked.
    if (!input.empty()) ::unlink(in_path.c_str());
    return run;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, which run_tool relies on for a missing
// status file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool file_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) return names;
    while (dirent* item = ::readdir(handle)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(handle);
    // readdir promises no order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string banner_and_name_prompt() {
    return "number-bookmarks: writes each bookmark's section number into its title\n"
           "Numbers 1, 1.2, 1.2.3 and annexes A, A.1, B; the rest of the file keeps its bytes\n"
           "Name of .pdf file: ";
}

std::string settings_prompts() {
    return "\nClose all bookmarks (Y/n)? "
           "\nSome files have bookmarks before section 1, e.g. for the table\n"
           "of contents.  These can be skipped over.\n"
           "How many bookmarks to skip at the front: "
           "\nSome files have annexes that should be numbered A, A.1, B, B.1...\n"
           "(use 0 for no annexes)\n"
           "Last decimal top-level number before numbering as annexes: ";
}

// Piped answers are not echoed, so the text after a prompt follows it directly, with no line feed
// in between.
std::string expected_run(const std::string& name, const std::string& rest) {
    return banner_and_name_prompt() + "Output file name is " + name + "\n" + settings_prompts() +
           rest;
}

// The search starts before the last character, so a final line feed is not taken for the start of
// a line: "a\nb\n" gives "b\n", and "a\nb" gives "b".
std::string last_line(const std::string& text) {
    size_t end = text.size() > 0 ? text.size() - 1 : 0;
    size_t start = text.rfind('\n', end > 0 ? end - 1 : 0);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

std::vector<std::string> joined(std::vector<std::string> options,
                                const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}
