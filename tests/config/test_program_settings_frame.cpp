// The program settings editor and its page on the offscreen platform: entry through
// the real widgets, retranslation, and the page's buttons through their seams.

#include "osAccessLevelManager.h"
#include "osAggButtons.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osPageHomeFrame.h"
#include "osPageProgramSettingsFrame.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osProgramSettingsPages.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include "ShippedStyle.h"

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"
#include "ZcLogCapture.h"
#include "ZcMoCatalog.h"
#include "ZcScreenAudit.h"
#include "ZcStubCNCManager.h"
#include "ZcStubDesktopManager.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kOutOfBounds = QStringLiteral("Entered value out of bounds");

// Finds a named child of the given type; a missing one records a failure that names it, and null
// is returned.
template <class W> W* Child(QWidget& Parent, const char* Name) {
    W* w = Parent.findChild<W*>(QLatin1String(Name));
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

// Types into an edit as the operator does (the edit marks itself as typed in).
void Type(QLineEdit* Edit, const QString& Text) {
    // Selecting all first makes the typed keys replace the whole text rather than add to it.
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
}

class ProgramSettingsFrameTest : public ::testing::Test {
protected:
    TGNURetranslateManager retranslate;
    TProgramSettings settings;
    TMessagesManager messages;
};

// Return and the editingFinished signal both commit. The entry "2*0.25" is evaluated to 0.5, and
// the edit is rewritten with the stored value.
TEST_F(ProgramSettingsFrameTest, EnterCommitsAsLeavingDoes) {
    TProgramSettingsFrame frame(messages, settings);
    auto* jog = Child<QLineEdit>(frame, "JogPulseDistanceEdit");
    Type(jog, QStringLiteral("2*0.25"));
    QTest::keyClick(jog, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(settings.JogPulseDistance, 0.5);
    EXPECT_EQ(jog->text(), "0.5");

    auto* step = Child<QLineEdit>(frame, "DynamicOffsetsStepEdit");
    Type(step, QStringLiteral("0.05"));
    emit step->editingFinished(); // what leaving the edit sends
    EXPECT_DOUBLE_EQ(settings.DynamicOffsetsStep, 0.05);
}

// 11 is out of bounds for the jog distance. One dialog is shown and answered 0, the setting keeps
// its 0.1, and the edit shows 0.1 again.
TEST_F(ProgramSettingsFrameTest, ARefusalAsksOnceAndStoresNothing) {
    TProgramSettingsFrame frame(messages, settings);
    auto* jog = Child<QLineEdit>(frame, "JogPulseDistanceEdit");
    zctest::TDialogSeam seam;
    seam.Expect(0, kOutOfBounds);
    Type(jog, QStringLiteral("11"));
    QTest::keyClick(jog, Qt::Key_Return);
    // The focus leaving after the dialog must not ask again.
    emit jog->editingFinished();
    // Dialogs are counted after both the Return and the later editingFinished, so a second prompt
    // would make the count 2.
    EXPECT_EQ(seam.Asked().size(), 1u);
    EXPECT_DOUBLE_EQ(settings.JogPulseDistance, 0.1);
    EXPECT_EQ(jog->text(), "0.1");
}

// The folder edit, its button and its label follow the enable check. The units combo changes both
// the stored units and the unit shown beside other edits.
TEST_F(ProgramSettingsFrameTest, ListsAndChecksFollowTheirRules) {
    TProgramSettingsFrame frame(messages, settings);
    auto* folder = Child<QLineEdit>(frame, "DefaultGCodeFilesFolderEdit");
    auto* enable = Child<QCheckBox>(frame, "EnableDefaultGCodeFilesFolderEdit");
    EXPECT_FALSE(folder->isEnabled());
    EXPECT_FALSE(Child<QWidget>(frame, "DefaultGCodeFilesFolderButton")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(frame, "DefaultGCodeFilesFolderLabel")->isEnabled());
    enable->click();
    EXPECT_TRUE(settings.EnableDefaultGCodeFilesFolder);
    EXPECT_TRUE(folder->isEnabled());
    EXPECT_TRUE(Child<QWidget>(frame, "DefaultGCodeFilesFolderButton")->isEnabled());

    // The folder chooser through the dialog service.
    QString asked;
    // The folder answerer is swapped for one that records the dialog title and returns a padded
    // path; the previous answerer is put back right after the click.
    TFolderRequester previous = SetFolderAnswerer([&](const QString& Title, const QString&, QString& Folder) {
        asked = Title;
        Folder = QStringLiteral(" /srv/programs ");
        return true;
    });
    Child<QPushButton>(frame, "DefaultGCodeFilesFolderButton")->click();
    SetFolderAnswerer(previous);
    EXPECT_EQ(asked, "Select Default Folder");
    // The chosen folder is stored trimmed.
    EXPECT_EQ(settings.DefaultGCodeFilesFolder, "/srv/programs");

    auto* units = Child<QComboBox>(frame, "UnitsModeEdit");
    auto* unit = Child<QLabel>(frame, "JogPulseDistanceUnitLabel");
    EXPECT_EQ(unit->text(), "mm");
    // Index 1 of the units combo is inches, so the default jog distance is shown converted: 0.1 /
    // 25.4 = 0.003937, which is 0.0039 to four places.
    emit units->activated(1);
    EXPECT_EQ(settings.UnitsMode, unmdINCH);
    EXPECT_EQ(unit->text(), "in");
    EXPECT_EQ(Child<QLineEdit>(frame, "JogPulseDistanceEdit")->text(), "0.0039");
}

TEST_F(ProgramSettingsFrameTest, GermanKeepsThePageAndTheChosenItems) {
    const QString oldFolder = GetTranslationLocaleFolder();
    const QString locale = zctest::MakeSubDir(QStringLiteral("locale"));
    const QByteArray header = "Content-Type: text/plain; charset=UTF-8\n";
    // The catalog entry with an empty key is the header giving charset and language; the four
    // other entries translate the texts checked below.
    zctest::WriteMoCatalog(locale, QStringLiteral("de"),
                           zctest::BuildMoCatalog({{QByteArray(), header + "Language: de\n"},
                                                   {"General", "Allgemein"},
                                                   {"Compiler", "Übersetzer"},
                                                   {"Imperial (in)", "Zoll (in)"},
                                                   {"Start Visible", "Start sichtbar"}}));
    SetTranslationLocaleFolder(locale);
    // The frame is built in English, so switching to German below retranslates a page that already
    // exists.
    SetTranslationLanguage(QStringLiteral("en"));
    settings.UnitsMode = unmdINCH;
    {
        TProgramSettingsFrame frame(messages, settings);
        QTreeWidget* tree = frame.PanelsView();
        ASSERT_EQ(tree->topLevelItemCount(), int(ProgramSettingsPageTree().size()));
        // Selects the third top-level node, the compiler page, so the check can show that
        // retranslation keeps the selection.
        tree->setCurrentItem(tree->topLevelItem(2));
        ASSERT_EQ(frame.NodeIndex(), 2);
        // Changes the language, then runs the retranslation pass that the frame's texts follow.
        TGNURetranslateManager::ChangeCurrentLanguage(QStringLiteral("de"));
        retranslate.Retranslate();
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Allgemein");
        EXPECT_EQ(tree->currentItem()->text(0), "Übersetzer");
        EXPECT_EQ(frame.NodeIndex(), 2);
        EXPECT_TRUE(frame.Panel(pspCompiler)->isVisibleTo(&frame));
        EXPECT_FALSE(frame.Panel(pspGeneral)->isVisibleTo(&frame));
        auto* units = Child<QComboBox>(frame, "UnitsModeEdit");
        // The units combo keeps its inch selection while its item texts are rebuilt.
        EXPECT_EQ(units->currentIndex(), 1);
        EXPECT_EQ(units->currentText(), "Zoll (in)");
        EXPECT_EQ(Child<QCheckBox>(frame, "StartButtonVisibleEdit")->text(), "Start sichtbar");
    }
    // Restores English and the previous locale folder so later tests see the usual texts.
    SetTranslationLanguage(QStringLiteral("en"));
    SetTranslationLocaleFolder(oldFolder);
}

// A desktop that records what the page hands it.
class TPageDesktop : public TStubDesktopManager {
public:
    // Records only the count and the jog distance; nothing is copied back, so the running settings
    // stay as they were.
    void ApplyProgramSettings(TProgramSettings& Settings, TMessagesManager&) override {
        ++applies;
        appliedJog = Settings.JogPulseDistance;
    }
    void SetViewMode(TViewMode Mode) override { views.push_back(Mode); }
    void CheckForUpdates() override { ++updateChecks; }
    int applies = 0;
    int updateChecks = 0;
    double appliedJog = 0;
    std::vector<TViewMode> views;
};

class ProgramSettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page reaches the running settings and messages through the fake machine control, so
        // both must be set before any page is built.
        control.Program = &running;
        control.Messages = &messages;
    }
    TSVGImagesRepository images;
    TGNURetranslateManager retranslate;
    TUIButtonsManagerPurgatoryManager parking;
    TProgramSettings running;
    TMessagesManager messages;
    TFakeMachineControl control;
    TPageDesktop desktop;
};

