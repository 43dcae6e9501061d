#pragma once
// Program and macro files as the interpreter reads them.

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

namespace zccore {

// A program file read through a window that slides over it: a huge file never
// sits in memory whole, and any line can be reached again by its offset.
class Source {
public:
    std::string path;
    bool isMain = false;
    bool scanned = false;
    std::unordered_map<long long, std::pair<size_t, int>> oLabels; // o-number -> first line after the label
    std::unordered_map<long long, std::pair<size_t, int>> nLabels; // N number -> its line
    std::unordered_map<std::string, std::pair<size_t, int>> subs;  // SUB name -> first line of the body

    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (f_)
            std::fclose(f_);
    }

    bool Open(const std::string& p);

    size_t Size() const { return size_; }

    // The line that starts at pos, without its line break, and the offset of the
    // next line; false at the end. The text stays valid until the next call.
    bool LineAt(size_t pos, const char*& start, const char*& end, size_t& next);

    size_t OffsetOf(const char* q) const { return winStart_ + static_cast<size_t>(q - buf_.data()); }

private:
    static constexpr size_t kWindow = 1u << 20;

    bool Load(size_t pos, size_t len);

    FILE* f_ = nullptr;
    size_t size_ = 0;
    std::string buf_;
    size_t winStart_ = 0;
    size_t winLen_ = 0;
};

} // namespace zccore
