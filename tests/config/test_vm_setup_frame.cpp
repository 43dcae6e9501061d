// The machine model editor frame on the offscreen platform over a linked model: picks,
// entries committed to the part they were typed for, refusals, the colour request and
// the selection after a move.

#include "osSysUtils.h"
#include "osUnitsUtils.h"
#include "osVMGeometryFiles.h"
#include "osVMSetupFrame.h"

#include "VMModelFixture.h"
#include "ZcDialogSeam.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

using zc_test::WriteFile;

// Each test starts from a saved model whose section 1 holds parts a and b, in the order their
// files were added. The editor frame is shown at its designed width and made the active window, so
// that focus changes and key presses reach its fields.
class VMSetupFrameTest : public zc_test::VMModelTest {
protected:
    void SetUp() override {
        VMModelTest::SetUp();
        ASSERT_TRUE(WriteFile(Src("a.stl"), BoxSTL(0)));
        ASSERT_TRUE(WriteFile(Src("b.stl"), BoxSTL(10)));
        // VMAddGeometries returns how many files became parts, so 2 means both boxes are linked
        // into section 1.
        ASSERT_EQ(VMAddGeometries(VM, mptp_AxisX, {Src("a.stl"), Src("b.stl")}, VmFolder()), 2);
        // The model is saved before the frame exists, so tests can expect VM.Modified() to stay
        // false until the frame itself changes something.
        ASSERT_TRUE(VM.SaveMachine(Vm("vm.xml")));
        VM.OnChangedStructure = nullptr; // the frame takes both hooks
        // The folder is asked for through this lambda rather than passed once as a value, so the
        // frame sees whatever VmFolder() gives at the time it needs it.
        Frame = std::make_unique<TVMSetupFrame>(&VM, [this] { return VmFolder(); });
        Frame->resize(TVMSetupFrame::DesignedWidth, 800);
        Frame->show();
        Frame->activateWindow();
        // Focus-in and focus-out events reach the line edits only in an active window; Type and
        // the later setFocus calls depend on them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
        InputFlushed();
    }
    // A check box is pressed on its box, at its left.
    static void ClickCheck(QCheckBox* Box) {
        // The click is 6 pixels from the left edge and halfway down the widget.
        QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
    }
    void TearDown() override {
        // The frame holds &VM, so it is destroyed before the base fixture tears the model down.
        Frame.reset();
        VMModelTest::TearDown();
    }
    // A and B are parts 0 and 1 of section 1. Each call returns a fresh copy of the record, so a
    // check made after an edit sees the model as it is at that moment.
    TMachinePartInfo A() { return Part(1, 0); }
    TMachinePartInfo B() { return Part(1, 1); }
    // The touch that closed a dialog is dropped until the loop has waited for input.
    static void InputFlushed() {
        // Runs the event loop in 20 ms slices for as long as MouseMessagesFlushPending reports
        // true, so queued input is handled before the next click.
        while (MouseMessagesFlushPending()) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Types Text into the focused field (replacing what it shows).
    static void Type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        // Selecting everything first makes the typed text replace the field's contents instead of
        // being inserted into them.
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
    }

    std::unique_ptr<TVMSetupFrame> Frame;
};

TEST_F(VMSetupFrameTest, TreeListsTheSectionsAndTheirParts) {
    // There is one top-level row for each machine section.
    EXPECT_EQ(Frame->TreeView()->topLevelItemCount(), MachineSectionCount);
    EXPECT_EQ(Frame->RootNode(1)->text(0), QStringLiteral("Axis X"));
    EXPECT_TRUE(Frame->RootNode(1)->font(0).bold());
    ASSERT_EQ(Frame->RootNode(1)->childCount(), 2);
    EXPECT_EQ(Frame->RootNode(1)->child(0)->text(0), QStringLiteral("a"));
    // Before anything is picked, the fixed root is the selected record.
    EXPECT_EQ(Frame->SelectedRecord().PartType, mptp_FixedRoot) << "the fixed root at creation";
    EXPECT_TRUE(Frame->PartInfoPanel()->isVisible());
    EXPECT_FALSE(Frame->GeometryInfoPanel()->isVisible());

    // The tree row changes through VM.PartModify alone, with no call on the frame. A name made
    // only of spaces is shown as the italic placeholder.
    TMachinePartInfo unnamed = B();
    unnamed.Name = QStringLiteral("  ");
    ASSERT_TRUE(VM.PartModify(unnamed));
    QTreeWidgetItem* node = Frame->RootNode(1)->child(1);
    EXPECT_EQ(node->text(0), QStringLiteral("- unnamed geometry -"));
    EXPECT_TRUE(node->font(0).italic());
}

