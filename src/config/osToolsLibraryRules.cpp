/*
 * Holds the rules behind the tools library grid and its type panels: the text, colour, alignment
 * and editability of each cell, and the parsing and committing of typed values into a TNGCTools
 * table. Lengths are stored in millimetres and converted only at entry and display, according to
 * the units mode. Commits do not show anything themselves; they return a TToolsLibraryCommit whose
 * Changed flag and Message the caller acts on, passing the message to ShowToolsLibraryMessage. The
 * second half merges a table changed elsewhere into the operator's edited copy, tool number by
 * tool number, against the table both started from, and TToolsEditLog collects which cells were
 * edited.
 */
#include "osToolsLibraryRules.h"

#include "osDialogUtils.h"
#include "osUnitsUtils.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// ParseToolsLengthEntry multiplies inch entries by this, so an entry of 2 in inch mode is stored
// as 50.8.
constexpr double kMillimetresPerInch = 25.4;

// A whole number as typed (blanks around it allowed); false for anything else.
bool ParseInteger(const QString& Text, int64_t& Value) {
    // The conversion fails on a fraction such as "1.5", on trailing text such as "12a", and on
    // numbers beyond the qlonglong range. Surrounding blanks are removed first, so " 12 " gives
    // 12.
    bool ok = false;
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    Value = v;
    return true;
}

// clang-format off
const std::vector<TToolTypeField> kMillFields = {
    {"Diameter", " [A]", tvfDiameter, false},
    {"Length",   " [B]", tvfOffsetZ,  false},
    {"Offset X", "",     tvfOffsetX,  false},
    {"Offset Y", "",     tvfOffsetY,  false},
};
// Each entry has a label, a text appended to the label, the tool value the field edits, and a
// flag. In these tables, Point Angle is the only entry with the flag set, and the angle paths
// below read that flag as Angle.
const std::vector<TToolTypeField> kDrillFields = {
    {"Diameter",    " [A]", tvfDiameter, false},
    {"Length",      " [B]", tvfOffsetZ,  false},
    {"Offset X",    "",     tvfOffsetX,  false},
    {"Offset Y",    "",     tvfOffsetY,  false},
    {"Point Angle", " [C]", tvfParam51,  true},
};
// The lettered probe and plasma fields map in order onto parameters starting at 51, so C is
// tvfParam51 and D is tvfParam52.
const std::vector<TToolTypeField> kProbeFields = {
    {"Diameter", " [A]", tvfDiameter, false},
    {"Length",   " [B]", tvfOffsetZ,  false},
    {"Offset X", "",     tvfOffsetX,  false},
    {"Offset Y", "",     tvfOffsetY,  false},
    {"C",        "",     tvfParam51,  false},
    {"D",        "",     tvfParam52,  false},
    {"E",        "",     tvfParam53,  false},
    {"F",        "",     tvfParam54,  false},
    {"G",        "",     tvfParam55,  false},
    {"H",        "",     tvfParam56,  false},
    {"I",        "",     tvfParam57,  false},
};
// The saw is the only type using tvfParam01 and tvfParam02, the two cases ParamNumber maps
// directly. Its shaft length is stored in the same OffsetZ as the other types' Length.
const std::vector<TToolTypeField> kSawFields = {
    {"Diameter",       "", tvfDiameter, false},
    {"Width",          "", tvfParam01,  false},
    {"Corner Radius",  "", tvfParam02,  false},
    {"Shaft Length",   "", tvfOffsetZ,  false},
    {"Shaft Diameter", "", tvfParam51,  false},
};
const std::vector<TToolTypeField> kPlasmaFields = {
    {"Diameter", " [A]", tvfDiameter, false},
    {"Length",   " [B]", tvfOffsetZ,  false},
    {"Offset X", "",     tvfOffsetX,  false},
    {"Offset Y", "",     tvfOffsetY,  false},
    {"C",        "",     tvfParam51,  false},
    {"D",        "",     tvfParam52,  false},
    {"E",        "",     tvfParam53,  false},
    {"F",        "",     tvfParam54,  false},
    {"G",        "",     tvfParam55,  false},
};
// clang-format on
const std::vector<TToolTypeField> kNoFields;

