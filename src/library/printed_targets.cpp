#include "library/printed_targets.h"

#include <new>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <unordered_map>

#include "library/general_reader.h"
#include "library/qpdf_document.h"

namespace {
// What resolving a destination needs: the pages by object, and the two
// places names are kept.
struct destination_context {
    std::unordered_map<int64_t, int32_t> page_of;          // by object_key
    QPDFObjectHandle dests_dictionary;                     // the catalog's /Dests (PDF 1.1)
    std::unique_ptr<QPDFNameTreeObjectHelper> dests_tree;  // /Names /Dests
};
}  // namespace

static double number_value(QPDFObjectHandle value, bool* ok) {
    *ok = value.isNumber();
    return *ok ? value.getNumericValue() : 0;
}

// An explicit destination's array, or the /D of the dictionary a name may
// stand for; null when it is neither.
static QPDFObjectHandle destination_array(QPDFObjectHandle value) {
    if (value.isDictionary()) value = value.getKey("/D");
    return value.isArray() ? value : QPDFObjectHandle::newNull();
}

// A named destination through the catalog's /Dests or the /Names /Dests tree.
static QPDFObjectHandle named_destination(destination_context* context, QPDFObjectHandle name) {
    if (name.isName() && context->dests_dictionary.isDictionary())
        return destination_array(context->dests_dictionary.getKey(name.getName()));
    if (!name.isString() || !context->dests_tree) return QPDFObjectHandle::newNull();
    QPDFObjectHandle found;
    if (!context->dests_tree->findObject(name.getUTF8Value(), found) &&
        !context->dests_tree->findObject(name.getStringValue(), found))
        return QPDFObjectHandle::newNull();
    return destination_array(found);
}

// The page and the top an explicit destination gives.
static void read_view(destination_context* context, QPDFObjectHandle dest, printed_target* target) {
    if (!dest.isArray() || dest.getArrayNItems() < 2) return;
    QPDFObjectHandle page = dest.getArrayItem(0);
    if (page.isInteger()) {
        // A page number, as a remote file's destination gives it; some writers
        // (wkhtmltopdf) give local ones so too, and viewers follow them.
        long long number = page.getIntValue();
        if (number < 0 || number >= static_cast<long long>(context->page_of.size())) return;
        target->page = static_cast<int32_t>(number);
    } else {
        if (!page.isIndirect()) return;
        auto found = context->page_of.find(object_key(page.getObjGen()));
        if (found == context->page_of.end()) return;
        target->page = found->second;
    }
    QPDFObjectHandle kind = dest.getArrayItem(1);
    std::string name = kind.isName() ? kind.getName() : "";
    bool ok = false;
    int top_at = name == "/XYZ"                        ? 3
                 : name == "/FitH" || name == "/FitBH" ? 2
                 : name == "/FitR"                     ? 5
                                                       : -1;
    int left_at = name == "/XYZ" || name == "/FitR" ? 2 : -1;
    if (top_at < 0 || dest.getArrayNItems() <= top_at) return;
    target->user_y = number_value(dest.getArrayItem(top_at), &ok);
    target->has_top = ok;
    if (left_at >= 0) target->user_x = number_value(dest.getArrayItem(left_at), &ok);
}

// The destination of one outline item: /Dest, or a GoTo action's /D.
static void read_destination(destination_context* context, QPDFObjectHandle item,
                             printed_target* target) {
    QPDFObjectHandle dest = item.getKey("/Dest");
    if (dest.isNull()) {
        QPDFObjectHandle action = item.getKey("/A");
        if (!action.isDictionary()) return;
        QPDFObjectHandle kind = action.getKey("/S");
        if (!kind.isName() || kind.getName() != "/GoTo") return;
        dest = action.getKey("/D");
    }
    if (dest.isName() || dest.isString()) dest = named_destination(context, dest);
    read_view(context, dest, target);
}

static void set_up(general_document* document, destination_context* context, printed_targets* out) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document->pdf).getAllPages();
    out->page_count = static_cast<int32_t>(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        context->page_of.emplace(object_key(pages[i].getObjectHandle().getObjGen()),
                                 static_cast<int32_t>(i));
    }
    QPDFObjectHandle root = document->pdf.getRoot();
    context->dests_dictionary = root.getKey("/Dests");
    QPDFObjectHandle names = root.getKey("/Names");
    if (names.isDictionary() && names.getKey("/Dests").isDictionary()) {
        context->dests_tree =
            std::make_unique<QPDFNameTreeObjectHelper>(names.getKey("/Dests"), document->pdf);
    }
}

// The items in tree order, each reached once, with their parents.
static void walk_outline(general_document* document, const outline_model& model,
                         destination_context* context, printed_targets* out) {
    for (const tree_place& place : tree_order(model)) {
        auto index = static_cast<size_t>(place.index);
        const outline_item& item = model.items[index];
        printed_target target;
        target.object_number = item_number(model, item);
        target.generation = item_generation(model, item);
        target.parent = place.parent;
        QPDFObjectHandle object = document->items[index];
        QPDFObjectHandle title = object.getKey("/Title");
        if (title.isString()) target.title = title.getUTF8Value();
        try {
            read_destination(context, object, &target);
        } catch (const std::exception&) {
            // A damaged destination leaves this bookmark without one, not the others.
            target.page = -1;
            target.has_top = false;
        }
        out->items.push_back(std::move(target));
    }
}

printed_targets read_printed_targets(std::string_view image, const file_password& password) {
    printed_targets out;
    general_document_ptr document;
    outline_model model;
    message_log messages;
    password_attempt attempt;
    attempt.password = password;
    out.status = read_general({image, {}, "input"}, &document, &model, &messages, &attempt);
    out.needs_password = attempt.needed;
    if (out.status != run_status::ok) {
        out.reason = messages.refusal;
        return out;
    }
    try {
        destination_context context;
        set_up(document.get(), &context, &out);
        walk_outline(document.get(), model, &context, &out);
    } catch (const std::bad_alloc&) {
        out.status = run_status::out_of_memory;
    } catch (const std::exception& error) {
        out.status = run_status::refused;
        out.reason = std::string("the destinations cannot be read: ") + error.what();
    }
    return out;
}
