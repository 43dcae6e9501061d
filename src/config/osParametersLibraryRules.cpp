/*
 * Turns a parameter table into what the library grid shows and accepts, with no widgets involved.
 * The four fixed blocks map each tab to a range of parameter numbers. Each cell's text, edit text,
 * colour and editability come from the entry's state, its read-only and mandatory flags and the
 * Feature5 answer. Commits write the edited text back into the table. Stepping scans one block for
 * interesting entries. The comparison and merge functions compare entries field by field and pull
 * changes made outside the page from a live table into the page's copy, measured against a base
 * table.
 */
#include "osParametersLibraryRules.h"

#include "osUnitsUtils.h"

#include <cmath>

namespace {

// Values typed in inch mode for space and speed parameters are multiplied by this before storing,
// so the table always receives millimetre-based values.
constexpr double kMillimetresPerInch = 25.4;

// clang-format off
const TParametersBlock kBlocks[ptCount] = {
    {100,  400,  "  Input  "},
    {4000, 1000, "  Shared  "},
    {5000, 1000, "  System  "},
    {6000, 1000, "  Protected  "},
};
// clang-format on

bool Defined(const TNGCParameters& P, int32_t Number) {
    // Only npstDefined counts as defined; every other state reads as undefined.
    return P.GetState(Number) == npstDefined;
}

// These numbers are shown as whole numbers, truncated toward zero; a non-finite value reads "NaN".
bool IsIntegerNumber(int32_t n) {
    return n == 5100 || (n >= 5132 && n <= 5135) || n == 5220 || n == 5400;
}

// These numbers are shown with a "G" prefix and one decimal, with the decimal dropped when it is
// zero.
bool IsGNumber(int32_t n) {
    return (n >= 5101 && n <= 5108) || (n >= 5110 && n <= 5113) || n == 5116 || n == 5117;
}

// These numbers are shown with an "M" prefix and the value truncated to a whole number.
bool IsMNumber(int32_t n) {
    return n >= 5150 && n <= 5156;
}

// The tests run in order: integer, then G, then M, and only then units formatting. A G number
// holding 17.0 formats as "17.0", loses its ".0" and becomes "G17", while 64.1 gives "G64.1". An M
// number holding 3.7 gives "M3".
QString ValueText(const TNGCParameters& P, int32_t n, TUnitsMode Mode) {
    const double v = P.GetValue(n);
    if (IsIntegerNumber(n))
        return std::isfinite(v) ? QString::number(qint64(std::trunc(v))) : QStringLiteral("NaN");
    if (IsGNumber(n)) {
        QString t = QString::asprintf("%.1f", v);
        if (t.endsWith(QLatin1String(".0")))
            t.chop(2);
        return QStringLiteral("G") + t;
    }
    if (IsMNumber(n))
        return QStringLiteral("M") +
               (std::isfinite(v) ? QString::number(qint64(std::trunc(v))) : QStringLiteral("NaN"));
    return FormatUnitsValueByMode(Mode, P.GetUnits(n), 1, 6, v);
}

// Gathers state, value, units and description into one TNGCParameter, so that two tables can be
// compared through IsEqualTo.
TNGCParameter Entry(const TNGCParameters& P, int32_t n) {
    TNGCParameter e;
    e.State = P.GetState(n);
    e.Value = P.GetValue(n);
    e.Units = P.GetUnits(n);
    e.Description = P.GetDescription(n);
    return e;
}

} // namespace

// An out-of-range tab falls back to the Input block instead of indexing past kBlocks.
const TParametersBlock& ParametersBlock(int Tab) {
    return kBlocks[Tab >= 0 && Tab < ptCount ? Tab : 0];
}

// Each range is half-open, running from First to First + Rows - 1. For example, 4999 gives Shared
// (1), 5000 gives System (2), and 7000 matches no block and gives -1.
int ParametersTabOf(int32_t Number) {
    for (int t = 0; t < ptCount; ++t)
        if (Number >= kBlocks[t].First && Number < kBlocks[t].First + kBlocks[t].Rows)
            return t;
    return -1;
}

// The order must follow TUnitsDataType, because ParametersCellText indexes this list by the units
// value. ParametersCommitCell compares typed text against the same translated words.
QStringList ParametersUnitsNames(const TTranslate& Tr) {
    return {Tr("Space"), Tr("Angle"), Tr("Velocity"), Tr("Enumerator")};
}