// Every field not listed counts up from 51 by its distance from tvfParam51. A field two places
// after tvfParam51 gives 53. The diameter and offset fields never reach this function, because
// GetToolValue and SetToolValue handle them first.
int ParamNumber(TToolValueField Field) {
    switch (Field) {
    case tvfParam01:
        return 1;
    case tvfParam02:
        return 2;
    default:
        return 51 + (int(Field) - int(tvfParam51));
    }
}

} // namespace

// Turns each number into text and every %d into %s, then hands both to FormatS. For example,
// ("from %d to %d", {0, 99}) becomes "from 0 to 99".
QString FormatD(const QString& Pattern, std::initializer_list<int64_t> Values) {
    QStringList texts;
    for (int64_t v : Values)
        texts << QString::number(v);
    QString p = Pattern;
    return FormatS(p.replace(QLatin1String("%d"), QLatin1String("%s")), texts);
}

// The value is always passed in millimetres; conversion to the units mode is left to
// FormatUnitsValueByMode.
QString ToolsLengthText(TUnitsMode Mode, double Millimetres) {
    return FormatUnitsValueByMode(Mode, udtpSpace, 1, 4, Millimetres);
}

bool ParseToolsLengthEntry(TUnitsMode Mode, const QString& Text, double& Millimetres) {
    double v = 0;
    // The expression reader takes "." only and refuses anything not finite.
    if (!EvaluateEntryExpression(Text.trimmed(), v) || !std::isfinite(v))
        return false;
    // Only inch mode scales the value; every other mode keeps the number as typed.
    Millimetres = Mode == unmdINCH ? v * kMillimetresPerInch : v;
    return true;
}

QString ToolsLibraryHeaderText(int Column, bool UseSlotID, const TTranslate& Tr) {
    switch (Column) {
    case tlcToolID:
        return Tr("Tool ID");
    case tlcSlotID:
        return UseSlotID ? Tr("Slot ID") : QString();
    case tlcToolType:
        return Tr("Tool Type");
    case tlcDiameter:
        return Tr("Diameter");
    case tlcLength:
        return Tr("Length");
    case tlcDescription:
        return Tr("Description");
    default:
        return QString();
    }
}

// A row outside the table gives an empty text. A tool ID of 0 shows as a blank cell, and so does a
// slot of 0, or any slot when slot IDs are not in use.
QString ToolsLibraryCellText(const TNGCTools& Tools, int Index, int Column, bool UseSlotID, TUnitsMode Mode,
                             const TTranslate& Tr) {
    if (Index < 0 || Index >= Tools.Count())
        return QString();
    switch (Column) {
    case tlcToolID: {
        const int32_t id = Tools.GetToolID(Index);
        return id == 0 ? QString() : QString::number(id);
    }
    case tlcSlotID: {
        const int32_t slot = Tools.GetSlotID(Index);
        return !UseSlotID || slot == 0 ? QString() : QString::number(slot);
    }
    case tlcToolType: {
        const TNGCToolType type = Tools.GetToolType(Index);
        static const char* const kNames[] = {"Generic", "Flat end mill", "Ball nose end mill",
                                             "Drill",   "Probe",         "Saw",
                                             "Plasma",  "Drag knife",    "Lathe",
                                             "Laser",   "Waterjet"};
        // Type values above ngctty_Waterjet show "Unknown" instead of indexing past the eleven
        // names.
        return type <= ngctty_Waterjet ? Tr(kNames[type]) : Tr("Unknown");
    }
    case tlcDiameter:
        return ToolsLengthText(Mode, Tools.GetDiameter(Index));
    case tlcLength:
        return ToolsLengthText(Mode, Tools.GetOffsetZ(Index));
    case tlcDescription:
        return Tools.GetDescription(Index);
    default:
        return QString();
    }
}

// Unlike the shown text, IDs of 0 are given as "0", so the editor opens on the stored number. The
// type column has no edit text.
QString ToolsLibraryEditText(const TNGCTools& Tools, int Index, int Column, TUnitsMode Mode) {
    if (Index < 0 || Index >= Tools.Count())
        return QString();
    switch (Column) {
    case tlcToolID:
        return QString::number(Tools.GetToolID(Index));
    case tlcSlotID:
        return QString::number(Tools.GetSlotID(Index));
    case tlcDiameter:
        return ToolsLengthText(Mode, Tools.GetDiameter(Index));
    case tlcLength:
        return ToolsLengthText(Mode, Tools.GetOffsetZ(Index));
    case tlcDescription:
        return Tools.GetDescription(Index);
    default:
        return QString();
    }
}

