/*
 * Brings windows and views of the desktop into the states the screen audit looks at, and adds each
 * look to Seen. Most functions hand TWorld::LookAtWindow an opener (a tap, an exec, a call on the
 * manager) and, where a window has several states, steps that move it through them and call Look
 * in each. The others enter a page of the desktop and look at the main window through
 * LookAtMainWindow. Several of them put back what they changed: the installation settings, the
 * board's tool changer, the editor's text and the scan action. Loopback servers on free ports take
 * the place of the network for the board search and the update wizard.
 */
#include "WindowLooks.h"

#include "UpdateFixture.h"
#include "ZcDialogSeam.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osAccessLevelView.h"
#include "osAggButtons.h"
#include "osBoardSearchDialog.h"
#include "osCarouselView.h"
#include "osDesktopFrame.h"
#include "osGCodeCompletionProposalUtils.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorReplaceAllCarouselView.h"
#include "osGLSceneControlsFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osInstallationSettings.h"
#include "osNGCTools.h"
#include "osPlasmaInfoFrame.h"
#include "osProgramSettings.h"
#include "osScan3DMainControlsFrame.h"
#include "osTranslate.h"
#include "osUIStyleDesignerView.h"
#include "osUpdateManager.h"
#include "osUserMediaView.h"
#include "osUserMessageView.h"
#include "osWebUpdateWizardView.h"

#include <BsDiscovery.h>
#include <BsMachine.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace screens {

namespace {

// This is the limit, in milliseconds, for each wait on a window, page or server to reach the state
// looked for.
constexpr int kWaitMs = 30000;

// The page of View entered and the item of its section tree chosen whose panel shows
// Control.
void ShowSectionWith(TWorld& World, TViewMode View, const char* Control) {
    World.Desktop().SetViewMode(View);
    World.Settle();
    QWidget* page = World.Desktop().Page(View);
    // ASSERT_* in a void function only returns from this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their own look as well.
    ASSERT_TRUE(page);
    auto* tree = page->findChild<QTreeWidget*>(QStringLiteral("PanelsView"));
    auto* control = page->findChild<QWidget*>(QLatin1String(Control));
    ASSERT_TRUE(tree && control) << Control;
    // Items are chosen in tree order, and the search stops at the first one whose panel makes
    // Control visible. Settle lets the page lay out the new panel before isVisible is read.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        tree->setCurrentItem(*it);
        World.Settle();
        if (control->isVisible())
            return;
    }
    FAIL() << "no section shows " << Control;
}

} // namespace

