// Program and macro files read through a sliding window.

#include "SourceFile.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>

namespace zccore {

// Opens the file and takes its size by seeking to the end; nothing is read until LineAt loads a
// window.
bool Source::Open(const std::string& p) {
    f_ = std::fopen(p.c_str(), "rbe");
    if (!f_)
        return false;
    if (::fseeko(f_, 0, SEEK_END) != 0)
        return false;
    off_t size = ::ftello(f_);
    // A negative ftello result counts as an empty file, so LineAt then finds no line.
    size_ = size > 0 ? static_cast<size_t>(size) : 0;
    path = p;
    return true;
}

// Gives the line starting at pos without its newline or a trailing carriage return; next is the
// offset after the newline, or the end of the data for a last line without one.
bool Source::LineAt(size_t pos, const char*& start, const char*& end, size_t& next) {
    if (pos >= size_)
        return false;
    size_t want = kWindow;
    for (;;) {
        if (pos < winStart_ || pos >= winStart_ + winLen_) {
            if (!Load(pos, want))
                return false;
        }
        const char* b = buf_.data() + (pos - winStart_);
        const size_t avail = winStart_ + winLen_ - pos;
        const char* nl = static_cast<const char*>(std::memchr(b, '\n', avail));
        // A line without a newline is accepted only once the window reaches the end of the file.
        if (nl || winStart_ + winLen_ >= size_) {
            start = b;
            end = nl ? nl : b + avail;
            next = nl ? pos + static_cast<size_t>(nl - b) + 1 : winStart_ + winLen_;
            if (end > start && end[-1] == '\r')
                --end;
            return true;
        }
        // the line runs past the window: load it from its start, wider if needed
        if (winStart_ == pos)
            want = winLen_ * 2;
        // While the window already starts at pos its width doubles each round (kWindow, then
        // twice, then four times) until a newline or the file's end fits.
        if (!Load(pos, want))
            return false;
    }
}

bool Source::Load(size_t pos, size_t len) {
    // Reads no further than the file's end; pos must lie below size_, which LineAt checks first.
    len = std::min(len, size_ - pos);
    if (buf_.size() < len)
        buf_.resize(len);
    if (::fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0)
        return false;
    const size_t got = std::fread(buf_.data(), 1, len, f_);
    winStart_ = pos;
    winLen_ = got;
    if (got < len) // the file shrank under us: it ends here
        size_ = pos + got;
    return got > 0;
}

} // namespace zccore
