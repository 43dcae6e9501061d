/*
 * Shows log lines in a plain text edit that may be deleted while this view still exists: the
 * QPointer turns every method into a no-op once the edit is gone. AttachLogMemo builds the view
 * and registers it with a log manager.
 */
#include "osLogMemo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TLogMemo::TLogMemo(QPlainTextEdit* Memo) : TLogView(Memo), FMemo(Memo) {}

QPlainTextEdit* TLogMemo::Memo() const {
    return FMemo.data();
}

void TLogMemo::ShowLines(const QStringList& Lines) {
    QPlainTextEdit* memo = FMemo.data();
    if (!memo)
        return;
    if (!Lines.isEmpty()) {
        // Appended through a document cursor: unlike appendPlainText this never moves
        // the view, so a view the operator is reading stays where it is.
        QTextDocument* document = memo->document();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        // The first line fills the existing block of an empty document, and each later line starts
        // a new block. Example: lines a and b into an empty memo give two lines, with no blank
        // line before them.
        bool first = document->isEmpty();
        for (const QString& line : Lines) {
            if (!first)
                cursor.insertBlock();
            first = false;
            cursor.insertText(line);
        }
        cursor.endEditBlock();
    }
    if (!memo->hasFocus()) {
        memo->moveCursor(QTextCursor::End);
        memo->ensureCursorVisible();
    }
}

void TLogMemo::ClearLines() {
    if (FMemo)
        FMemo->clear();
}

TLogMemo* AttachLogMemo(ILogManager& Log, QPlainTextEdit* Memo) {
    if (!Memo)
        return nullptr;
    auto* view = new TLogMemo(Memo);
    Log.AttachView(view);
    return view;
}
