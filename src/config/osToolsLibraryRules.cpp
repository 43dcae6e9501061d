#include "osToolsLibraryRules.h"

#include "osDialogUtils.h"
#include "osUnitsUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;

// A whole number as typed (blanks around it allowed); false for anything else.
bool ParseInteger(const QString& Text, int64_t& Value) {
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
const std::vector<TToolTypeField> kDrillFields = {
    {"Diameter",    " [A]", tvfDiameter, false},
    {"Length",      " [B]", tvfOffsetZ,  false},
    {"Offset X",    "",     tvfOffsetX,  false},
    {"Offset Y",    "",     tvfOffsetY,  false},
    {"Point Angle", " [C]", tvfParam51,  true},
};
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

QString FormatD(const QString& Pattern, std::initializer_list<int64_t> Values) {
    QStringList texts;
    for (int64_t v : Values)
        texts << QString::number(v);
    QString p = Pattern;
    return FormatS(p.replace(QLatin1String("%d"), QLatin1String("%s")), texts);
}

QString ToolsLengthText(TUnitsMode Mode, double Millimetres) {
    return FormatUnitsValueByMode(Mode, udtpSpace, 1, 4, Millimetres);
}

bool ParseToolsLengthEntry(TUnitsMode Mode, const QString& Text, double& Millimetres) {
    double v = 0;
    // The expression reader takes "." only and refuses anything not finite.
    if (!EvaluateEntryExpression(Text.trimmed(), v) || !std::isfinite(v))
        return false;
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

QRgb ToolsLibraryCellColor(const TNGCTools& Tools, int Index, int Column, bool UseSlotID) {
    if (Column < tlcToolID || Column > tlcDescription || Index < 0 || Index >= Tools.Count())
        return ToolsLibraryWhiteColor;
    if (Column == tlcSlotID && !UseSlotID)
        return ToolsLibraryGreyColor;
    const bool off = Tools.GetToolID(Index) == 0 || (UseSlotID && Tools.GetSlotID(Index) == 0);
    return off ? ToolsLibraryGreyColor : ToolsLibraryWhiteColor;
}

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
        if (!ParseInteger(Text, v))
            return r;
        if (v < 0 || v > TNGCTools::MaxTools) {
            r.Message = {tlmOutOfBounds, Text};
            return r;
        }
        const int32_t value = int32_t(v);
        const bool tool = Column == tlcToolID;
        const int32_t other = tool ? Tools.GetToolIndex(value) : Tools.GetSlotIndex(value);
        if (value != 0 && other >= 0 && other != Index) {
            r.Message = {tool ? tlmToolUsed : tlmSlotUsed, Text};
            return r;
        }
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
        const QString d = Text.trimmed();
        r.Changed = Tools.GetDescription(Index) != d;
        Tools.SetDescription(Index, d);
        return r;
    }
    default:
        return r;
    }
}

void ShowToolsLibraryMessage(const TToolsLibraryMessage& Message, const TTranslate& Tr) {
    switch (Message.Kind) {
    case tlmOutOfBounds:
        ShowCustomMessage(Tr("Entered value out of bounds"), Tr("Press OK button to continue"),
                          FormatS(Tr("The entered value ' %s ' is out of bounds !"), {Message.Text}),
                          FormatD(Tr("Valid data range is from %d to %d."), {0, TNGCTools::MaxTools}),
                          {Tr("Continue")}, tiQuestion);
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
        details = FormatD(details, {TNGCTools::MaxTools});
        ShowCustomMessage(Tr("Entered value already used"), Tr("Press OK button to continue"),
                          FormatS(content, {Message.Text}), details, {Tr("Continue")}, tiQuestion);
        break;
    }
    case tlmFormat:
        ShowEntryFormatDialog(Message.Text);
        break;
    case tlmNone:
        break;
    }
}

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

bool LibraryCanSave(TStateMachine State) {
    switch (State) {
    case smDisconnected:
    case smInit:
    case smInitFieldBus:
    case smAlarm:
    case smIdle:
    case smLimit:
    case smSafetyIdle:
    case smSafety:
    case smWaitMainPower:
        return true;
    default:
        return false;
    }
}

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
        return QStringLiteral("tools/generic");
    case ngctty_FlatEndMill:
        return QStringLiteral("tools/flat-end-mill");
    case ngctty_BallNoseEndMill:
        return QStringLiteral("tools/ball-nose-end-mill");
    case ngctty_Drill:
        return QStringLiteral("tools/drill");
    case ngctty_Probe:
        return QStringLiteral("tools/probe");
    case ngctty_Saw:
        return QStringLiteral("tools/saw");
    case ngctty_Plasma:
        return QStringLiteral("tools/plasma");
    default:
        return QString();
    }
}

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

