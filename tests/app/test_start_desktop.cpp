// The main window with the central manager in-process: its monitor, its settings file
// and the detach step when it goes.

#include "AppProcess.h"
#include "ZcDialogSeam.h"
#include "ZcFullDisk.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"

#include "osCarouselView.h"
#include "osCNCManager.h"
#include "osControllerSettings.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osGCodeEditorFrame.h"
#include "osIPersistable.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osUIStyleManager.h"
#include "osXMLMemento.h"

#include <gtest/gtest.h>
#include <optional>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

// The global manager as the program's entry leaves it before the main window.
class DesktopViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        FileName = CNCManager->MachinePath() + QStringLiteral("zelvanecnc1.xml");
    }
    void TearDown() override { zctest::StopManager(); }
    QString FileName;
};

} // namespace

TEST_F(DesktopViewTest, ReadsItsSettingsFileAndWritesItBackWhenItGoes) {
    {
        // A settings file with inch units and two recent files.
        TProgramSettings settings;
        settings.UnitsMode = unmdINCH;
        TMRUManager mru;
        mru.SetMaxItems(8);
        mru.Push(QStringLiteral("/tmp/a.ngc"));
        mru.Push(QStringLiteral("/tmp/b.ngc"));
        IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
        ASSERT_TRUE(settings.SaveToMemento(root));
        ASSERT_TRUE(mru.SaveToMemento(root));
        ASSERT_TRUE(root->AsPersistable()->SaveToFile(FileName, 1, false));
    }
    {
        zctest::TDialogSeam noDialogs;
        TDesktopView view(*CNCManager);
        EXPECT_TRUE(view.MonitorFound());
        EXPECT_EQ(view.geometry().size(), QSize(1920, 1080));
        ASSERT_TRUE(UIStyleManager);
        EXPECT_EQ(CNCManager->ProgramSettings()->UnitsMode, unmdINCH);
        EXPECT_EQ(CNCManager->MRUManager()->Count(), 2);
        EXPECT_EQ(CNCManager->MRUManager()->Items(0), QStringLiteral("/tmp/b.ngc"));
        ASSERT_TRUE(QFile::remove(FileName));
        CNCManager->ProgramSettings()->UnitsMode = unmdMM;
    }
    // Gone: the file is written from the live settings and the manager is detached.
    EXPECT_FALSE(CNCManager->UpdateTimerActive());
    IMementoPtr root = LoadMementoFromFile(FileName);
    ASSERT_TRUE(root);
    TProgramSettings reread;
    reread.UnitsMode = unmdINCH;
    ASSERT_TRUE(reread.LoadFromMemento(root));
    EXPECT_EQ(reread.UnitsMode, unmdMM);
    TMRUManager mru;
    mru.SetMaxItems(8);
    ASSERT_TRUE(mru.LoadFromMemento(root));
    EXPECT_EQ(mru.Count(), 2);
}

TEST_F(DesktopViewTest, MissingOrForeignFileGivesTheNoticeAndDefaults) {
    const struct {
        const char* Name;
        QByteArray Content; // empty: no file
        const char* Fault;  // in the notice, after the file's name
    } cases[] = {
        {"missing", QByteArray(), nullptr},
        {"foreign root", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings version=\"1.0.1\"/>\n",
         "its root element is \"settings\", not \"zelvane_cnc\""},
        {"not XML", "zelvane_cnc", "it is not a readable XML document"},
        // As after going back from a newer program: its settings are not taken for ours.
        {"settings of a newer program",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<zelvane_cnc version=\"1.0.1\">"
         "<program_settings version=\"99\"><general units_mode=\"1\"/></program_settings></zelvane_cnc>\n",
         "its \"program_settings\" element has version 99; this program reads versions 1 to 10"},
    };
    const QString headline = QStringLiteral("The Control Software was not able to find or load program "
                                            "settings file.\n\nDefault settings will be loaded!");
    const QDir machine(CNCManager->MachinePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& copy : machine.entryList({QStringLiteral("zelvanecnc1.xml.damaged-*")}))
            QFile::remove(machine.filePath(copy));
        QFile::remove(FileName);
        if (!c.Content.isEmpty())
            zctest::WriteFileBytes(FileName, c.Content);
        CNCManager->ProgramSettings()->UnitsMode = unmdINCH;
        {
            zctest::TDialogSeam seam;
            seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
            TDesktopView view(*CNCManager);
            ASSERT_EQ(seam.Asked().size(), 1u);
            const TDialogRequest notice = seam.Asked()[0];
            EXPECT_EQ(notice.Instruction, QStringLiteral("Press OK button to continue"));
            EXPECT_EQ(notice.Buttons, QStringList{QStringLiteral("OK")});
            EXPECT_EQ(notice.Icon, tiInformation);
            EXPECT_TRUE(notice.Details.isEmpty()) << notice.Details.toStdString();
            EXPECT_EQ(CNCManager->ProgramSettings()->UnitsMode, unmdMM); // the defaults
            // A damaged file is named with its fault where the operator reads it, and kept
            // aside before the defaults replace it.
            const QStringList copies = machine.entryList({QStringLiteral("zelvanecnc1.xml.damaged-*")});
            if (c.Fault) {
                ASSERT_EQ(copies.size(), 1);
                EXPECT_EQ(notice.Content, headline + QStringLiteral("\n\n") + FileName +
                                              QStringLiteral(": ") + QLatin1String(c.Fault) +
                                              QStringLiteral(" (kept as ") + machine.filePath(copies[0]) +
                                              QLatin1Char(')'));
                EXPECT_EQ(zctest::ReadFileBytes(machine.filePath(copies[0])), c.Content);
            } else {
                EXPECT_EQ(notice.Content, headline);
                EXPECT_TRUE(copies.isEmpty());
            }
        }
        // Written afresh at the end, with the desktop's section.
        IMementoPtr root = LoadMementoFromFile(FileName);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetName(), QStringLiteral("zelvane_cnc"));
        IMementoPtr desktop = root->GetChild(QStringLiteral("desktop"));
        ASSERT_TRUE(desktop);
        EXPECT_TRUE(desktop->GetChild(QStringLiteral("view_states")));
    }
}

