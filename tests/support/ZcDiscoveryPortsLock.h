// Held while a test binds the program's fixed local discovery port (UDP 5001) itself: a
// lock shared by every test process, so that tests that CTest starts side by side take
// turns. Tests that search use free ports of their own and need no lock.
#pragma once

#include <QDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zctest {

class TDiscoveryPortsLock {
public:
    TDiscoveryPortsLock() {
        const QByteArray path =
            (QDir::tempPath() + QStringLiteral("/zelvanecnc-tests-udp-discovery.lock")).toLocal8Bit();
        FFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (FFd >= 0)
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TDiscoveryPortsLock() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDiscoveryPortsLock(const TDiscoveryPortsLock&) = delete;
    TDiscoveryPortsLock& operator=(const TDiscoveryPortsLock&) = delete;
    bool Held() const { return FFd >= 0; }

private:
    int FFd = -1;
};

} // namespace zctest