TEST_F(ProgramSettingsPageTest, SaveWithoutLeavingTheEditAppliesTheTypedValue) {
    running.UnitsMode = unmdINCH;
    // With inch units the typed 0.2 is in inches and reaches the desktop as 0.2 × 25.4 = 5.08 mm.
    TPageProgramSettingsFrame page(nullptr, control, desktop);
    auto* jog = Child<QLineEdit>(page, "JogPulseDistanceEdit");
    Type(jog, QStringLiteral("0.2"));
    page.SaveAction()->trigger();
    // The apply is queued: it runs only when the event loop processes events after the trigger has
    // returned.
    EXPECT_EQ(desktop.applies, 0); // after the button has returned
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.applies, 1);
    EXPECT_NEAR(desktop.appliedJog, 5.08, 1e-12);
    // The running settings change only through the apply.
    EXPECT_DOUBLE_EQ(running.JogPulseDistance, 0.1);
}

TEST_F(ProgramSettingsPageTest, CancelDropsTheCopy) {
    running.JogPulseDistance = 0.3;
    {
        TPageProgramSettingsFrame page(nullptr, control, desktop);
        auto* jog = Child<QLineEdit>(page, "JogPulseDistanceEdit");
        Type(jog, QStringLiteral("2"));
        QTest::keyClick(jog, Qt::Key_Return);
        // Return stored 2 only in the page's edited copy; cancel then asks for the home view and
        // drops that copy.
        EXPECT_DOUBLE_EQ(page.EditedSettings().JogPulseDistance, 2);
        page.CancelAction()->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(desktop.views, std::vector<TViewMode>{vwmd_Home});
    }
    // The running value is untouched, and a new page starts from it again.
    EXPECT_DOUBLE_EQ(running.JogPulseDistance, 0.3);
    TPageProgramSettingsFrame again(nullptr, control, desktop);
    EXPECT_EQ(Child<QLineEdit>(again, "JogPulseDistanceEdit")->text(), "0.3");
}

