#pragma once
// The completion popup of the G-code editor: shows the lists of osGCodeCompletion at
// the caret of a QScintilla editor.

#include "osGCodeCompletion.h"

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
