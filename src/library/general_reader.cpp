#include "library/general_reader.h"

#include <malloc.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QUtil.hh>
#include <unordered_map>
#include <vector>

#include "appending/update_messages.h"
#include "library/pieces_input.h"
#include "library/qpdf_document.h"
#include "reading/byte_class.h"

void general_document_deleter::operator()(general_document* document) const { delete document; }

namespace {
// The walk's state: items found so far, by object, and those still to read.
struct tree_walk {
    general_document* document = nullptr;
    outline_model* model = nullptr;
    std::unordered_map<int64_t, int32_t> index_of;  // object number and generation
    std::vector<int32_t> pending;
};
}  // namespace

int64_t object_key(QPDFObjGen id) {
    // Generations past 65535 are refused before anything is written.
    return static_cast<int64_t>(id.getObj()) * 65536 + (id.getGen() & 0xFFFF);
}

// The kind of a warning: its text with every run of digits as one '#', so
// that the same fault at another offset or object is the same kind.
static std::string warning_kind(const std::string& detail) {
    std::string kind;
    for (char c : detail) {
        bool digit = is_digit(c);
        if (!digit || kind.empty() || kind.back() != '#') kind += digit ? '#' : c;
    }
    return kind;
}

// The object a warning names ("object 7 0"); false when it names none.
static bool warned_object(const QPDFExc& warning, int64_t* key) {
    int number = 0, generation = 0;
    if (std::sscanf(warning.getObject().c_str(), "object %d %d", &number, &generation) != 2)
        return false;
    *key = object_key(QPDFObjGen(number, generation));
    return true;
}

namespace {
// What the library's default logger was given: it speaks of objects that
// belong to no document (a null in a form's field list, say), and would
// otherwise write to standard error in its own words.
struct default_log {
    std::mutex lock;
    std::string text;
};
}  // namespace

// Never destroyed: the library's logger, which writes into it, may outlive any static.
static default_log& library_default_log() {
    static auto* log = new default_log;
    return *log;
}

// Sends the default logger's lines to library_default_log, once for the process.
static void capture_default_logger() {
    static std::once_flag done;
    std::call_once(done, [] {
        std::shared_ptr<QPDFLogger> logger = QPDFLogger::defaultLogger();
        auto capture = std::make_shared<Pl_Function>(
            "default log", nullptr, [](unsigned char const* bytes, size_t length) {
                default_log& log = library_default_log();
                std::lock_guard<std::mutex> hold(log.lock);
                log.text.append(reinterpret_cast<const char*>(bytes), length);
            });
        logger->setInfo(logger->discard());
        logger->setWarn(capture);
        logger->setError(capture);
    });
}

