#pragma once
// The program editor as the manager, the information strip, the 3D tools and the tool bar
// see it. Never owned through this interface.

#include "osSysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The editor look, filled by the host from the UI style. Colours are $BBGGRR values.
struct TGCodeEditorSettings {
    QString FontName;
    int FontSize = 10;
    int TabSize = 4;
    TColor BackgroundInEditColor = 0;
    TColor BackgroundInRunColor = 0;
    TColor BlockDeleteColor = 0;
    TColor CommentColor = 0;
    // Also the line-number text and the gutter border.
    TColor IdentifierColor = 0;
    TColor KeywordColor = 0;
    TColor GCodeColor = 0;
    TColor MCodeColor = 0;
    TColor NOPColor = 0;
    TColor NumberColor = 0;
    TColor StringColor = 0;
    TColor SymbolColor = 0;
    TColor VariableColor = 0;
    // The caret line's background; used by the host, not by the editor.
    TColor ActiveLineRunColor = 0;
    TColor ActiveLineEditColor = 0;
    // Tints of the executing-block mark and of the start/resume-point mark.
    TColor ActiveLineIconColor = 0;
    TColor StartResumePointIconColor = 0;
};

class IGCodeEditor {
public:
    virtual void CopyToClipboard() = 0;
    virtual void CutToClipboard() = 0;
    // MoveToLineAndCenter(Y, Limits), then the caret column becomes X (past the line end
    // too).
    virtual void GotoXY(int X, int Y, int Limits) = 0;
    // A line below 1 does nothing. A line fewer than Limits rows from either edge of the
    // window (or outside it) is centred; the caret moves to the line, keeping its column.
    virtual void MoveToLineAndCenter(int Line, int Limits) = 0;
    virtual void PasteFromClipboard() = 0;
    virtual void Redo() = 0;
    virtual void SelectAll() = 0;
    virtual void SetFocus() = 0;
    virtual void Undo() = 0;
    virtual void UpdateSettings(bool ABlockDelete, const TGCodeEditorSettings& ASettings) = 0;

    // 1-based line of the executing block; below 1 means none.
    virtual int GetActGCodeLine() const = 0;
    virtual bool GetCanCopyToClipboard() const = 0;
    virtual bool GetCanCutToClipboard() const = 0;
    virtual bool GetCanPasteFromClipboard() const = 0;
    virtual bool GetCanRedo() const = 0;
    virtual bool GetCanUndo() const = 0;
    // Caret column and line, 1-based; the column counts characters.
    virtual int GetCaretX() const = 0;
    virtual int GetCaretY() const = 0;
    virtual bool GetEnabled() const = 0;
    // 1-based lines that carry the start/resume-point mark.
    virtual QList<int> GetGCodeLinePoints() const = 0;
    // False when the editor holds two or more lines, whatever they contain; otherwise
    // true exactly when the text is empty.
    virtual bool GetIsEmpty() const = 0;
    virtual bool GetModified() const = 0;
    virtual int GetSelLength() const = 0;
    virtual QString GetText() const = 0;
    virtual void SetActGCodeLine(int Value) = 0;
    virtual void SetCaretX(int Value) = 0;
    virtual void SetCaretY(int Value) = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual void SetGCodeLinePoints(const QList<int>& Value) = 0;
    virtual void SetModified(bool Value) = 0;
    virtual void SetSelLength(int Value) = 0;
    // Replaces the whole text; the editor's undo history starts anew.
    virtual void SetText(const QString& Value) = 0;
    // The same with the text as UTF-8 bytes (a loaded program file): an editor that
    // keeps UTF-8 itself takes them without a 16-bit text between.
    virtual void SetTextUtf8(const QByteArray& Value) { SetText(QString::fromUtf8(Value)); }

    // The emptiness rule every editor answers with.
    static bool TextIsEmpty(const QString& Text);

protected:
    ~IGCodeEditor() = default;
};

inline bool IGCodeEditor::TextIsEmpty(const QString& Text) {
    // Two or more lines are never empty; a single line is empty only without any
    // character, so the rule comes down to an empty text.
    return Text.isEmpty();
}

// A program text without a window: no selection, no clipboard, no undo. The run's plain
// stand-in and the tests' editors build on it; the caret and the marks are only kept.
class TTextGCodeEditor : public IGCodeEditor {
public:
    void CopyToClipboard() override {}
    void CutToClipboard() override {}
    void GotoXY(int X, int Y, int Limits) override {
        MoveToLineAndCenter(Y, Limits);
        if (Y >= 1)
            SetCaretX(X);
    }
    void MoveToLineAndCenter(int Line, int /*Limits*/) override {
        if (Line >= 1)
            SetCaretY(Line);
    }
    void PasteFromClipboard() override {}
    void Redo() override {}
    void SelectAll() override {}
    void SetFocus() override {}
    void Undo() override {}
    void UpdateSettings(bool, const TGCodeEditorSettings&) override {}

    int GetActGCodeLine() const override { return FActGCodeLine; }
    bool GetCanCopyToClipboard() const override { return false; }
    bool GetCanCutToClipboard() const override { return false; }
    bool GetCanPasteFromClipboard() const override { return false; }
    bool GetCanRedo() const override { return false; }
    bool GetCanUndo() const override { return false; }
    int GetCaretX() const override { return FCaretX; }
    int GetCaretY() const override { return FCaretY; }
    bool GetEnabled() const override { return FEnabled; }
    QList<int> GetGCodeLinePoints() const override { return FGCodeLinePoints; }
    bool GetIsEmpty() const override { return TextIsEmpty(FText); }
    bool GetModified() const override { return FModified; }
    int GetSelLength() const override { return 0; }
    QString GetText() const override { return FText; }
    void SetActGCodeLine(int Value) override { FActGCodeLine = Value; }
    void SetCaretX(int Value) override { FCaretX = Value < 1 ? 1 : Value; }
    void SetCaretY(int Value) override { FCaretY = Value < 1 ? 1 : Value; }
    void SetEnabled(bool Value) override { FEnabled = Value; }
    void SetGCodeLinePoints(const QList<int>& Value) override { FGCodeLinePoints = Value; }
    void SetModified(bool Value) override { FModified = Value; }
    void SetSelLength(int) override {}
    void SetText(const QString& Value) override { FText = Value; }

protected:
    ~TTextGCodeEditor() = default;

private:
    QString FText;
    QList<int> FGCodeLinePoints;
    int FActGCodeLine = -1;
    int FCaretX = 1;
    int FCaretY = 1;
    bool FEnabled = true;
    bool FModified = false;
};