void LookAtBoardSearch(TWorld& World, std::vector<TSeen>& Seen) {
    // Searches go to the loopback broadcast address, to a listener on a free port.
    const TInstallationSettings before = CurrentInstallationSettings();
    TInstallationSettings settings;
    ASSERT_TRUE(settings.ParseText(QStringLiteral("[discovery]\ndestination_address=127.255.255.255\n")));
    SetCurrentInstallationSettings(settings);
    struct TRestore {
        TInstallationSettings Settings;
        ~TRestore() { SetCurrentInstallationSettings(Settings); }
    } restore{before};
    // Port 0 lets Start choose a free port, which is read back through Port() once the window is
    // open.
    boardsim::Discovery listener("127.255.255.255", 0);
    std::string error;
    ASSERT_TRUE(listener.Start(&error)) << error;
    // The second board differs from the first in serial number, MAC and IP, so the found list
    // shows two distinct rows.
    boardsim::DiscoveryBoard first;
    first.serialNumber = 100001;
    boardsim::DiscoveryBoard second;
    second.serialNumber = 7;
    second.mac[5] = 0x07;
    second.ip = {127, 0, 0, 7};
    listener.SetBoards({first, second});

    ASSERT_NO_FATAL_FAILURE(ShowSectionWith(World, vwmd_SettingsProgram, "ChangeCNCBoardIPLabelButton"));
    QWidget* change = World.Desktop()
                          .Page(vwmd_SettingsProgram)
                          ->findChild<QWidget*>(QStringLiteral("ChangeCNCBoardIPLabelButton"));
    // The window is looked at before any search. The search is then started from inside the
    // window's own loop, and the window is looked at again once both boards are listed.
    World.LookAtWindow(
        [&] { ASSERT_NO_FATAL_FAILURE(zctest::Tap(change)); }, QStringLiteral("BoardSearch"), Seen,
        [&](QWidget* Window, const TWorld::TLook& Look) {
            auto* dialog = qobject_cast<TConfiguratorView*>(Window);
            ASSERT_TRUE(dialog) << "the search window";
            ASSERT_NO_FATAL_FAILURE(Look(QStringLiteral("before a search")));
            TKavroSearch& search = dialog->Search();
            // The destination must come from the installation settings set above, and only its
            // port is then changed to the listener's.
            ASSERT_EQ(search.Destination(), QHostAddress(QStringLiteral("127.255.255.255")));
            search.SetDestination(search.Destination(), quint16(listener.Port()));
            // Local port 0 makes the search bind a free port of its own.
            search.SetLocalPort(0);
            auto* adapters = dialog->findChild<QTreeWidget*>(QStringLiteral("NetworkAdapters"));
            ASSERT_TRUE(adapters);
            for (int i = 0; i < adapters->topLevelItemCount(); ++i)
                if (adapters->topLevelItem(i)->text(0) == QStringLiteral("127.0.0.1"))
                    adapters->setCurrentItem(adapters->topLevelItem(i));
            ASSERT_EQ(adapters->currentItem()->text(0), QStringLiteral("127.0.0.1"));
            dialog->SearchClick(false);
            ASSERT_TRUE(zctest::WaitUntil([&] { return search.Boards().size() == 2; }, kWaitMs));
            // The search's time runs out on the program clock.
            AdvanceManualClock(KavroSearchTimeoutMs);
            // After the clock is advanced, CheckTimeout ends the search, so the second look shows
            // the finished state, not the searching one.
            search.CheckTimeout();
            ASSERT_FALSE(search.Searching());
            ASSERT_NO_FATAL_FAILURE(Look(QStringLiteral("boards found")));
        });
    // The listener stops only after LookAtWindow has returned and the window is closed.
    listener.Stop();
}