// The default logger's lines since the last call.
static std::vector<std::string> take_default_lines() {
    default_log& log = library_default_log();
    std::string text;
    {
        std::lock_guard<std::mutex> hold(log.lock);
        text.swap(log.text);
    }
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The library's warning on an encrypted file whose trailer has no /ID: it
// then takes the empty string for the first ID, as other readers do. The
// trailer is read as written, and the update's holds no /ID either.
static bool id_left_out(general_document* document, const QPDFExc& warning) {
    return document->opened && warning.getMessageDetail() == "invalid /ID in trailer dictionary" &&
           !document->pdf.getTrailer().hasKey("/ID");
}

// One warning the library gave in words of its own, as a warning of the document.
static void note_warning(general_document* document, const std::string& kind,
                         const std::string& text) {
    const size_t shown = 20;
    document->kinds.try_emplace(kind, text);
    if (document->shown.size() < shown) document->shown.push_back(text);
    ++document->warning_count;
}

void collect_warnings(general_document* document) {
    // Said of no object of the document: nothing read is marked by it.
    for (const std::string& line : take_default_lines())
        note_warning(document, warning_kind(line), document->pdf.getFilename() + ": " + line);
    std::vector<QPDFExc> batch = document->pdf.getWarnings();
    // The warnings up to a rebuild of the cross-references are about the
    // file's sections, even those that name the object being looked up.
    size_t rebuild = 0;
    for (size_t i = 0; i < batch.size(); ++i)
        if (batch[i].getMessageDetail().find("reconstruct") != std::string::npos) rebuild = i + 1;
    for (size_t i = 0; i < batch.size(); ++i) {
        const QPDFExc& warning = batch[i];
        int64_t key = 0;
        // A missing endobj after a whole value leaves nothing guessed, and
        // a trailer without /ID is as it may be.
        bool benign = warning.getMessageDetail() == "expected endobj";
        bool no_id = id_left_out(document, warning);
        if (!benign && !no_id && warning.getObject().rfind("trailer", 0) == 0)
            document->trailer_guessed = true;
        if (i < rebuild || (!no_id && !warned_object(warning, &key))) {
            document->repaired = true;
        } else if (!benign && !no_id) {
            document->damaged.try_emplace(key, warning.what());
        }
        // The object it names is part of the kind: a fault in another object is news.
        note_warning(document,
                     warning.getObject() + ": " + warning_kind(warning.getMessageDetail()),
                     warning.what());
    }
}

// The index of the item a /First or /Next names; -1 when the link is absent,
// not a reference or names no dictionary (a missing target).
static int32_t link_item(tree_walk* walk, QPDFObjectHandle link) {
    if (!link.isIndirect() || !link.isDictionary()) return -1;
    if (walk->model->items.size() >= INT32_MAX) return -1;
    auto [at, added] = walk->index_of.try_emplace(object_key(link.getObjGen()),
                                                  static_cast<int32_t>(walk->model->items.size()));
    if (!added) return at->second;
    item_values item;
    item.object_number = link.getObjectID();
    item.generation = link.getGeneration();
    add_item(walk->model, item);
    walk->document->items.push_back(link);
    walk->pending.push_back(at->second);
    return at->second;
}

// A title that is not a string is left as it is. One given by reference (as
// pdfTeX writes every title) is read through it: the rewritten item then
// holds its numbered title directly, and the old string object stays unused.
static void read_title(QPDFObjectHandle title, outline_model* model, item_values* item) {
    if (title.isNull()) return;
    if (!title.isString()) {
        item->title = title_form::other;
        return;
    }
    std::string bytes = title.getStringValue();
    item->title = title_form::bytes;
    item->title_raw.start = static_cast<int64_t>(model->title_store.size());
    model->title_store += bytes;
    item->title_raw.end = static_cast<int64_t>(model->title_store.size());
}

static void read_item(tree_walk* walk, int32_t index) {
    QPDFObjectHandle object = walk->document->items[static_cast<size_t>(index)];
    int32_t first = link_item(walk, object.getKey("/First"));
    // The root's /Next, if any, is not part of the tree.
    int32_t next = index == 0 ? -1 : link_item(walk, object.getKey("/Next"));
    QPDFObjectHandle count = object.getKey("/Count");
    auto at = static_cast<size_t>(index);
    collect_warnings(walk->document);
    walk->model->items[at].first_child = first;
    walk->model->items[at].next_sibling = next;
    item_values values = values_of(*walk->model, walk->model->items[at]);
    if (count.isInteger()) values.count = count.getIntValue();
    if (index != 0) read_title(object.getKey("/Title"), walk->model, &values);
    set_item_values(walk->model, at, values);
}

// Loops over the items as they are found, so that depth costs no stack and a
// cycle or a shared child is read once.
static run_status read_tree(general_document* document, outline_model* model) {
    QPDFObjectHandle root = document->pdf.getRoot().getKey("/Outlines");
    if (!root.isDictionary()) return run_status::no_bookmarks;
    model->items.clear();
    model->wide.clear();
    model->title_store.clear();
    document->items.assign(1, root);
    item_values values;
    if (root.isIndirect()) {
        values.object_number = root.getObjectID();
        values.generation = root.getGeneration();
    }
    add_item(model, values);
    tree_walk walk{document, model, {}, {0}};
    if (root.isIndirect()) walk.index_of[object_key(root.getObjGen())] = 0;
    while (!walk.pending.empty()) {
        int32_t index = walk.pending.back();
        walk.pending.pop_back();
        read_item(&walk, index);
    }
    return model->items[0].first_child < 0 ? run_status::no_bookmarks : run_status::ok;
}

run_status open_general(std::string_view image, general_document_ptr* document,
                        message_log* messages) {
    return read_general({image, {}, "input"}, document, nullptr, messages);
}

run_status read_general(std::string_view image, general_document_ptr* document,
                        outline_model* model, message_log* messages) {
    return read_general({image, {}, "input"}, document, model, messages);
}

// The passwords to try, in turn: as given, then in PDFDocEncoding where that
// differs; the empty one last, or alone when none was given.
static std::vector<std::string> passwords_to_try(const password_attempt* password) {
    std::vector<std::string> tried;
    if (password && password->password.given) {
        const std::string& text = password->password.text;
        tried.push_back(text);
        std::string encoded;
        if (QUtil::utf8_to_pdf_doc(text, encoded, '?') && encoded != text) tried.push_back(encoded);
    }
    tried.emplace_back();
    return tried;
}

static void open_with(const general_source& source, const std::string& password,
                      general_document_ptr* document) {
    document->reset(new general_document);
    QPDF& pdf = (*document)->pdf;
    pdf.setSuppressWarnings(true);
    // Nothing of the library's reaches standard error but through the tool's own lines.
    std::shared_ptr<QPDFLogger> quiet = QPDFLogger::create();
    quiet->setInfo(quiet->discard());
    quiet->setWarn(quiet->discard());
    quiet->setError(quiet->discard());
    pdf.setLogger(quiet);
    capture_default_logger();
    pdf.processInputSource(
        std::make_shared<pieces_input>(source.name, source.image, source.appended),
        password.c_str());
    (*document)->opened = true;
}

// Opens the file with each password in turn; throws what the last attempt threw.
static void open_document(const general_source& source, general_document_ptr* document,
                          password_attempt* password) {
    std::vector<std::string> tried = passwords_to_try(password);
    for (size_t i = 0; i < tried.size(); ++i) {
        try {
            open_with(source, tried[i], document);
            if (password && password->password.given && i + 1 == tried.size())
                password->unmatched = true;
            return;
        } catch (const QPDFExc& error) {
            if (error.getErrorCode() != qpdf_e_password || i + 1 == tried.size()) throw;
        }
    }
}

run_status read_general(const general_source& source, general_document_ptr* document,
                        outline_model* model, message_log* messages, password_attempt* password) {
    try {
        open_document(source, document, password);
        if (password && password->unmatched) add_warning(unmatched_password_warning, messages);
        collect_warnings(document->get());
        if (!model) return run_status::ok;
        run_status status = read_tree(document->get(), model);
        collect_warnings(document->get());
        // The walk's map and the library's buffers for the object streams it
        // unpacked are free now: their pages go back before the update is built.
        ::malloc_trim(0);
        return status;
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password) {
            if (password) password->needed = true;
            bool given = password && password->password.given;
            return refuse(given ? wrong_password_reason : needs_password_reason, messages);
        }
        return refuse(damaged_reason, error.what(), messages);
    } catch (const std::bad_alloc&) {
        return run_status::out_of_memory;
    } catch (const std::exception& error) {
        return refuse(damaged_reason, error.what(), messages);
    }
}

