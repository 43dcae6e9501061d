#pragma once
// Collects text lines from any thread and shows them in the attached log view, in
// batches every 100 ms on the main thread (one repaint for many lines).

#include "osSysUtils.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <atomic>

class QTimer;

class ILogManager {
public:
    virtual ~ILogManager() = default;
    // Any thread. Dropped while no view is attached.
    virtual void Add(const QString& Line) = 0;
    // Main thread. Null is ignored (use DetachMemo).
    virtual void AttachMemo(QPlainTextEdit* Memo) = 0;
    // Main thread. Clears the view; lines not shown yet still come with the next flush.
    virtual void Clear() = 0;
    virtual void DetachMemo() = 0;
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
    void AttachMemo(QPlainTextEdit* Memo) override;
    void Clear() override;
    void DetachMemo() override;

    QPlainTextEdit* Memo() const { return FMemo.data(); }
    int WaitingLines() const;
    // Lines dropped by the cap since creation.
    int64_t DroppedLines() const;

    // Moves the waiting lines into the view (the timer's job; callable directly).
    void Flush();

private:
    mutable TSmartCriticalSection FLock;
    QStringList FWaiting; // added, not yet shown
    int64_t FDropped = 0;
    std::atomic<bool> FHasMemo{false}; // read by producers on any thread
    QPointer<QPlainTextEdit> FMemo;    // not owned; cleared when the view goes away
    QTimer* FUpdateTimer = nullptr;
};
