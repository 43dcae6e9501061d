// The tool-in-spindle window end to end: the real manager, the emulated board running
// the MDI program, and our compiler.

#include "ManagerFixture.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osDefineToolInSpindleView.h"
#include "osNGCTools.h"
#include "osProjectManager.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QLineEdit>
#include <QTimer>

namespace {

// Before connecting, makes sure tool 3 exists in the library and publishes ToolChangeType 1, so
// the board starts with both. It then waits for a valid compile runtime and an idle machine.
class DefineToolInSpindleOnBoardTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        TNGCTools& tools = *manager->NGCTools();
        if (tools.GetToolIndex(3) < 0)
            tools.SetToolID(tools.Add(), 3);
        manager->ControllerSettings()->SetValueByName(std::string_view("ToolChangeType"), 1);
        manager->ControllerSettings()->PublishValues();
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return manager->ProjectManager()->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
    }
    void TearDown() override {
        if (manager)
            manager->DetachActivities(true);
        ManagerBoardTest::TearDown();
    }
    // The tool number of the board's monitor (block A word 31, 15 bits).
    int BoardToolWord() {
        const auto words = board().Values("INTFMON.MonitorO", 32, 1);
        // Returns -1 when the word cannot be read, a value that never equals the tool numbers
        // compared with it.
        return words ? int(int32_t((*words)[0]) & 0x7FFF) : -1;
    }
};

} // namespace

TEST_F(DefineToolInSpindleOnBoardTest, SetWithToolThreeAndG43RunsTheMDIProgram) {
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetDefineToolInSpindleAvailable(); }));
    ASSERT_EQ(BoardToolWord(), 0);
    TDefineToolInSpindleView view(*manager);
    view.SetEnableG43Compensation(true);
    bool setEnabled = false;
    // exec runs a modal loop, so the edit and the tap are queued with a zero-delay single shot to
    // run inside it. editingFinished is emitted by hand because setText does not emit it.
    QTimer::singleShot(0, &view, [&] {
        view.LoadedTool()->setText(QStringLiteral("3"));
        emit view.LoadedTool()->editingFinished();
        setEnabled = view.SetButton()->isEnabled();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(view.SetButton()));
    });
    EXPECT_EQ(view.exec(), QDialog::Accepted);
    EXPECT_TRUE(setEnabled);
    // The generated MDI file is compared byte for byte, CRLF endings and the blank line included.
    EXPECT_EQ(zctest::ReadFileBytes(manager->MachineRunPath() + QStringLiteral("board.ngc")),
              QByteArray("G49\r\nM61 Q3\r\nG43 H3\r\n\r\nM102"));
    // Allows 20 s for the board to run the program and report tool 3 in its monitor word.
    EXPECT_TRUE(zctest::WaitUntil([&] { return BoardToolWord() == 3; }, 20000)) << BoardToolWord();
    EXPECT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->ToolIDInUse() == 3; }));
}
