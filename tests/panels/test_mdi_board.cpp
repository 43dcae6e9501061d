// The MDI panel on the started manager against an emulated board whose monitor the test
// writes: the execute button's enabling, a tap that compiles the typed lines as MDI and
// starts the job, and the locked editor following the executing line.

#include "../integration/MachineImageFixture.h"

#include "osAggButtons.h"
#include "osGCodeEditor.h"
#include "osMDICommandsFrame.h"
#include "osProjectManager.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

// A bare subclass of the text G-code editor, used only as the program editor handed to the manager
// in the program-run test, so that what gets compiled there is kept apart from the MDI panel's own
// editor.
class TProgramEditor : public TTextGCodeEditor {};

// The run and edit active-line colours and the run background are three different values, written
// into the style below, so CaretLineColor can tell which of the three roles the editor chose.
constexpr TColor kRunLine = 0x0000AA;
constexpr TColor kEditLine = 0x00AA00;
constexpr TColor kRunBackground = 0x333333;

class MDIBoardTest : public MachineImageTest {
public:
    void SetUp() override {
        MachineImageTest::SetUp();
        if (HasFatalFailure())
            return;
        images = std::make_unique<TSVGImagesRepository>();
        // The global style manager is swapped for one built here and given back in TearDown, so
        // the editor's colours are these known constants and nothing of them outlives the test.
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        UIStyleManager->GCodeEditorFontName = QStringLiteral("Courier New");
        UIStyleManager->GCodeEditorFontSize = 10;
        UIStyleManager->GCodeEditorTabSize = 4;
        UIStyleManager->GCodeEditorBackgroundInEditColor = 0xFFFFFF;
        UIStyleManager->GCodeEditorBackgroundInRunColor = kRunBackground;
        UIStyleManager->GCodeEditorActiveLineRunColor = kRunLine;
        UIStyleManager->GCodeEditorActiveLineEditColor = kEditLine;
        // Each compile the manager begins appends its mode in order, so a test can check that one
        // tap compiled exactly once and as MDI.
        manager->SetOnCompileBegin([this](TProjectManager*, TCompileMode Mode) { compiles.push_back(Mode); });
        frame = std::make_unique<TMDICommandsFrame>(nullptr, *manager);
        // Commands are made visible before the frame is shown so the execute button can show and
        // enable; the last test hides them again.
        frame->SetCommandsVisible(true);
        frame->resize(800, 239);
        frame->show();
        // Waiting until the window is exposed gives the button real geometry before any test
        // clicks or paints it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        // The callback captures this, so it is cleared before the fixture goes; manager can be
        // null here when the base SetUp failed.
        if (manager)
            manager->SetOnCompileBegin(nullptr);
        // The frame is destroyed before the style it was built under is swapped back.
        frame.reset();
        // As before the test, none included.
        UIStyleManager = std::move(savedStyle);
        images.reset();
        MachineImageTest::TearDown();
    }
    // The board in a state with its current G-code line (block A word 40), the panel
    // refreshed from it.
    void Show(TStateMachine State, int32_t Line = 0) {
        // A default board image with only the state set; Settle lets the manager take in the
        // written values before UpdateObjects refreshes the panel from them.
        TBoardImage b;
        b.state = State;
        ASSERT_NO_FATAL_FAILURE(WriteBoard(b));
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {double(Line)}, 41));
        ASSERT_NO_FATAL_FAILURE(Settle());
        frame->UpdateObjects();
    }
    void TapExecute() {
        TAggButton* b = frame->ExecuteMDIButton();
        b->grab(); // the first paint builds the press outline
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    }
    TGCodeEditor* editor() const { return frame->MDICodeEditor(); }
    // SCI_GETCARETLINEBACK gives the caret line's background; the mask keeps the low 24 bits so
    // the value compares with the colour constants, which have no high byte.
    TColor CaretLineColor() const {
        return TColor(editor()->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)) & 0xFFFFFF;
    }

    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    std::unique_ptr<TMDICommandsFrame> frame;
    // The modes passed to the compile-begin callback, in call order.
    std::vector<TCompileMode> compiles;
};

} // namespace

