#include "reading/outline_model.h"

#include "reading/pdf_string.h"

std::string title_bytes(const outline_model& model, std::string_view image,
                        const outline_item& item) {
    switch (item.title) {
        case title_form::literal:
            return decode_string(string_form::literal, span_text(image, item.title_raw));
        case title_form::hex:
            return decode_string(string_form::hex, span_text(image, item.title_raw));
        case title_form::bytes: return std::string(span_text(model.title_store, item.title_raw));
        case title_form::none:
        case title_form::other: return std::string();
    }
    return std::string();
}