// Setting a pick on the model drives the frame. B is selected, its collapsed section opens again,
// and the geometry panel shows B's file name without its folder and its face count of 12.
TEST_F(VMSetupFrameTest, PickSelectsThePartAndExpandsItsSection) {
    Frame->RootNode(1)->setExpanded(false);
    VM.SetPickedPart(B().Mesh);
    EXPECT_EQ(Frame->SelectedRecord().PartUID, B().PartUID);
    EXPECT_TRUE(Frame->RootNode(1)->isExpanded());
    EXPECT_TRUE(Frame->GeometryInfoPanel()->isVisible());
    EXPECT_EQ(Frame->StatusLine1()->text(), QStringLiteral("<B>File Name : </B>[ b.stl ]"));
    EXPECT_EQ(Frame->StatusLine2()->text(), QStringLiteral("<B>Faces : </B>12"));

    // A pick of nothing keeps the selection.
    VM.SetPickedPart(nullptr);
    EXPECT_EQ(Frame->SelectedRecord().PartUID, B().PartUID);
}

// Typing 42 into A's offset X and then picking B writes 42 to A and leaves B at 0. The field is
// then reloaded with B's value, so moving focus away afterwards has nothing left to store on B.
TEST_F(VMSetupFrameTest, ValueTypedForOnePartLandsOnItWhenAnotherIsPicked) {
    ASSERT_TRUE(Frame->SelectPart(A().PartUID));
    // The false argument selects the part panel's field; true selects the root panel's field, as
    // in RootOffsetMovesTheSection.
    QLineEdit* offsetX = Frame->Edit(false, vmef_OffsetX);
    Type(offsetX, QStringLiteral("42"));
    VM.SetPickedPart(B().Mesh);
    EXPECT_DOUBLE_EQ(A().X, 42);
    EXPECT_DOUBLE_EQ(B().X, 0);
    EXPECT_EQ(Frame->SelectedRecord().PartUID, B().PartUID);
    EXPECT_EQ(offsetX->text(), QStringLiteral("0")) << "the field shows B now";
    // Leaving the field afterwards stores nothing on B.
    Frame->TreeView()->setFocus();
    EXPECT_DOUBLE_EQ(B().X, 0);
}

