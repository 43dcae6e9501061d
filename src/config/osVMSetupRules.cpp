/*
 * Turns machine part records into what the machine model editor shows and enables, and turns one
 * edited field back into a record. A record's part type gives its section and whether it is a
 * section's root or a part. That selection decides which actions are enabled and which panel
 * VMShownInfo fills. Edits come back through VMApplyEntry for typed text, checked against the
 * units and the part limits, or through VMApplyCheck for a check box. Each returns a changed copy
 * and leaves the given record as it was.
 */
#include "osVMSetupRules.h"

#include "osDialogUtils.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QFileInfo>

#include <cmath>

namespace {

// clang-format off
const char* const VMSectionCaptionTexts[MachineSectionCount] = {
    "Fixed", "Axis X", "Axis Y", "Axis Z", "Rotary - Master", "Rotary - Slave"};
// Indexed by section like the caption table; both are translated through ZTr only when read.
const char* const VMSectionInfoTitleTexts[MachineSectionCount] = {
    "Fixed Info", "Axis X Info", "Axis Y Info", "Axis Z Info", "Rotary - Master Info", "Rotary - Slave Info"};
// clang-format on

constexpr int VMRulesSectionX = 1, VMRulesSectionZ = 3, VMRulesSectionMaster = 4;
constexpr int VMLengthDecimals = 6;
constexpr int VMTrimAll = 3; // trailing zeros and a bare point dropped

// Guards the indexing of both text tables, so a section outside 0 to MachineSectionCount-1 gives
// an empty text.
bool VMValidSection(int Section) {
    return Section >= 0 && Section < MachineSectionCount;
}

// The checked number of an entry; a NaN ("NAN" passes the units check) is no number here:
// it would leave the part without a matrix.
bool VMEnteredNumber(TUnitsMode Mode, const QString& Text, TUnitsDataType Type, double Low, double High,
                     double& Value) {
    double entered = 0;
    if (!ValidateUnitsEntryByMode(Mode, Text, Type, entered, Low, High))
        return false;
    // Infinities are refused along with NaN, so every false return has shown a dialog and left
    // Value untouched.
    if (!std::isfinite(entered)) {
        ShowEntryFormatDialog(Text);
        return false;
    }
    Value = entered;
    return true;
}

} // namespace

// A null record and a part type with no section both give vmsk_None with Section -1.
TVMSelection VMSelectionOf(const TMachinePartInfo* Record) {
    TVMSelection selection;
    if (!Record)
        return selection;
    const int section = MachineSectionOf(Record->PartType);
    if (section < 0)
        return selection;
    selection.Section = section;
    selection.Kind = IsMachineRootType(Record->PartType) ? vmsk_Root : vmsk_Part;
    return selection;
}

bool VMSetupActionEnabled(TVMSetupAction Action, const TVMSelection& Selection, bool Modified) {
    // Needs both a kind and a section in range, so a selection with a stray section enables only
    // New and Save.
    const bool any = Selection.Kind != vmsk_None && VMValidSection(Selection.Section);
    const bool part = any && Selection.Kind == vmsk_Part;
    switch (Action) {
    case vmsa_New:
        return true;
    case vmsa_Save:
        return Modified;
    case vmsa_Add:
    case vmsa_HideAll:
    case vmsa_ShowAll:
        return any;
    case vmsa_Delete:
    case vmsa_Replace:
    case vmsa_MoveTo:
        return part;
    default:
        // The move targets. Example: a part in section 1 may go to vmsa_MoveToFixed (section 0),
        // but vmsa_MoveToAxisX maps to 1, its own section, and stays disabled.
        return part && VMMoveTargetSection(Action) >= 0 && VMMoveTargetSection(Action) != Selection.Section;
    }
}

QString VMSectionCaption(int Section) {
    return VMValidSection(Section) ? ZTr(VMSectionCaptionTexts[Section]) : QString();
}

QString VMSectionInfoTitle(int Section) {
    return VMValidSection(Section) ? ZTr(VMSectionInfoTitleTexts[Section]) : QString();
}

TVMTreeRow VMTreeRootRow(int Section) {
    TVMTreeRow row;
    row.Text = VMSectionCaption(Section);
    row.Bold = true;
    return row;
}

TVMTreeRow VMTreePartRow(const TMachinePartInfo& Part) {
    TVMTreeRow row;
    const QString name = Part.Name.trimmed();
    // Only emptiness is judged on the trimmed name; a named part shows its name untrimmed.
    row.Unnamed = name.isEmpty();
    row.Text = row.Unnamed ? ZTr("- unnamed geometry -") : Part.Name;
    return row;
}

