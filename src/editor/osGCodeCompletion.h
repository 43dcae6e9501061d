#pragma once
// Completion of G and M words and parameter names in the G-code editor, free of any
// widget: the lists (constant tables), the choice of list from what was typed before
// the caret and the entries that match it. The popup (osGCodeCompletionProposalUtils)
// shows them.

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

// One entry of a list. A code entry (G and M words) shows its code bold and red in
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
std::span<const TGCodeCompletionCode> GCodeCompletionGWords();
std::span<const TGCodeCompletionCode> GCodeCompletionMWords();
std::span<const TGCodeCompletionArgument> GCodeCompletionArguments();
std::span<const TGCodeCompletionPlain> GCodeCompletionGroups();
// The tables of system names (sys, math, cnc, compile, kinematics, axis, tool, probe,
// wait_input, pick_place), in that order.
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

// A character that ends the typed input: a blank, a tab or one of "()[]".
bool GCodeCompletionEndsInput(QChar C);