// Rows out of range and columns outside tlcToolID..tlcDescription are white. The slot column is
// grey when slots are unused. A disabled row (tool ID 0, or slot 0 when slots are used) is grey in
// every column.
QRgb ToolsLibraryCellColor(const TNGCTools& Tools, int Index, int Column, bool UseSlotID) {
    if (Column < tlcToolID || Column > tlcDescription || Index < 0 || Index >= Tools.Count())
        return ToolsLibraryWhiteColor;
    if (Column == tlcSlotID && !UseSlotID)
        return ToolsLibraryGreyColor;
    const bool off = Tools.GetToolID(Index) == 0 || (UseSlotID && Tools.GetSlotID(Index) == 0);
    return off ? ToolsLibraryGreyColor : ToolsLibraryWhiteColor;
}

// The tool type column is not edited in the grid.
bool ToolsLibraryCellEditable(int Column, bool UseSlotID) {
    switch (Column) {
    case tlcToolID:
    case tlcDiameter:
    case tlcLength:
    case tlcDescription:
        return true;
    case tlcSlotID:
        return UseSlotID;
    default:
        return false;
    }
}

int ToolsLibraryCellAlignment(int Column) {
    switch (Column) {
    case tlcToolType:
    case tlcDescription:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case tlcDiameter:
    case tlcLength:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return int(Qt::AlignCenter);
    }
}

// Only the mark column answers with Accepted cleared. Every other path keeps Accepted's default
// and reports through Changed and Message.
TToolsLibraryCommit ToolsLibraryCommitCell(TNGCTools& Tools, int Index, int Column, const QString& Text,
                                           bool UseSlotID, TUnitsMode Mode) {
    TToolsLibraryCommit r;
    if (Column == tlcMark) {
        r.Accepted = false;
        return r;
    }
    if (Index < 0 || Index >= Tools.Count())
        return r;
    switch (Column) {
    case tlcToolID:
    case tlcSlotID: {
        if (Column == tlcSlotID && !UseSlotID)
            return r;
        int64_t v = 0;
        // Text that is not a whole number is dropped without a message, unlike the length columns,
        // which report tlmFormat.
        if (!ParseInteger(Text, v))
            return r;
        // The range is 0..MaxTools inclusive. Entering -1 reports out of bounds with the typed
        // text.
        if (v < 0 || v > TNGCTools::MaxTools) {
            r.Message = {tlmOutOfBounds, Text};
            return r;
        }
        const int32_t value = int32_t(v);
        const bool tool = Column == tlcToolID;
        const int32_t other = tool ? Tools.GetToolIndex(value) : Tools.GetSlotIndex(value);
        // 0 is exempt, so any number of rows can be disabled. Retyping a row's own number passes,
        // because the lookup finds that same row.
        if (value != 0 && other >= 0 && other != Index) {
            r.Message = {tool ? tlmToolUsed : tlmSlotUsed, Text};
            return r;
        }
        // The whole table is compared afterwards, so typing the value a row already holds reports
        // no change.
        const TNGCTools before = Tools;
        if (tool)
            Tools.SetToolID(Index, value);
        else
            Tools.SetSlotID(Index, value);
        r.Changed = !Tools.IsEqualTo(before);
        return r;
    }
    case tlcDiameter:
    case tlcLength: {
        double mm = 0;
        if (!ParseToolsLengthEntry(Mode, Text, mm)) {
            r.Message = {tlmFormat, Text};
            return r;
        }
        const double old = Column == tlcDiameter ? Tools.GetDiameter(Index) : Tools.GetOffsetZ(Index);
        if (Column == tlcDiameter)
            Tools.SetDiameter(Index, mm);
        else
            Tools.SetOffsetZ(Index, mm);
        r.Changed = !(old == mm);
        return r;
    }
    case tlcDescription: {
        // Blanks are trimmed before the comparison, so adding only spaces around a description is
        // not a change.
        const QString d = Text.trimmed();
        r.Changed = Tools.GetDescription(Index) != d;
        Tools.SetDescription(Index, d);
        return r;
    }
    default:
        return r;
    }
}

