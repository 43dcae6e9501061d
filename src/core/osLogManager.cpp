#include "osLogManager.h"

#include <QTimer>

TLogManager::TLogManager(QObject* Parent) : QObject(Parent) {
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(FlushIntervalMs);
    connect(FUpdateTimer, &QTimer::timeout, this, &TLogManager::Flush);
    FUpdateTimer->start();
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
    if (FWaiting.size() > MaxWaitingLines) {
        const int excess = FWaiting.size() - MaxWaitingLines;
        FWaiting.remove(0, excess);
        FDropped += excess;
    }
}

void TLogManager::AttachView(TLogView* View) {
    if (!View)
        return;
    FView = View;
    FHasView = true;
}

void TLogManager::Clear() {
    if (FView)
        FView->ClearLines();
}

void TLogManager::DetachView() {
    FHasView = false;
    FView.clear();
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
        FHasView = false; // the view was destroyed without DetachView
        return;
    }
    TSmartLockGuard guard(FLock);
    view->ShowLines(FWaiting);
    FWaiting.clear();
}