void LookAtUpdateWizard(TWorld& World, std::vector<TSeen>& Seen) {
    (void)World;
    zctest::THttpFixture http;
    zctest::TUpdatePublication publication;
    publication.Control.WhatsNew = QStringLiteral("Faster jogging.\nThe scan page shows the laser's height.");
    publication.Control.Eula = QStringLiteral("Use at your own risk.");
    // Sent in small pieces: the download page stays while it comes.
    const QByteArray program = QByteArray("new program") + QByteArray(256 * 1024, 'x');
    // This 256 KiB program, sent in pieces, keeps the download page up long enough for its look.
    publication.AddFile(QStringLiteral("bin/zelvanecnc"), program, true);
    publication.AddFile(QStringLiteral("share/a.txt"), "new a");
    publication.Serve(http, QStringLiteral("/upd"));
    http.Put(QStringLiteral("/upd/files/bin/zelvanecnc"), program, zctest::hfTrickle);
    // The local install holds older copies of both published files, so the wizard finds something
    // to update.
    const QString folder = zctest::MakeSubDir(QStringLiteral("update-program"));
    zctest::WriteFileBytes(folder + QStringLiteral("/bin/zelvanecnc"), "old program");
    zctest::WriteFileBytes(folder + QStringLiteral("/share/a.txt"), "old a");
    std::unique_ptr<TUpdateManager> updates =
        MakeConfiguredUpdateManager(folder, http.BaseUrl() + QStringLiteral("/upd"));
    // The engine is given the publication's key so that what the server sends is accepted.
    updates->Engine().SetPublicKey(publication.PublicKey);
    // The restart request does nothing, so reaching the completed page leaves the test program
    // running.
    updates->Engine().SetRestartRequest([] {});
    // The working directory is saved here and set back after the wizard has closed.
    const QString current = QDir::currentPath();

    World.LookAtWindow(
        [&] { updates->CheckForUpdate(true); }, QStringLiteral("UpdateWizard"), Seen,
        [&](QWidget* Window, const TWorld::TLook& Look) {
            auto* view = qobject_cast<TWebUpdateWizardView*>(Window);
            ASSERT_TRUE(view) << "the update wizard";
            // Each page once it is ready, then what takes the wizard on.
            const struct {
                TWizardPage Page;
                const char* Name;
                QWidget* Ready;
                std::function<void()> Next;
            } steps[] = {
                {wzpWelcome, "welcome", view->StartButton(), [&] { zctest::Tap(view->StartButton()); }},
                {wzpVersion, "version", view->ControlButton(), [&] { zctest::Tap(view->ControlButton()); }},
                {wzpWhatsNew, "what's new", view->NewButton(), [&] { zctest::Tap(view->NewButton()); }},
                {wzpEula, "agreement", view->RAccept(),
                 [&] {
                     // The agreement is accepted before its button is tapped.
                     ASSERT_NO_FATAL_FAILURE(zctest::TapRadio(view->RAccept()));
                     zctest::Tap(view->EULAButton());
                 }},
                {wzpFiles, "files", view->FilesButton(), [&] { zctest::Tap(view->FilesButton()); }},
                {wzpDownload, "download", view->CancelButton(), {}},
                {wzpCompleted, "completed", view->RestartButton(), {}},
            };
            for (const auto& step : steps) {
                // The step waits for both the page index and the ready widget, so a page is never
                // looked at while it is still filling in.
                ASSERT_TRUE(zctest::WaitUntil(
                    [&] { return view->Pages()->currentIndex() == step.Page && step.Ready->isEnabled(); },
                    kWaitMs))
                    << step.Name;
                ASSERT_NO_FATAL_FAILURE(Look(QLatin1String(step.Name)));
                if (step.Next) {
                    ASSERT_NO_FATAL_FAILURE(step.Next());
                }
            }
        });
    QDir::setCurrent(current);
}

namespace {

// One request window as the project manager makes it for a job's request.
struct TUserWindow {
    const char* Name;
    bool Media;
    int Type;
    QString Content; // the message, or the picture's name in the media folder
    // The number of edit fields added to the window, from none up to 20 for the largest layout.
    int Inputs;
};

} // namespace

