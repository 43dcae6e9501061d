/*
 * Holds one process-wide factory under a mutex.
 */
#include "osIAPITCPEngineServer.h"

#include <mutex>

namespace {

std::mutex gFactoryLock;
TAPITCPEngineServerFactory gFactory;

} // namespace

void SetAPITCPEngineServerFactory(TAPITCPEngineServerFactory Factory) {
    std::lock_guard<std::mutex> guard(gFactoryLock);
    gFactory = std::move(Factory);
}

std::unique_ptr<IAPITCPEngineServer> CreateAPITCPEngineServer(IMachineControl& Control) {
    TAPITCPEngineServerFactory factory;
    {
        std::lock_guard<std::mutex> guard(gFactoryLock);
        // Copies the factory out and calls it after the lock is released, so a factory that
        // installs another factory does not deadlock.
        factory = gFactory;
    }
    return factory ? factory(Control) : nullptr;
}
