// The retry rule for a busy database, shared by the database and its
// cursors: try again every 20 microseconds until the retry count or the
// time limit is used up.
#pragma once

#include <chrono>
#include <thread>

namespace zd::detail {

class SQLBusyRetry {
public:
    // maxRetries 0 leaves only the time limit.
    SQLBusyRetry(int maxRetries, std::chrono::milliseconds maxWait) : maxRetries_(maxRetries), maxWait_(maxWait) {}

    // Called on each busy answer in a row: waits and answers true to try
    // again, or answers false to give up.
    bool again() {
        ++busyAnswers_;
        if (maxRetries_ > 0 && busyAnswers_ > maxRetries_ + 1) return false;
        if (std::chrono::steady_clock::now() - start_ >= maxWait_) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return true;
    }

private:
    int maxRetries_;
    std::chrono::milliseconds maxWait_;
    int busyAnswers_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace zd::detail