void LookAtUserWindows(TWorld& World, std::vector<TSeen>& Seen) {
    // Both pictures are written into the manager's media folder, where the media windows load them
    // by name. none.png is never written, which gives the missing-picture case.
    const QString media = World.Manager().MachineMediaPath();
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(media + QStringLiteral("part.png")));
    QImage large(1600, 1000, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    ASSERT_TRUE(large.save(media + QStringLiteral("fixture.png")));
    const QString message = QStringLiteral("Check the clamps and the tool length before the next cut. "
                                           "The spindle starts when you continue.");
    const TUserWindow windows[] = {
        {"UserMessage / continue", false, TUserRequestView::TypeContinue, message, 0},
        {"UserMessage / stop", false, TUserRequestView::TypeStop, QStringLiteral("Remove the part"), 0},
        {"UserMessage / stop or continue", false, TUserRequestView::TypeStopContinue, message, 0},
        {"UserMessage / one input", false, TUserRequestView::TypeOneInput, QStringLiteral("Depth"), 1},
        {"UserMessage / numbered inputs", false, TUserRequestView::TypeNumberedInputs,
         QStringLiteral("Hole positions"), 3},
        {"UserMessage / most numbered inputs", false, TUserRequestView::TypeNumberedInputs,
         QStringLiteral("Hole positions"), 20},
        {"UserMedia / picture", true, TUserRequestView::TypeStopContinue, QStringLiteral("part.png"), 0},
        {"UserMedia / large picture", true, TUserRequestView::TypeContinue, QStringLiteral("fixture.png"), 0},
        {"UserMedia / picture not found", true, TUserRequestView::TypeOneInput, QStringLiteral("none.png"),
         1},
        {"UserMedia / numbered inputs", true, TUserRequestView::TypeNumberedInputs,
         QStringLiteral("part.png"), 3},
    };
    for (const TUserWindow& w : windows) {
        std::unique_ptr<TUserRequestView> view;
        if (w.Media) {
            auto m = std::make_unique<TUserMediaView>(&World.Manager());
            m->SetMedia(media + w.Content);
            view = std::move(m);
        } else {
            auto m = std::make_unique<TUserMessageView>(&World.Manager());
            m->SetText(w.Content);
            view = std::move(m);
        }
        // The type is set and the fields are added before the window opens.
        view->SetWindowType(uint8_t(w.Type));
        for (int i = 0; i < w.Inputs; ++i)
            view->AddEditField(12.5 * i);
        // UpdateObjects is called on media windows only, after their picture, type and fields are
        // set.
        if (auto* m = dynamic_cast<TUserMediaView*>(view.get()))
            m->UpdateObjects();
        // Closed as its buttons close it: the window takes no Esc of its own.
        World.LookAtWindow([&] { view->exec(); }, QLatin1String(w.Name), Seen,
                           [&](QWidget*, const TWorld::TLook& Look) {
                               // An empty state name gives one look of the window as it opens.
                               Look(QString());
                               // Closed as the operator closes it: a tap at the button's place on screen.
                               ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->StopButton()->isVisible()
                                                                       ? view->StopButton()
                                                                       : view->ContinueButton()));
                           });
    }
}

void LookAtSetPositions(TWorld& World, std::vector<TSeen>& Seen) {
    // Each call on the manager opens the set-positions window itself. Without steps, it is looked
    // at once and closed by LookAtWindow.
    World.LookAtWindow([&] { World.Manager().SetAllPositions(760, 300); },
                       QStringLiteral("SetPositions / all axes"), Seen);
    World.LookAtWindow([&] { World.Manager().SetPosition(3, 760, 300); },
                       QStringLiteral("SetPositions / one axis"), Seen);
}

void LookAtReplaceAll(TWorld& World, std::vector<TSeen>& Seen) {
    (void)World;
    TGCodeEditor editor;
    // X20 appears on two of the three lines, so the replace task has matches to work through.
    editor.setText(QStringLiteral("G1 X10 Y10\nG1 X20 Y10\nG1 X20 Y20\n"));
    TGCodeEditorReplaceAllCarouselView view;
    view.SearchText = QStringLiteral("X20");
    view.ReplaceText = QStringLiteral("X30");
    view.SetEditor(&editor);
    view.TitleLabel()->setText(ZTr("Replace ALL"));
    // The task waits at its first line until the window has been looked at; then it is
    // aborted, which closes the window.
    std::atomic<bool> release{false};
    // The hook blocks the task's first line, polling every 2 ms until release is set. This keeps
    // the window open in its running state for the look.
    view.SynEdit()->OnBeforeLine = [&](int) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    World.LookAtWindow(
        [&] { view.ShowModal(); }, QStringLiteral("ReplaceAll"), Seen,
        [&](QWidget*, const TWorld::TLook& Look) {
            // TRelease's destructor runs on every way out of the steps, including a failed ASSERT,
            // so the task is always aborted and let go.
            struct TRelease {
                TGCodeEditorReplaceAllCarouselView& View;
                std::atomic<bool>& Release;
                // Hidden from outside, the window would stop its timer and
                // never close.
                ~TRelease() {
                    // Abort is clicked before the task is released, and the code then waits for
                    // the window to hide.
                    View.AbortClick();
                    Release = true;
                    zctest::WaitUntil([&] { return !View.isVisible(); }, kWaitMs);
                }
            } abort{view, release};
            // The progress line shows from the first tick.
            ASSERT_TRUE(zctest::WaitUntil([&] { return !view.PhaseLabel()->text().isEmpty(); }, kWaitMs));
            // The window is looked at only once the progress line has text.
            Look(QString());
        });
    // The task is waited for before the view and editor, both locals, are destroyed.
    view.WaitForTask();
}