// The Parameter column is shown even for undefined entries; every other column is a lone blank
// until the entry is defined. A units value outside the list also shows just the blank.
QString ParametersCellText(const TNGCParameters& P, int32_t Number, int Column, TUnitsMode Mode,
                           const TTranslate& Tr) {
    const QString blank = QStringLiteral(" ");
    if (Column == pcParameter)
        return blank + QString::number(Number);
    if (!Defined(P, Number))
        return blank;
    switch (Column) {
    case pcValue:
        return blank + ValueText(P, Number, Mode);
    case pcUnits: {
        const int u = int(P.GetUnits(Number));
        const QStringList names = ParametersUnitsNames(Tr);
        return blank + (u >= 0 && u < names.size() ? names[u] : QString());
    }
    case pcDescription:
        return blank + P.GetDescription(Number);
    default:
        return blank;
    }
}

// Unlike the display text, the edit text carries no leading blank. An undefined value, and the
// Units and Parameter columns, start the editor empty.
QString ParametersEditText(const TNGCParameters& P, int32_t Number, int Column, TUnitsMode Mode) {
    switch (Column) {
    case pcValue:
        if (!Defined(P, Number))
            return QString();
        // Number 5220 is edited as a whole number: the cast truncates, so 3.9 edits as "3".
        if (Number == 5220)
            return QString::number(qint64(P.GetValue(Number)));
        return FormatUnitsValueByMode(Mode, P.GetUnits(Number), 1, 6, P.GetValue(Number));
    case pcDescription:
        return P.GetDescription(Number);
    default:
        return QString();
    }
}

// "locked" depends only on Feature5 in the Protected tab and on the read-only flag elsewhere. For
// example, a defined, mandatory, writable System entry gives no colour for Value and money green
// for Units and Description. In Protected with Feature5 false, Value and a defined Description
// turn cream. The Units colour ignores locking.
QRgb ParametersCellColor(const TNGCParameters& P, int Tab, int32_t Number, int Column, bool Feature5) {
    const bool defined = Defined(P, Number);
    const bool readOnly = P.IsReadOnly(Number);
    const bool mandatory = P.IsMandatory(Number);
    const bool locked = Tab == ptProtected ? !Feature5 : readOnly;
    switch (Column) {
    case pcValue:
        return locked ? ParametersCreamColor : ParametersNoColor;
    case pcUnits:
        if (!defined)
            return ParametersGreyColor;
        return mandatory ? ParametersMoneyGreenColor : ParametersCreamColor;
    case pcDescription:
        if (!defined)
            return ParametersGreyColor;
        if (locked)
            return ParametersCreamColor;
        return Tab != ptProtected && mandatory ? ParametersMoneyGreenColor : ParametersNoColor;
    default:
        return ParametersNoColor;
    }
}

// The Parameter column is never editable. In Input and Shared, Value is always editable, while
// Units and Description need a defined entry. In System, a read-only entry locks everything; Units
// and Description also need the entry defined and not mandatory. Protected follows the Input rule,
// gated on Feature5.
bool ParametersCellEditable(const TNGCParameters& P, int Tab, int32_t Number, int Column, bool Feature5) {
    if (Column != pcValue && Column != pcUnits && Column != pcDescription)
        return false;
    const bool defined = Defined(P, Number);
    switch (Tab) {
    case ptInput:
    case ptShared:
        return Column == pcValue || defined;
    case ptSystem:
        if (Column == pcValue)
            return !P.IsReadOnly(Number);
        return defined && !P.IsReadOnly(Number) && !P.IsMandatory(Number);
    case ptProtected:
        return Feature5 && (Column == pcValue || defined);
    default:
        return false;
    }
}

