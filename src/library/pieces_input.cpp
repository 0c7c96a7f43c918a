/*
 * Joins two views into one run of bytes: a position below the head's size falls in the head, any
 * other in the tail, less that size. One cursor serves reading, seeking and the line-end search,
 * and may stand past the end, where a read gives 0 bytes. Neither view is copied, so the memory
 * behind both must outlive the object.
 */
#include "library/pieces_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

pieces_input::pieces_input(std::string name, std::string_view head, std::string_view tail)
    : name_(std::move(name)),
      head_(head),
      tail_(tail),
      size_(static_cast<qpdf_offset_t>(head.size() + tail.size())) {}

// Checks no bounds: callers keep `pos` from 0 to below size_. With a head of 10 bytes, position 12
// is tail_[2].
char pieces_input::at(qpdf_offset_t pos) const {
    auto p = static_cast<size_t>(pos);
    return p < head_.size() ? head_[p] : tail_[p - head_.size()];
}

// As the library's own memory input does: the position of the next line
// end, with the cursor after it and every line end that follows.
qpdf_offset_t pieces_input::findAndSkipNextEOL() {
    if (cur_ >= size_) {
        last_offset = cur_ = size_;
        return size_;
    }
    qpdf_offset_t p = cur_;
    while (p < size_ && at(p) != '\r' && at(p) != '\n') ++p;
    if (p >= size_) {
        cur_ = size_;
        return size_;
    }
    // From 0 in "a\r\n\nb" this returns 1 and leaves the cursor at 4, also where the pieces meet
    // between \r and \n.
    cur_ = p + 1;
    while (cur_ < size_ && (at(cur_) == '\r' || at(cur_) == '\n')) ++cur_;
    return p;
}

std::string const& pieces_input::getName() const { return name_; }

qpdf_offset_t pieces_input::tell() { return cur_; }

void pieces_input::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t base = whence == SEEK_END ? size_ : whence == SEEK_CUR ? cur_ : 0;
    // Only a position before 0 is refused; one past the end is kept.
    if (offset < -base) throw std::runtime_error(name_ + ": seek before beginning of buffer");
    cur_ = base + offset;
}

void pieces_input::rewind() { cur_ = 0; }

size_t pieces_input::read(char* out, size_t length) {
    if (cur_ >= size_) {
        last_offset = size_;
        return 0;
    }
    last_offset = cur_;
    auto want = static_cast<size_t>(
        std::min<qpdf_offset_t>(size_ - cur_, static_cast<qpdf_offset_t>(length)));
    auto from = static_cast<size_t>(cur_);
    size_t done = 0;
    if (from < head_.size()) {
        // With a head of 10 bytes, the cursor at 8 and 5 wanted, 2 bytes come from the head and 3
        // from tail_[0] on.
        done = std::min(want, head_.size() - from);
        std::memcpy(out, head_.data() + from, done);
    }
    if (done < want)
        std::memcpy(out + done, tail_.data() + (from + done - head_.size()), want - done);
    cur_ += static_cast<qpdf_offset_t>(want);
    return want;
}

void pieces_input::unreadCh(char) {
    if (cur_ > 0) --cur_;
}
