#pragma once
// The one text editor control of the program: QScintilla with the G-code highlighter, the
// completion popup, code templates (Ctrl+J) and two kinds of line marks in a narrow symbol
// margin at the gutter's left edge: the executing block and the start/resume points.

#include "osIGCodeEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TGCodeCompletionProposal;
class TSynHighlighterCNC;
class TUIStyleManager;

// The editor look of the UI style: the font, the tab size and the colours; the one
// mapping for every editor of the program (the program editor, the MDI line).
TGCodeEditorSettings GCodeEditorSettingsFromStyle(const TUIStyleManager& Style);

class TGCodeEditor : public QsciScintilla, public IGCodeEditor {
    Q_OBJECT
public:
    explicit TGCodeEditor(QWidget* Parent = nullptr);
    ~TGCodeEditor() override;

    // Symbol margin and its markers; the start/resume mark has the higher number, so
    // Scintilla paints it over the executing mark.
    static constexpr int MarkMargin = 0;
    static constexpr int NumbersMargin = 1;
    static constexpr int ActiveLineMarker = 1;
    static constexpr int StartResumePointMarker = 2;
    // The symbol margin's left inset of the marks, in pixels.
    static constexpr int MarkLeft = 4;

    // IGCodeEditor
    void CopyToClipboard() override;
    void CutToClipboard() override;
    void GotoXY(int X, int Y, int Limits) override;
    void MoveToLineAndCenter(int Line, int Limits) override;
    void PasteFromClipboard() override;
    void Redo() override;
    void SelectAll() override;
    void SetFocus() override;
    void Undo() override;
    void UpdateSettings(bool ABlockDelete, const TGCodeEditorSettings& ASettings) override;
    int GetActGCodeLine() const override { return FActGCodeLine; }
    bool GetCanCopyToClipboard() const override;
    bool GetCanCutToClipboard() const override;
    bool GetCanPasteFromClipboard() const override;
    bool GetCanRedo() const override;
    bool GetCanUndo() const override;
    int GetCaretX() const override;
    int GetCaretY() const override;
    bool GetEnabled() const override;
    QList<int> GetGCodeLinePoints() const override { return FGCodeLinePoints; }
    bool GetIsEmpty() const override;
    bool GetModified() const override;
    int GetSelLength() const override;
    QString GetText() const override;
    void SetActGCodeLine(int Value) override;
    void SetCaretX(int Value) override;
    void SetCaretY(int Value) override;
    void SetEnabled(bool Value) override;
    void SetGCodeLinePoints(const QList<int>& Value) override;
    void SetModified(bool Value) override;
    void SetSelLength(int Value) override;
    void SetText(const QString& Value) override;
    void SetTextUtf8(const QByteArray& Value) override;

    // Number of lines, without copying the text.
    int LineCount() const;
    // Fired after the text was replaced through SetText (not by typing, paste or replace).
    std::function<void(TGCodeEditor*)> OnSetText;

    // Installs the code templates of a dictionary file. A line "[name | description]"
    // opens a template, the lines up to the next such line are its body, "|" in the body
    // marks the caret. Earlier templates are dropped first; a missing or unreadable file
    // answers false and leaves the editor without templates.
    bool LoadAutoCompleteDictionary(const QString& FileName);
    // Replaces the word before the caret by the body of the template of that name (letter
    // case ignored); false when there is none. Ctrl+J runs it.
    bool ExpandTemplate();
    int TemplateCount() const { return static_cast<int>(FTemplates.size()); }

    // The indexes of the two mark icons in the shared icon collection (-1 when missing).
    int ActGCodeLineImageIndex() const { return FActGCodeLineImageIndex; }
    int StartResumePointImageIndex() const { return FStartResumePointImageIndex; }
    // The pixel size of the mark squares: the line height less 2.
    int MarkSize() const;
    TSynHighlighterCNC* Highlighter() const { return FHighlighter; }
    TGCodeCompletionProposal* CompletionProposal() const { return FCompletionProposal; }

    // While one lives, the editor's insertions and deletions reach the listeners of
    // SCN_MODIFIED through the editor instead of through QScintilla, whose own handling of
    // each converts its position to a character offset by counting every character from
    // the start of the document (for accessibility, whether that is on or not): tens of
    // milliseconds per keystroke deep in a million-line program. Scintilla then tells of a
    // change only before making it; the editor passes on the notification of the change
    // made once the next change begins or the outermost scope ends, so a listener still
    // hears of every change in turn with the document as it left it (without the undo
    // step flags). Scopes nest.
    class TChangeRelay {
    public:
        explicit TChangeRelay(TGCodeEditor& AEditor);
        ~TChangeRelay();
        TChangeRelay(const TChangeRelay&) = delete;
        TChangeRelay& operator=(const TChangeRelay&) = delete;

