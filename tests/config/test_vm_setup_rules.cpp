// The machine model editor's rules without widgets: what each selection allows, what the
// panels show, and how an entry becomes a record.

#include "osVMSetupRules.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returns a record set up by Init(false) with only its part type replaced.
TMachinePartInfo Record(TMachinePartType Type) {
    TMachinePartInfo r;
    r.Init(false);
    r.PartType = Type;
    return r;
}

// The enabled actions as short names, in action order.
std::string Enabled(const TVMSelection& Selection, bool Modified) {
    // There are 14 names, one per action in enum order. F, X, Y, Z, M and S are the moves to
    // sections 0 through 5, as the availability table below shows.
    static const char* const names[VMSetupActionCount] = {
        "new", "save", "add", "delete", "replace", "hide", "show", "move", "F", "X", "Y", "Z", "M", "S"};
    std::string text;
    for (int a = 0; a < VMSetupActionCount; ++a)
        if (VMSetupActionEnabled(TVMSetupAction(a), Selection, Modified))
            text += (text.empty() ? "" : " ") + std::string(names[a]);
    return text;
}

// With nothing selected, only new is enabled, plus save when the model is modified. A root adds
// add, hide and show. A part enables every action except the move to its own section; for example,
// a part in section 4 lacks M.
TEST(VMSetupRules, ActionAvailability) {
    // clang-format off
    const struct { TVMSelectionKind Kind; int Section; bool Modified; const char* Expected; } cases[] = {
        {vmsk_None, -1, false, "new"},
        {vmsk_None, -1, true,  "new save"},
        {vmsk_Root,  0, false, "new add hide show"},
        {vmsk_Root,  4, true,  "new save add hide show"},
        {vmsk_Part,  0, false, "new add delete replace hide show move X Y Z M S"},
        {vmsk_Part,  1, false, "new add delete replace hide show move F Y Z M S"},
        {vmsk_Part,  2, false, "new add delete replace hide show move F X Z M S"},
        {vmsk_Part,  3, false, "new add delete replace hide show move F X Y M S"},
        {vmsk_Part,  4, true,  "new save add delete replace hide show move F X Y Z S"},
        {vmsk_Part,  5, false, "new add delete replace hide show move F X Y Z M"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // If a row fails, the trace prints its kind, section and modified flag.
        SCOPED_TRACE(testing::Message() << c.Kind << " " << c.Section << " " << c.Modified);
        EXPECT_EQ(Enabled({c.Kind, c.Section}, c.Modified), c.Expected);
    }
}

// Both a null pointer and an undefined record give no selection. The master root is a root
// selection in section 4, and a slave part is a part selection in section 5.
TEST(VMSetupRules, SelectionOfRecords) {
    EXPECT_EQ(VMSelectionOf(nullptr).Kind, vmsk_None);
    const TMachinePartInfo undefined = Record(mptp_Undefined);
    EXPECT_EQ(VMSelectionOf(&undefined).Kind, vmsk_None);
    const TMachinePartInfo masterRoot = Record(mptp_MasterRoot);
    EXPECT_EQ(VMSelectionOf(&masterRoot).Kind, vmsk_Root);
    EXPECT_EQ(VMSelectionOf(&masterRoot).Section, 4);
    const TMachinePartInfo slave = Record(mptp_Slave);
    EXPECT_EQ(VMSelectionOf(&slave).Kind, vmsk_Part);
    EXPECT_EQ(VMSelectionOf(&slave).Section, 5);
}

// Every root gets the same links, Y and Z slave bits and the backward direction. Only whether the
// slave-of and direction controls are shown depends on the section; their tick values are reported
// either way: X unticked, Y and Z ticked, and Inverse ticked because the direction is axdr_bw.
TEST(VMSetupRules, RootPanelShowsTheLinksItsSectionHas) {
    // clang-format off
    const struct { TMachinePartType Root; bool SlaveOf; bool Direction; const char* Title; } cases[] = {
        {mptp_FixedRoot,  false, false, " Fixed Info "},
        {mptp_AxisXRoot,  true,  true,  " Axis X Info "},
        {mptp_AxisYRoot,  true,  true,  " Axis Y Info "},
        {mptp_AxisZRoot,  true,  true,  " Axis Z Info "},
        {mptp_MasterRoot, true,  false, " Rotary - Master Info "},
        {mptp_SlaveRoot,  false, false, " Rotary - Slave Info "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TMachinePartInfo root = Record(c.Root);
        root.SlaveOf = AxisSlaveBit(axsl_Y) | AxisSlaveBit(axsl_Z);
        root.Direction = axdr_bw;
        // The 0 is the face count. A root panel leaves both status lines empty whatever it is
        // given.
        const TVMShownInfo info = VMShownInfo(&root, unmdMM, 0);
        EXPECT_EQ(info.Panel, vmip_Root);
        EXPECT_EQ(info.Title, QString::fromLatin1(c.Title));
        EXPECT_EQ(info.SlaveOfVisible, c.SlaveOf);
        EXPECT_EQ(info.DirectionVisible, c.Direction);
        EXPECT_FALSE(info.SlaveX);
        EXPECT_TRUE(info.SlaveY);
        EXPECT_TRUE(info.SlaveZ);
        EXPECT_TRUE(info.Inverse);
        EXPECT_TRUE(info.Status1.isEmpty());
        EXPECT_TRUE(info.Status2.isEmpty());
    }
}

// Lengths are shown to six decimals with trailing zeros dropped. 0.1234567 rounds to 0.123457, and
// 25.4 mm is 1 inch. 1 mm is 0.0393700… inches, which gives 0.039370 and then 0.03937.
TEST(VMSetupRules, LengthsShowSixDecimalsWithoutTrailingZeros) {
    // clang-format off
    const struct { TUnitsMode Mode; double Value; const char* Text; } cases[] = {
        {unmdMM,   12.5,       "12.5"},
        {unmdMM,   100,        "100"},
        {unmdMM,   0.1234567,  "0.123457"},
        {unmdMM,   -3,         "-3"},
        {unmdINCH, 25.4,       "1"},
        {unmdINCH, 1,          "0.03937"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TMachinePartInfo root = Record(mptp_AxisXRoot);
        root.X = c.Value;
        EXPECT_EQ(VMShownInfo(&root, c.Mode, 0).OffsetX, QString::fromLatin1(c.Text));
    }
}

// The first status line keeps only the file name, and the face count is grouped by thousands, so
// 1000000 is shown as 1,000,000 while 999 stays 999. In inches a scale of 1 is shown as 0.03937. A
// null record selects no panel and leaves both status lines empty.
TEST(VMSetupRules, PartPanelTextsAndStatusLines) {
    TMachinePartInfo part = Record(mptp_AxisY);
    part.Name = QStringLiteral("Gantry");
    part.FileName = QStringLiteral("/machines/m1/vm/a.stl");
    part.Y = -0.5;
    part.EdgesAngle = 30;
    part.Visible = false;
    part.EdgesVisible = true;
    part.Color = 0x123456;
    const TVMShownInfo mm = VMShownInfo(&part, unmdMM, 1000000);
    EXPECT_EQ(mm.Panel, vmip_Part);
    EXPECT_EQ(mm.Name, QStringLiteral("Gantry"));
    EXPECT_EQ(mm.OffsetY, QStringLiteral("-0.5"));
    EXPECT_EQ(mm.Scale, QStringLiteral("1"));
    EXPECT_EQ(mm.EdgesAngle, QStringLiteral("30"));
    EXPECT_FALSE(mm.Visible);
    EXPECT_TRUE(mm.EdgesVisible);
    EXPECT_EQ(mm.Color, 0x123456);
    EXPECT_EQ(mm.Status1, QStringLiteral("<B>File Name : </B>[ a.stl ]"));
    EXPECT_EQ(mm.Status2, QStringLiteral("<B>Faces : </B>1,000,000"));
    EXPECT_EQ(VMShownInfo(&part, unmdINCH, 12).Scale, QStringLiteral("0.03937")) << "the scale / 25.4";
    EXPECT_EQ(VMShownInfo(&part, unmdMM, 999).Status2, QStringLiteral("<B>Faces : </B>999"));

    const TVMShownInfo none = VMShownInfo(nullptr, unmdMM, 5);
    EXPECT_EQ(none.Panel, vmip_None);
    EXPECT_TRUE(none.Status1.isEmpty());
    EXPECT_TRUE(none.Status2.isEmpty());
}

// Root rows are bold. A part row shows its name untrimmed, spaces included, unless the name is
// only spaces; then it becomes the italic placeholder, marked Unnamed and not bold.
TEST(VMSetupRules, TreeRows) {
    EXPECT_EQ(VMTreeRootRow(4).Text, QStringLiteral("Rotary - Master"));
    EXPECT_TRUE(VMTreeRootRow(4).Bold);
    TMachinePartInfo part = Record(mptp_Fixed);
    part.Name = QStringLiteral(" Bed ");
    EXPECT_EQ(VMTreePartRow(part).Text, QStringLiteral(" Bed "));
    EXPECT_FALSE(VMTreePartRow(part).Unnamed);
    part.Name = QStringLiteral("   ");
    EXPECT_EQ(VMTreePartRow(part).Text, QStringLiteral("- unnamed geometry -"));
    EXPECT_TRUE(VMTreePartRow(part).Unnamed);
    EXPECT_FALSE(VMTreePartRow(part).Bold);
}

// Each case gives the field, the units mode, the typed text, the text currently shown, the
// expected result, any dialog text, and the value stored in millimetres. A fresh Axis X record
// holds an angle of 25, a scale of 1 and offsets of 0.
TEST(VMSetupRules, Entries) {
    // clang-format off
    const struct {
        // Text equal to Shown counts as unchanged. That is why 0.03937 in inches keeps the scale
        // at 1 instead of 0.999998. Other text is evaluated and converted: "2*3" gives 6, scale 1
        // inch gives 25.4, offset 2 inches gives 50.8, and the angle is never converted.
        TVMEntryField Field; TUnitsMode Mode; const char* Text; const char* Shown;
        TVMEntryResult Result; const char* Dialog; double Value;
    } cases[] = {
        {vmef_EdgesAngle, unmdMM,   "120",    "25",      vmer_Refused,   "Entered value out of bounds", 25},
        {vmef_EdgesAngle, unmdMM,   "45",     "25",      vmer_Changed,   nullptr,                       45},
        {vmef_EdgesAngle, unmdINCH, "45",     "25",      vmer_Changed,   nullptr,                       45},
        {vmef_Scale,      unmdMM,   "101",    "1",       vmer_Refused,   "Entered value out of bounds", 1},
        {vmef_Scale,      unmdMM,   "2*3",    "1",       vmer_Changed,   nullptr,                       6},
        {vmef_Scale,      unmdINCH, "1",      "0.03937", vmer_Changed,   nullptr,                       25.4},
        {vmef_Scale,      unmdMM,   "nan",    "1",       vmer_Refused,   "Invalid data format",         1},
        {vmef_Scale,      unmdINCH, "0.03937","0.03937", vmer_Unchanged, nullptr,                       1},
        {vmef_OffsetX,    unmdMM,   "100000", "0",       vmer_Refused,   "Entered value out of bounds", 0},
        {vmef_OffsetX,    unmdMM,   "NAN",    "0",       vmer_Refused,   "Invalid data format",         0},
        {vmef_OffsetY,    unmdMM,   "-99999.999", "0",   vmer_Changed,   nullptr,                       -99999.999},
        {vmef_OffsetZ,    unmdINCH, "2",      "0",       vmer_Changed,   nullptr,                       50.8},
        {vmef_OffsetZ,    unmdMM,   "abc",    "0",       vmer_Refused,   "Invalid data format",         0},
        {vmef_OffsetZ,    unmdMM,   "0",      "0",       vmer_Unchanged, nullptr,                       0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Field << " " << c.Text << " mode " << c.Mode);
        // Each case gets a fresh seam, so an expected dialog cannot carry over into the next row.
        zctest::TDialogSeam seam;
        if (c.Dialog)
            seam.Expect(0, QString::fromLatin1(c.Dialog));
        const TMachinePartInfo record = Record(mptp_AxisX);
        TMachinePartInfo result;
        EXPECT_EQ(VMApplyEntry(c.Field, QString::fromLatin1(c.Text), QString::fromLatin1(c.Shown), c.Mode,
                               record, result),
                  c.Result);
        // Reads back the value of the field this case edited.
        const double value = c.Field == vmef_EdgesAngle ? result.EdgesAngle
                             : c.Field == vmef_Scale    ? result.Scale
                             : c.Field == vmef_OffsetX  ? result.X
                             : c.Field == vmef_OffsetY  ? result.Y
                                                        : result.Z;
        // A tolerance of 1e-5 absorbs rounding in the inch conversions to 25.4 and 50.8.
        EXPECT_NEAR(value, c.Value, 1e-5);
        // The result carries the record's UID whatever the outcome, refused and unchanged entries
        // included.
        EXPECT_EQ(result.PartUID, record.PartUID);
        EXPECT_EQ(seam.Pending(), 0);
    }
}

// The typed name is trimmed, so "  Table  " stores "Table". " Bed " trims to the shown "Bed" and
// counts as unchanged. Only spaces stores an empty name, which the tree shows as the placeholder.
TEST(VMSetupRules, NameEntryIsTrimmedAndAnUnchangedNameStoresNothing) {
    TMachinePartInfo record = Record(mptp_Fixed);
    record.Name = QStringLiteral("Bed");
    TMachinePartInfo result;
    EXPECT_EQ(
        VMApplyEntry(vmef_Name, QStringLiteral("  Table  "), QStringLiteral("Bed"), unmdMM, record, result),
        vmer_Changed);
    EXPECT_EQ(result.Name, QStringLiteral("Table"));
    EXPECT_EQ(VMApplyEntry(vmef_Name, QStringLiteral(" Bed "), QStringLiteral("Bed"), unmdMM, record, result),
              vmer_Unchanged);
    EXPECT_EQ(VMApplyEntry(vmef_Name, QStringLiteral("   "), QStringLiteral("Bed"), unmdMM, record, result),
              vmer_Changed);
    EXPECT_EQ(result.Name, QString());
    EXPECT_EQ(VMTreePartRow(result).Text, QStringLiteral("- unnamed geometry -"));
}

// Each call returns a copy with one value changed. Ticking Z adds its bit and keeps X, and
// unticking X removes only X. Inverse maps to backward or forward. Changing EdgesVisible leaves
// Visible alone.
TEST(VMSetupRules, CheckBoxesChangeOneValue) {
    TMachinePartInfo root = Record(mptp_MasterRoot);
    root.SlaveOf = AxisSlaveBit(axsl_X);
    const TMachinePartInfo withZ = VMApplyCheck(vmcf_SlaveZ, true, root);
    EXPECT_EQ(withZ.SlaveOf, AxisSlaveBit(axsl_X) | AxisSlaveBit(axsl_Z));
    EXPECT_EQ(VMApplyCheck(vmcf_SlaveX, false, withZ).SlaveOf, AxisSlaveBit(axsl_Z));
    EXPECT_EQ(VMApplyCheck(vmcf_Inverse, true, root).Direction, axdr_bw);
    EXPECT_EQ(VMApplyCheck(vmcf_Inverse, false, root).Direction, axdr_fw);
    TMachinePartInfo part = Record(mptp_Slave);
    EXPECT_FALSE(VMApplyCheck(vmcf_Visible, false, part).Visible);
    EXPECT_TRUE(VMApplyCheck(vmcf_EdgesVisible, true, part).EdgesVisible);
    EXPECT_EQ(VMApplyCheck(vmcf_EdgesVisible, true, part).Visible, part.Visible);
}

} // namespace