// Return commits the entry. The record and the mesh position both become 12.5, the model is marked
// modified, which enables Save, and the text is left selected so the next typing replaces it.
TEST_F(VMSetupFrameTest, EnterCommitsAndMovesTheMesh) {
    ASSERT_TRUE(Frame->SelectPart(A().PartUID));
    QLineEdit* offsetY = Frame->Edit(false, vmef_OffsetY);
    Type(offsetY, QStringLiteral("12.5"));
    QTest::keyClick(offsetY, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(A().Y, 12.5);
    EXPECT_FLOAT_EQ(A().Mesh->Position().y(), 12.5f);
    EXPECT_TRUE(VM.Modified());
    EXPECT_EQ(offsetY->selectedText(), QStringLiteral("12.5"));
    EXPECT_TRUE(Frame->Action(vmsa_Save)->isEnabled());
}

// Section 1 is Axis X, so an offset entered on its root goes to the AxisXRoot record and moves the
// whole section's node to z = -7.
TEST_F(VMSetupFrameTest, RootOffsetMovesTheSection) {
    Frame->SelectRoot(1);
    QLineEdit* offsetZ = Frame->Edit(true, vmef_OffsetZ);
    Type(offsetZ, QStringLiteral("-7"));
    QTest::keyClick(offsetZ, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(VM.MachinePartsList().AxisXRoot()->Z, -7);
    EXPECT_FLOAT_EQ(VM.SectionParts(1)->Position().z(), -7.0f);
}

// 120 is refused as an angle. Pending() of 0 shows the expected out-of-bounds dialog was raised,
// and the field shows the record's 25 again without marking the model modified.
TEST_F(VMSetupFrameTest, RefusedEntryKeepsTheValue) {
    ASSERT_TRUE(Frame->SelectPart(A().PartUID));
    QLineEdit* angle = Frame->Edit(false, vmef_EdgesAngle);
    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Entered value out of bounds"));
    Type(angle, QStringLiteral("120"));
    QTest::keyClick(angle, Qt::Key_Return);
    EXPECT_EQ(seam.Pending(), 0);
    EXPECT_FLOAT_EQ(A().EdgesAngle, 25);
    EXPECT_EQ(angle->text(), QStringLiteral("25"));
    EXPECT_FALSE(VM.Modified());
}

// In inches a scale of 1 is shown as 0.03937. Writing that text back would store 0.03937 × 25.4 =
// 0.999998, so a Return and a focus change without typing must leave the scale at exactly 1 and
// the model unmodified.
TEST_F(VMSetupFrameTest, LeavingAFieldUnchangedInInchesStoresNothing) {
    SetUnitsModeProvider([] { return unmdINCH; });
    // The root is selected first, so selecting A afterwards loads the part panel with the inch
    // mode already in force.
    Frame->SelectRoot(0);
    ASSERT_TRUE(Frame->SelectPart(A().PartUID));
    QLineEdit* scale = Frame->Edit(false, vmef_Scale);
    EXPECT_EQ(scale->text(), QStringLiteral("0.03937"));
    scale->setFocus();
    QTest::keyClick(scale, Qt::Key_Return);
    Frame->TreeView()->setFocus();
    // Restores the default units mode for the tests that follow.
    SetUnitsModeProvider(nullptr);
    EXPECT_FLOAT_EQ(A().Scale, 1);
    EXPECT_FALSE(VM.Modified());
}

// The first request is answered with a cancel: it is asked once and leaves the colour and the
// modified flag as they were. The second request picks 0x0000FF, which is stored on A and marks
// the model modified. The answerer also checks that each request opens at the part's current
// colour.
TEST_F(VMSetupFrameTest, ColourRequestAppliesOrCancels) {
    ASSERT_TRUE(Frame->SelectPart(A().PartUID));
    int asked = 0;
    bool choose = false;
    const TColorRequester previous = SetColorAnswerer([&](const QString&, int32_t& Color) {
        ++asked;
        EXPECT_EQ(Color, MachinePartDefaultColor) << "opens at the part's colour";
        if (choose)
            Color = 0x0000FF;
        return choose;
    });
    QTest::mouseClick(Frame->ColorSwatch(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(A().Color, MachinePartDefaultColor);
    EXPECT_FALSE(VM.Modified());
    // Between the two clicks, the touch that closed the first request has to be flushed, or the
    // second click would be dropped.
    InputFlushed();
    choose = true;
    QTest::mouseClick(Frame->ColorSwatch(), Qt::LeftButton);
    SetColorAnswerer(previous);
    EXPECT_EQ(A().Color, 0x0000FF);
    EXPECT_TRUE(VM.Modified());
}

// Check boxes act at once, without Return. Unticking Visible hides both B's record and its mesh.
// On section 3, the Axis Z root, Inverse is shown and ticking it sets the backward direction. On
// the rotary slave root, section 5, neither control is shown.
TEST_F(VMSetupFrameTest, CheckBoxesApplyAtOnce) {
    ASSERT_TRUE(Frame->SelectPart(B().PartUID));
    ClickCheck(Frame->Check(vmcf_Visible));
    EXPECT_FALSE(B().Visible);
    EXPECT_FALSE(B().Mesh->Visible());
    Frame->SelectRoot(3);
    EXPECT_TRUE(Frame->Check(vmcf_Inverse)->isVisible());
    ClickCheck(Frame->Check(vmcf_Inverse));
    EXPECT_EQ(VM.MachinePartsList().AxisZRoot()->Direction, axdr_bw);
    Frame->SelectRoot(5);
    EXPECT_FALSE(Frame->Check(vmcf_SlaveX)->isVisible());
    EXPECT_FALSE(Frame->Check(vmcf_Inverse)->isVisible());
}

// A is already in section 1, so moving it to Axis X is disabled. After the move to the slave
// section, section 5 holds A and section 1 keeps only B. The selection follows A into its expanded
// new section, where the move to the slave section is now disabled.
TEST_F(VMSetupFrameTest, MovedPartIsSelectedInItsNewSection) {
    ASSERT_TRUE(Frame->SelectPart(A().PartUID));
    EXPECT_FALSE(Frame->Action(vmsa_MoveToAxisX)->isEnabled());
    EXPECT_TRUE(Frame->Action(vmsa_MoveToSlave)->isEnabled());
    Frame->ExecuteAction(vmsa_MoveToSlave);
    ASSERT_EQ(Count(5), 1);
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(Frame->SelectedRecord().PartUID, Part(5, 0).PartUID);
    EXPECT_EQ(Frame->RootNode(5)->childCount(), 1);
    EXPECT_TRUE(Frame->RootNode(5)->isExpanded());
    EXPECT_FALSE(Frame->Action(vmsa_MoveToSlave)->isEnabled());
}

TEST_F(VMSetupFrameTest, AddAsksForSeveralFilesAndSaveWritesTheModel) {
    ASSERT_TRUE(WriteFile(Src("c.stl"), BoxSTL(20)));
    Frame->SelectRoot(2);
    TFileNameRequest asked;
    const TFileNamesRequester previous =
        SetFileNamesAnswerer([&](const TFileNameRequest& R, QStringList& Files) {
            asked = R;
            Files = {Src("c.stl")};
            return true;
        });
    Frame->ExecuteAction(vmsa_Add);
    SetFileNamesAnswerer(previous);
    EXPECT_EQ(asked.Title, QStringLiteral("Add Geometry"));
    EXPECT_EQ(asked.Filters, QStringList{QStringLiteral("Geometry (*.stl)")});
    ASSERT_EQ(Frame->RootNode(2)->childCount(), 1);
    EXPECT_EQ(Frame->RootNode(2)->child(0)->text(0), QStringLiteral("c"));
    EXPECT_TRUE(Frame->Action(vmsa_Save)->isEnabled());
    Frame->ExecuteAction(vmsa_Save);
    EXPECT_FALSE(VM.Modified());
    EXPECT_FALSE(Frame->Action(vmsa_Save)->isEnabled());
    EXPECT_TRUE(Read(Vm("vm.xml")).contains("c.stl"));
}

TEST_F(VMSetupFrameTest, FailedSaveSaysSoAndKeepsModified) {
    // The rename makes the model modified, so the following Save has something to write.
    TMachinePartInfo a = A();
    a.Name = QStringLiteral("renamed");
    ASSERT_TRUE(VM.PartModify(a));
    // The vm folder is a file now: nothing can be written into it.
    ASSERT_TRUE(QDir(VmFolder()).removeRecursively());
    ASSERT_TRUE(WriteFile(VmFolder(), QByteArray("x")));
    zctest::TDialogSeam seam;
    // The expected dialog carries "File not saved" as its text, and its content names vm.xml.
    // After the failure the model stays modified and Save stays enabled, so the user can try
    // again.
    seam.Expect(0, QStringLiteral("File not saved"));
    Frame->ExecuteAction(vmsa_Save);
    EXPECT_EQ(seam.Pending(), 0);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("vm.xml")));
    EXPECT_TRUE(VM.Modified());
    EXPECT_TRUE(Frame->Action(vmsa_Save)->isEnabled());
}

} // namespace
