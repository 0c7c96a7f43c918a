/*
 * Turns the argument vector into a command_options record or a one-line usage error.
 * parse_command_line walks the arguments once: file names are collected, and dashed arguments go
 * to take_long or take_short, which look the option up in known_options and hand it to
 * apply_option with its value. apply_option stores the setting and notes the first option of each
 * kind that --strip, --as-printed or --check cannot take. Rules between options wait for
 * check_combination, after the loop, so that the order in which options were typed does not
 * matter. Each step returns false with `error` filled, and the first such failure ends the parse.
 */
#include "front/command_line.h"

#include <charconv>

#include "numbering/title_patterns.h"

#ifndef NB_VERSION
#error "NB_VERSION, the project's version, comes from the build"
#endif

namespace {
// Ties a table entry to its case in apply_option and to the three classifiers below it. The values
// are not stored or printed, so their order is free.
enum class option_id {
    close,
    skip,
    annexes_after,
    output,
    list,
    append,
    renumber,
    force,
    quiet,
    verbose,
    help,
    version,
    depth,
    from_level,
    unnumbered,
    annex_word,
    dot,
    start,
    open_level,
    in_place,
    password,
    password_file,
    strip,
    as_printed,
    check
};

// One option as the user may spell it. `long_name` is kept without its two dashes, and
// `takes_value` makes a value required: there is no form for an optional one.
struct option_entry {
    const char* long_name;
    char short_name;  // 0: long form only
    bool takes_value;
    option_id id;
};

// The spellings the parser accepts. A new option needs an entry here, a case in apply_option, a
// line in help_text, and a place in numbers_option, position_option or writing_option where it
// clashes with --strip, --as-printed or --check.
const option_entry known_options[] = {
    {"close", 'c', false, option_id::close},
    {"skip", 's', true, option_id::skip},
    {"annexes-after", 'a', true, option_id::annexes_after},
    {"output", 'o', true, option_id::output},
    {"list", 'l', false, option_id::list},
    {"append", 0, false, option_id::append},
    {"renumber", 0, false, option_id::renumber},
    {"force", 'f', false, option_id::force},
    {"quiet", 'q', false, option_id::quiet},
    {"verbose", 'v', false, option_id::verbose},
    {"help", 'h', false, option_id::help},
    {"version", 'V', false, option_id::version},
    {"depth", 0, true, option_id::depth},
    {"from-level", 0, true, option_id::from_level},
    {"unnumbered", 0, true, option_id::unnumbered},
    {"annex-word", 0, true, option_id::annex_word},
    {"dot", 0, false, option_id::dot},
    {"start", 0, true, option_id::start},
    {"open-level", 0, true, option_id::open_level},
    {"in-place", 'i', false, option_id::in_place},
    {"password", 0, true, option_id::password},
    {"password-file", 0, true, option_id::password_file},
    {"strip", 0, false, option_id::strip},
    {"as-printed", 0, false, option_id::as_printed},
    {"check", 0, false, option_id::check},
};
}  // namespace

// `name` comes without its dashes. The match is exact, so a shortened form such as --verb is not
// recognized as --verbose.
static const option_entry* find_long(std::string_view name) {
    for (const option_entry& option : known_options)
        if (name == option.long_name) return &option;
    return nullptr;
}

// `name` must not be 0: entries without a short form hold 0 there, and the first of them would
// match. Case counts, as 'v' and 'V' are different options.
static const option_entry* find_short(char name) {
    for (const option_entry& option : known_options)
        if (option.short_name == name) return &option;
    return nullptr;
}

// A whole decimal number from `least` up to 2^31 - 1; false otherwise.
static bool parse_count(const std::string& text, int32_t least, int32_t* value) {
    // from_chars stops at the first character that is no digit, so the whole text was a number
    // only if it stopped at `end`: "12x" fails there. "2147483648" fails with an out-of-range
    // error, and "-1" does parse, to be refused by the comparison with `least`. In that last case
    // *value has already been overwritten, so a caller must not use it after false.
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, *value);
    return !text.empty() && text[0] != '+' && result.ec == std::errc() && result.ptr == end &&
           *value >= least;
}

// `name` is the option as typed, so that "-s abc" is answered with "invalid value 'abc' for -s: a
// whole number from 0 up is needed". After false, `field` may hold a number below `least`.
static bool set_count(const std::string& name, const std::string& value, int32_t least,
                      int32_t* field, std::string* error) {
    if (parse_count(value, least, field)) return true;
    *error = "invalid value '" + value + "' for " + name + ": a whole number from " +
             std::to_string(least) + " up is needed";
    return false;
}

