#pragma once
// The machine model editor without its widgets: which actions a selection allows, the tree's
// rows, what the info panels show for a record in a units mode, and how one entered value
// becomes a new record.

#include "osUnitsTypes.h"
#include "osVMManagerTypes.h"

#include <QString>

#include <cstdint>

// The editor's actions; the six move targets follow in section order.
enum TVMSetupAction : int {
    vmsa_New,
    vmsa_Save,
    vmsa_Add,
    vmsa_Delete,
    vmsa_Replace,
    vmsa_HideAll,
    vmsa_ShowAll,
    vmsa_MoveTo,
    vmsa_MoveToFixed,
    vmsa_MoveToAxisX,
    vmsa_MoveToAxisY,
    vmsa_MoveToAxisZ,
    vmsa_MoveToMaster,
    vmsa_MoveToSlave,
};
inline constexpr int VMSetupActionCount = vmsa_MoveToSlave + 1;

// The section a move target sends a part to; -1 for the other actions.
inline constexpr int VMMoveTargetSection(TVMSetupAction Action) {
    return Action >= vmsa_MoveToFixed && Action <= vmsa_MoveToSlave ? Action - vmsa_MoveToFixed : -1;
}

// What the tree has selected: nothing, a section's root or one of its parts.
enum TVMSelectionKind { vmsk_None, vmsk_Root, vmsk_Part };
struct TVMSelection {
    TVMSelectionKind Kind = vmsk_None;
    int Section = -1;
};
// The selection a record stands for (none for a null or undefined record).
TVMSelection VMSelectionOf(const TMachinePartInfo* Record);

bool VMSetupActionEnabled(TVMSetupAction Action, const TVMSelection& Selection, bool Modified);

// Translated texts of a section: the root's tree caption and the info panel's title.
QString VMSectionCaption(int Section);
QString VMSectionInfoTitle(int Section);

// One row of the tree.
struct TVMTreeRow {
    QString Text;
    bool Bold = false;    // roots
    bool Unnamed = false; // a part whose trimmed name is empty: italic, dimmed
};
TVMTreeRow VMTreeRootRow(int Section);
TVMTreeRow VMTreePartRow(const TMachinePartInfo& Part);

// "1,000,000": "," between thousands whatever the locale.
QString VMThousandsText(int64_t Value);

// What the info panels show.
enum TVMInfoPanel { vmip_None, vmip_Root, vmip_Part };
struct TVMShownInfo {
    TVMInfoPanel Panel = vmip_None;
    QString Title; // root panel
    QString OffsetX, OffsetY, OffsetZ;
    // Root panel.
    bool SlaveOfVisible = false;
    bool DirectionVisible = false;
    bool SlaveX = false, SlaveY = false, SlaveZ = false;
    bool Inverse = false;
    // Part panel.
    QString Name;
    QString Scale;
    QString EdgesAngle;
    TColor Color = MachinePartDefaultColor;
    bool Visible = false;
    bool EdgesVisible = false;
    // The two rich-text status lines.
    QString Status1, Status2;
};
// Faces: the triangle count of the part's mesh.
TVMShownInfo VMShownInfo(const TMachinePartInfo* Record, TUnitsMode Mode, int64_t Faces);

// A length shown in the panels (6 decimals, trailing zeros and a bare point dropped).
QString VMLengthText(TUnitsMode Mode, double Millimetres);

// The entry fields and the check boxes.
enum TVMEntryField { vmef_OffsetX, vmef_OffsetY, vmef_OffsetZ, vmef_Name, vmef_Scale, vmef_EdgesAngle };
enum TVMCheckField { vmcf_SlaveX, vmcf_SlaveY, vmcf_SlaveZ, vmcf_Inverse, vmcf_Visible, vmcf_EdgesVisible };

enum TVMEntryResult {
    vmer_Unchanged, // the text is the one shown: nothing to store
    vmer_Refused,   // the entry check refused it (its dialog was shown)
    vmer_Changed,   // Result holds the record with the new value
};
// Text as typed in Field, Shown the text the panel put there. Result starts as a copy of
// Record; only Field's value changes.
TVMEntryResult VMApplyEntry(TVMEntryField Field, const QString& Text, const QString& Shown, TUnitsMode Mode,
                            const TMachinePartInfo& Record, TMachinePartInfo& Result);
// The record with one check box's value.
TMachinePartInfo VMApplyCheck(TVMCheckField Field, bool Checked, const TMachinePartInfo& Record);
