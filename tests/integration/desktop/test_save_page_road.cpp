// SAVE AS from the home page, in the dark style the program ships, with the program's data
// folder where it lies for an operator: under "~/.local/share", so the samples folder sits
// under a hidden folder. Every press is a real one at the control's place on screen. The
// tree reaches the folder whose files the list shows, and SAVE writes there.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osPageHomeFrame.h"
#include "osPageSaveFileFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSaveFrame.h"
#include "osUIButtonsManager.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace {

const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "G1 X20 Y10 F600\n"
                            "M30\n";

class SavePageRoadTest : public DesktopRoadTest {
public:
    QString DataFolderName() const override { return QStringLiteral(".local/share"); }

    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(UseStyle(QStringLiteral(ZC_STYLES_DIR "/ui-dark.xml")));
        CNCManager = manager.get();
        UseTheTestBoard();
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kProgram);

        RegisterWorkPages();
        RegisterOpenFilePage();
        RegisterSaveFilePage();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_ProjectSimulate,
                     vwmd_OpenFile, vwmd_SaveFile});
    }
    void TapPageButton(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Page->ButtonsManager() && Action);
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Page->ButtonsManager()->GetButtonFromAction(Action)));
    }

    QString program;
};

} // namespace

TEST_F(SavePageRoadTest, SaveWritesIntoTheListedFolderUnderAHiddenFolder) {
    const QString samples = QDir::cleanPath(manager->SamplesPath());
    ASSERT_TRUE(samples.contains(QStringLiteral("/.local/share/"))) << samples.toStdString();
    zctest::WriteFileBytes(samples + QStringLiteral("/demo.ngc"), kProgram);
    ASSERT_TRUE(frame->ProjectFileLoad(program, false));
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld(); },
        20000));
    // Home, SAVE AS, SAMPLES PATH.
    TAggButton* saveAs = frame->PageHomeFrame()->Button(QStringLiteral("PMFree04Button"));
    ASSERT_TRUE(saveAs);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        manager->UpdateTimerTick();
        frame->RefreshScreen();
        return saveAs->isEnabled();
    }));
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(saveAs));
    ASSERT_EQ(frame->ViewMode(), vwmd_SaveFile);
    auto* page = qobject_cast<TPageSaveFileFrame*>(frame->Page(vwmd_SaveFile));
    ASSERT_TRUE(page);
    TSaveFrame* browser = page->SaveFrame();
    ASSERT_NO_FATAL_FAILURE(TapPageButton(page, page->SamplesPathAction()));
    EXPECT_EQ(browser->FileNames(), QStringList{QStringLiteral("demo.ngc")});
    // The tree ends at that folder, through the hidden one.
    QModelIndex current = browser->DirectoryTreeView()->currentIndex();
    QStringList treePath;
    for (; current.isValid(); current = current.parent())
        treePath.prepend(current.data().toString());
    EXPECT_TRUE(
        treePath.join(QLatin1Char('/')).endsWith(QStringLiteral(".local/share/ZelvaneCNCKVD-1/samples")))
        << treePath.join(QLatin1Char('/')).toStdString();

    // "mine" typed into the name line, SAVE.
    QLineEdit* name = browser->FileNameEdit();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(name));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("mine"));
    ASSERT_EQ(name->text(), QStringLiteral("mine"));
    ASSERT_NO_FATAL_FAILURE(TapPageButton(page, page->SaveAction()));

    const QString saved = samples + QStringLiteral("/mine.ngc");
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(manager->ProjectManager()->FileName().toStdString(), saved.toStdString());
    EXPECT_FALSE(QFileInfo::exists(zctest::DataDir() + QStringLiteral("/mine.ngc")));
    EXPECT_NE(frame->ViewMode(), vwmd_SaveFile);
}
