// The home page against the central manager and an emulated board on loopback: the exit
// question reads the project, the connect button the link, the macros the machine's
// macros folder.

#include "../integration/ManagerFixture.h"

#include "osAggButtons.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"

#include <QDir>
#include <QFile>

namespace {

// The base fixture supplies the manager and the emulated board. One timer tick in SetUp fills the
// manager's record before the page is built, and OnTerminate only counts calls.
class HomePageManagerTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        // After a fatal failure in the base SetUp, gtest skips the test body, so the page is not
        // built.
        if (HasFatalFailure())
            return;
        // The record holds the machine's folders.
        manager->UpdateTimerTick();
        page = std::make_unique<TPageHomeFrame>(*manager);
        page->OnTerminate = [this] { ++terminated; };
    }
    void TearDown() override {
        page.reset();
        ManagerBoardTest::TearDown();
    }

    // The question asked when EXIT is tapped and answered NO.
    QString AskExit() {
        // The answer NO keeps the terminate callback uncalled. If anything other than exactly one
        // question was asked, AskExit returns an empty string, so the caller's contains checks
        // fail.
        zctest::TDialogSeam question;
        question.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question"));
        page->CloseApplicationAction()->trigger();
        const auto asked = question.Asked();
        return asked.size() == 1 ? asked[0].Content : QString();
    }

    std::unique_ptr<TPageHomeFrame> page;
    int terminated = 0;
};

} // namespace

TEST_F(HomePageManagerTest, TheExitQuestionNamesUnsavedChangesOnlyWhenModified) {
    // A fresh project is not modified (only loading, saving and clearing reset the flag).
    ASSERT_FALSE(manager->ProjectManager()->Modified());
    // While the project is unmodified, the question carries no unsaved warning.
    const QString saved = AskExit();
    EXPECT_TRUE(saved.contains(QStringLiteral("Are you sure you want to Exit ?")));
    EXPECT_FALSE(saved.contains(QStringLiteral("not saved")));

    // Setting the modified flag by hand is enough to add both warning sentences.
    manager->ProjectManager()->SetModified(true);
    const QString modified = AskExit();
    EXPECT_TRUE(modified.contains(QStringLiteral("Are you sure you want to Exit ?")));
    EXPECT_TRUE(modified.contains(QStringLiteral("The current project has been edited but not saved.")));
    EXPECT_TRUE(modified.contains(QStringLiteral("By pressing <B>YES</B> button the changes will be lost.")));
    EXPECT_EQ(terminated, 0);
}

TEST_F(HomePageManagerTest, TheConnectButtonShowsTheLinkState) {
    TAggButton* connect = page->CNConnectButton();
    // Before any connection, the button reads DISCONNECTED with the first connection-state image.
    page->UpdateObjects();
    EXPECT_EQ(connect->text(), QStringLiteral("DISCONNECTED"));
    EXPECT_EQ(connect->ImageEnabledName(), QStringLiteral("connection-state-01"));
    ConnectBoard();
    // A manager tick runs between the link change and UpdateObjects, so the page reads the new
    // state from the record; the same order is needed after the disconnect.
    manager->UpdateTimerTick();
    page->UpdateObjects();
    EXPECT_EQ(connect->text(), QStringLiteral("CONNECTED"));
    EXPECT_EQ(connect->ImageEnabledName(), QStringLiteral("connection-state-03"));
    EXPECT_EQ(connect->CaptionPosition(), tatpBottom);
    DisconnectBoard();
    manager->UpdateTimerTick();
    page->UpdateObjects();
    EXPECT_EQ(connect->text(), QStringLiteral("DISCONNECTED"));
}

// Macro files are looked up in the machine's macros folder. Macro 2 names a file that does not
// exist there, so only macros 1 and 3 remain; two entries are fewer than five, so they take
// buttons 5 and 6. The image name follows the macro number, not the button.
TEST_F(HomePageManagerTest, MacrosComeFromTheMachinesMacrosFolder) {
    TProgramSettings* settings = manager->ProgramSettings();
    const QDir macros(manager->MachineMacrosPath());
    for (const char* name : {"probe.ngc", "park.ngc"}) {
        QFile f(macros.filePath(QLatin1StringView(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("G0 X0\n");
    }
    settings->Macro1Visible = true;
    settings->Macro1FileName = QStringLiteral("probe.ngc");
    settings->Macro1Hint = QStringLiteral("PROBE");
    settings->Macro2Visible = true;
    settings->Macro2FileName = QStringLiteral("missing.ngc");
    settings->Macro3Visible = true;
    settings->Macro3FileName = QStringLiteral("park.ngc");
    settings->Macro3Hint = QStringLiteral("PARK");
    page->UpdateConfiguration();

    EXPECT_EQ(page->MMFreeButton(5)->Action(), page->MacroAction(1));
    EXPECT_EQ(page->MMFreeButton(6)->Action(), page->MacroAction(3));
    EXPECT_EQ(page->MacroAction(3)->text(), QStringLiteral("PARK"));
    EXPECT_EQ(page->MMFreeButton(6)->ImageEnabledName(), QStringLiteral("macro-03"));
    for (int b : {1, 2, 3, 4, 7, 8})
        EXPECT_EQ(page->MMFreeButton(b)->Action(), nullptr) << b;
    // Not connected: the machine is not idle, so no macro may start.
    EXPECT_FALSE(page->MacroAction(1)->isEnabled());
}
