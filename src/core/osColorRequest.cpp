/*
 * Sends colour requests to a test's answerer when one is set, otherwise to the presenter. The
 * setters swap the stored callable under one lock and hand back the old one, so a caller can put
 * it back later.
 */
#include "osColorRequest.h"

#include "osCoreLog.h"

#include <mutex>

namespace {
std::mutex gColorLock;
TColorRequester gColorAnswerer;
TColorRequester gColorPresenter;
} // namespace

bool RequestColor(const QString& Title, const QColor& Initial, QColor& Color) {
    TColorRequester answer;
    {
        std::lock_guard<std::mutex> guard(gColorLock);
        // Copied under the lock and called after it is released, so the callable may itself
        // replace either slot without deadlocking.
        answer = gColorAnswerer ? gColorAnswerer : gColorPresenter;
    }
    if (!answer) {
        qCWarning(lcCore).noquote() << "Colour request without a presenter, answered as cancelled:" << Title;
        return false;
    }
    return answer(Title, Initial, Color);
}

TColorRequester SetColorAnswerer(TColorRequester Answerer) {
    std::lock_guard<std::mutex> guard(gColorLock);
    std::swap(gColorAnswerer, Answerer);
    return Answerer;
}

TColorRequester SetColorPresenter(TColorRequester Presenter) {
    std::lock_guard<std::mutex> guard(gColorLock);
    std::swap(gColorPresenter, Presenter);
    return Presenter;
}
