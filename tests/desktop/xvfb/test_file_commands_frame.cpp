// The desktop frame's file commands with the real project manager, editor and file
// watch; the operator's answers through the dialog seam. Under Xvfb for the 3D view.

#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osDialogUtils.h"
#include "osFileNotification.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorFrame.h"
#include "osIUpdateFrame.h"
#include "osKeyboardState.h"
#include "osMRUFilesView.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "osSysUtils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTimer>

namespace {

// A page that only has to exist for its view to be entered.
class TBlankPage : public QWidget, public IUpdateFrame {
public:
    using QWidget::QWidget;
    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    void UpdateObjects() override {}
    void UpdateTheme() override {}
};

constexpr int Yes = TaskDialogFirstButtonResult;
constexpr int Second = TaskDialogFirstButtonResult + 1; // "No", or "Cancel" of the unnamed question
constexpr int Third = TaskDialogFirstButtonResult + 2;  // "Cancel"

const QString ChangedTitle = QStringLiteral("The file has changed");
const QString UnnamedTitle = QStringLiteral("A never saved file has changed");
const QString ReloadTitle = QStringLiteral("GCode File Changed Externally");
const QString NotSavedTitle = QStringLiteral("File not saved");
const QString NotLoadedTitle = QStringLiteral("File not loaded");

class FileCommandsFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        CommandLineSwitches.HideCarouselView = true;
        Settings()->EnableAutoConnection = false;
        Settings()->ResourceIP = QStringLiteral("127.0.0.1:9");
        Settings()->EnableCheckChangedFile = true;
        Settings()->CheckChangedFileAction = ccfaAskIfReady;
        SetEscapeKeyHeldSeam([] { return false; });
        for (TViewMode v : {vwmd_OpenFile, vwmd_ProjectWork}) {
            TDesktopViewPage page;
            page.Create = [](QWidget* p, IMachineControl&, IDesktopManager&) -> QWidget* {
                return new TBlankPage(p);
            };
            RegisterDesktopView(v, page);
        }
        Folder = zctest::MakeSubDir(QStringLiteral("programs"));
        Window = std::make_unique<QWidget>();
        Window->setGeometry(0, 0, 1920, 1080);
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->setGeometry(Window->rect());
        Window->show();
        Frame->OnShow();
        // Ticks only when a test turns them.
        Frame->UpdateTimer()->stop();
    }
    void TearDown() override {
        Frame = nullptr;
        Window.reset();
        for (TViewMode v : {vwmd_OpenFile, vwmd_ProjectWork})
            UnregisterDesktopView(v);
        SetEscapeKeyHeldSeam(nullptr);
        zctest::StopManager();
    }

    static TProgramSettings* Settings() { return CNCManager->ProgramSettings(); }
    static TProjectManager* Project() { return CNCManager->ProjectManager(); }
    TGCodeEditor* Editor() const { return Frame->GCodeEditorFrame()->GCodeEditor(); }
    QString EditorText() const { return Editor()->GetText(); }

    QString Program(const QString& Name, const QString& Text = QStringLiteral("G0 X1\n")) {
        return zctest::WriteFileText(QDir(Folder).filePath(Name), Text);
    }
    // The analysis of a load finished, and a machine cycle recorded it. Its end restarts
    // the refresh, which the tests turn by hand.
    void Settle() {
        ASSERT_TRUE(zctest::WaitUntil([] { return !CNCManager->InCompiling(); }, 30000));
        CNCManager->UpdateTimerTick();
        Frame->UpdateTimer()->stop();
    }
    // Loaded as the operator loads it.
    void Load(const QString& File) {
        ASSERT_TRUE(Frame->ProjectFileLoad(File, false));
        Settle();
        ASSERT_EQ(Project()->FileName(), File);
        ASSERT_FALSE(Project()->Modified());
    }
    // The operator types over the program; a machine cycle records it.
    void Edit(const QString& Text) {
        Editor()->SetText(Text);
        ASSERT_TRUE(Project()->Modified());
        CNCManager->UpdateTimerTick();
    }
    // Another program rewrites the loaded file; the watch reports it.
    void ChangeOnDisk(const QString& File, const QString& Text) {
        ASSERT_TRUE(zctest::WaitUntil([] { return Project()->FileNotification().IsWatchReady(); }));
        zctest::WriteFileText(File, Text);
        ASSERT_TRUE(zctest::WaitUntil([] { return Project()->FileChangedExternally(); }, 15000));
    }
    // One refresh tick and the messages it posted.
    void Tick() {
        Frame->RefreshScreen();
        QCoreApplication::processEvents();
    }

    QString Folder;
    std::unique_ptr<QWidget> Window;
    TDesktopFrame* Frame = nullptr;
};