TEST_F(ProgramSettingsPageTest, AGoingPageNeitherStoresNorAsks) {
    // The strict dialog answerer fails the test on any dialog.
    auto page = std::make_unique<TPageProgramSettingsFrame>(nullptr, control, desktop);
    page->show();
    auto* jog = Child<QLineEdit>(*page, "JogPulseDistanceEdit");
    jog->setFocus();
    Type(jog, QStringLiteral("99"));
    page.reset();
    EXPECT_DOUBLE_EQ(running.JogPulseDistance, 0.1);
    EXPECT_EQ(desktop.applies, 0);
}

TEST_F(ProgramSettingsPageTest, OnlyInstalledSupportToolsHaveAButtonAndStart) {
    QStringList started;
    // The start seam records the program and its arguments joined by '|' and reports success with
    // a process id. The URL opener seam is left null.
    TExternalProgramSeams previous = SetExternalProgramSeams(
        {[&](const QString& Program, const QStringList& Arguments, const QString&, qint64* Pid) {
             started << Program + QLatin1Char('|') + Arguments.join(QLatin1Char(' '));
             *Pid = 42;
             return true;
         },
         nullptr});
    const QString folder = zctest::MakeSubDir(QStringLiteral("tools"));
    const QString terminal =
        zctest::WriteFileText(folder + QStringLiteral("/remote-terminal"), "#!/bin/sh\n");
    // Only the file the owner can execute counts as a tool; screen-sharing is written without the
    // execute bit.
    QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Not executable: not a tool.
    zctest::WriteFileText(folder + QStringLiteral("/screen-sharing"), "#!/bin/sh\n");
    TPageProgramSettingsFrame page(nullptr, control, desktop);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    // Tools are looked up in this folder. Only action 1 gets a button, for the executable
    // remote-terminal; actions 0 and 2 get none.
    page.SetSupportToolsFolder(folder);
    TUIButtonsManager* column = page.ButtonsManager();
    ASSERT_TRUE(column);
    EXPECT_EQ(column->GetButtonFromAction(page.QuickSupportToolAction(0)), nullptr);
    TUIButton* button = column->GetButtonFromAction(page.QuickSupportToolAction(1));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->text().endsWith("REMOTE TERMINAL"));
    EXPECT_EQ(column->GetButtonFromAction(page.QuickSupportToolAction(2)), nullptr);
    // The other buttons keep their places.
    EXPECT_EQ(column->Buttons().size(), size_t(10));

    ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    // The tool starts with no arguments, so the recorded entry is its path followed by a bare '|'.
    EXPECT_EQ(started, QStringList{terminal + QStringLiteral("|")});
    // A tool removed after the page was built starts nothing.
    QFile::remove(terminal);
    // The action checks the file again when triggered, so with the file gone the count stays at 1.
    page.QuickSupportToolAction(1)->trigger();
    EXPECT_EQ(started.size(), 1);
    SetExternalProgramSeams(previous);
}

