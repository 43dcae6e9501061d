#pragma once
// The log view over a plain text edit (the log manager of osLogManager fills it).

#include "osLogManager.h"

#include <QPointer>

class QPlainTextEdit;

class TLogMemo : public TLogView {
    Q_OBJECT
public:
    // A child of Memo: it goes with it, and the log manager then forgets it.
    explicit TLogMemo(QPlainTextEdit* Memo);

    QPlainTextEdit* Memo() const;

    // Appends the lines; a memo without the focus then shows its newest line, one with
    // the focus (the operator reads it) stays where it is.
    void ShowLines(const QStringList& Lines) override;
    void ClearLines() override;

private:
    QPointer<QPlainTextEdit> FMemo;
};

// Attaches Memo to Log through a TLogMemo made for it and answers the view; null for a
// null Memo (nothing attached).
TLogMemo* AttachLogMemo(ILogManager& Log, QPlainTextEdit* Memo);
