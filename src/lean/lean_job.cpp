#include "lean/lean_job.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "lean/lean_check.h"
#include "lean/lean_decline.h"
#include "numbering/number_outline.h"
#include "reading/byte_class.h"
#include "reading/pdf_header.h"
#include "update/update_messages.h"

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

static lean_run number_lean(std::string_view image, const lean_settings& settings) {
    lean_run run;
    // Without a header ("%PDF-1.7") a reader repairs the file.
    int64_t header = header_offset(image);
    std::string_view version = image.substr(static_cast<size_t>(header));
    auto digit = [&](size_t at) { return at < version.size() && is_digit(version[at]); };
    if (version.substr(0, 5) != "%PDF-" || !digit(5) || version.size() < 8 || version[6] != '.' ||
        !digit(7)) {
        note_decline("no PDF header with its version");
        return run;
    }
    // A chain the tool's own section reader doubts is a repair, the library's.
    chain_report chain = read_chain(image, header);
    if (!chain.sound) {
        note_decline(chain.unsound);
        return run;
    }
    lean_file file;
    lean_outline outline;
    lean_status read = read_lean_outline({image, {}, header}, settings.password_given,
                                         settings.password, settings.read_ahead, &file, &outline);
    // No outline is the library's to say, with its own words.
    if (read == lean_status::no_bookmarks) note_decline("no outline");
    if (read != lean_status::read) return declined_at("the outline does not read");
    // What a stage that went on noted of a read it gave up is no reason.
    clear_decline();
    signature_answer signature = lean_signature(&file, outline);
    if (signature == signature_answer::unknown) {
        note_decline("a signature it cannot rule out without the library");
        return run;
    }
    run.declined = false;
    run.is_signed = signature == signature_answer::signed_file;
    // The signature is answered: neither the writer nor the check reads
    // the older revisions' objects.
    std::vector<int64_t>().swap(file.replaced);
    give_back_free_memory(outline);
    if (file.crypt.unmatched) add_warning(unmatched_password_warning, &run.log);
    run.status = number_outline(outline.model, settings.rules, &run.numbers, &run.log);
    if (run.status == run_status::no_first_item) run.status = run_status::no_bookmarks;
    if (run.status == run_status::ok) {
        lean_update update;
        if (!write_lean_update(file, outline, run.numbers, &update, &run.log)) {
            decline(&run, noted_decline() ? noted_decline() : "the update could not be written",
                    "the update could not be written");
            return run;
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
            decline(&run, "the output did not read back as planned", fault);
            return run;
        }
        run.appended = std::move(update.appended);
        run.numbered = update.numbered;
        run.rewritten = update.rewritten;
    }
    run.model = std::move(outline.model);
    return run;
}

lean_run run_lean(std::string_view image, const lean_settings& settings) {
    keep_heap_pages(true);
    clear_decline();
    lean_run run = number_lean(image, settings);
    keep_heap_pages(false);
    if (run.declined) run.why = noted_decline() ? noted_decline() : "the file is not as expected";
    return run;
}

bool lean_signed(std::string_view image, bool* known) {
    signature_answer answer = lean_signature_of(image, header_offset(image));
    *known = answer != signature_answer::unknown;
    return answer == signature_answer::signed_file;
}
