/*
 * Lines from any thread wait in a list under FLock, but only while a view is attached; the
 * main-thread timer then hands the whole list to the view in one call and empties it. Attaching
 * starts the timer, and DetachView, the view's destruction or a flush that finds the view gone
 * stops it.
 */
#include "osLogManager.h"

#include <QTimer>

TLogManager::TLogManager(QObject* Parent) : QObject(Parent) {
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(FlushIntervalMs);
    connect(FUpdateTimer, &QTimer::timeout, this, &TLogManager::Flush);
}

TLogManager::~TLogManager() {
    FUpdateTimer->stop();
    FHasView = false;
    FView.clear();
}

void TLogManager::Add(const QString& Line) {
    if (!FHasView.load())
        return;
    TSmartLockGuard guard(FLock);
    FWaiting.append(Line);
    // Example: at 10003 waiting lines the excess is 3, so the three oldest lines go and FDropped
    // grows by 3.
    if (FWaiting.size() > MaxWaitingLines) {
        const int excess = FWaiting.size() - MaxWaitingLines;
        FWaiting.remove(0, excess);
        FDropped += excess;
    }
}

void TLogManager::AttachView(TLogView* View) {
    if (!View)
        return;
    // Only the old view's destroyed hook is dropped, so that view dying later cannot detach the
    // new one.
    if (FView)
        disconnect(FView, &QObject::destroyed, this, nullptr);
    FView = View;
    FHasView = true;
    connect(View, &QObject::destroyed, this, &TLogManager::ViewGone);
    // Also without new lines: the view follows its newest line at every flush.
    FUpdateTimer->start();
}

void TLogManager::Clear() {
    if (FView)
        FView->ClearLines();
}

void TLogManager::DetachView() {
    if (FView)
        disconnect(FView, &QObject::destroyed, this, nullptr);
    ViewGone();
}

void TLogManager::ViewGone() {
    FHasView = false;
    FView.clear();
    FUpdateTimer->stop();
}

bool TLogManager::FlushTimerActive() const {
    return FUpdateTimer->isActive();
}

int TLogManager::WaitingLines() const {
    TSmartLockGuard guard(FLock);
    return FWaiting.size();
}

int64_t TLogManager::DroppedLines() const {
    TSmartLockGuard guard(FLock);
    return FDropped;
}

void TLogManager::Flush() {
    TLogView* view = FView.data();
    if (!view) {
        ViewGone(); // the view was destroyed without DetachView
        return;
    }
    TSmartLockGuard guard(FLock);
    view->ShowLines(FWaiting);
    // The lock is held across showing and clearing, so a line added meanwhile waits in Add rather
    // than being cleared unseen.
    FWaiting.clear();
}