// tlmNone shows nothing, so a commit without a message can be passed here unconditionally.
void ShowToolsLibraryMessage(const TToolsLibraryMessage& Message, const TTranslate& Tr) {
    switch (Message.Kind) {
    case tlmOutOfBounds:
        ShowCustomMessage(Tr("Entered value out of bounds"), Tr("Press OK button to continue"),
                          FormatS(Tr("The entered value ' %s ' is out of bounds !"), {Message.Text}),
                          FormatD(Tr("Valid data range is from %d to %d."), {0, TNGCTools::MaxTools}),
                          {Tr("OK")}, tiQuestion);
        break;
    case tlmToolUsed:
    case tlmSlotUsed: {
        const bool tool = Message.Kind == tlmToolUsed;
        const QString content = tool ? Tr("The entered tool value ' %s ' is already used !")
                                     : Tr("The entered slot value ' %s ' is already used !");
        QString details =
            tool ? Tr("Tool values between 1 to %d must be unique in library.\\nTool value 0 can "
                      "be used many times to disable the tools.")
                 : Tr("Slot values between 1 to %d must be unique in library.\\nSlot value 0 can "
                      "be used many times to disable the slots.");
        // The single %d in either text receives MaxTools.
        details = FormatD(details, {TNGCTools::MaxTools});
        ShowCustomMessage(Tr("Entered value already used"), Tr("Press OK button to continue"),
                          FormatS(content, {Message.Text}), details, {Tr("OK")}, tiQuestion);
        break;
    }
    case tlmFormat:
        ShowEntryFormatDialog(Message.Text);
        break;
    case tlmNone:
        break;
    }
}

// With 0 tools only Add and Insert are enabled. With 1 tool, Delete and the disable actions are
// added. From 2 tools the sorts are enabled. At MaxTools, Add and Insert turn off. Slot actions
// also need UseSlotID.
TToolsLibraryActionsEnabled ToolsLibraryActions(int ToolCount, bool UseSlotID) {
    TToolsLibraryActionsEnabled a;
    a.Add = a.Insert = ToolCount < TNGCTools::MaxTools;
    a.Delete = a.DisableAllTools = ToolCount >= 1;
    a.DisableAllSlots = ToolCount >= 1 && UseSlotID;
    a.Sort = ToolCount >= 2;
    a.SortToolID = a.SortToolType = a.SortDiameter = a.SortLength = a.Sort;
    a.SortSlotID = a.Sort && UseSlotID;
    return a;
}

// Generic and both end mills share one panel layout. Types without a panel get an empty list, not
// a null reference.
const std::vector<TToolTypeField>& ToolTypeFields(TNGCToolType Type) {
    switch (Type) {
    case ngctty_Generic:
    case ngctty_FlatEndMill:
    case ngctty_BallNoseEndMill:
        return kMillFields;
    case ngctty_Drill:
        return kDrillFields;
    case ngctty_Probe:
        return kProbeFields;
    case ngctty_Saw:
        return kSawFields;
    case ngctty_Plasma:
        return kPlasmaFields;
    default:
        return kNoFields;
    }
}

QString ToolTypePictureName(TNGCToolType Type) {
    switch (Type) {
    case ngctty_Generic:
        return QStringLiteral("tools-generic");
    case ngctty_FlatEndMill:
        return QStringLiteral("tools-flat-end-mill");
    case ngctty_BallNoseEndMill:
        return QStringLiteral("tools-ball-nose-end-mill");
    case ngctty_Drill:
        return QStringLiteral("tools-drill");
    case ngctty_Probe:
        return QStringLiteral("tools-probe");
    case ngctty_Saw:
        return QStringLiteral("tools-saw");
    case ngctty_Plasma:
        return QStringLiteral("tools-plasma");
    default:
        return QString();
    }
}

// Diameter and the three offsets have their own getters; every other field is a numbered tool
// parameter.
double GetToolValue(const TNGCTools& Tools, int Index, TToolValueField Field) {
    switch (Field) {
    case tvfDiameter:
        return Tools.GetDiameter(Index);
    case tvfOffsetZ:
        return Tools.GetOffsetZ(Index);
    case tvfOffsetX:
        return Tools.GetOffsetX(Index);
    case tvfOffsetY:
        return Tools.GetOffsetY(Index);
    default:
        return Tools.GetToolParam(Index, ParamNumber(Field));
    }
}

