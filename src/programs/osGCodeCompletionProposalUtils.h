#pragma once
// Completion of G and M words and parameter names in the G-code editor: the lists
// (constant tables), the choice of list from what was typed before the caret, and the
// popup that shows them at the caret of a QScintilla editor.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QsciScintilla;
class QListWidget;

// One entry of the popup. A code entry (G and M words) shows its code bold and red in
// the first column and its text beside it; a plain entry shows its text after one
// blank. Insert is what replaces the typed input when the entry is chosen.
struct TGCodeCompletionEntry {
    QString Code;
    QString Text;
    QString Insert;
    bool IsCode() const { return !Code.isEmpty(); }
};

// The constant tables.
struct TGCodeCompletionCode {
    const char* Code;
    const char* Description;
};
struct TGCodeCompletionPlain {
    const char* Display;
    const char* Insert;
};
struct TGCodeCompletionArgument {
    char Letter;
    int Number;
};
std::span<const TGCodeCompletionCode> GCodeCompletionGWords();        // 96
std::span<const TGCodeCompletionCode> GCodeCompletionMWords();        // 40
std::span<const TGCodeCompletionArgument> GCodeCompletionArguments(); // 21
std::span<const TGCodeCompletionPlain> GCodeCompletionGroups();       // 11
// The ten tables of system names (sys, math, cnc, compile, kinematics, axis, tool,
// probe, wait_input, pick_place), 157 names in all.
std::span<const std::span<const char* const>> GCodeCompletionSystemNames();

// Which list the typed input chose.
enum TGCodeCompletionRule {
    gcrGWords,         // begins with G
    gcrMWords,         // begins with M
    gcrMacroArguments, // holds "#<_"
    gcrSystemNames,    // holds "#<"
    gcrGroups,         // begins with "#"
    gcrNone
};

// The outcome of the choice, free of any widget.
struct TGCodeCompletionChoice {
    TGCodeCompletionRule Rule = gcrNone;
    // 1-based position in the input where the kept input starts (1 when not cut).
    int CutPosition = 1;
    QString Input;                              // the input, cut for rules c and d
    std::vector<TGCodeCompletionEntry> Entries; // in list order
    QString CodeColumnSample;                   // sizes the code column; empty: none
};
TGCodeCompletionChoice GCodeCompletionChoose(const QString& CurrentInput);

// The text before the caret back to a blank, a tab, the line start or one of "()[]".
QString GCodeCompletionCurrentInput(QStringView LineBeforeCaret);

// The entries whose insert text begins with Input, ignoring case, in list order.
std::vector<int> GCodeCompletionFilter(const std::vector<TGCodeCompletionEntry>& Entries,
                                       const QString& Input);

// The font of that family at that pixel height, or the installed monospace font
// when the family is missing.
QFont GCodeEditorFont(const QString& Family, int PixelHeight, bool Bold = false);

class TGCodeCompletionProposal;

// Fills the popup's list from the input, cuts the input for rules c and d (X grows by
// the cut position) and sizes the window: 30 pixels more than the widest entry as
// drawn, at least 120 before that. Always sets CanExecute.
void GCodeCompletionProposalExecute(TGCodeCompletionProposal& Sender, QString& CurrentInput, int& X, int& Y,
                                    bool& CanExecute);

// The completion popup of a QScintilla editor: 22 rows of 16 pixels at the caret.
// Ctrl+Space opens it at once, a typed "." after a short delay on the program clock;
// typing filters it, Tab and Enter complete, "(", ")", "[", "]" complete and are
// typed, Esc closes.
class TGCodeCompletionProposal : public QWidget {
    Q_OBJECT
public:
    static constexpr int VisibleRows = 22;
    static constexpr int RowHeight = 16;
    static constexpr int TriggerDelayMilliseconds = 500;
    static constexpr int DefaultWidth = 320;

    explicit TGCodeCompletionProposal(QWidget* Parent = nullptr);
    ~TGCodeCompletionProposal() override;

    // Attaches to an editor (nullptr detaches); the popup does not own it.
    void Install(QsciScintilla* Editor);
    QsciScintilla* Editor() const { return FEditor; }

    // Opens at the caret with the list the input before the caret chooses; false
    // (and closed) when no entry matches.
    bool Open();
    void Close();
    bool IsOpen() const { return FOpen; }

    // The lists, as the execute routine fills them.
    void SetEntries(std::vector<TGCodeCompletionEntry> Entries, const QString& CodeColumnSample);
    const std::vector<TGCodeCompletionEntry>& Entries() const { return FEntries; }
    // Width in pixels of an entry as the popup draws it.
    int EntryWidth(const TGCodeCompletionEntry& Entry) const;
    int CodeColumnWidth() const { return FCodeColumnWidth; }

    // The typed input the list is filtered by, and the inserts shown.
    QString Input() const { return FInput; }
    QStringList ShownInserts() const;
    int CurrentRow() const;
    void SetCurrentRow(int Row);

    // Replaces the typed input by the current entry's insert text and closes.
    void Complete();

    // A "." waits for the delay; the timer runs this, and so may a test.
    bool TriggerPending() const { return FTriggerDue >= 0; }
    void TimerTick();

    QFont ListFont() const { return FListFont; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Refilter();
    void CaretMoved();
    void CharAdded(int Character);
    int CaretPosition() const;
    void PlaceAtCaret(int X, int Y);

    QsciScintilla* FEditor = nullptr;
    QListWidget* FList = nullptr;
    QFont FListFont;
    std::vector<TGCodeCompletionEntry> FEntries;
    std::vector<int> FShown;
    int FCodeColumnWidth = 0;
    bool FOpen = false;
    // Byte position in the editor where the typed input starts.
    int FInputStart = 0;
    QString FInput;
    int64_t FTriggerDue = -1;
    bool FForwarding = false;
    QTimer FTriggerTimer;
};