// The unsaved-changes question in front of OPEN, answer by answer; a "Yes" whose save
// fails cancels OPEN and keeps the edits.
TEST_F(FileCommandsFrameTest, OpenAsksAboutEditsAndAFailedSaveCancelsIt) {
    const struct {
        const char* Name;
        int Answer;
        bool SaveFails;
        bool Opens;
        bool Saved;
    } cases[] = {
        {"yes, saved", Yes, false, true, true},
        {"yes, the save fails", Yes, true, false, false},
        {"no", Second, false, true, false},
        {"cancel", Third, false, false, false},
        {"closed without a button", TaskDialogCancelled, false, true, false},
    };
    // A removed folder is also an outside change; not the subject here.
    Settings()->EnableCheckChangedFile = false;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame->SetViewMode(vwmd_Home);
        const QString sub = QDir(Folder).filePath(QStringLiteral("case%1").arg(++n));
        const QString file = Program(QStringLiteral("case%1/part.ngc").arg(n));
        Load(file);
        Edit(QStringLiteral("G1 X5 F100\n"));
        if (c.SaveFails) {
            ASSERT_TRUE(QDir(sub).removeRecursively());
        }
        zctest::TDialogSeam seam;
        seam.Expect(c.Answer, ChangedTitle);
        if (c.SaveFails)
            seam.Expect(0, NotSavedTitle);
        Frame->FileOpen(vwmd_ProjectWork);
        ASSERT_FALSE(seam.Asked().empty());
        EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("Saves changes to part.ngc ?"));
        EXPECT_EQ(seam.Asked()[0].Buttons, (QStringList{"Yes", "No", "Cancel"}));
        if (c.SaveFails) {
            EXPECT_TRUE(seam.Asked().back().Content.contains(file))
                << seam.Asked().back().Content.toStdString();
        }
        EXPECT_EQ(Frame->ViewMode(), c.Opens ? vwmd_OpenFile : vwmd_Home);
        if (c.Opens) {
            EXPECT_EQ(Frame->GetViewModeStack(), vwmd_ProjectWork);
        }
        // The edits stay in the editor unless a page replaces them.
        EXPECT_EQ(EditorText(), QStringLiteral("G1 X5 F100\n"));
        EXPECT_EQ(Project()->Modified(), !c.Saved);
        if (!c.SaveFails) {
            EXPECT_EQ(zctest::ReadFileText(file),
                      c.Saved ? QStringLiteral("G1 X5 F100\n") : QStringLiteral("G0 X1\n"));
        }
    }
}

// SAVE of a text the file cannot hold: the operator is told which character, the file
// and the edits stay.
TEST_F(FileCommandsFrameTest, ASaveThatFailsSaysWhyAndKeepsFileAndEdits) {
    Settings()->EnableCheckChangedFile = false;
    const QString file = Program(QStringLiteral("emoji.ngc"));
    Load(file);
    const QString text = QString::fromUtf8("G0 X1\n(done \xF0\x9F\x98\x80)\n");
    Edit(text);
    zctest::TDialogSeam seam;
    seam.Expect(0, NotSavedTitle);
    EXPECT_FALSE(Frame->FileSave());
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(file)) << seam.Asked()[0].Content.toStdString();
    EXPECT_TRUE(seam.Asked()[0].Details.contains(QStringLiteral("U+1F600")))
        << seam.Asked()[0].Details.toStdString();
    EXPECT_TRUE(seam.Asked()[0].Details.contains(QStringLiteral("line 2, column 7")))
        << seam.Asked()[0].Details.toStdString();
    EXPECT_EQ(zctest::ReadFileText(file), QStringLiteral("G0 X1\n"));
    EXPECT_EQ(EditorText(), text);
    EXPECT_TRUE(Project()->Modified());
    EXPECT_EQ(Project()->FileName(), file);
}

