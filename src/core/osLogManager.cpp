#include "osLogManager.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

TLogManager::TLogManager(QObject* Parent) : QObject(Parent) {
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(FlushIntervalMs);
    connect(FUpdateTimer, &QTimer::timeout, this, &TLogManager::Flush);
    FUpdateTimer->start();
}

TLogManager::~TLogManager() {
    FUpdateTimer->stop();
    FHasMemo = false;
    FMemo.clear();
}

void TLogManager::Add(const QString& Line) {
    if (!FHasMemo.load())
        return;
    TSmartLockGuard guard(FLock);
    FWaiting.append(Line);
    if (FWaiting.size() > MaxWaitingLines) {
        const int excess = FWaiting.size() - MaxWaitingLines;
        FWaiting.remove(0, excess);
        FDropped += excess;
    }
}

void TLogManager::AttachMemo(QPlainTextEdit* Memo) {
    if (!Memo)
        return;
    FMemo = Memo;
    FHasMemo = true;
}

void TLogManager::Clear() {
    if (FMemo)
        FMemo->clear();
}

void TLogManager::DetachMemo() {
    FHasMemo = false;
    FMemo.clear();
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
    QPlainTextEdit* memo = FMemo.data();
    if (!memo) {
        FHasMemo = false; // the view was destroyed without DetachMemo
        return;
    }
    TSmartLockGuard guard(FLock);
    if (!FWaiting.isEmpty()) {
        // Appended through a document cursor: unlike appendPlainText this never moves
        // the view, so a view the operator is reading stays where it is.
        QTextDocument* document = memo->document();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        bool first = document->isEmpty();
        for (const QString& line : std::as_const(FWaiting)) {
            if (!first)
                cursor.insertBlock();
            first = false;
            cursor.insertText(line);
        }
        cursor.endEditBlock();
        FWaiting.clear();
    }
    if (!memo->hasFocus()) {
        memo->moveCursor(QTextCursor::End);
        memo->ensureCursorVisible();
    }
}
