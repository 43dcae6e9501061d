// The program editor frame on the main road: a program loaded through the manager shows in
// the frame's editor, is compiled by our compiler and runs on the emulated board; at each
// refresh the editor follows the executing block of the machine cycle's record and keeps
// the last one marked after the job. An MDI command runs without marking or moving
// anything.

#include "ManagerFixture.h"

#include "osGCodeEditorFrame.h"
#include "osProjectManager.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "ZcTestFiles.h"

#include <QApplication>

#include <vector>

namespace {

// Three distinct colours, so CaretLineColor can tell the run background, the running line and the
// edit line apart.
constexpr TColor kRunBackground = 0x404040;
constexpr TColor kRunLine = 0x0000C0;
constexpr TColor kEditLine = 0x00C000;

// Header lines, then one short move per line, then the end.
constexpr int kMoves = 30;
// Counts the two lines before the first G1, so move i sits on editor line i + 2.
constexpr int kHeaderLines = 2;
// With kMoves at 30 the program has 33 lines: two header lines, G1 X2 up to G1 X60, then M30.
QByteArray Program() {
    QByteArray text = "G21 G90 G17\nG0 X0 Y0 Z0\n";
    for (int i = 1; i <= kMoves; ++i)
        text += "G1 X" + QByteArray::number(i * 2) + " F600\n";
    text += "M30\n";
    return text;
}

class EditorRunTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        images = std::make_unique<TSVGImagesRepository>();
        // The global style manager is swapped for one with fixed editor settings and restored in
        // TearDown, so the colours the tests check are known.
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        UIStyleManager->GCodeEditorFontName = QStringLiteral("Courier New");
        UIStyleManager->GCodeEditorFontSize = 10;
        UIStyleManager->GCodeEditorTabSize = 4;
        UIStyleManager->GCodeEditorBackgroundInEditColor = 0xFFFFFF;
        UIStyleManager->GCodeEditorBackgroundInRunColor = kRunBackground;
        UIStyleManager->GCodeEditorActiveLineRunColor = kRunLine;
        UIStyleManager->GCodeEditorActiveLineEditColor = kEditLine;
        UIStyleManager->GCodeEditorSBarsSize = 16;

        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/moves.ngc");
        zctest::WriteFileBytes(program, Program());
        pm = manager->ProjectManager();
        // A window of about ten lines: following the job has to scroll.
        frame = std::make_unique<TGCodeEditorFrame>(pm, manager.get());
        // At 220 pixels tall the window shows fewer than 20 lines, as the test asserts, so a
        // 33-line program has to scroll.
        frame->resize(600, 220);
        frame->show();
        // Lets the shown frame process its pending events before its editor becomes the manager's
        // active one.
        QApplication::processEvents();
        manager->SetActiveGCodeEditor(frame->GCodeEditor());
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smIdle; }));
        boardsim::MachineSettings s = board().machine().Settings();
        // These board timing settings let the job run while the refresh loop below samples it. The
        // follow test needs at least 15 distinct executing lines.
        s.speedFactor = 2;
        s.zeroTime = false;
        board().machine().SetSettings(s);
    }
    void TearDown() override {
        if (manager) {
            manager->SetActiveGCodeEditor(nullptr);
            manager->DetachActivities(true);
        }
        // Undoes SetUp in reverse: frame first, then the saved style, then the images.
        frame.reset();
        UIStyleManager = std::move(savedStyle);
        images.reset();
        ManagerBoardTest::TearDown();
    }

    // What the frame reads: the record of the last machine cycle.
    TStateMachine State() const { return manager->Status().State; }
    TSmoothScrollGCodeEditor* editor() const { return frame->GCodeEditor(); }

    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    std::unique_ptr<TGCodeEditorFrame> frame;
    TProjectManager* pm = nullptr;
    QString program;
};