// A full disk at close: the old settings file stays whole and the operator is told.
TEST_F(DesktopViewTest, ASettingsFileThatCannotBeWrittenAtCloseIsReported) {
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
        QFile::remove(FileName);
        TDesktopView view(*CNCManager);
    }
    const QString boardFile = CNCManager->MachinePath() + QStringLiteral("settings.xml");
    const QByteArray written = zctest::ReadFileBytes(FileName);
    const QByteArray boardWritten = zctest::ReadFileBytes(boardFile);
    ASSERT_GT(written.size(), 200);
    ASSERT_GT(boardWritten.size(), 200);
    zctest::TDialogSeam seam;
    {
        std::optional<zctest::TFullDisk> disk; // outlives the window: full while it closes
        TDesktopView view(*CNCManager);
        CNCManager->ProgramSettings()->UnitsMode = unmdINCH;
        CNCManager->ControllerSettings()->SetValueByName("XPulse", 777);
        // The program settings when the window goes, the board settings at the detach.
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Settings not saved"));
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Settings not saved"));
        disk.emplace(100);
    }
    ASSERT_EQ(seam.Asked().size(), 2u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(FileName)) << seam.Asked()[0].Content.toStdString();
    EXPECT_EQ(seam.Asked()[1].Content,
              QStringLiteral("The board settings could not be saved to %1.").arg(boardFile));
    EXPECT_EQ(zctest::ReadFileBytes(FileName), written);
    EXPECT_EQ(zctest::ReadFileBytes(boardFile), boardWritten);
}

TEST_F(DesktopViewTest, TheBusyViewShowsAroundEachCompilationWithItsTitleAndPhase) {
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
    TDesktopView view(*CNCManager);
    TDesktopFrame* desktop = view.DesktopFrame();
    TCarouselView* busy = desktop->CarouselView();
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->isVisible());
    TProjectManager* pm = CNCManager->ProjectManager();

    const struct {
        TCompileMode Mode;
        const char* Title;
    } cases[] = {
        {cmmd_MDI, "Compiling G-Code"},
        {cmmd_ProgramForResumeFromLine, "Compiling G-Code"},
        {cmmd_ProgramForAnalysis, "Analyzing G-Code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        pm->DoCompileBegin(c.Mode);
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(busy->TitleLabel()->text(), QLatin1String(c.Title));
        EXPECT_TRUE(desktop->InputHeld());
        // The manager's own handling goes on.
        EXPECT_TRUE(CNCManager->InCompiling());
        // Progress notices only: an error with its code and line stays out of the phase.
        pm->DoCompileMessage(0, 0, QStringLiteral("Saving g-code file..."));
        pm->DoCompileMessage(12, 205, QStringLiteral("[E0205] in line 12"));
        EXPECT_EQ(busy->PhaseLabel()->text(), QStringLiteral("Saving g-code file..."));
        // ABORT asks the compilation to end.
        busy->AbortButton()->click();
        EXPECT_TRUE(pm->AbortCompileRequested());
        pm->ResetAbortCompile();
        pm->DoCompileEnd(c.Mode);
        EXPECT_FALSE(busy->isVisible());
        EXPECT_TRUE(busy->PhaseLabel()->text().isEmpty());
        EXPECT_FALSE(desktop->InputHeld());
        EXPECT_FALSE(CNCManager->InCompiling());
    }

    // "/hcv": never shown, but the desktop takes no input meanwhile.
    CommandLineSwitches.HideCarouselView = true;
    pm->DoCompileBegin(cmmd_Program);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(desktop->InputHeld());
    pm->DoCompileEnd(cmmd_Program);
    EXPECT_FALSE(desktop->InputHeld());
    CommandLineSwitches.HideCarouselView = false;
}

TEST_F(DesktopViewTest, TheEditorFrameHoldsTheProgramTextWhileTheWindowLives) {
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
    const QString program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
    zctest::WriteFileBytes(program, "G0 X1\nM30\n");
    {
        TDesktopView view(*CNCManager);
        TGCodeEditorFrame* frame = view.DesktopFrame()->GCodeEditorFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(CNCManager->ActiveGCodeEditor(), static_cast<IGCodeEditor*>(frame->GCodeEditor()));
        // A load shows in the editor; what the operator types is what a save writes.
        CNCManager->ProjectManager()->Load(program);
        EXPECT_EQ(frame->GCodeEditor()->GetText(), QStringLiteral("G0 X1\nM30\n"));
        frame->GCodeEditor()->SetText(QStringLiteral("G0 X2\nM30\n"));
        ASSERT_TRUE(CNCManager->ProjectManager()->Save());
        EXPECT_EQ(zctest::ReadFileBytes(program), QByteArray("G0 X2\nM30\n"));
    }
    EXPECT_EQ(CNCManager->ActiveGCodeEditor(), nullptr) << "the manager lets go before the editor goes";
}