run_status check_permissions(general_document* document, message_log* messages) {
    try {
        QPDF& pdf = document->pdf;
        if (!pdf.isEncrypted()) return run_status::ok;
        int r = 0, p = 0, v = 0;
        QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
        pdf.isEncrypted(r, p, v, stream, string, file);
        if (v >= 4 && string == QPDF::e_unknown) return refuse(unknown_encryption_reason, messages);
        // The library's permission calls do not ask which password matched:
        // the owner's lifts every restriction.
        if (pdf.ownerPasswordMatched()) return run_status::ok;
        auto bits = static_cast<uint32_t>(p);
        if (r <= 2 && (bits & (1u << 3)) == 0) return refuse(modify_forbidden_reason, messages);
        if (r >= 3 && (bits & (1u << 10)) == 0) return refuse(assembly_forbidden_reason, messages);
        return run_status::ok;
    } catch (const std::bad_alloc&) {
        return run_status::out_of_memory;
    } catch (const std::exception& error) {
        return refuse(damaged_reason, error.what(), messages);
    }
}

bool has_signature_field(general_document* document) {
    bool found = false;
    try {
        QPDFAcroFormDocumentHelper form(document->pdf);
        for (QPDFFormFieldObjectHelper& field : form.getFormFields())
            if (!found && field.getFieldType() == "/Sig") found = true;
        // The walk's warnings, the default logger's lines among them, are this document's.
        collect_warnings(document);
    } catch (const std::exception&) {
    }
    return found;
}

bool library_opened(const general_document_ptr& document) { return document && document->opened; }

void take_warnings(general_document* document, message_log* messages) {
    try {
        collect_warnings(document);
    } catch (const std::exception&) {
    }
    // A badly damaged file can give thousands: the first few say enough.
    for (const std::string& text : document->shown) add_warning(text, messages);
    if (document->warning_count > document->shown.size()) {
        add_warning(std::to_string(document->warning_count - document->shown.size()) +
                        " more warnings from the reader",
                    messages);
    }
}