TEST_F(MDIBoardTest, ATapRunsTheTypedLinesAsMDIAndKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(Show(smIdle));
    EXPECT_TRUE(editor()->isEnabled());
    EXPECT_FALSE(frame->ExecuteMDIButton()->isEnabled()) << "an empty editor runs nothing, also in idle";

    const QString text = QStringLiteral("G0 X1\nG0 X0");
    editor()->SetText(text);
    // A refresh after typing lets the button's enabling see the non-empty editor.
    frame->UpdateObjects();
    ASSERT_TRUE(frame->ExecuteMDIButton()->isEnabled());
    // With the log cleared, CommandWrites holds only what the tap sent.
    board().ClearLog();
    TapExecute();
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_MDI});
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.StartJob", 1, 4, 0}}));
    EXPECT_EQ(editor()->GetText(), text);
}

TEST_F(MDIBoardTest, InAnAlarmTheEditorIsLockedAndNothingRuns) {
    // Text is typed before the alarm, so the disabled button comes from the lock and not from an
    // empty editor.
    editor()->SetText(QStringLiteral("G0 X1"));
    ASSERT_NO_FATAL_FAILURE(Show(smAlarm));
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_FALSE(frame->ExecuteMDIButton()->isEnabled());
    // -1 is the editor's value for no executing-line mark.
    EXPECT_EQ(editor()->GetActGCodeLine(), -1);
    EXPECT_EQ(CaretLineColor(), kRunBackground) << "no visible active line";
}

TEST_F(MDIBoardTest, DuringAnMDIRunTheLockedEditorFollowsTheExecutingLine) {
    QString text;
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("G0 X%1\n").arg(i);
    editor()->SetText(text);
    ASSERT_NO_FATAL_FAILURE(Show(smIdle));
    // Starting through the manager and checking the compile mode makes the later run states count
    // as an MDI run, which is what the editor follows.
    ASSERT_TRUE(manager->ExecuteMDI(editor()->GetText()));
    ASSERT_EQ(manager->ProjectManager()->CompileMode(), cmmd_MDI);

    ASSERT_NO_FATAL_FAILURE(Show(smRun, 25));
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_EQ(editor()->GetActGCodeLine(), 25);
    // The caret goes to the executing line's row at column 1.
    EXPECT_EQ(editor()->GetCaretY(), 25);
    EXPECT_EQ(editor()->GetCaretX(), 1);
    EXPECT_EQ(CaretLineColor(), kRunLine);
    EXPECT_FALSE(frame->ExecuteMDIButton()->isEnabled());

    ASSERT_NO_FATAL_FAILURE(Show(smPause, 26));
    EXPECT_EQ(editor()->GetActGCodeLine(), 26);

    // Back in idle the editor opens again; the mark stays on the last line run.
    ASSERT_NO_FATAL_FAILURE(Show(smIdle, 30));
    EXPECT_TRUE(editor()->isEnabled());
    EXPECT_EQ(editor()->GetActGCodeLine(), 30);
    EXPECT_EQ(CaretLineColor(), kEditLine);
    EXPECT_TRUE(frame->ExecuteMDIButton()->isEnabled());
}

TEST_F(MDIBoardTest, DuringAProgramRunTheEditorIsLockedWithoutAMark) {
    editor()->SetText(QStringLiteral("G0 X1"));
    ASSERT_NO_FATAL_FAILURE(Show(smIdle));
    // A program compiled last: nothing of the panel's text runs.
    TProgramEditor program;
    program.SetText(QStringLiteral("G21 G90\r\nG1 X2 F600\r\nM2"));
    // The program editor is active only for the call and is cleared before the asserts, so a
    // failing assert's early return never leaves the manager pointing at this local.
    manager->SetActiveGCodeEditor(&program);
    const bool started = manager->ExecuteProgram();
    manager->SetActiveGCodeEditor(nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(manager->ProjectManager()->CompileMode(), cmmd_Program);
    ASSERT_NO_FATAL_FAILURE(Show(smRun, 1));
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_EQ(editor()->GetActGCodeLine(), -1);
    EXPECT_EQ(CaretLineColor(), kRunBackground);
}

TEST_F(MDIBoardTest, HiddenCommandsHideTheButtonAndDisableItsAction) {
    editor()->SetText(QStringLiteral("G0 X1"));
    ASSERT_NO_FATAL_FAILURE(Show(smIdle));
    // The action is checked enabled first, so its later disabling can only come from hiding the
    // commands.
    ASSERT_TRUE(frame->ExecuteMDIAction()->isEnabled());
    frame->SetCommandsVisible(false);
    frame->UpdateObjects();
    // Hiding the commands hides the button and disables its action even in idle with text in the
    // editor.
    EXPECT_FALSE(frame->ExecuteMDIButton()->isVisible());
    EXPECT_FALSE(frame->ExecuteMDIAction()->isEnabled());
}
