#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace sorvane::testing {

// A full disk as the process sees it: writes past the limit fail with EFBIG instead of raising
// SIGXFSZ. Unlike a full file system it binds root too. Undone when the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        applied_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return applied_; }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool applied_ = false;
};

} // namespace sorvane::testing
