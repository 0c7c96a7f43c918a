#include "lean/lean_job.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "appending/update_messages.h"
#include "lean/lean_check.h"
#include "lean/lean_decline.h"
#include "numbering/number_outline.h"
#include "reading/byte_class.h"
#include "reading/pdf_header.h"

// While the lean path runs, the heaps keep what is freed, and a little free
// room at their tops, rather than giving pages back and faulting them in
// again: the threads free and take blocks of some hundred kilobytes in
// turn, and a fresh page costs more than the work done in it. Only blocks
// of a megabyte and more are mapped apart. Otherwise (a big outline past
// its walk, and whatever runs after the lean path) the process's own
// settings: buffers of an object stream's size mapped apart, to be given
// back when freed, and glibc's usual room.
static void keep_heap_pages(bool keep) {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, keep ? 2 << 20 : 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, keep ? 1 << 20 : 128 * 1024);
#else
    (void)keep;
#endif
}

// Gives the heap's free pages back: what the reading threads let go of
// stays with them otherwise, and the writing needs pages of its own. A
// smaller outline's pages are few, and not worth the milliseconds; a big
// one's heaps keep none from here on.
static void give_back_free_memory(const lean_outline& outline) {
#if defined(__GLIBC__)
    if (outline.model.items.size() >= 200000) {
        keep_heap_pages(false);
        malloc_trim(0);
    }
#else
    (void)outline;
#endif
}

static void decline(lean_run* run, const char* why, std::string fault) {
    *run = lean_run{};
    note_decline(why);
    run->fault = std::move(fault);
}

// Where a stage declined without a reason of its own noted: the stage's.
static lean_run declined_at(const char* stage) {
    if (!noted_decline()) note_decline(stage);
    return lean_run{};
}

static lean_run number_lean(std::string_view image, const lean_settings& settings,
                            message_log* log) {
    lean_run lean;
    update_run& run = lean.run;
    // Without a header ("%PDF-1.7") a reader repairs the file.
    int64_t header = header_offset(image);
    std::string_view version = image.substr(static_cast<size_t>(header));
    auto digit = [&](size_t at) { return at < version.size() && is_digit(version[at]); };
    if (version.substr(0, 5) != "%PDF-" || !digit(5) || version.size() < 8 || version[6] != '.' ||
        !digit(7)) {
        note_decline("no PDF header with its version");
        return lean;
    }
    // A chain the tool's own section reader doubts is a repair, the library's.
    chain_report chain = read_chain(image, header);
    if (!chain.sound) {
        note_decline(chain.unsound);
        return lean;
    }
    lean_file file;
    lean_outline outline;
    lean_status read = read_lean_outline({image, {}, header}, settings.password,
                                         settings.read_ahead, &file, &outline);
    // No outline is the library's to say, with its own words.
    if (read == lean_status::no_bookmarks) note_decline("no outline");
    if (read != lean_status::read) return declined_at("the outline does not read");
    // What a stage that went on noted of a read it gave up is no reason.
    clear_decline();
    signature_answer signature = lean_signature(&file, outline);
    if (signature == signature_answer::unknown) {
        note_decline("a signature it cannot rule out without the library");
        return lean;
    }
    lean.declined = false;
    run.outcome.is_signed = signature == signature_answer::signed_file;
    // The signature is answered: neither the writer nor the check reads
    // the older revisions' objects.
    std::vector<int64_t>().swap(file.replaced);
    give_back_free_memory(outline);
    if (file.crypt.unmatched) add_warning(unmatched_password_warning, log);
    run_status& status = run.outcome.status;
    status = number_outline(outline.model, settings.rules, &run.numbers, log);
    if (status == run_status::no_first_item) status = run_status::no_bookmarks;
    if (status == run_status::ok) {
        lean_update update;
        if (!write_lean_update(file, outline, run.numbers, &update, log)) {
            decline(&lean, noted_decline() ? noted_decline() : "the update could not be written",
                    "the update could not be written");
            return lean;
        }
        lean_expectation expected = expect_items(outline, update.changes);
        outline.arena = lean_arena{};
        std::vector<std::unique_ptr<std::string>>().swap(outline.pair_blocks);
        std::vector<kept_text>().swap(outline.pairs_at);
        std::vector<lean_keys>().swap(outline.keys);
        give_back_free_memory(outline);
        std::string fault;
        if (!update.appended.empty())
            fault = check_lean_update(&file, outline.model, expected, run.numbers, update);
        if (!fault.empty()) {
            decline(&lean, "the output did not read back as planned", fault);
            return lean;
        }
        run.appended = std::move(update.appended);
        run.outcome.numbered = update.numbered;
        run.rewritten = update.rewritten;
    }
    run.model = std::move(outline.model);
    return lean;
}

// The run's lines and its reason and warnings as data, from the log.
static void finish_run(message_log* log, update_run* run) {
    path_outcome& outcome = run->outcome;
    outcome.lean = true;
    if (outcome.status == run_status::ok && outcome.is_signed)
        log_bytes(log, std::string(signed_note) + "\n");
    run->messages = std::move(log->text);
    if (outcome.status == run_status::refused) outcome.reason = std::move(log->refusal);
    outcome.warnings = std::move(log->warnings);
}

lean_run run_lean(std::string_view image, const lean_settings& settings) {
    keep_heap_pages(true);
    clear_decline();
    message_log log;
    lean_run lean = number_lean(image, settings, &log);
    keep_heap_pages(false);
    if (lean.declined) {
        lean.why = noted_decline() ? noted_decline() : "the file is not as expected";
    } else {
        finish_run(&log, &lean.run);
    }
    return lean;
}

bool lean_signed(std::string_view image, bool* known, const signature_ruled_out& ruled_out) {
    signature_answer answer = lean_signature_of(image, header_offset(image), ruled_out);
    *known = answer != signature_answer::unknown;
    return answer == signature_answer::signed_file;
}
