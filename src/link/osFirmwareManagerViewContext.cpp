/*
 * Keeps one process-wide provider of the window's default context behind a mutex. Default copies
 * the provider under the lock and calls it after releasing it, so the provider runs without the
 * lock held.
 */
#include "osFirmwareManagerViewContext.h"

#include <mutex>

namespace {
std::mutex gProviderLock;
std::function<TFirmwareManagerViewContext()> gProvider;
} // namespace

void TFirmwareManagerViewContext::SetDefaultProvider(std::function<TFirmwareManagerViewContext()> provider) {
    std::lock_guard<std::mutex> guard(gProviderLock);
    gProvider = std::move(provider);
}

TFirmwareManagerViewContext TFirmwareManagerViewContext::Default() {
    std::function<TFirmwareManagerViewContext()> provider;
    {
        std::lock_guard<std::mutex> guard(gProviderLock);
        provider = gProvider;
    }
    // Without an installed provider: a default-constructed context, with empty strings, empty
    // functions and PreRelease false.
    return provider ? provider() : TFirmwareManagerViewContext();
}