void LookAtBusyView(TWorld& World, std::vector<TSeen>& Seen) {
    // The busy view belongs to the desktop, so it is reused rather than made.
    TCarouselView* busy = World.Desktop().CarouselView();
    ASSERT_TRUE(busy);
    // The second show has an empty phase line, to look at the view without one.
    const std::pair<QString, QString> shows[] = {
        {ZTr("Analyzing G-Code"), ZTr("Loading g-code file...")},
        {ZTr("Analyzing Scanned Data"), QString()},
    };
    for (const auto& [title, phase] : shows)
        World.LookAtWindow(
            [&, title = title, phase = phase] {
                // The title and phase are copies taken into the opener, so each show uses its own
                // pair.
                busy->TitleLabel()->setText(title);
                busy->show();
                busy->PhaseLabel()->setText(phase);
            },
            QStringLiteral("BusyView / ") + title, Seen);
    // Hidden after both looks so the desktop's busy view does not stay up for later looks.
    busy->hide();
}

void LookAtStyleDesigner(TWorld& World, std::vector<TSeen>& Seen) {
    // QPointer turns null if the window is deleted before the end, and deleting null is a no-op.
    QPointer<QWidget> designer = new TUIStyleDesignerView(&World.Desktop(), World.Desktop());
    World.LookAtWindow([&] { designer->show(); }, QStringLiteral("StyleDesigner"), Seen);
    delete designer.data();
}

void LookAtMasterPassword(TWorld& World, std::vector<TSeen>& Seen) {
    TAccessLevelManager* levels = World.Manager().ProgramSettings()->AccessLevelManager.get();
    ASSERT_TRUE(levels);
    const std::pair<TAccessLevelEditMode, const char*> modes[] = {{alem_SetMasterPassword, "set"},
                                                                  {alem_EnterMasterPassword, "enter"},
                                                                  {alem_ChangeMasterPassword, "change"}};
    for (const auto& [mode, name] : modes)
        World.LookAtWindow(
            [&, mode = mode] {
                // Each mode builds its own access-level window on the stack of the opener. exec
                // runs its modal loop, inside which LookAtWindow looks at it and closes it.
                TAccessLevelView view(World.Desktop().window());
                view.setObjectName(QStringLiteral("AccessLevelView"));
                view.SetAccessLevelEditMode(mode);
                view.SetAccessLevelManager(levels);
                view.SetTouchKeyboardVisible(true);
                view.exec();
            },
            QStringLiteral("MasterPassword / ") + QLatin1String(name), Seen);
}

void LookAt3DMenuPanels(TWorld& World, std::vector<TSeen>& Seen) {
    World.Desktop().SetViewMode(vwmd_ProjectWork3D);
    World.Settle();
    TGLSceneMenuFrame* menu = World.Desktop().GLSceneMenuFrame();
    ASSERT_TRUE(menu && menu->ControlsFrame());
    // Each button opens its panel in the controls frame, and HideControls shuts it again before
    // the next tap, so each look shows one panel.
    const std::pair<TAggButton*, const char*> panels[] = {{menu->Show3DViewsButton(), "view presets"},
                                                          {menu->Show3DVisibilitiesButton(), "visibility"},
                                                          {menu->Show3DOptionsButton(), "tool path"}};
    for (const auto& [button, name] : panels) {
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
        ASSERT_TRUE(menu->ControlsFrame()->isVisible()) << name;
        World.LookAtMainWindow(QStringLiteral("Work3D / ") + QLatin1String(name), Seen);
        menu->HideControls();
    }
}