QString VMThousandsText(int64_t Value) {
    QString digits = QString::number(Value);
    // first skips the minus sign. Example: 1234567 has 7 digits, so commas go in at 4 and then 1,
    // giving 1,234,567. For -123, i starts at 1, which is not above 1, so no comma is added.
    const int first = Value < 0 ? 1 : 0;
    for (int i = int(digits.size()) - 3; i > first; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

QString VMLengthText(TUnitsMode Mode, double Millimetres) {
    return FormatUnitsValueByMode(Mode, udtpSpace, VMTrimAll, VMLengthDecimals, Millimetres);
}

TVMShownInfo VMShownInfo(const TMachinePartInfo* Record, TUnitsMode Mode, int64_t Faces) {
    TVMShownInfo info;
    const TVMSelection selection = VMSelectionOf(Record);
    if (selection.Kind == vmsk_None)
        return info;
    info.OffsetX = VMLengthText(Mode, Record->X);
    info.OffsetY = VMLengthText(Mode, Record->Y);
    info.OffsetZ = VMLengthText(Mode, Record->Z);
    if (selection.Kind == vmsk_Root) {
        const int s = selection.Section;
        info.Panel = vmip_Root;
        info.Title = QLatin1Char(' ') + VMSectionInfoTitle(s) + QLatin1Char(' ');
        // The slave-of boxes show for sections 1 to 4, the direction box only for the linear axes
        // 1 to 3. Fixed and Rotary - Slave show neither.
        info.SlaveOfVisible = s >= VMRulesSectionX && s <= VMRulesSectionMaster;
        info.DirectionVisible = s >= VMRulesSectionX && s <= VMRulesSectionZ;
        info.SlaveX = AxisSlaveIn(Record->SlaveOf, axsl_X);
        info.SlaveY = AxisSlaveIn(Record->SlaveOf, axsl_Y);
        info.SlaveZ = AxisSlaveIn(Record->SlaveOf, axsl_Z);
        info.Inverse = Record->Direction == axdr_bw;
        return info;
    }
    info.Panel = vmip_Part;
    info.Name = Record->Name;
    info.Scale = VMLengthText(Mode, Record->Scale);
    info.EdgesAngle =
        FormatUnitsValueByMode(Mode, udtpAngle, VMTrimAll, VMLengthDecimals, Record->EdgesAngle);
    info.Color = Record->Color;
    info.Visible = Record->Visible;
    info.EdgesVisible = Record->EdgesVisible;
    // Only the file's name without its folder goes into the rich text, escaped so that < or & show
    // as typed.
    info.Status1 = QStringLiteral("<B>") + ZTr("File Name") + QStringLiteral(" : </B>[ ") +
                   QFileInfo(Record->FileName).fileName().toHtmlEscaped() + QStringLiteral(" ]");
    info.Status2 = QStringLiteral("<B>") + ZTr("Faces") + QStringLiteral(" : </B>") + VMThousandsText(Faces);
    return info;
}

TVMEntryResult VMApplyEntry(TVMEntryField Field, const QString& Text, const QString& Shown, TUnitsMode Mode,
                            const TMachinePartInfo& Record, TMachinePartInfo& Result) {
    Result = Record;
    // Storing the shown text back would store its rounding (an inch scale of 1 shows
    // 0.03937): a field left as it was keeps the exact value.
    if (Text == Shown)
        return vmer_Unchanged;
    double value = 0;
    switch (Field) {
    case vmef_OffsetX:
    case vmef_OffsetY:
    case vmef_OffsetZ:
        // The three offsets share one range check in Mode's space units; the nested conditional
        // then picks the member that gets the value.
        if (!VMEnteredNumber(Mode, Text, udtpSpace, -MachinePartOffsetLimit, MachinePartOffsetLimit, value))
            return vmer_Refused;
        (Field == vmef_OffsetX ? Result.X : Field == vmef_OffsetY ? Result.Y : Result.Z) = value;
        break;
    case vmef_Name:
        // A name that differs from the shown one only by surrounding spaces trims back to the old
        // name and counts as unchanged.
        Result.Name = Text.trimmed();
        if (Result.Name == Record.Name)
            return vmer_Unchanged;
        break;
    case vmef_Scale:
        if (!VMEnteredNumber(Mode, Text, udtpSpace, -MachinePartScaleLimit, MachinePartScaleLimit, value))
            return vmer_Refused;
        // Scale and the edge angle are stored as float, so a value checked as double may lose
        // digits here.
        Result.Scale = float(value);
        break;
    case vmef_EdgesAngle:
        if (!VMEnteredNumber(Mode, Text, udtpAngle, MachinePartEdgesAngleMin, MachinePartEdgesAngleMax,
                             value))
            return vmer_Refused;
        Result.EdgesAngle = float(value);
        break;
    }
    // A number equal to the old value still reports vmer_Changed; only the name is compared.
    return vmer_Changed;
}

TMachinePartInfo VMApplyCheck(TVMCheckField Field, bool Checked, const TMachinePartInfo& Record) {
    TMachinePartInfo result = Record;
    // Each slave box sets or clears only its own axis bit, so the other axes' bits are kept.
    const auto slave = [&](TAxisSlave Axis) {
        if (Checked)
            result.SlaveOf |= AxisSlaveBit(Axis);
        else
            result.SlaveOf &= TAxisSlaveOf(~AxisSlaveBit(Axis));
    };
    switch (Field) {
    case vmcf_SlaveX:
        slave(axsl_X);
        break;
    case vmcf_SlaveY:
        slave(axsl_Y);
        break;
    case vmcf_SlaveZ:
        slave(axsl_Z);
        break;
    case vmcf_Inverse:
        result.Direction = Checked ? axdr_bw : axdr_fw;
        break;
    case vmcf_Visible:
        result.Visible = Checked;
        break;
    case vmcf_EdgesVisible:
        result.EdgesVisible = Checked;
        break;
    }
    return result;
}
