// The library's input over two pieces of memory read as one file: an input
// followed by its update, so that the output is read back before it is
// written without being copied whole.
#pragma once

#include <qpdf/InputSource.hh>
#include <string>
#include <string_view>

class pieces_input : public InputSource {
public:
    pieces_input(std::string name, std::string_view head, std::string_view tail);
    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char* out, size_t length) override;
    void unreadCh(char ch) override;

private:
    char at(qpdf_offset_t pos) const;
    std::string name_;
    std::string_view head_, tail_;
    qpdf_offset_t size_ = 0;
    qpdf_offset_t cur_ = 0;
};
