// What the update folder keeps of a document the PDF library has opened.
// Included only by this folder's sources: no library type leaves it.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

struct general_document {
    QPDF pdf;
    // By outline item index, the item's object as the library holds it.
    std::vector<QPDFObjectHandle> items;
};