    private:
        TGCodeEditor& FEditor;
    };

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    // The caret's line as the surrounding text, the caret's place in its characters, as
    // Qt's own text edits answer. QScintilla answers with the caret's paragraph, up to the
    // nearest blank lines, which in a program without any is the whole document, copied and
    // converted at every update of an input method (a virtual keyboard asks at each key),
    // and with the place in bytes.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
    // A big text is loaded into a document of its own beside the main thread and put in
    // whole, which no listener of SCN_MODIFIED hears of; a subclass hears of it here
    // instead, as if appended in slices of whole lines, the event loop turning between
    // them: the announcement of the whole text before it is put in, then the slices.
    virtual void SliceModified(int Position, int ModificationType, int Length, int LinesAdded) {
        (void)Position, (void)ModificationType, (void)Length, (void)LinesAdded;
    }
    void changeEvent(QEvent* Event) override;

private:
    // The background of the state the editor is in now, on the text and the gutter.
    void ShowStateBackground();

    struct TTemplate {
        QString Name;
        QString Body;
    };
    // A change Scintilla announced and made, its notification not yet passed on.
    struct TRelayedChange {
        int Position = 0;
        int ModificationType = 0;
        int Length = 0;
        int LinesBefore = 0;
        QByteArray Text;
    };

    void BeginChangeRelay();
    void EndChangeRelay();
    // Hears Scintilla's notifications; while a relay runs, takes the announcement of a
    // change after passing on the one before.
    void RelayModified(int Position, int ModificationType, int Length);
    void PassOnRelayedChange();
    // A copy of the document's bytes in that range.
    QByteArray RangeBytes(long Position, long Length) const;

    // Caret as (0-based line, character column including virtual space).
    void SetCaret(int Line, int Column);
    // Sizes the line-number margin to the digits of the line count.
    void FitLineNumbers(bool FontChanged);
    // Renders both mark icons with their tints at the current line height.
    void DefineMarkers();
    // Puts the markers where the executing line and the points say.
    void ApplyMarks();
    // Puts Marker on Lines (0-based) and on no other line; Marked: where it was put last.
    void PlaceMarker(int Marker, const std::vector<int>& Lines, std::vector<int>& Marked);
    // SetText with the text's length and its UTF-8 bytes (made beside the main thread for
    // a big text).
    void FillText(qsizetype Length, const std::function<QByteArray()>& Utf8);
    // Loads a big text beside the main thread and puts it in; false when a newer SetText
    // took over meanwhile.
    bool LoadBeside(const std::function<QByteArray()>& Utf8, uint64_t Fill);
    // Tells the subclass of the text put in, in slices; false as LoadBeside.
    bool AnnounceInSlices(uint64_t Fill);

    // A text this long is loaded beside; a slice of the announcement takes about this long.
    static constexpr qsizetype SliceFillChars = 1 << 20;
    static constexpr int SliceMs = 8;

    int FActGCodeLine = -1;
    int FActGCodeLineImageIndex = -1;
    TColor FActiveLineIconColor = 0;
    // The backgrounds of the last settings: an enabled editor shows the first, a disabled
    // one (a job runs) the second, on its text and its gutter alike.
    QColor FEditBackground;
    QColor FRunBackground;
    QList<int> FGCodeLinePoints;
    // The lines (0-based) the two markers were put on last.
    std::vector<int> FActiveLineMarked;
    std::vector<int> FPointsMarked;
    TColor FStartResumePointIconColor = 0;
    int FStartResumePointImageIndex = -1;
    std::vector<TTemplate> FTemplates;
    int FLineNumberDigits = 0;
    // Counts the SetText calls: a fill that turned the event loop stops when it changed.
    uint64_t FFillGeneration = 0;
    // Nesting of the change relays, the mask the outermost put aside (-1: none, the
    // notifications were off already) and the change not passed on yet.
    int FRelayDepth = 0;
    long FRelayMask = -1;
    std::optional<TRelayedChange> FRelayedChange;
    // Children of the editor.
    TSynHighlighterCNC* FHighlighter = nullptr;
    TGCodeCompletionProposal* FCompletionProposal = nullptr;
};
