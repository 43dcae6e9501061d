#pragma once
// Collects text lines from any thread and hands them to the attached log view, in
// batches every 100 ms on the main thread (one repaint for many lines). Without a view
// nothing is kept and the flush does not run. The view over a text widget is the UI
// kit's (osLogMemo).

#include "osSysUtils.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>

class QTimer;

// Where the collected lines are shown; main thread. A QObject, so that a view destroyed
// without DetachView is noticed.
class TLogView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The lines added since the last flush, in order. Called at every flush, also with
    // none, so that the view can follow its newest line.
    virtual void ShowLines(const QStringList& Lines) = 0;
    virtual void ClearLines() = 0;
};

class ILogManager {
public:
    virtual ~ILogManager() = default;
    // Any thread. Dropped while no view is attached.
    virtual void Add(const QString& Line) = 0;
    // Main thread. Null is ignored (use DetachView). The flush runs while a view is
    // attached.
    virtual void AttachView(TLogView* View) = 0;
    // Main thread. Clears the view; lines not shown yet still come with the next flush.
    virtual void Clear() = 0;
    virtual void DetachView() = 0;
};

class TLogManager : public QObject, public ILogManager {
    Q_OBJECT
public:
    // Lines waiting for the next flush are capped: a thread that floods the log while
    // the main thread is busy would otherwise grow memory without bound. Beyond the cap
    // the oldest waiting lines are dropped.
    static constexpr int MaxWaitingLines = 10000;
    static constexpr int FlushIntervalMs = 100;

    // Create on the main thread: the flush timer runs there.
    explicit TLogManager(QObject* Parent = nullptr);
    ~TLogManager() override;

    void Add(const QString& Line) override;
    void AttachView(TLogView* View) override;
    void Clear() override;
    void DetachView() override;

    TLogView* View() const { return FView.data(); }
    bool FlushTimerActive() const;
    int WaitingLines() const;
    // Lines dropped by the cap since creation.
    int64_t DroppedLines() const;

    // Moves the waiting lines into the view (the timer's job; callable directly).
    void Flush();

private:
    void ViewGone();

    mutable TSmartCriticalSection FLock;
    QStringList FWaiting; // added, not yet shown
    int64_t FDropped = 0;
    std::atomic<bool> FHasView{false}; // read by producers on any thread
    QPointer<TLogView> FView;          // not owned; cleared when the view goes away
    QTimer* FUpdateTimer = nullptr;
};