// The options that choose numbers, which --strip writes none of.
static bool numbers_option(option_id id) {
    // -a, --annex-word and --dot are not listed: together with --strip they describe the form of
    // the numbers to take away.
    switch (id) {
        case option_id::close:
        case option_id::skip:
        case option_id::renumber:
        case option_id::force:
        case option_id::start:
        case option_id::depth:
        case option_id::unnumbered:
        case option_id::open_level: return true;
        default: return false;
    }
}

// The options that choose positional numbers, which --as-printed cannot take.
static bool position_option(option_id id) {
    // --strip is listed here, so giving it with --as-printed is reported by the --as-printed rule
    // of check_combination. --from-level belongs here as well but is added in apply_option.
    switch (id) {
        case option_id::skip:
        case option_id::annexes_after:
        case option_id::annex_word:
        case option_id::start:
        case option_id::strip: return true;
        default: return false;
    }
}

// The options that write, or choose what is written, which --check cannot take.
static bool writing_option(option_id id) {
    // --list counts as a clash although it writes no file, since it and --check each put their own
    // report on standard output.
    switch (id) {
        case option_id::output:
        case option_id::in_place:
        case option_id::close:
        case option_id::skip:
        case option_id::annexes_after:
        case option_id::strip:
        case option_id::renumber:
        case option_id::force:
        case option_id::append:
        case option_id::list: return true;
        default: return false;
    }
}

// Stores one option, `name` as the user wrote it, for the messages.
static bool apply_option(const option_entry& option, const std::string& name,
                         const std::string& value, command_options* o, std::string* error) {
    // The clash is noted by the option's presence, not by its value: "--start=1 --strip" is
    // refused even though 1 is the default, which o->start alone could not show. The first name is
    // kept, because the message names one: "-o x.pdf -i --check" reports -o.
    if (numbers_option(option.id) && o->strip_clash.empty()) o->strip_clash = name;
    // --from-level numbers by position too, and chooses what is written.
    bool from_level = option.id == option_id::from_level;
    if ((position_option(option.id) || from_level) && o->printed_clash.empty())
        o->printed_clash = name;
    if ((writing_option(option.id) || from_level) && o->check_clash.empty()) o->check_clash = name;
    // A repeated option overwrites its earlier value, so "-s 2 -s 5" leaves 5; --unnumbered alone
    // adds to a list. Each case returns false exactly when it has written a message to `error`.
    switch (option.id) {
        case option_id::close: o->close_all = true; return true;
        case option_id::skip: return set_count(name, value, 0, &o->skip_count, error);
        case option_id::annexes_after: return set_count(name, value, 0, &o->annexes_after, error);
        // An empty name has to be refused here, because an empty `output` means later on that -o
        // was not given.
        case option_id::output:
            if (value.empty()) *error = "the output name for " + name + " is empty";
            o->output = value;
            return !value.empty();
        case option_id::list: o->list = true; return true;
        case option_id::append: o->append = true; return true;
        case option_id::renumber: o->renumber = true; return true;
        case option_id::force: o->force = true; return true;
        case option_id::quiet: o->quiet = true; return true;
        case option_id::verbose: o->verbose = true; return true;
        case option_id::help: o->help = true; return true;
        case option_id::version: o->version = true; return true;
        case option_id::depth: return set_count(name, value, 1, &o->depth, error);
        case option_id::from_level: return set_count(name, value, 1, &o->from_level, error);
        // The pattern is tried while the command line is read, so a bad one ends the run as a
        // usage error before a file is opened.
        case option_id::unnumbered: {
            std::string reason = pattern_error(value);
            if (!reason.empty())
                *error = "invalid pattern '" + value + "' for " + name + ": " + reason;
            o->unnumbered.push_back(value);
            return reason.empty();
        }
        // Any space, tab or line break in the word refuses it, as does an empty word, which would
        // look the same as no --annex-word at all.
        case option_id::annex_word: {
            bool one_word = !value.empty() && value.find_first_of(" \t\r\n") == std::string::npos;
            if (!one_word) *error = "the word for " + name + " must be one word";
            o->annex_word = value;
            return one_word;
        }
        case option_id::dot: o->dot = true; return true;
        case option_id::start: return set_count(name, value, 0, &o->start, error);
        // 0 is a real choice here and -1 stands for "not given", which is why check_combination
        // tests for >= 0.
        case option_id::open_level: return set_count(name, value, 0, &o->open_level, error);
        case option_id::in_place: o->in_place = true; return true;
        // `given` is set apart from the text, so "--password=" counts as a password that is empty,
        // not as none.
        case option_id::password: o->password = {true, value}; return true;
        // An empty file name would later read as "no --password-file", and the option would be
        // silently ignored.
        case option_id::password_file:
            if (value.empty()) *error = "the file name for " + name + " is empty";
            o->password_file = value;
            return !value.empty();
        case option_id::strip: o->strip = true; return true;
        case option_id::as_printed: o->as_printed = true; return true;
        case option_id::check: o->check = true; return true;
    }
    return true;
}