TEST_F(ProgramSettingsPageTest, TheMacroFolderOpensOrTheOperatorLearnsWhereItIs) {
    bool opens = true;
    QList<QUrl> opened;
    // Only the URL seam is set; it records each URL and reports success or failure as opens says.
    TExternalProgramSeams previous = SetExternalProgramSeams({nullptr, [&](const QUrl& Url) {
                                                                  opened << Url;
                                                                  return opens;
                                                              }});
    control.Record.Folders.Macros = zctest::MakeSubDir(QStringLiteral("macros"));
    TPageProgramSettingsFrame page(nullptr, control, desktop);
    page.OpenMacrosFolderInExplorerAction()->trigger();
    ASSERT_EQ(opened.size(), 1);
    // The folder is opened as a local file URL of the macros path.
    EXPECT_EQ(opened.front().toLocalFile(), control.Record.Folders.Macros);

    // No program shows folders here: the dialog names the folder.
    opens = false;
    zctest::TDialogSeam seam;
    // When opening fails, a dialog answered with its first button must carry this title and name
    // the folder in its content.
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Open Macro Folder"));
    page.OpenMacrosFolderInExplorerAction()->trigger();
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(control.Record.Folders.Macros))
        << seam.Asked()[0].Content.toStdString();
    SetExternalProgramSeams(previous);
}

