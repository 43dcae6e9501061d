#include "osIUpdateManager.h"

#include <utility>

namespace {
// Main thread only: set at start-up, read when the desktop is built.
TUpdateManagerFactory& Factory() {
    static TUpdateManagerFactory factory;
    return factory;
}
} // namespace

void SetUpdateManagerFactory(TUpdateManagerFactory AFactory) {
    Factory() = std::move(AFactory);
}

std::unique_ptr<IUpdateManager> CreateUpdateManager() {
    if (!Factory())
        return nullptr;
    return Factory()();
}