// One "--name" or "--name=value" argument at args[*i]; *i ends on the last
// argument it used.
static bool take_long(const std::vector<std::string>& args, size_t* i, command_options* o,
                      std::string* error) {
    const std::string& arg = args[*i];
    // The first '=' splits name from value, so "--unnumbered=a=b" has the value "a=b". Without
    // one, `equals` is npos and substr yields the whole argument.
    size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    // The caller has seen the two leading dashes, so dropping two characters stays in range. For
    // "--=x" the name left is empty and matches no entry.
    const option_entry* option = find_long(std::string_view(name).substr(2));
    if (!option) {
        *error = "unrecognized option '" + name + "'";
        return false;
    }
    // Even an empty value is refused for a plain switch: "--close=" fails like "--close=1".
    if (!option->takes_value) {
        if (equals != std::string::npos) *error = "option '" + name + "' doesn't allow a value";
        return equals == std::string::npos && apply_option(*option, name, "", o, error);
    }
    // An empty value after '=' is passed on as it is; apply_option decides whether the option can
    // take it.
    if (equals != std::string::npos)
        return apply_option(*option, name, arg.substr(equals + 1), o, error);
    if (*i + 1 >= args.size()) {
        *error = "option '" + name + "' requires a value";
        return false;
    }
    // The next argument is the value whatever it looks like: "--output --list" names an output
    // "--list". Moving *i on keeps the caller's loop from reading it again as an option or a file.
    return apply_option(*option, name, args[++*i], o, error);
}

// A cluster of short options ("-cq", "-s2", "-s 2") at args[*i].
static bool take_short(const std::vector<std::string>& args, size_t* i, command_options* o,
                       std::string* error) {
    const std::string& arg = args[*i];
    // "-cs2" is read as -c, then -s with the value "2". A letter that takes a value ends the
    // cluster, so the letters after it are never read as options.
    for (size_t k = 1; k < arg.size(); ++k) {
        std::string name = std::string("-") + arg[k];
        const option_entry* option = find_short(arg[k]);
        if (!option) {
            *error = "invalid option '" + name + "'";
            return false;
        }
        if (!option->takes_value) {
            if (!apply_option(*option, name, "", o, error)) return false;
            continue;
        }
        // The rest of the argument is the value unchanged, with no '=' removed: "-o=x" names the
        // output "=x".
        if (k + 1 < arg.size()) return apply_option(*option, name, arg.substr(k + 1), o, error);
        if (*i + 1 >= args.size()) {
            *error = "option '" + name + "' requires a value";
            return false;
        }
        return apply_option(*option, name, args[++*i], o, error);
    }
    return true;
}

// The rules that tie options together, once all are read.
static bool check_combination(const command_options& o, std::string* error) {
    // The first rule broken gives the message, so a command line that breaks several is told of
    // one. The clash strings hold names as typed and matter only when their counterpart was given:
    // "-s 2" fills strip_clash, which is harmless without --strip.
    if (o.files.empty()) {
        *error = "no file given";
    } else if (!o.output.empty() && o.files.size() > 1) {
        *error = "--output names one output, for one file only";
    } else if (!o.annex_word.empty() && o.annexes_after == 0) {
        *error = "--annex-word needs annexes (--annexes-after)";
    } else if (o.check && !o.check_clash.empty()) {
        *error = "--check and " + o.check_clash + " cannot be given together";
    } else if (o.as_printed && !o.printed_clash.empty()) {
        *error = "--as-printed and " + o.printed_clash + " cannot be given together";
    } else if (o.strip && !o.strip_clash.empty()) {
        *error = "--strip and " + o.strip_clash + " cannot be given together";
    } else if (o.close_all && o.open_level >= 0) {
        *error = "--close and --open-level cannot be given together";
    } else if (o.in_place && !o.output.empty()) {
        *error = "--in-place and --output cannot be given together";
    } else if (o.verbose && o.quiet) {
        *error = "--verbose and --quiet cannot be given together";
    } else if (o.password.given && !o.password_file.empty()) {
        *error = "--password and --password-file cannot be given together";
    }
    // Relies on `error` being empty on entry, which parse_command_line ensures by clearing it
    // first and by stopping at the first failed option.
    return error->empty();
}

