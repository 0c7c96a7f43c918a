// Runs the built tool as a user would: in a fresh directory, with the answers
// piped to its standard input.
#pragma once

#include <string>
#include <vector>

struct tool_run {
    int status = -1;  // the exit status as a shell sees it (0 to 255)
    std::string stdout_text;
};

struct command_run {
    int status = -1;  // as a shell sees it
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the tool in `dir` with these arguments and `input` on stdin (nothing
// when empty).
command_run run_with_args(const std::string& dir, const std::vector<std::string>& args,
                          const std::string& input = "");

// `options` followed by `more`.
std::vector<std::string> joined(std::vector<std::string> options,
                                const std::vector<std::string>& more);

// A new empty directory under the system's temporary directory.
std::string make_temp_dir();

// Runs the tool in `dir` with `answers` on stdin, after the shell commands
// `prefix` (a ulimit, say) when given; `wrapper` runs the tool (setpriv ...).
tool_run run_tool(const std::string& dir, const std::string& answers,
                  const std::string& prefix = "", const std::string& wrapper = "");

// Runs a shell command; returns its exit status and fills `output` with
// what it printed on stdout and stderr.
int run_command(const std::string& command, std::string* output);

// `text` in single quotes for sh.
std::string shell_quoted(const std::string& text);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// The names in `dir`, sorted, without . and ..
std::vector<std::string> list_dir(const std::string& dir);

// The last line of `text` with its newline; all of it when it holds one line.
std::string last_line(const std::string& text);

// The banner and the first prompt, as every run prints them.
std::string banner_and_name_prompt();

// The text of the three questions, as printed after the file is loaded.
std::string settings_prompts();

// The whole stdout of a run on `name` that reads the outline: the banner,
// the output name `output_name`, the questions and then `rest`.
std::string expected_run(const std::string& output_name, const std::string& rest);