TEST_F(EditorRunTest, TheCaretFollowsEachExecutingLineAndTheLastBlockStaysMarked) {
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    EXPECT_EQ(editor()->GetText().toLatin1(), Program()) << "the load shows in the editor";
    // UpdateObjects is the frame's refresh. Calling it once here brings the editor to the idle
    // state before the checks.
    frame->UpdateObjects();
    ASSERT_TRUE(editor()->GetEnabled());
    ASSERT_LT(editor()->LinesOnScreen(), 20);

    ASSERT_TRUE(manager->ExecuteProgram());
    EXPECT_EQ(pm->CompileMode(), cmmd_Program);
    std::vector<int> followed;
    bool ran = false;
    // The desktop's refresh, as often as the loop turns.
    const bool ended = zctest::WaitUntil(
        [&] {
            frame->UpdateObjects();
            const TStateMachine state = State();
            ran = ran || state == smRun;
            const int act = editor()->GetActGCodeLine();
            // A line is recorded only while the editor is disabled by the run, the line is at
            // least 1, and it differs from the last one recorded. Each executing block is
            // therefore checked once.
            if (!editor()->GetEnabled() && act >= 1 && (followed.empty() || followed.back() != act)) {
                followed.push_back(act);
                EXPECT_EQ(frame->CaretLineColor(), kRunLine);
                EXPECT_EQ(editor()->GetCaretY(), act);
                EXPECT_EQ(editor()->GetCaretX(), 1);
                const int first = editor()->FirstVisibleLine();
                // The followed line must stay at least two lines inside both edges. For example,
                // with the first visible line at 10 and 10 lines on screen, act must lie between
                // 12 and 18.
                EXPECT_GE(act, first + 2) << "line " << act;
                EXPECT_LE(act, first + editor()->LinesOnScreen() - 2) << "line " << act;
            }
            // ran stops the idle state seen before the job starts from ending the wait at once.
            return ran && state == smIdle;
        },
        60000);
    ASSERT_TRUE(ended) << "the job did not run to its end";
    // At least 15 distinct lines, half the moves, must have been followed.
    ASSERT_GE(followed.size(), size_t(kMoves / 2)) << "too few lines followed";
    for (size_t i = 1; i < followed.size(); ++i)
        EXPECT_GT(followed[i], followed[i - 1]) << "the job runs forward";
    EXPECT_GT(followed.back(), kHeaderLines + kMoves / 2);
    EXPECT_GT(followed.back(), 10) << "the window had to scroll";

    // Idle after the job: the mark stays on the last block the board reported.
    frame->UpdateObjects();
    const int last = manager->Status().Monitor.GCodeLine();
    EXPECT_GE(last, followed.back());
    EXPECT_EQ(editor()->GetActGCodeLine(), last);
    // markersAtLine takes a zero-based line, hence last - 1 for the one-based GCodeLine.
    EXPECT_TRUE(editor()->markersAtLine(last - 1) & (1 << TGCodeEditor::ActiveLineMarker));
    EXPECT_TRUE(editor()->GetEnabled());
    EXPECT_EQ(frame->CaretLineColor(), kEditLine);
}

TEST_F(EditorRunTest, AnMDIRunMarksNothingAndLeavesTheCaret) {
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    frame->UpdateObjects();
    editor()->GotoXY(3, 7, 2);
    const int firstVisible = editor()->FirstVisibleLine();
    const int actBefore = editor()->GetActGCodeLine();
    // An act line below 1 means no block has been marked yet.
    ASSERT_LT(actBefore, 1) << "nothing ran yet";

    ASSERT_TRUE(manager->ExecuteMDI(QStringLiteral("G1 X40 F600")));
    EXPECT_EQ(pm->CompileMode(), cmmd_MDI);
    bool ran = false;
    const bool ended = zctest::WaitUntil(
        [&] {
            frame->UpdateObjects();
            const TStateMachine state = State();
            if (state == smRun) {
                ran = true;
                EXPECT_FALSE(editor()->GetEnabled());
                EXPECT_EQ(editor()->GetActGCodeLine(), actBefore);
                // The caret line takes the run background colour, so no line stands out.
                EXPECT_EQ(frame->CaretLineColor(), kRunBackground) << "no line is highlighted";
                EXPECT_EQ(editor()->GetCaretY(), 7);
                EXPECT_EQ(editor()->GetCaretX(), 3);
                EXPECT_EQ(editor()->FirstVisibleLine(), firstVisible);
                EXPECT_EQ(editor()->markerFindNext(0, 1 << TGCodeEditor::ActiveLineMarker), -1);
            }
            return ran && state == smIdle;
        },
        60000);
    ASSERT_TRUE(ended) << "the MDI command did not run";
}

} // namespace
