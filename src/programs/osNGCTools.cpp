/*
 * Keeps the tool table as a vector of records edited through index-checked getters and setters;
 * each setter that changes a value ORs that field's bit into the record's ModifiedFields. The
 * table is saved as memento version 4 and loads versions 1 to 4. Files go through the backup-aware
 * memento helpers. The compiler exchange is a text table that ExportValuesToFile writes and
 * ImportValuesFromFile reads back into a copy, which replaces the table only after every row has
 * parsed. A failed load leaves the table empty, and a failed import leaves it unchanged.
 */
#include "osNGCTools.h"

#include "osBackupFiles.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osNGCExchangeText.h"
#include "osNumberFormat.h"
#include "osProgramsLog.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osXMLMemento.h"
#include <algorithm>
#include <memory>
#include <QDir>
#include <QFileInfo>

namespace {

// Turns a parameter slot (0 to 19 in the loops here) into its field enum by offset from
// ngctif_ToolParam01, so the twenty parameter fields must follow ngctif_ToolParam01 in slot order.
TNGCToolInfoField ParamField(int slot) {
    return TNGCToolInfoField(ngctif_ToolParam01 + slot);
}

// Builds the two-digit memento key suffixes: 1 gives "01" and 51 stays "51", so the keys run from
// tool_param_01 to tool_param_60.
QString TwoDigits(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// 0 sorts after every other value, other values ascending. Answers <0, 0, >0.
template <class T> int CompareZeroLast(T a, T b) {
    if (a == b)
        return 0;
    if (a == T(0))
        return 1;
    if (b == T(0))
        return -1;
    return a < b ? -1 : 1;
}

// Three-way compare built only on operator<, used as the tie-breaker where 0 is an ordinary value,
// such as OffsetZ when sorting by diameter.
template <class T> int CompareAscending(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Diameter and OffsetZ break ties on each other, and tool type breaks ties on tool number. ToolID
// and SlotID have no tie-breaker, so equal keys keep their earlier order under stable_sort.
int CompareRecords(const TNGCToolInfo& a, const TNGCToolInfo& b, TNGCToolSortMode mode) {
    switch (mode) {
    case ngctsm_ToolID:
        return CompareZeroLast(a.ToolID, b.ToolID);
    case ngctsm_SlotID:
        return CompareZeroLast(a.SlotID, b.SlotID);
    case ngctsm_ToolType: {
        const int c = CompareZeroLast(int(a.ToolType), int(b.ToolType));
        return c != 0 ? c : CompareZeroLast(a.ToolID, b.ToolID);
    }
    case ngctsm_Diameter: {
        const int c = CompareZeroLast(a.Diameter, b.Diameter);
        return c != 0 ? c : CompareAscending(a.OffsetZ, b.OffsetZ);
    }
    case ngctsm_OffsetZ: {
        const int c = CompareZeroLast(a.OffsetZ, b.OffsetZ);
        return c != 0 ? c : CompareAscending(a.Diameter, b.Diameter);
    }
    }
    return 0;
}

// Writes one exchange row: the first column (slot, tool number or 0), the tool number, the type as
// an integer, then seven numbers with six decimals. The double tab reads back as a single
// separator, because the importer turns tabs into spaces and skips empty fields.
QString FormatRow(int32_t first, const TNGCToolInfo& t) {
    QStringList f;
    f << QString::number(first) << QString::number(t.ToolID) << QString::number(int(t.ToolType));
    for (double v :
         {t.Diameter, t.OffsetX, t.OffsetY, t.OffsetZ, t.ToolParam01, t.ToolParam02, t.ToolParam03})
        f << FormatFixed(v, 6);
    return f.join(QStringLiteral("\t\t"));
}

} // namespace

// The table is emptied before copying, so a copy that throws leaves it empty rather than half
// filled; the backup path is copied either way.
void TNGCTools::Assign(const TNGCTools& Source) {
    if (&Source == this)
        return;
    FBackupPath = Source.FBackupPath;
    FInfos.clear();
    try {
        FInfos = Source.FInfos;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::Assign:" << CurrentExceptionText();
        FInfos.clear();
    }
}

// Returns a new object built with new, which the caller must delete.
TNGCTools* TNGCTools::Clone() const {
    auto* tools = new TNGCTools();
    tools->Assign(*this);
    return tools;
}

// Compares records pairwise in table order, so the same tools in a different order count as
// different. The edit marks are zeroed on local copies, so two tables that differ only in
// ModifiedFields compare equal.
bool TNGCTools::IsEqualTo(const TNGCTools& NGCTools) const {
    if (Count() != NGCTools.Count())
        return false;
    for (size_t i = 0; i < FInfos.size(); ++i) {
        TNGCToolInfo a = FInfos[i];
        TNGCToolInfo b = NGCTools.FInfos[i];
        a.ModifiedFields = b.ModifiedFields = 0;
        if (!a.IsEqualTo(b))
            return false;
    }
    return true;
}

// The marks that setters OR in accumulate until this resets them; Assign and Clone copy them along
// with the values.
void TNGCTools::ClearModifiedFields() {
    for (TNGCToolInfo& t : FInfos)
        t.ModifiedFields = 0;
}

// A mode outside the enum range leaves the order untouched but still answers true.
bool TNGCTools::Sort(TNGCToolSortMode Mode) {
    if (Mode < ngctsm_ToolID || Mode > ngctsm_OffsetZ)
        return true;
    try {
        // A NaN key would break the strict weak order; stable_sort stays safe with it.
        std::stable_sort(FInfos.begin(), FInfos.end(), [Mode](const TNGCToolInfo& a, const TNGCToolInfo& b) {
            return CompareRecords(a, b, Mode) < 0;
        });
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::Sort:" << CurrentExceptionText();
        return false;
    }
}

// A negative index or one past the end appends. An index above MaxTools - 1 answers -1 without
// inserting, so Add fails once Count reaches MaxTools. The new record is a default TNGCToolInfo.
int32_t TNGCTools::Insert(int32_t Index) {
    if (Index < 0 || Index > Count())
        Index = Count();
    if (Index > MaxTools - 1)
        return -1;
    FInfos.insert(FInfos.begin() + Index, TNGCToolInfo());
    return Index;
}

// An out-of-range index is ignored without any signal.
void TNGCTools::Delete(int32_t Index) {
    if (Valid(Index))
        FInfos.erase(FInfos.begin() + Index);
}

// Like the getters below, an invalid index answers the type's zero or empty value, which a caller
// cannot tell from a stored zero.
int32_t TNGCTools::GetToolID(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].ToolID : 0;
}
int32_t TNGCTools::GetSlotID(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].SlotID : 0;
}
double TNGCTools::GetDiameter(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].Diameter : 0.0;
}
double TNGCTools::GetOffsetX(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].OffsetX : 0.0;
}
double TNGCTools::GetOffsetY(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].OffsetY : 0.0;
}
double TNGCTools::GetOffsetZ(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].OffsetZ : 0.0;
}
// Number is a parameter number as the named accessors pass it (1 to 10, 51 to 60), not a slot.
double TNGCTools::GetToolParam(int32_t Index, int Number) const {
    return Valid(Index) ? FInfos[Index].ToolParam(Number) : 0.0;
}
TNGCToolType TNGCTools::GetToolType(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].ToolType : ngctty_Generic;
}
QString TNGCTools::GetDescription(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].Description : QString();
}
TNGCToolInfoFields TNGCTools::GetModifiedFields(int32_t Index) const {
    return Valid(Index) ? FInfos[Index].ModifiedFields : 0;
}
TNGCToolInfo TNGCTools::GetToolInfo(int32_t Index) const {
    return Valid(Index) ? FInfos[Index] : TNGCToolInfo();
}
QString TNGCTools::GetToolTypeName(int32_t Index) const {
    return GetToolTypeEnumName(GetToolType(Index));
}

