#pragma once
// Search and replace of the editor tool bar, widget-free: the search options, two line
// engines (plain text and regular expression) that find the matches of a pattern in one
// line, and the run state the tool bar and replace-all read from the program.
//
// Regular expressions go through QRegularExpression one line at a time, never through
// Scintilla's own regex mode (its C++11 mode recurses per character and can overflow
// the stack on a long line; PCRE's match limit ends a runaway pattern instead).

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

enum TSynSearchOption : uint32_t {
    ssoMatchCase = 1u << 0,
    ssoWholeWord = 1u << 1,
    ssoBackwards = 1u << 2,
    // The whole text instead of the part from the caret on (or before it, backwards).
    ssoEntireScope = 1u << 3,
    ssoSelectedOnly = 1u << 4,
    ssoReplace = 1u << 5,
    ssoReplaceAll = 1u << 6,
    // Kept for the option set's sake: nothing here can ask, every match is replaced.
    ssoPrompt = 1u << 7,
};
using TSynSearchOptions = uint32_t;

// One match in a line: character offset and length.
struct TSearchMatch {
    int Start = 0;
    int Length = 0;
    bool operator==(const TSearchMatch&) const = default;
};

// Letters, digits and the underscore make words; anything else breaks them.
bool IsSearchWordChar(QChar C);

class TSynEditSearchEngine {
public:
    virtual ~TSynEditSearchEngine() = default;
    // Takes the pattern with ssoMatchCase and ssoWholeWord; false when the pattern cannot
    // be used (an invalid regular expression, an empty text): the engine then finds
    // nothing.
    virtual bool SetPattern(const QString& Pattern, TSynSearchOptions Options) = 0;
    // Every match in the line, left to right, none overlapping, none empty.
    virtual void FindAll(QStringView Line, std::vector<TSearchMatch>& Matches) = 0;
    // The text that replaces match Index of the last FindAll.
    virtual QString Replacement(int Index, const QString& Replace) const = 0;
    bool Valid() const { return FValid; }

protected:
    bool FValid = false;
};

class TSynEditPlainSearch : public TSynEditSearchEngine {
public:
    bool SetPattern(const QString& Pattern, TSynSearchOptions Options) override;
    void FindAll(QStringView Line, std::vector<TSearchMatch>& Matches) override;
    QString Replacement(int, const QString& Replace) const override { return Replace; }

private:
    QString FPattern;
    Qt::CaseSensitivity FCase = Qt::CaseInsensitive;
    bool FWholeWord = false;
};

// The replacement text takes "$0" (the match), "$1" to "$9" and "${n}" (groups) and "$$"
// (a dollar sign); a group that did not take part gives nothing.
class TSynEditRegexSearch : public TSynEditSearchEngine {
public:
    bool SetPattern(const QString& Pattern, TSynSearchOptions Options) override;
    void FindAll(QStringView Line, std::vector<TSearchMatch>& Matches) override;
    QString Replacement(int Index, const QString& Replace) const override;
    // Whether the last FindAll stopped on a matching error (PCRE's match limit).
    bool LastError() const { return FLastError; }

private:
    QRegularExpression FExpression;
    bool FWholeWord = false;
    bool FLastError = false;
    std::vector<QStringList> FCaptures;
};

std::unique_ptr<TSynEditSearchEngine> CreateSearchEngine(bool RegularExpression);

// What the tool bar and replace-all take from the program at the moment they ask.
struct TGCodeEditorRunState {
    bool InRun = false;
    bool Compiling = false;
    bool Loading = false;
    bool Saving = false;
    // No active editor counts as empty.
    bool EditorEmpty = true;
    // A job, a compilation, a load or a save: the program's text must stay as it is.
    bool Busy() const { return InRun || Compiling || Loading || Saving; }
};
