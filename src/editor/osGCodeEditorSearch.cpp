/*
 * Implements the two line engines that search and replace use. SetPattern stores the pattern with
 * its case and whole-word options and answers whether it can be used, and FindAll then fills a
 * vector with the non-overlapping, non-empty matches of one line. Replacement builds the text for
 * one match of the last FindAll. The regex engine keeps the captured texts of each match in step
 * with its match list so that groups can be filled in, while the plain engine gives the replace
 * text back unchanged. Both engines run their whole-word test through AtWordBounds, and
 * CreateSearchEngine picks an engine by a flag.
 */
#include "osGCodeEditorSearch.h"

#include <QRegularExpressionMatchIterator>

namespace {

// A line's ends count as bounds. For example, in "G1 X10" a match of "X" at 3 with length 1 has '
// ' before it but the digit '1' after it, so it is not a whole word.
bool AtWordBounds(QStringView Line, int Start, int Length) {
    const bool before = Start > 0 && IsSearchWordChar(Line[Start - 1]);
    // The end is summed in qsizetype so that it compares directly with the view's size.
    const qsizetype end = qsizetype(Start) + Length;
    const bool after = end < Line.size() && IsSearchWordChar(Line[end]);
    return !before && !after;
}

} // namespace

bool IsSearchWordChar(QChar C) {
    return C.isLetterOrNumber() || C == QLatin1Char('_');
}

// --- plain text -------------------------------------------------------------------------

bool TSynEditPlainSearch::SetPattern(const QString& Pattern, TSynSearchOptions Options) {
    FPattern = Pattern;
    FCase = (Options & ssoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    FWholeWord = (Options & ssoWholeWord) != 0;
    // An empty pattern leaves the engine invalid, and FindAll then clears the vector and finds
    // nothing.
    FValid = !Pattern.isEmpty();
    return FValid;
}

void TSynEditPlainSearch::FindAll(QStringView Line, std::vector<TSearchMatch>& Matches) {
    Matches.clear();
    if (!FValid)
        return;
    const int length = int(FPattern.size());
    qsizetype from = 0;
    // The loop stops once the rest of the line is shorter than the pattern, since no match could
    // fit there.
    while (from + length <= Line.size()) {
        const qsizetype found = Line.indexOf(FPattern, from, FCase);
        if (found < 0)
            break;
        if (FWholeWord && !AtWordBounds(Line, int(found), length)) {
            // A candidate inside a word: the next one may start inside this one.
            from = found + 1;
            continue;
        }
        Matches.push_back({int(found), length});
        // The next search starts after the match, so matches never overlap: "aa" in "aaaa" gives
        // matches at 0 and 2 only.
        from = found + length;
    }
}

// --- regular expression -----------------------------------------------------------------

bool TSynEditRegexSearch::SetPattern(const QString& Pattern, TSynSearchOptions Options) {
    // Unicode properties make classes such as \w and \b follow Unicode rather than ASCII only.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!(Options & ssoMatchCase))
        options |= QRegularExpression::CaseInsensitiveOption;
    FExpression = QRegularExpression(Pattern, options);
    FWholeWord = (Options & ssoWholeWord) != 0;
    // The engine is unusable when the pattern is empty or does not compile.
    FValid = !Pattern.isEmpty() && FExpression.isValid();
    FCaptures.clear();
    return FValid;
}

void TSynEditRegexSearch::FindAll(QStringView Line, std::vector<TSearchMatch>& Matches) {
    Matches.clear();
    FCaptures.clear();
    FLastError = false;
    if (!FValid)
        return;
    QRegularExpressionMatchIterator it = FExpression.globalMatch(Line.toString());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // An invalid match marks the error and ends the loop, keeping the matches found so far.
        if (!m.isValid()) {
            FLastError = true;
            break;
        }
        const int start = int(m.capturedStart());
        const int length = int(m.capturedLength());
        // An empty match would leave the caret where it is: the next search would find it
        // again for ever.
        if (length == 0 || (FWholeWord && !AtWordBounds(Line, start, length)))
            continue;
        // Captures are pushed only for kept matches, so index i of FCaptures belongs to match i
        // even when empty or non-word matches were skipped.
        Matches.push_back({start, length});
        FCaptures.push_back(m.capturedTexts());
    }
    // The iterator ends quietly on a matching error; a last invalid match tells it.
    if (!it.isValid())
        FLastError = true;
}

QString TSynEditRegexSearch::Replacement(int Index, const QString& Replace) const {
    // An index without captures, for example after a FindAll that found nothing, gives the replace
    // text literally.
    if (Index < 0 || size_t(Index) >= FCaptures.size())
        return Replace;
    const QStringList& groups = FCaptures[size_t(Index)];
    // A group number past the captured list gives an empty text rather than an error.
    auto group = [&](int n) { return n < groups.size() ? groups[n] : QString(); };
    QString out;
    out.reserve(Replace.size());
    for (qsizetype i = 0; i < Replace.size(); ++i) {
        const QChar c = Replace[i];
        // A '$' at the very end of the replace text is kept as it is.
        if (c != QLatin1Char('$') || i + 1 >= Replace.size()) {
            out += c;
            continue;
        }
        const QChar next = Replace[i + 1];
        if (next == QLatin1Char('$')) {
            out += QLatin1Char('$');
            ++i;
        } else if (next.isDigit()) {
            out += group(next.digitValue());
            ++i;
        } else if (next == QLatin1Char('{')) {
            // "${12}" gives group 12 and moves i onto the '}'. Without a closing brace, or with a
            // non-number such as "${x}", the '$' is kept and the scan goes on with '{' as plain
            // text.
            const qsizetype close = Replace.indexOf(QLatin1Char('}'), i + 2);
            bool ok = false;
            const int n = close > 0 ? Replace.mid(i + 2, close - i - 2).toInt(&ok) : 0;
            if (ok && n >= 0) {
                out += group(n);
                i = close;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::unique_ptr<TSynEditSearchEngine> CreateSearchEngine(bool RegularExpression) {
    if (RegularExpression)
        return std::make_unique<TSynEditRegexSearch>();
    return std::make_unique<TSynEditPlainSearch>();
}