// Joins translated lines with EOL. The first line is the type. Diameter and length (OffsetZ)
// follow only for types up to Probe, and a drill adds the point angle from parameter 51. Last
// comes the description, if it is not blank. Example: a drill with a blank description gives four
// lines.
QString TNGCTools::GetToolInfoAsText(int32_t Index, const QString& EOL) const {
    if (!Valid(Index))
        return QString();
    const TNGCToolInfo& t = FInfos[Index];
    // Indexed by the type's value, so the entries must follow the enum from Generic to Waterjet;
    // the check below keeps the index in bounds.
    static const char* const kTypeLines[] = {
        "Type : Generic", "Type : Flat End Mill", "Type : Ball Nose End mill", "Type : Drill", "Type : Probe",
        "Type : Saw",     "Type : Plasma",        "Type : DragKnife",          "Type : Lathe", "Type : Laser",
        "Type : Waterjet"};
    if (t.ToolType > ngctty_Waterjet)
        return ZTr("Tool Without Info");
    const auto number = [](double v) { return FloatToTextDecimals(4, true, v); };
    QStringList lines;
    lines << ZTr(kTypeLines[t.ToolType]);
    if (t.ToolType <= ngctty_Probe) {
        // The text is translated before %s is replaced, so translations must keep the %s marker.
        lines << ZTr("Diameter : %s mm").replace(QLatin1String("%s"), number(t.Diameter));
        lines << ZTr("Length : %s mm").replace(QLatin1String("%s"), number(t.OffsetZ));
        if (t.ToolType == ngctty_Drill)
            lines << ZTr("Point Angle : %s mm").replace(QLatin1String("%s"), number(t.ToolParam51));
    }
    const QString description = t.Description.trimmed();
    if (!description.isEmpty())
        lines << ZTr("Description : %s").replace(QLatin1String("%s"), description);
    return lines.join(EOL);
}