TEST_F(FileCommandsFrameTest, AnUnmodifiedProgramOpensWithoutAQuestion) {
    Load(Program(QStringLiteral("plain.ngc")));
    Frame->FileOpen(vwmd_ProjectWork3D);
    EXPECT_EQ(Frame->ViewMode(), vwmd_OpenFile);
    EXPECT_EQ(Frame->GetViewModeStack(), vwmd_ProjectWork3D);
}

// NEW on a modified program that was never saved: "Yes" discards it, anything else keeps it.
TEST_F(FileCommandsFrameTest, NewAsksAndDiscardsANeverSavedProgramOnlyOnYes) {
    const struct {
        int Answer;
        bool Cleared;
    } cases[] = {{Yes, true}, {Second, false}, {TaskDialogCancelled, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        Edit(QStringLiteral("G1 Y7\n"));
        ASSERT_TRUE(Project()->FileName().isEmpty());
        zctest::TDialogSeam seam;
        seam.Expect(Yes, QStringLiteral("Question")); // "create a new empty project ?"
        seam.Expect(c.Answer, UnnamedTitle);
        Frame->FileNew();
        ASSERT_EQ(seam.Asked().size(), 2u);
        EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("create a new empty project ?")));
        EXPECT_EQ(seam.Asked()[1].Buttons, (QStringList{"Yes", "Cancel"}));
        EXPECT_EQ(EditorText().isEmpty(), c.Cleared);
        EXPECT_EQ(Project()->Modified(), !c.Cleared);
    }
}

TEST_F(FileCommandsFrameTest, NewDoesNothingWhenTheFirstQuestionIsDeclined) {
    const QString file = Program(QStringLiteral("kept.ngc"));
    Load(file);
    zctest::TDialogSeam seam;
    seam.Expect(Second, QStringLiteral("Question")); // NO
    Frame->FileNew();
    EXPECT_EQ(Project()->FileName(), file);
    EXPECT_EQ(EditorText(), QStringLiteral("G0 X1\n"));
}

TEST_F(FileCommandsFrameTest, CanSaveNeedsANameAndSaveAsNeedsASavePage) {
    Edit(QStringLiteral("G1 X1\n"));
    EXPECT_TRUE(Frame->CanEdit());
    EXPECT_FALSE(Frame->CanFileSave()); // never saved
    EXPECT_FALSE(Frame->FileSave());
    // The rule would offer it; there is no save page to go to.
    EXPECT_TRUE(FileCommandsEnabled(Frame->FileCommandsState()).SaveAs);
    EXPECT_FALSE(Frame->CanFileSaveAs());
    // Save-as asks nothing (the strict seam fails on any dialog) and stays.
    Frame->FileSaveAs(vwmd_ProjectWork);
    EXPECT_EQ(Frame->ViewMode(), vwmd_Home);
    EXPECT_TRUE(Frame->CanFileNew());
    EXPECT_TRUE(Frame->CanFileOpen());

    const QString file = Program(QStringLiteral("named.ngc"));
    Load(file);
    EXPECT_FALSE(Frame->CanFileSave()); // nothing to save
    Edit(QStringLiteral("G1 X2\n"));
    EXPECT_TRUE(Frame->CanFileSave());
    EXPECT_TRUE(Frame->FileSave());
    EXPECT_EQ(zctest::ReadFileText(file), QStringLiteral("G1 X2\n"));
    EXPECT_FALSE(Project()->Modified());
}

