#include "osAPIVMManager.h"

#include <atomic>

namespace {

// Atomic only so that a stray reader off the main thread sees a whole pointer.
std::atomic<TVMManager*> gManager{nullptr};

} // namespace

void SetAPIVMManager(TVMManager* Manager) {
    gManager.store(Manager);
}

TVMManager* APIVMManager() {
    return gManager.load();
}