QString ToolValueText(const TNGCTools& Tools, int Index, const TToolTypeField& Field, TUnitsMode Mode) {
    const double v = GetToolValue(Tools, Index, Field.Field);
    return Field.Angle ? FormatUnitsValueByMode(Mode, udtpAngle, 1, 4, v) : ToolsLengthText(Mode, v);
}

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

bool ToolsPageSaveEnabled(bool CanSave, bool EqualToCopy) {
    return CanSave && !EqualToCopy;
}

bool ToolsPageLeaveAsks(bool CanSave, bool EqualToCopy) {
    return CanSave && !EqualToCopy;
}

QString LibraryLeaveQuestionHTML(const TTranslate& Tr) {
    return QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">") +
           Tr("There are unsaved changes in the page data.") + QStringLiteral("<BR><BR>") +
           Tr("Leaving this page will cancel the made modifications.") + QStringLiteral("<BR><BR>") +
           Tr("Are you sure you want to continue ?") + QStringLiteral("</FONT></P>");
}

void TToolsEditLog::Record(const TNGCTools& Live, int Index, int Column) {
    if (Index < 0 || Index >= Live.Count())
        return;
    const TNGCToolInfo value = Live.GetToolInfo(Index);
    for (TCell& c : FCells)
        if (c.Index == Index && c.Column == Column) {
            c.Value = value;
            return;
        }
    FCells.push_back({Index, Column, value});
}

void TToolsEditLog::RecordStructure(const TNGCTools& Live) {
    FStructure.reset(Live.Clone());
    FCells.clear();
}

void TToolsEditLog::ApplyOnTop(TNGCTools& Booked) const {
    // After rows moved the indices no longer match: the operator's table wins whole.
    if (FStructure)
        Booked.Assign(*FStructure);
    for (const TCell& c : FCells) {
        const int i = c.Index;
        if (i >= Booked.Count())
            continue;
        const TNGCToolInfo& v = c.Value;
        switch (c.Column) {
        case tlcToolID:
            Booked.SetToolID(i, v.ToolID);
            if (v.ToolID == 0)
                Booked.SetSlotID(i, 0);
            break;
        case tlcSlotID:
            Booked.SetSlotID(i, v.SlotID);
            break;
        case tlcToolType:
            Booked.SetToolType(i, v.ToolType);
            break;
        case tlcDiameter:
            Booked.SetDiameter(i, v.Diameter);
            break;
        case tlcLength:
            Booked.SetOffsetZ(i, v.OffsetZ);
            break;
        case tlcDescription:
            Booked.SetDescription(i, v.Description);
            break;
        default:
            Booked.SetOffsetX(i, v.OffsetX);
            Booked.SetOffsetY(i, v.OffsetY);
            for (int n = 1; n <= 60; ++n)
                if (IsNGCToolParamNumber(n))
                    Booked.SetToolParam(i, n, v.ToolParam(n));
            break;
        }
    }
}

QString TToolsEditLog::RowsText() const {
    if (FStructure)
        return QStringLiteral("all");
    std::vector<int> rows;
    for (const TCell& c : FCells)
        if (std::find(rows.begin(), rows.end(), c.Index + 1) == rows.end())
            rows.push_back(c.Index + 1);
    std::sort(rows.begin(), rows.end());
    QStringList t;
    for (int r : rows)
        t << QString::number(r);
    return t.join(QLatin1String(", "));
}

TToolsPageSession::TToolsPageSession(TNGCTools& Live, uint64_t Bookings)
    : FLive(Live), FCopy(Live.Clone()), FBookings(Bookings) {}

bool TToolsPageSession::Refresh(uint64_t Bookings) {
    if (Bookings == FBookings)
        return false;
    FBookings = Bookings;
    FCopy->Assign(FLive);
    FLog.ApplyOnTop(FLive);
    return true;
}