// The reload question after an outside change: only "Yes" drops the editor's text.
TEST_F(FileCommandsFrameTest, TheReloadQuestionReloadsOnlyOnYes) {
    const struct {
        const char* Name;
        int Answer;
        bool Reloads;
    } cases[] = {
        {"yes", Yes, true},
        {"no", Second, false},
        {"closed without a button", TaskDialogCancelled, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Program(QStringLiteral("watched%1.ngc").arg(++n));
        Load(file);
        Edit(QStringLiteral("G1 Z-1\n"));
        ChangeOnDisk(file, QStringLiteral("G0 X9\n"));
        zctest::TDialogSeam seam;
        seam.Expect(c.Answer, ReloadTitle);
        Tick();
        EXPECT_EQ(seam.Pending(), 0);
        Settle();
        EXPECT_FALSE(Project()->FileChangedExternally());
        EXPECT_EQ(EditorText(), c.Reloads ? QStringLiteral("G0 X9\n") : QStringLiteral("G1 Z-1\n"));
        EXPECT_EQ(Project()->Modified(), !c.Reloads);
    }
}

TEST_F(FileCommandsFrameTest, ASecondChangeWhileTheQuestionIsOpenAsksNothing) {
    const QString file = Program(QStringLiteral("twice.ngc"));
    Load(file);
    Edit(QStringLiteral("G1 Z-2\n"));
    ChangeOnDisk(file, QStringLiteral("G0 X3\n"));
    QStringList asked;
    TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& Request) {
        asked << Request.Title;
        if (asked.size() == 1) {
            // Another change arrives while the operator reads the first question, and
            // the refresh goes on.
            ChangeOnDisk(file, QStringLiteral("G0 X4\n"));
            Tick();
            Tick();
        }
        return Second;
    });
    Tick();
    QCoreApplication::processEvents();
    SetDialogAnswerer(previous);
    EXPECT_EQ(asked, QStringList{ReloadTitle});
    EXPECT_EQ(EditorText(), QStringLiteral("G1 Z-2\n"));
    // Once answered, a new change asks again.
    zctest::TDialogSeam seam;
    seam.Expect(Second, ReloadTitle);
    ChangeOnDisk(file, QStringLiteral("G0 X5\n"));
    Tick();
}

TEST_F(FileCommandsFrameTest, LoadWhenReadyReloadsWithoutAQuestionAndSwitchedOffForgets) {
    const QString file = Program(QStringLiteral("auto.ngc"));
    Settings()->CheckChangedFileAction = ccfaLoadWhenReady;
    Load(file);
    Edit(QStringLiteral("G1 Z-3\n"));
    ChangeOnDisk(file, QStringLiteral("G0 X6\n"));
    Tick(); // disconnected is ready; the strict seam fails on any dialog
    Settle();
    EXPECT_EQ(EditorText(), QStringLiteral("G0 X6\n"));

    Settings()->EnableCheckChangedFile = false;
    Edit(QStringLiteral("G1 Z-4\n"));
    ChangeOnDisk(file, QStringLiteral("G0 X7\n"));
    Tick();
    EXPECT_FALSE(Project()->FileChangedExternally());
    EXPECT_EQ(EditorText(), QStringLiteral("G1 Z-4\n"));
}

// The recent files: a chosen file loads and the view given is entered; a file that
// cannot be loaded says so and the view stays.
TEST_F(FileCommandsFrameTest, LastFilesLoadsTheChosenFileOrSaysItFailed) {
    const QString good = Program(QStringLiteral("recent.ngc"), QStringLiteral("G0 Y2\n"));
    // A folder passes for an existing entry but cannot be read as a program.
    const QString bad = zctest::MakeSubDir(QStringLiteral("not-a-program.ngc"));
    TMRUManager* mru = CNCManager->MRUManager();
    mru->Clear();
    mru->Push(good);
    mru->Push(bad); // newest: the first row
    EXPECT_TRUE(Frame->CanLastFiles());
    const auto pickRow = [](int Row) {
        QTimer::singleShot(0, [Row] {
            auto* view = qobject_cast<TMRUFilesView*>(QApplication::activeModalWidget());
            ASSERT_TRUE(view);
            view->MRUListBox()->setCurrentRow(Row);
            view->OKAction()->trigger();
        });
    };
    {
        zctest::TDialogSeam seam;
        seam.Expect(0, NotLoadedTitle);
        pickRow(0);
        Frame->LastFiles(vwmd_ProjectWork);
        ASSERT_EQ(seam.Asked().size(), 1u);
        EXPECT_TRUE(seam.Asked()[0].Content.contains(bad));
        EXPECT_EQ(Frame->ViewMode(), vwmd_Home);
    }
    pickRow(1);
    Frame->LastFiles(vwmd_ProjectWork);
    Settle();
    EXPECT_EQ(Frame->ViewMode(), vwmd_ProjectWork);
    EXPECT_EQ(Project()->FileName(), good);
    EXPECT_EQ(EditorText(), QStringLiteral("G0 Y2\n"));
}

} // namespace