// Returns false only when a value entry does not evaluate or is not finite. Every other path
// returns true, even when the text is ignored.
bool ParametersCommitCell(TNGCParameters& P, int32_t Number, int Column, const QString& Text, TUnitsMode Mode,
                          const TTranslate& Tr) {
    switch (Column) {
    case pcValue: {
        const QString t = Text.trimmed();
        // 5220 keeps its state. Text that does not parse leaves the value as it was and still
        // counts as taken.
        if (Number == 5220) {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (ok && std::isfinite(v))
                P.SetValue(Number, v); // keeps only 1 to 9
            return true;
        }
        // An emptied value clears the entry: the value is reset to 0 and the state becomes
        // undefined.
        if (t.isEmpty()) {
            P.SetValue(Number, 0);
            P.SetState(Number, npstUndefined);
            return true;
        }
        double v = 0;
        // Refuses "nan" and "inf" as the tools library does.
        if (!EvaluateEntryExpression(t, v) || !std::isfinite(v))
            return false;
        // Only space and speed values are scaled. For example, "1" typed for a space parameter in
        // inch mode stores 25.4, while angles are stored as typed.
        const TUnitsDataType units = P.GetUnits(Number);
        if (Mode == unmdINCH && (units == udtpSpace || units == udtpSpeed))
            v *= kMillimetresPerInch;
        P.SetValue(Number, v);
        P.SetState(Number, npstDefined);
        return true;
    }
    case pcUnits: {
        const QString t = Text.trimmed();
        // Text that matches none of the three translated names, "Enumerator" included, stores
        // udtpDummy.
        TUnitsDataType u = udtpDummy;
        if (t == Tr("Space"))
            u = udtpSpace;
        else if (t == Tr("Angle"))
            u = udtpAngle;
        else if (t == Tr("Velocity"))
            u = udtpSpeed;
        P.SetUnits(Number, u);
        return true;
    }
    case pcDescription:
        P.SetDescription(Number, Text.trimmed());
        return true;
    default:
        return true;
    }
}

// For example, an undefined, non-mandatory entry with a description is interesting. An undefined
// mandatory entry is skipped even when it has a description.
bool ParameterIsInteresting(const TNGCParameters& P, int32_t Number) {
    return Defined(P, Number) || (!P.IsMandatory(Number) && !P.GetDescription(Number).isEmpty());
}

// A Row outside 1 to Rows gives 0 without scanning. The scan starts one step away, so Row itself
// is never returned. For example, in Input (First 100), Row 3 with Step 1 and the first
// interesting number at 105 gives row 6.
int ParametersStepRow(const TNGCParameters& P, int Tab, int Row, int Step) {
    const TParametersBlock& b = ParametersBlock(Tab);
    if (Row < 1 || Row > b.Rows)
        return 0;
    for (int r = Row + Step; r >= 1 && r <= b.Rows; r += Step)
        if (ParameterIsInteresting(P, b.First + r - 1))
            return r;
    return 0;
}

// Both sides are read through Entry, so all four fields take part in the comparison.
bool ParameterEntriesEqual(const TNGCParameters& A, const TNGCParameters& B, int32_t Number) {
    return Entry(A, Number).IsEqualTo(Entry(B, Number));
}

// Walks only A's count, skips numbers that IsValidNumber refuses, and stops at the first
// difference.
bool ParametersAlike(const TNGCParameters& A, const TNGCParameters& B) {
    for (int32_t n = 0; n < A.Count(); ++n)
        if (TNGCParameters::IsValidNumber(n) && !ParameterEntriesEqual(A, B, n))
            return false;
    return true;
}

// For a catalogued number only the value is copied; its state is not. An undefined source only
// marks the target undefined and leaves the target's other fields as they were. Otherwise all four
// fields are copied, value before state.
void CopyParameterEntry(TNGCParameters& Target, const TNGCParameters& Source, int32_t Number) {
    // A catalogued number keeps its catalogue's units and description.
    if (Source.ParametersInfo().Find(uint32_t(Number))) {
        Target.SetValue(Number, Source.GetValue(Number));
        return;
    }
    if (Source.GetState(Number) != npstDefined) {
        Target.SetState(Number, npstUndefined);
        return;
    }
    Target.SetValue(Number, Source.GetValue(Number));
    Target.SetState(Number, npstDefined);
    Target.SetUnits(Number, Source.GetUnits(Number));
    Target.SetDescription(Number, Source.GetDescription(Number));
}

// Uses the same per-entry comparison as ParametersAlike.
bool LibraryTablesAlike(const TNGCParameters& A, const TNGCParameters& B) {
    return ParametersAlike(A, B);
}

// Only numbers where Live differs from Base are touched. TakeOutside always copies them. The other
// rule copies only where Copy still equals Base, that is, entries not edited on the page. For
// example, base 1, live 2 and copy 1 makes the copy 2, while a copy of 3 is kept.
void MergeOutsideChanges(const TNGCParameters& Base, const TNGCParameters& Live, TNGCParameters& Copy,
                         TMergeRule Rule) {
    for (int32_t n = 0; n < Live.Count(); ++n)
        if (TNGCParameters::IsValidNumber(n) && !ParameterEntriesEqual(Live, Base, n) &&
            (Rule == TMergeRule::TakeOutside || ParameterEntriesEqual(Copy, Base, n)))
            CopyParameterEntry(Copy, Live, n);
}