void SetToolValue(TNGCTools& Tools, int Index, TToolValueField Field, double Value) {
    switch (Field) {
    case tvfDiameter:
        Tools.SetDiameter(Index, Value);
        break;
    case tvfOffsetZ:
        Tools.SetOffsetZ(Index, Value);
        break;
    case tvfOffsetX:
        Tools.SetOffsetX(Index, Value);
        break;
    case tvfOffsetY:
        Tools.SetOffsetY(Index, Value);
        break;
    default:
        Tools.SetToolParam(Index, ParamNumber(Field), Value);
        break;
    }
}

// Angles go through udtpAngle and never through the length conversion.
QString ToolValueText(const TNGCTools& Tools, int Index, const TToolTypeField& Field, TUnitsMode Mode) {
    const double v = GetToolValue(Tools, Index, Field.Field);
    return Field.Angle ? FormatUnitsValueByMode(Mode, udtpAngle, 1, 4, v) : ToolsLengthText(Mode, v);
}

// A row outside the table or an unreadable entry leaves the table untouched and returns false.
bool CommitToolValue(TNGCTools& Tools, int Index, const TToolTypeField& Field, const QString& Text,
                     TUnitsMode Mode) {
    if (Index < 0 || Index >= Tools.Count())
        return false;
    double v = 0;
    // The point angle never converts.
    if (!ParseToolsLengthEntry(Field.Angle ? unmdMM : Mode, Text, v))
        return false;
    SetToolValue(Tools, Index, Field.Field, v);
    return true;
}

// ---------------------------------------------------------------------------

bool ToolsPageSaveEnabled(bool CanSave, bool Unedited) {
    // Save needs both the machine state's permission and at least one edit.
    return CanSave && !Unedited;
}

// Asks under the same condition as save, so the leave question appears only when saving was
// possible.
bool ToolsPageLeaveAsks(bool CanSave, bool Unedited) {
    return CanSave && !Unedited;
}

QString LibraryLeaveQuestionHTML(const TTranslate& Tr) {
    return QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">") +
           Tr("There are unsaved changes in the page data.") + QStringLiteral("<BR><BR>") +
           Tr("Leaving this page will cancel the made modifications.") + QStringLiteral("<BR><BR>") +
           Tr("Are you sure you want to continue ?") + QStringLiteral("</FONT></P>");
}

