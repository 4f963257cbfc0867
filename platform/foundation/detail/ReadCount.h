// A count of the bytes some reading takes, for tests that hold a piece of
// work to the few bytes it should read (a key in a long text, a look for a
// letter of a direction).
//
// While one lives, every `add` of its kind on its thread adds to it; an
// inner one counts alone until it ends. Only tests make one: with none,
// `add` counts nothing.
#pragma once

#include <cstddef>

namespace zd::detail {

template <class Kind>
class ReadCount {
public:
    ReadCount() : outer_(current_) { current_ = this; }
    ~ReadCount() { current_ = outer_; }
    ReadCount(const ReadCount&) = delete;
    ReadCount& operator=(const ReadCount&) = delete;
    size_t bytes() const { return bytes_; }

    static void add(size_t bytes) {
        if (current_) current_->bytes_ += bytes;
    }

private:
    static inline thread_local ReadCount* current_ = nullptr;
    ReadCount* outer_;
    size_t bytes_ = 0;
};

} // namespace zd::detail
