// The command line's passwords and -i, through the built binary, with the
// outputs read back by qpdf and MuPDF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_harness.h"
#include "update_readers.h"

namespace {

// The two values differ, so each row has to name the one its result is opened with. Both are
// unusual strings, so a search of the tool's output for them does not match ordinary text by
// chance.
const std::string user_password = "u-Secret-17";
const std::string owner_password = "o-Secret-42";

std::string sample() { return read_file(NB_SOURCE_DIR "/examples/sample.pdf"); }

// `rest` begins with the key length, followed by the options for it, and the closing "--" ends
// qpdf's group of encryption options. Quoting matters for an empty user password, which must still
// reach qpdf as an argument of its own. Weak crypto is allowed because qpdf otherwise declines to
// write RC4.
std::string encrypted(const std::string& user, const std::string& rest) {
    return converted(sample(), "--allow-weak-crypto --encrypt " + shell_quoted(user) + " " +
                                   shell_quoted(owner_password) + " " + rest + " --");
}

// What qpdf says of the encryption of `path`, opened with `password`.
std::string encryption_of(const std::string& path, const std::string& password) {
    std::string output;
    run_command(
        "qpdf --show-encryption --password=" + shell_quoted(password) + " " + shell_quoted(path),
        &output);
    return output;
}

// The outline of an encrypted file as qpdf and MuPDF read it once decrypted;
// both must agree.
std::vector<std::string> decrypted_titles(const std::string& path, const std::string& password) {
    // The decrypted copy is written beside `path`, so a test that lists the directory has to do so
    // before this call.
    std::string plain = path + ".plain.pdf", output;
    if (run_command("qpdf --password=" + shell_quoted(password) + " --decrypt " +
                        shell_quoted(path) + " " + shell_quoted(plain),
                    &output) != 0) {
        // ASSERT macros need a function that returns void, so the failure is recorded here and an
        // empty list handed back, which then differs from the titles the caller expects.
        ADD_FAILURE() << output;
        return {};
    }
    EXPECT_EQ(qpdf_check(plain, true), std::vector<std::string>{});
    std::vector<std::string> titles = titles_of(qpdf_outline(plain));
    EXPECT_EQ(titles_of(mutool_outline(plain)), titles);
    return titles;
}

// The sample's titles numbered with -s 1 -a 3, as read back from a plain file.
std::vector<std::string> plain_numbered_titles() {
    // The expected titles come from the tool itself, run on the unencrypted sample. The tests that
    // compare with them show that encryption or -i changes nothing in the numbering, not that the
    // numbering is right.
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", sample());
    command_run run = run_with_args(dir, {"-s", "1", "-a", "3", "doc.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    return titles_of(qpdf_outline(dir + "/doc.num.pdf"));
}

// Each row runs the tool on one encrypted file with one way of giving a password. A success must
// keep the input's bytes and encryption; a refusal must leave the input alone in its directory.
TEST(e2e_options, passwords) {
    std::string aes256 = encrypted(user_password, "256");
    std::string rc4 = encrypted(user_password, "128 --use-aes=n");
    // The empty user password lets this file be opened without any password, but not assembled.
    // Its rows therefore test the permission, and the owner password lifts it.
    std::string locked = encrypted("", "256 --assemble=n");
    ASSERT_FALSE(aes256.empty() || rc4.empty() || locked.empty());
    std::string key_file = make_temp_dir() + "/key.txt";
    // The file ends in CR LF, and the row that reads it expects success, so neither byte may count
    // as part of the password.
    write_file(key_file, user_password + "\r\n");
    struct row {
        const char* name;
        std::string pdf;
        std::vector<std::string> options;
        std::string input;  // on standard input
        int status;
        std::string message;  // in standard error
        std::string reader_password;
    };
    // clang-format off
    const row rows[] = {
        {"AES-256, no password", aes256, {}, "", 1, "needs a password to open: give it with --password-file", ""},
        {"AES-256, the user password", aes256, {"--password=" + user_password}, "", 0, "", user_password},
        {"AES-256, the owner password", aes256, {"--password", owner_password}, "", 0, "", owner_password},
        {"AES-256, a wrong password", aes256, {"--password=wrong"}, "", 1, "the password given does not open the file", ""},
        {"RC4-128, from a file", rc4, {"--password-file=" + key_file}, "", 0, "", user_password},
        {"RC4-128, from standard input", rc4, {"--password-file=-"}, user_password + "\n", 0, "", user_password},
        {"assembly forbidden, no password", locked, {}, "", 1, "forbid assembling the document (bit 11, assemble)", ""},
        {"assembly forbidden, the owner password", locked, {"--password=" + owner_password}, "", 0, "", owner_password},
        {"assembly forbidden, a wrong password", locked, {"--password=wrong"}, "", 1, "warning: the password given does not match", ""},
    };
    // clang-format on
    std::vector<std::string> expected = plain_numbered_titles();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/doc.pdf", r.pdf);
        std::vector<std::string> args = r.options;
        for (const char* option : {"-s", "1", "-a", "3", "doc.pdf"}) args.emplace_back(option);
        command_run run = run_with_args(dir, args, r.input);
        EXPECT_EQ(run.status, r.status) << run.err;
        // An empty message is found at position 0 of any text, so the successful rows ask nothing
        // of standard error here.
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        for (const std::string& secret : {user_password, owner_password}) {
            EXPECT_EQ((run.out + run.err).find(secret), std::string::npos) << "never printed";
        }
        if (r.status != 0) {
            EXPECT_EQ(list_dir(dir), std::vector<std::string>{"doc.pdf"});
            continue;
        }
        std::string out = dir + "/doc.num.pdf";
        // The input is a prefix of the output: the numbering is an appended update, and the
        // encrypted bytes before it are untouched.
        EXPECT_EQ(read_file(out).substr(0, r.pdf.size()), r.pdf);
        EXPECT_EQ(encryption_of(out, r.reader_password),
                  encryption_of(dir + "/doc.pdf", r.reader_password));
        EXPECT_EQ(decrypted_titles(out, r.reader_password), expected);
    }
}

// Usage errors exit with 2, where a file that is refused exits with 1, and they are found before
// any output is written.
TEST(e2e_options, password_usage_errors) {
    std::string dir = make_temp_dir();
    write_file(dir + "/doc.pdf", sample());
    struct row {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // Two sources that both want standard input clash even when one is spelled /dev/stdin. The
    // file "k" does not exist, yet the message expected is the one about the two forms, so that
    // clash has to be reported ahead of the missing file.
    const row rows[] = {
        {"standard input twice", {"--password-file=-", "/dev/stdin"}, "is standard input"},
        {"both forms",
         {"--password=x", "--password-file=k", "doc.pdf"},
         "cannot be given together"},
        {"-i with -o", {"-i", "-o", "x.pdf", "doc.pdf"}, "cannot be given together"},
        {"no password file", {"--password-file=missing.txt", "doc.pdf"}, "missing.txt"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        command_run run = run_with_args(dir, r.args, "doc.pdf\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"doc.pdf"});
    }
}

// The mask drops the file type and keeps the permission, set-ID and sticky bits. `info` starts
// zeroed, so a failed stat gives 0, which equals neither mode the test expects.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// -i on both paths, several files, a symbolic link, and a refused file.
TEST(e2e_options, in_place_replaces_each_file) {
    std::string dir = make_temp_dir();
    std::string old_layout = sample();
    // Object streams bring a cross-reference stream with them. This file is the one expected to
    // get an appended update, while the sample in its old layout is rewritten.
    std::string streams = converted(sample(), "--object-streams=generate");
    write_file(dir + "/a.pdf", old_layout);
    write_file(dir + "/b.pdf", streams);
    // Two unlike modes, neither of them the usual 0644, show that each replacement takes the mode
    // of its own file and not a default.
    ASSERT_EQ(::chmod((dir + "/a.pdf").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((dir + "/b.pdf").c_str(), 0604), 0);
    command_run run = run_with_args(dir, {"-i", "-s", "1", "-a", "3", "a.pdf", "b.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("a.pdf: 11 bookmarks numbered into a.pdf (rewritten in place"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("b.pdf: 11 bookmarks numbered into b.pdf (update appended)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"a.pdf", "b.pdf"})) << "no temporary left";
    EXPECT_EQ(mode_of(dir + "/a.pdf"), 0640u);
    EXPECT_EQ(mode_of(dir + "/b.pdf"), 0604u);
    std::vector<std::string> expected = plain_numbered_titles();
    for (const char* name : {"/a.pdf", "/b.pdf"}) {
        EXPECT_EQ(qpdf_check(dir + name, true), std::vector<std::string>{});
        EXPECT_EQ(titles_of(qpdf_outline(dir + name)), expected);
        EXPECT_EQ(titles_of(mutool_outline(dir + name)), expected);
    }
    // Only b.pdf is compared as a prefix: a.pdf is rewritten, so its old bytes do not stay in
    // place.
    EXPECT_EQ(read_file(dir + "/b.pdf").substr(0, streams.size()), streams);

    // A second run is refused as already numbered, and leaves the file as it is.
    std::string numbered = read_file(dir + "/b.pdf");
    command_run again = run_with_args(dir, {"-i", "b.pdf"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already numbered"), std::string::npos) << again.err;
    EXPECT_EQ(read_file(dir + "/b.pdf"), numbered);
    // The same settings give the same titles as the first run, so the old numbers are replaced and
    // not numbered over.
    command_run renumbered =
        run_with_args(dir, {"--renumber", "-i", "-s", "1", "-a", "3", "b.pdf"});
    EXPECT_EQ(renumbered.status, 0) << renumbered.err;
    EXPECT_EQ(titles_of(qpdf_outline(dir + "/b.pdf")), expected);

    // A link stays a link; the file it points to is numbered.
    std::string linked = make_temp_dir();
    write_file(linked + "/real.pdf", old_layout);
    ASSERT_EQ(::symlink((linked + "/real.pdf").c_str(), (linked + "/link.pdf").c_str()), 0);
    command_run through = run_with_args(linked, {"-i", "-s", "1", "-a", "3", "link.pdf"});
    EXPECT_EQ(through.status, 0) << through.err;
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report a regular file.
    ASSERT_EQ(::lstat((linked + "/link.pdf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(titles_of(qpdf_outline(linked + "/real.pdf")), expected);
    EXPECT_EQ(list_dir(linked), (std::vector<std::string>{"link.pdf", "real.pdf"}));
}

}  // namespace