// A three-way merge by tool number. Base is the table both sides started from, Booked the table
// changed elsewhere, and Operator the copy being edited. Operator rows with a number found in both
// Base and Booked take the changed values; then tools that only Booked holds are appended. Rows
// are matched by number, never by position.
void MergeBookedTools(const TNGCTools& Base, const TNGCTools& Booked, TNGCTools& Operator, TMergeRule Rule) {
    QHash<int, int> base, booked;
    // Only the first row of a duplicated number is indexed, and number 0 is never indexed, so
    // disabled rows are not matched.
    for (int i = 0; i < Base.Count(); ++i)
        if (const int id = Base.GetToolID(i); id != 0 && !base.contains(id))
            base.insert(id, i);
    for (int i = 0; i < Booked.Count(); ++i)
        if (const int id = Booked.GetToolID(i); id != 0 && !booked.contains(id))
            booked.insert(id, i);
    const int rows = Operator.Count();
    for (int r = 0; r < rows; ++r) {
        const int id = Operator.GetToolID(r);
        const auto a = base.constFind(id);
        const auto b = booked.constFind(id);
        // Rows that are disabled, or whose number is missing from either table, stay as the
        // operator has them.
        if (id == 0 || a == base.constEnd() || b == booked.constEnd())
            continue;
        const TNGCToolInfo was = Base.GetToolInfo(*a);
        const TNGCToolInfo job = Booked.GetToolInfo(*b);
        const TNGCToolInfo ours = Operator.GetToolInfo(r);
        // The job's value where it changed one the operator left alone (or any it changed).
        auto take = [&](auto TNGCToolInfo::*Member) {
            return !(job.*Member == was.*Member) &&
                   (Rule == TMergeRule::TakeOutside || ours.*Member == was.*Member);
        };
        // A job's slot is taken only if it is 0 or no row of the operator's table holds it yet.
        // This keeps nonzero slots unique.
        if (take(&TNGCToolInfo::SlotID) && (job.SlotID == 0 || Operator.GetSlotIndex(job.SlotID) < 0))
            Operator.SetSlotID(r, job.SlotID);
        if (take(&TNGCToolInfo::ToolType))
            Operator.SetToolType(r, job.ToolType);
        if (take(&TNGCToolInfo::Diameter))
            Operator.SetDiameter(r, job.Diameter);
        if (take(&TNGCToolInfo::OffsetX))
            Operator.SetOffsetX(r, job.OffsetX);
        if (take(&TNGCToolInfo::OffsetY))
            Operator.SetOffsetY(r, job.OffsetY);
        if (take(&TNGCToolInfo::OffsetZ))
            Operator.SetOffsetZ(r, job.OffsetZ);
        if (take(&TNGCToolInfo::Description))
            Operator.SetDescription(r, job.Description);
        // Parameters are compared one by one, over the numbers 1..60 that IsNGCToolParamNumber
        // accepts.
        for (int n = 1; n <= 60; ++n)
            if (IsNGCToolParamNumber(n) && !(job.ToolParam(n) == was.ToolParam(n)) &&
                (Rule == TMergeRule::TakeOutside || ours.ToolParam(n) == was.ToolParam(n)))
                Operator.SetToolParam(r, n, job.ToolParam(n));
    }
    // Tools the job created (a G10 on a number the table did not hold).
    for (int b = 0; b < Booked.Count(); ++b) {
        const int id = Booked.GetToolID(b);
        // Skips numbers the base already had (those belong to the first loop) and numbers the
        // operator already uses.
        if (id == 0 || base.contains(id) || Operator.GetToolIndex(id) >= 0)
            continue;
        // A negative index from Add ends the loop, leaving any remaining new tools out.
        const int i = Operator.Add();
        if (i < 0)
            break;
        const TNGCToolInfo job = Booked.GetToolInfo(b);
        Operator.SetToolID(i, id);
        if (job.SlotID != 0 && Operator.GetSlotIndex(job.SlotID) < 0)
            Operator.SetSlotID(i, job.SlotID);
        Operator.SetToolType(i, job.ToolType);
        Operator.SetDiameter(i, job.Diameter);
        Operator.SetOffsetX(i, job.OffsetX);
        Operator.SetOffsetY(i, job.OffsetY);
        Operator.SetOffsetZ(i, job.OffsetZ);
        Operator.SetDescription(i, job.Description);
        for (int n = 1; n <= 60; ++n)
            if (IsNGCToolParamNumber(n))
                Operator.SetToolParam(i, n, job.ToolParam(n));
    }
}

bool LibraryTablesAlike(const TNGCTools& A, const TNGCTools& B) {
    return A.IsEqualTo(B);
}

// Live takes the role of the changed table in MergeBookedTools; Copy is the operator's table and
// is updated in place.
void MergeOutsideChanges(const TNGCTools& Base, const TNGCTools& Live, TNGCTools& Copy, TMergeRule Rule) {
    // Without edits the copy is the run's table: the by-number merge would refuse a slot
    // the job moved a tool into while another tool still held it (a swap).
    if (Copy.IsEqualTo(Base))
        Copy.Assign(Live);
    else
        MergeBookedTools(Base, Live, Copy, Rule);
}

// Negative indices are ignored, and a cell recorded twice is kept only once.
void TToolsEditLog::Record(int Index, int Column) {
    if (Index < 0)
        return;
    if (std::find(FCells.begin(), FCells.end(), std::pair{Index, Column}) == FCells.end())
        FCells.emplace_back(Index, Column);
}

// After a structural change, row positions no longer identify cells, so the list is cleared and
// RowsText answers "all" from then on.
void TToolsEditLog::RecordStructure() {
    FStructure = true;
    FCells.clear();
}

// Rows are reported 1-based, without repeats, in ascending order. For example, cells (4,1), (0,2)
// and (4,3) give "1, 5".
QString TToolsEditLog::RowsText() const {
    if (FStructure)
        return QStringLiteral("all");
    std::vector<int> rows;
    for (const auto& [row, column] : FCells)
        if (std::find(rows.begin(), rows.end(), row + 1) == rows.end())
            rows.push_back(row + 1);
    std::sort(rows.begin(), rows.end());
    QStringList t;
    for (int r : rows)
        t << QString::number(r);
    return t.join(QLatin1String(", "));
}