// Tool numbers are not checked for duplicates; GetToolIndex then answers only the first record
// holding a number.
void TNGCTools::SetToolID(int32_t Index, int32_t Value) {
    if (!Valid(Index))
        return;
    TNGCToolInfo& t = FInfos[Index];
    if (t.ToolID == Value)
        return;
    t.ToolID = Value;
    t.ModifiedFields |= NGCToolField(ngctif_ToolID);
    // A tool without number takes no part, so it holds no slot either.
    if (Value == 0) {
        t.SlotID = 0;
        t.ModifiedFields |= NGCToolField(ngctif_SlotID);
    }
}

// Slots are not checked for duplicates either; GetSlotIndex answers the first match.
void TNGCTools::SetSlotID(int32_t Index, int32_t Value) {
    if (!Valid(Index) || FInfos[Index].SlotID == Value)
        return;
    FInfos[Index].SlotID = Value;
    FInfos[Index].ModifiedFields |= NGCToolField(ngctif_SlotID);
}

// Field selects the member and Member the edit bit; callers must pass a matching pair, or the
// wrong field is marked as edited.
void TNGCTools::SetDouble(int32_t Index, double TNGCToolInfo::*Field, TNGCToolInfoField Member,
                          double Value) {
    if (!Valid(Index))
        return;
    TNGCToolInfo& t = FInfos[Index];
    // Inequality, so NaN always counts as a change.
    if (!(t.*Field != Value))
        return;
    t.*Field = Value;
    t.ModifiedFields |= NGCToolField(Member);
}

void TNGCTools::SetDiameter(int32_t Index, double Value) {
    SetDouble(Index, &TNGCToolInfo::Diameter, ngctif_Diameter, Value);
}
void TNGCTools::SetOffsetX(int32_t Index, double Value) {
    SetDouble(Index, &TNGCToolInfo::OffsetX, ngctif_OffsetX, Value);
}
void TNGCTools::SetOffsetY(int32_t Index, double Value) {
    SetDouble(Index, &TNGCToolInfo::OffsetY, ngctif_OffsetY, Value);
}
void TNGCTools::SetOffsetZ(int32_t Index, double Value) {
    SetDouble(Index, &TNGCToolInfo::OffsetZ, ngctif_OffsetZ, Value);
}
// NGCToolParamSlot maps a parameter number to its slot. A negative slot means the number names no
// parameter, and the call does nothing.
void TNGCTools::SetToolParam(int32_t Index, int Number, double Value) {
    const int slot = NGCToolParamSlot(Number);
    if (slot >= 0)
        SetDouble(Index, NGCToolParamMembers[slot], ParamField(slot), Value);
}

void TNGCTools::SetToolType(int32_t Index, TNGCToolType Value) {
    if (!Valid(Index) || FInfos[Index].ToolType == Value)
        return;
    FInfos[Index].ToolType = Value;
    FInfos[Index].ModifiedFields |= NGCToolField(ngctif_ToolType);
}

void TNGCTools::SetDescription(int32_t Index, const QString& Value) {
    if (!Valid(Index) || FInfos[Index].Description == Value)
        return;
    FInfos[Index].Description = Value;
    FInfos[Index].ModifiedFields |= NGCToolField(ngctif_Description);
}