// `options` should be newly made: fields are set or added to, never reset. After false it holds
// whatever was read before the failure.
bool parse_command_line(const std::vector<std::string>& args, command_options* options,
                        std::string* error) {
    error->clear();
    bool options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool ok = true;
        // A lone "-" and an empty argument are too short to be options and count as files. Files
        // and options may be mixed, and after "--" a name such as "-x.pdf" can be given.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            options->files.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg[1] == '-') {
            ok = take_long(args, &i, options, error);
        } else {
            ok = take_short(args, &i, options, error);
        }
        if (!ok) return false;
    }
    // --help and --version need no file, so the combination rules are skipped. The loop has still
    // read every argument, so "--help --bogus" is a usage error.
    if (options->help || options->version) return true;
    return check_combination(*options, error);
}

// The first literal is made a std::string because two character arrays cannot be joined with +.
std::string version_text() { return std::string("number-bookmarks ") + NB_VERSION + "\n"; }

// The text is kept by hand, not built from known_options, so a change to an option or its default
// has to be made here too.
std::string help_text() {
    return "Usage: number-bookmarks [OPTION]... FILE...\n"
           "Write each bookmark's section number (1, 1.2, A, A.1) into its title; each FILE\n"
           "is numbered into FILE.num.pdf beside it. With no argument, ask on the console.\n"
           "\n"
           "  -c, --close              close every bookmark\n"
           "  -s, --skip=N             leave the first N bookmarks unnumbered\n"
           "  -a, --annexes-after=N    number the top-level bookmarks after N as annexes A, B\n"
           "  -o, --output=FILE        name the output (one FILE only)\n"
           "  -i, --in-place           make each FILE itself its numbered version\n"
           "      --password-file=FILE open an encrypted FILE with the password on FILE's\n"
           "                           first line ('-': standard input, asked without echo\n"
           "                           on a terminal); the owner password lifts restrictions\n"
           "      --password=PASSWORD  the same, given inline (other users can see it in ps)\n"
           "  -l, --list               write nothing; print the outline as it would be numbered\n"
           "      --append             number by appending an update to the file\n"
           "      --renumber           replace the numbers that titles already begin with\n"
           "      --strip              take away the numbers that titles begin with (as\n"
           "                           -a, --annex-word and --dot write them)\n"
           "      --as-printed         write the numbers the headings print ('Appendix A', '3.2')\n"
           "      --check              list titles that disagree with them (status 1; 3: unread)\n"
           "  -f, --force              number titles even when they look numbered already\n"
           "      --depth=N            number levels 1 to N only\n"
           "      --from-level=N       number from level N down, 1, 2, 3 across higher levels\n"
           "      --unnumbered=REGEX   leave titles matching REGEX (and what is below them)\n"
           "                           unnumbered; may be given several times\n"
           "      --annex-word=WORD    top-level annexes read 'WORD A Title'\n"
           "      --dot                end every number with a dot: '1.2. Title'\n"
           "      --start=N            the first top-level number is N\n"
           "      --open-level=N       open levels 1 to N, close the deeper ones\n"
           "  -q, --quiet              print nothing on standard output\n"
           "  -v, --verbose            say on standard error which path numbered each FILE\n"
           "  -h, --help               show this help and exit; -V or --version the version\n"
           "\n"
           "Examples: number-bookmarks --unnumbered='contents|index' -a 5 --annex-word=Appendix "
           "thesis.pdf\n"
           "          number-bookmarks --renumber -i report.pdf    (in a build, every time)\n"
           "          number-bookmarks --password-file=key.txt locked.pdf\n"
           "          number-bookmarks --strip -a 5 -o plain.pdf thesis.num.pdf\n"
           "Exit status: 0 when every file was numbered, 1 when any was not, 2 for a usage error.\n"
           "Full documentation: man number-bookmarks\n";
}