void LookAtPlasmaOverlay(TWorld& World, std::vector<TSeen>& Seen) {
    constexpr int32_t torch = 7;
    TNGCTools& tools = *World.Manager().NGCTools();
    // A negative index means no tool has this ID, so one is added with it. An existing tool with
    // ID 7 is reused.
    int32_t index = tools.GetToolIndex(torch);
    if (index < 0) {
        index = tools.Add();
        tools.SetToolID(index, torch);
    }
    tools.SetToolType(index, ngctty_Plasma);
    // The board's tool changer is copied before the change and set back after the look.
    boardsim::ToolChanger changer = World.Board().machine().GetToolChanger();
    const boardsim::ToolChanger before = changer;
    changer.tool = torch;
    World.Board().machine().SetToolChanger(changer);
    World.Desktop().SetViewMode(vwmd_ProjectWork3D);
    TPlasmaInfoFrame* overlay = World.Desktop().PlasmaInfoFrame();
    ASSERT_TRUE(overlay);
    // Settle runs inside the predicate, so each poll advances the machine and the screen until the
    // overlay shows.
    EXPECT_TRUE(zctest::WaitUntil(
        [&] {
            World.Settle();
            return overlay->isVisible();
        },
        kWaitMs))
        << "the plasma overlay did not show";
    World.LookAtMainWindow(QStringLiteral("Work3D / plasma tool"), Seen);
    World.Board().machine().SetToolChanger(before);
    // The wait for the overlay to hide again keeps it from showing in later looks.
    EXPECT_TRUE(zctest::WaitUntil(
        [&] {
            World.Settle();
            return !overlay->isVisible();
        },
        kWaitMs));
}

void LookAtCompletion(TWorld& World, std::vector<TSeen>& Seen) {
    World.Desktop().SetViewMode(vwmd_ProjectEdit);
    World.Settle();
    auto* editor = World.Desktop().Page(vwmd_ProjectEdit)->findChild<TGCodeEditor*>();
    ASSERT_TRUE(editor && editor->CompletionProposal());
    TGCodeCompletionProposal* list = editor->CompletionProposal();
    // The program's text is saved here and brought back by undo after the look.
    const QString before = editor->text();
    editor->setFocus(Qt::OtherFocusReason);
    // The caret is moved to the end, so the typed text starts a new last line.
    editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    // Typed at the program's end and taken back afterwards.
    World.LookAtWindow(
        [&] {
            // A new line is started, a partial parameter name is typed, and Ctrl+Space asks for
            // proposals.
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("G1 #<sys."));
            QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        },
        QStringLiteral("Completion"), Seen,
        [&](QWidget* Window, const TWorld::TLook& Look) {
            // The window that showed must be the completion list itself, not some other popup.
            ASSERT_EQ(Window, list) << "the completion list";
            Look(QString());
            // The list is closed before the undo loop below.
            list->Close();
        });
    while (editor->text() != before && editor->isUndoAvailable())
        editor->undo();
    // The loop undoes until the text matches the saved one or no undo is left. This check fails if
    // the text was not fully brought back.
    EXPECT_EQ(editor->text(), before);
}

void LookAtLaserScan(TWorld& World, std::vector<TSeen>& Seen) {
    World.Desktop().SetViewMode(vwmd_ProjectScan3D);
    World.Settle();
    auto* controls = World.Desktop().Page(vwmd_ProjectScan3D)->findChild<TScan3DMainControlsFrame*>();
    ASSERT_TRUE(controls);
    const std::pair<TScanAction, const char*> modes[] = {{scac_LaserMapping, "laser mapping"},
                                                         {scac_LaserSurface, "laser surface"}};
    for (const auto& [action, name] : modes) {
        // Each scan action switches the page's mode before its look.
        controls->ExecuteAction(action);
        World.LookAtMainWindow(QStringLiteral("Scan3D / ") + QLatin1String(name), Seen);
    }
    // Back to the probe, as the session was.
    controls->ExecuteAction(scac_ProbeSurface);
    // Settle lets the page take the probe mode before the next look.
    World.Settle();
}

} // namespace screens