// Linear search for the first match. Asking for 0 finds the first record without a tool number.
int32_t TNGCTools::GetToolIndex(int32_t ATool) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FInfos[i].ToolID == ATool)
            return i;
    return -1;
}

int32_t TNGCTools::GetSlotIndex(int32_t ASlot) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FInfos[i].SlotID == ASlot)
            return i;
    return -1;
}

// Tries numbers upward from 0 with a full search for each one, so a table with no record numbered
// 0 answers 0. The result is -1 only when every number from 0 to MaxTools - 1 is taken.
int32_t TNGCTools::GetToolFree() const {
    for (int32_t n = 0; n <= MaxTools - 1; ++n)
        if (GetToolIndex(n) < 0)
            return n;
    return -1;
}

int32_t TNGCTools::GetSlotFree() const {
    for (int32_t n = 0; n <= MaxTools - 1; ++n)
        if (GetSlotIndex(n) < 0)
            return n;
    return -1;
}

// Indexed by enum order like kTypeLines; any value above Waterjet answers the translated
// "Unknown".
QString TNGCTools::GetToolTypeEnumName(TNGCToolType ToolType) {
    static const char* const kNames[] = {"Generic", "Flat end mill", "Ball nose end mill", "Drill", "Probe",
                                         "Saw",     "Plasma",        "Drag knife",         "Lathe", "Laser",
                                         "Waterjet"};
    if (ToolType > ngctty_Waterjet)
        return ZTr("Unknown");
    return ZTr(kNames[ToolType]);
}