// The desktop's opener starts at once and finds out afterwards whether a program shows
// folders: its end decides, through the real launcher with a stand-in "xdg-open" first
// on the PATH.
TEST_F(ProgramSettingsPageTest, TheDesktopsOpenerGivingUpAfterItStartedIsToldToo) {
    const QString bin = zctest::MakeSubDir(QStringLiteral("bin"));
    const QString argsFile = bin + QStringLiteral("/args");
    const QByteArray path = qgetenv("PATH");
    // Putting the temporary bin folder first on PATH makes the launcher find the script named
    // xdg-open there. The guard restores PATH even when an assertion ends the test early.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    control.Record.Folders.Macros = zctest::MakeSubDir(QStringLiteral("macros"));
    TPageProgramSettingsFrame page(nullptr, control, desktop);
    // Exit code 0 opens the folder with no dialog. Codes 3 and 4 each lead to a dialog whose
    // details give the reason, and code 4's reason names the opener and the code.
    const struct {
        int ExitCode;
        const char* Reason; // empty: opened, nothing shown
    } cases[] = {
        {0, ""},
        {3, "No program to open it was found on this computer."},
        {4, "The desktop's opener ' xdg-open ' gave up (code 4)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ExitCode);
        // The script writes its first argument to the args file and exits with the case's code; it
        // is rewritten for each case before the trigger.
        const QString opener = zctest::WriteFileText(
            bin + QStringLiteral("/xdg-open"),
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(argsFile).arg(c.ExitCode));
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Removing the previous case's args file ensures the check below sees only this case's
        // argument.
        QFile::remove(argsFile);
        // An empty reason means no dialog is expected.
        const bool told = *c.Reason != 0;
        TZcLogCapture log;
        zctest::TDialogSeam seam;
        if (told)
            seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Open Macro Folder"));
        page.OpenMacrosFolderInExplorerAction()->trigger();
        // Until the opener has ended: a message, or the log's line that it opened the folder.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            // The trigger returns before the opener ends, so the test waits for either the dialog
            // or an info line in the zc.desktop log category.
            return !seam.Asked().empty() || !log.Of(QStringLiteral("zc.desktop"), QtInfoMsg).empty();
        }));
        // The opener received the macros folder as its first argument.
        EXPECT_EQ(zctest::ReadFileText(argsFile), control.Record.Folders.Macros);
        ASSERT_EQ(seam.Asked().size(), told ? 1u : 0u);
        if (told) {
            EXPECT_TRUE(seam.Asked()[0].Content.contains(control.Record.Folders.Macros))
                << seam.Asked()[0].Content.toStdString();
            EXPECT_EQ(seam.Asked()[0].Details, QString::fromUtf8(c.Reason));
        }
    }
}

TEST_F(ProgramSettingsPageTest, UpdateCheckWaitsForCompilationAndLevel) {
    TAccessLevelManager levels;
    levels.RegisterFeatures();
    // With the registered levels, the update check is enabled when not compiling and disabled
    // while compiling.
    EXPECT_TRUE(ProgramSettingsUpdateEnabled(false, levels));
    EXPECT_FALSE(ProgramSettingsUpdateEnabled(true, levels));
    // Raising feature ID 1 to technical changes nothing until a master password exists; after that
    // the check is refused.
    levels.InfoFromID(1)->Level = alvl_Technical;
    // Without a master password every level may.
    EXPECT_TRUE(ProgramSettingsUpdateEnabled(false, levels));
    levels.ChangeMasterPassowrd(QStringLiteral("master"));
    ASSERT_FALSE(levels.MasterPassword().isEmpty());
    EXPECT_FALSE(ProgramSettingsUpdateEnabled(false, levels));

    TPageProgramSettingsFrame page(nullptr, control, desktop);
    // The page reads the compiling flag from the fake control, and UpdateObjects then disables the
    // update action.
    control.Record.InCompiling = true;
    page.UpdateObjects();
    EXPECT_FALSE(page.UpdateProgramAction()->isEnabled());
}

TEST_F(ProgramSettingsPageTest, PlaceOneShowsCheckForUpdatesAndATapChecks) {
    // The shipped style and a full 1920×1080 window give the button column its real size and look.
    TShippedStyle style;
    QWidget window;
    window.setGeometry(0, 0, 1920, 1080);
    auto* page = new TPageProgramSettingsFrame(&window, control, desktop);
    page->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(page->ButtonsManager());
    TUIButton* first = page->ButtonsManager()->Buttons().front();
    ASSERT_TRUE(first);
    // The first button of the column belongs to the update action.
    EXPECT_EQ(first, page->ButtonsManager()->GetButtonFromAction(page->UpdateProgramAction()));
    EXPECT_EQ(zctest::ShownText(first), QStringLiteral("CHECK FOR\nUPDATES"));
    // Its caption and its icon are drawn: the audit finds it neither blank nor cut.
    for (const zctest::TScreenFinding& f : zctest::AuditScreen(&window))
        EXPECT_NE(f.Widget, first) << f.Text().toStdString();
    // A tap followed by event processing must reach the desktop's update check exactly once.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(first));
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.updateChecks, 1);
}

} // namespace
