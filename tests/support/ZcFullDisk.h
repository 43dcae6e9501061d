#pragma once
// A disk that is full after a few bytes, for the whole test process while the guard
// lives: no file may grow beyond the limit, as on a disk with that much room left.
// Writes past it fail with EFBIG (the signal the kernel sends with it is ignored).

#include <csignal>
#include <sys/resource.h>

namespace zctest {

class TFullDisk {
public:
    explicit TFullDisk(rlim_t roomBytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = roomBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFullDisk() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = nullptr;
};

} // namespace zctest