// Writes version 4: an empty settings child, which the loader requires from version 3, then one
// tool child per record in table order with all twenty parameters. A null memento answers false
// without a log entry.
bool TNGCTools::SaveToMemento(const IMementoPtr& Memento) const {
    try {
        if (!Memento)
            RaiseAbort();
        IMementoPtr tools = Memento->CreateChild(QStringLiteral("ngc_tools"));
        tools->PutInteger(QStringLiteral("version"), 4);
        tools->CreateChild(QStringLiteral("settings"));
        for (const TNGCToolInfo& t : FInfos) {
            IMementoPtr e = tools->CreateChild(QStringLiteral("tool"));
            e->PutInteger(QStringLiteral("tool_id"), t.ToolID);
            e->PutInteger(QStringLiteral("slot_id"), t.SlotID);
            e->PutDouble(QStringLiteral("diameter"), t.Diameter);
            e->PutDouble(QStringLiteral("offset_x"), t.OffsetX);
            e->PutDouble(QStringLiteral("offset_y"), t.OffsetY);
            e->PutDouble(QStringLiteral("offset_z"), t.OffsetZ);
            e->PutInteger(QStringLiteral("tool_type"), int32_t(t.ToolType));
            for (int n = 1; n <= 10; ++n)
                e->PutDouble(QStringLiteral("tool_param_") + TwoDigits(n), t.ToolParam(n));
            for (int n = 51; n <= 60; ++n)
                e->PutDouble(QStringLiteral("tool_param_") + TwoDigits(n), t.ToolParam(n));
            e->PutString(QStringLiteral("description"), t.Description);
        }
        return true;
    } catch (const EAbort&) {
        // No memento to write to: the caller sees the failure.
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

// Accepts either the ngc_tools node itself or a parent holding it. Any missing key, bad version or
// full table clears the table, so a failed load never leaves part of the data. Values go through
// the setters, so a loaded field that differs from its default is marked as edited.
bool TNGCTools::LoadFromMemento(const IMementoPtr& Memento) {
    Clear();
    try {
        if (!Memento)
            RaiseAbort();
        IMementoPtr tools = Memento;
        if (tools->GetName() != QLatin1String("ngc_tools"))
            tools = Memento->GetChild(QStringLiteral("ngc_tools"));
        if (!tools)
            RaiseAbort();
        int32_t version = 0;
        if (!tools->GetInteger(QStringLiteral("version"), version))
            RaiseAbort();
        if (version < 1 || version > 4)
            RaiseAbort();
        if (version >= 3 && !tools->GetChild(QStringLiteral("settings")))
            RaiseAbort();
        const auto needInt = [](const IMementoPtr& e, const char* name) {
            int32_t v = 0;
            if (!e->GetInteger(QLatin1String(name), v))
                RaiseAbort();
            return v;
        };
        const auto needDouble = [](const IMementoPtr& e, const QString& name) {
            double v = 0;
            if (!e->GetDouble(name, v))
                RaiseAbort();
            return v;
        };
        const auto needString = [](const IMementoPtr& e, const char* name) {
            QString v;
            if (!e->GetString(QLatin1String(name), v))
                RaiseAbort();
            return v;
        };
        for (const IMementoPtr& e : tools->GetChildren(QStringLiteral("tool"))) {
            const int32_t index = Add();
            if (index < 0)
                RaiseAbort();
            // Versions 1 and 2 hold one "slot" value that serves as both tool number and slot;
            // "length" becomes OffsetZ and "comment" the description. Type and parameters stay at
            // their defaults.
            if (version <= 2) {
                const int32_t slot = needInt(e, "slot");
                const double length = needDouble(e, QStringLiteral("length"));
                const double diameter = needDouble(e, QStringLiteral("diameter"));
                const double x = needDouble(e, QStringLiteral("offset_x"));
                const double y = needDouble(e, QStringLiteral("offset_y"));
                const QString comment = needString(e, "comment");
                SetToolID(index, slot);
                SetSlotID(index, slot);
                SetDiameter(index, diameter);
                SetOffsetX(index, x);
                SetOffsetY(index, y);
                SetOffsetZ(index, length);
                SetDescription(index, comment);
                continue;
            }
            const int32_t toolId = needInt(e, "tool_id");
            const int32_t slotId = needInt(e, "slot_id");
            const double diameter = needDouble(e, QStringLiteral("diameter"));
            const double x = needDouble(e, QStringLiteral("offset_x"));
            const double y = needDouble(e, QStringLiteral("offset_y"));
            const double z = needDouble(e, QStringLiteral("offset_z"));
            const int32_t type = needInt(e, "tool_type");
            // Parameters 1 to 10 go to slots 0 to 9 and 51 to 60 to slots 10 to 19 (for example 51
            // - 41 = 10). Version 3 has no high parameters, so slots 10 to 19 stay 0.
            double params[20] = {};
            for (int n = 1; n <= 10; ++n)
                params[n - 1] = needDouble(e, QStringLiteral("tool_param_") + TwoDigits(n));
            if (version == 4)
                for (int n = 51; n <= 60; ++n)
                    params[n - 41] = needDouble(e, QStringLiteral("tool_param_") + TwoDigits(n));
            const QString description = needString(e, version == 4 ? "description" : "comment");
            SetToolID(index, toolId);
            SetSlotID(index, slotId);
            SetDiameter(index, diameter);
            SetOffsetX(index, x);
            SetOffsetY(index, y);
            SetOffsetZ(index, z);
            // The type is held in one byte.
            SetToolType(index, TNGCToolType(uint8_t(type)));
            for (int s = 0; s < 20; ++s)
                SetDouble(index, NGCToolParamMembers[s], ParamField(s), params[s]);
            SetDescription(index, description);
        }
        return true;
    } catch (const EAbort&) {
        // Malformed data: the caller sees the failed load.
        Clear();
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::LoadFromMemento:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

namespace {

// Either root name is accepted when loading; saving uses the first.
const QStringList kToolsRoots{QStringLiteral("ngc_tools_root"), QStringLiteral("ngc_tools")};

} // namespace

// Any failure, whether a false answer or an exception, ends with an empty table.
bool TNGCTools::LoadFromFile(const QString& FileName) {
    try {
        Clear();
        if (LoadMementoFileWithBackup(
                FileName, FBackupPath, kToolsRoots,
                [this](const IMementoPtr& root) { return LoadFromMemento(root); },
                [this](const IMementoPtr& root) { return SaveToMemento(root); }))
            return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::LoadFromFile:" << CurrentExceptionText();
    }
    Clear();
    return false;
}

// Saves under the ngc_tools_root root, using FBackupPath; an exception is logged and answers
// false.
bool TNGCTools::SaveToFile(const QString& FileName) {
    try {
        return SaveMementoFileWithBackup(FileName, FBackupPath, kToolsRoots.first(),
                                         [this](const IMementoPtr& root) { return SaveToMemento(root); });
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::SaveToFile:" << CurrentExceptionText();
        return false;
    }
}

// Writes a header and then a blank line, since the importer skips everything up to the first blank
// line. The spindle row comes next, with 0 in the first column: the LoadedTool record when it is
// positive and found, otherwise an all-default record. Then comes every record whose tool number
// and key are both non-zero. Example: with UseSlotID, tool 7 in slot 3 gives "3 7 ..." and a tool
// in slot 0 is left out.
bool TNGCTools::ExportValuesToFile(const QString& FileName, int32_t LoadedTool, bool UseSlotID) const {
    try {
        QStringList lines;
        lines << QStringLiteral("Slot\tToolId\tToolType\tDiameter[mm]\tToolOffsetX[mm]\tToolOffsetY[mm]\t"
                                "ToolOffsetZ[mm]\tToolParam1\tToolParam2\tToolParam3");
        lines << QString();
        const int32_t loaded = LoadedTool > 0 ? GetToolIndex(LoadedTool) : -1;
        if (loaded >= 0) {
            TNGCToolInfo t = FInfos[loaded];
            t.ToolID = LoadedTool;
            lines << FormatRow(0, t);
        } else {
            lines << FormatRow(0, TNGCToolInfo());
        }
        for (const TNGCToolInfo& t : FInfos) {
            const int32_t key = UseSlotID ? t.SlotID : t.ToolID;
            if (t.ToolID != 0 && key != 0)
                lines << FormatRow(key, t);
        }
        return WriteExchangeTextFile(FileName, lines);
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::ExportValuesToFile:" << CurrentExceptionText();
        return false;
    }
}

// Edits a copy and assigns it back only after every row has parsed, so a read failure or a
// malformed row leaves the table as it was. Rows with tool number 0 are skipped. A tool not in the
// table is appended unless IgnoreNewTools, and a full table fails the whole import.
bool TNGCTools::ImportValuesFromFile(const QString& FileName, bool IgnoreNewTools, bool UseSlotID) {
    try {
        TNGCTools copy;
        copy.Assign(*this);
        QStringList lines;
        if (!ReadExchangeTextFile(FileName, lines))
            return false;
        bool headerDone = false;
        bool firstRow = true;
        for (const QString& raw : lines) {
            const QString line = TrimControl(raw);
            // The header ends at the first blank line. A file without a blank line imports nothing
            // and still answers true.
            if (!headerDone) {
                headerDone = line.isEmpty();
                continue;
            }
            if (line.isEmpty())
                continue;
            QString text = line;
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            // Text after the tenth field is ignored: scan only the first ten.
            const QStringList fields = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A row with fewer than ten fields fails the whole import.
            if (fields.size() < 10)
                return false;
            int32_t slot = 0, tool = 0, type = 0;
            double d[7] = {};
            const QString ten = fields.mid(0, 10).join(QLatin1Char(' '));
            if (ScanFormattedText(ten, QStringLiteral("%i %i %i %d %d %d %d %d %d %d"),
                                  {&slot, &tool, &type, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6]}) !=
                10)
                return false;
            // Only the first data row, and only when its first column is 0, counts as the spindle
            // row. It updates that tool's values but never its slot.
            const bool spindleRow = firstRow && slot == 0;
            firstRow = false;
            if (tool == 0)
                continue;
            int32_t index = copy.GetToolIndex(tool);
            const bool added = index < 0;
            if (added) {
                if (IgnoreNewTools)
                    continue;
                index = copy.Add();
                if (index < 0)
                    return false;
            }
            // The tool went out under its own slot: another one here means a tool change
            // moved it.
            if (UseSlotID && !spindleRow && (added || slot != copy.GetSlotID(index)))
                copy.SetSlotID(index, slot);
            copy.SetToolID(index, tool);
            copy.SetDiameter(index, d[0]);
            copy.SetOffsetX(index, d[1]);
            copy.SetOffsetY(index, d[2]);
            copy.SetOffsetZ(index, d[3]);
            // The type is cut to one byte, as in LoadFromMemento.
            copy.SetToolType(index, TNGCToolType(uint8_t(type)));
            copy.SetToolParam(index, 1, d[4]);
            copy.SetToolParam(index, 2, d[5]);
            copy.SetToolParam(index, 3, d[6]);
        }
        Assign(copy);
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCTools::ImportValuesFromFile:" << CurrentExceptionText();
        return false;
    }
}
