// The work page as the operator sees it in the real desktop, connected to an emulated
// board under Xvfb: the page covers its whole area with its own painting, no text of it
// is cut, and the alarms strip in its corner opens the alarms view.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osConnectView.h"
#include "osDesktopFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osKavroDataMonitor.h"
#include "osKeyboardState.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "ZcManagerStart.h"
#include "ZcTestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QVector3D>

namespace {

// Long enough to be running while the screen is looked at.
const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "G1 X200 Y20 F300\n"
                            "G1 X0 Y40\n"
                            "M30\n";

// The texts of Root's visible labels that do not fit their boxes, or that a parent cuts,
// each as "name: text". (The touch buttons narrow their captions' font to fit themselves.)
QStringList CutTexts(QWidget* Root) {
    QStringList cut;
    const auto clippedByParent = [Root](QWidget* W, QRect r) {
        for (QWidget* w = W; w && w != Root; w = w->parentWidget()) {
            QWidget* parent = w->parentWidget();
            if (!parent)
                break;
            r.translate(w->pos());
            if (!parent->rect().contains(r))
                return true;
        }
        return false;
    };
    for (QLabel* label : Root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(Root) || label->text().trimmed().isEmpty() || label->size().isEmpty())
            continue;
        // The ghost zeros pad a value out to the field's left edge and are meant to run
        // out of it; the value over them is checked.
        if (label->objectName().endsWith(QLatin1String("GhostLabel")))
            continue;
        const QRect box = label->contentsRect();
        QSize need;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setDefaultFont(label->font());
            doc.setHtml(label->text());
            if (label->wordWrap())
                doc.setTextWidth(box.width());
            need = QSize(int(std::ceil(label->wordWrap() ? doc.size().width() : doc.idealWidth())),
                         int(std::ceil(doc.size().height())));
        } else {
            const QFontMetrics fm(label->font());
            const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
            need = fm.boundingRect(QRect(0, 0, label->wordWrap() ? box.width() : 100000, 100000), flags,
                                   label->text())
                       .size();
        }
        const QString name =
            label->objectName().isEmpty() ? label->parentWidget()->objectName() : label->objectName();
        // Where the text itself lies in the label (a scrolling strip's label is wider than
        // its strip; only the text has to be inside).
        const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                               need.boundedTo(box.size()), box);
        if (need.width() > box.width() || need.height() > box.height() || clippedByParent(label, text))
            cut << QStringLiteral("%1: \"%2\" needs %3x%4 in %5x%6")
                       .arg(name, label->text())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(box.width())
                       .arg(box.height());
    }
    return cut;
}

class WorkPageScreensTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        // The icons and the dark style, as the program's start makes them.
        images = std::make_unique<TSVGImagesRepository>();
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/ui-dark.xml")));
        CNCManager = manager.get();
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        settings.EnableAutoConnection = false;
        SetEscapeKeyHeldSeam([] { return false; });
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kProgram);

        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit});
    }
    void TearDown() override {
        DesktopRoadTest::TearDown();
        UIStyleManager = std::move(savedStyle);
        images.reset();
    }

    // CONNECT on the home page, as the operator does.
    void Connect() {
        TAggButton* connect = frame->PageHomeFrame()->CNConnectButton();
        ASSERT_TRUE(connect);
        QTest::mouseClick(connect, Qt::LeftButton);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
        QApplication::setActiveWindow(window.get());
    }
    TPageProjectWorkFrame* EnterWork() {
        frame->SetViewMode(vwmd_ProjectWork);
        return qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork));
    }
    void Refresh() {
        manager->UpdateTimerTick();
        frame->RefreshScreen();
        TurnTheLoop();
    }

    // The page's area as the window shows it against the page rendered alone; both are
    // kept beside the test's data as the screenshots of this state.
    void ExpectThePageAlone(QWidget* Page, const QString& Name) {
        const QRect area(Page->mapTo(window.get(), QPoint(0, 0)), Page->size());
        // No event runs between the two: both show one state.
        const QImage shown = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage alone = Page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // ZC_SCREENSHOT_DIR keeps them past the test's own folder.
        const QString folder = qEnvironmentVariableIsSet("ZC_SCREENSHOT_DIR")
                                   ? qEnvironmentVariable("ZC_SCREENSHOT_DIR")
                                   : zctest::MakeSubDir(QStringLiteral("screenshots"));
        shown.save(QDir(folder).filePath(Name + QStringLiteral("-shown.png")));
        alone.save(QDir(folder).filePath(Name + QStringLiteral("-alone.png")));
        ASSERT_EQ(shown.size(), alone.size());
        int differ = 0;
        QRect where;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != alone.pixel(x, y)) {
                    ++differ;
                    where |= QRect(x, y, 1, 1);
                }
        EXPECT_EQ(differ, 0) << Name.toStdString() << ": differing pixels within (" << where.x() << ", "
                             << where.y() << ", " << where.width() << " x " << where.height() << "); see "
                             << folder.toStdString();
    }

    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    QString program;
};

TEST_F(WorkPageScreensTest, TheWorkPageConnectedAndRunningShowsOnlyItselfAndNoCutText) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The home page was painted first: whatever the work page leaves unpainted shows it.
    Refresh();
    TPageProjectWorkFrame* page = EnterWork();
    ASSERT_TRUE(page);
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->InCompiling(); }, 20000));
    Refresh();
    EXPECT_FALSE(frame->PageHomeFrame()->isVisible());
    EXPECT_EQ(page->geometry(), page->parentWidget()->rect()) << "the page takes the whole client area";
    EXPECT_EQ(CutTexts(page).join(QLatin1Char('\n')).toStdString(), "") << "connected, idle";
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAlone(page, QStringLiteral("work-idle")));

    ASSERT_TRUE(manager->ExecuteProgram());
    ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }, 20000));
    Refresh();
    ASSERT_EQ(State(), smRun);
    EXPECT_EQ(CutTexts(page).join(QLatin1Char('\n')).toStdString(), "") << "running";
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAlone(page, QStringLiteral("work-running")));
    EXPECT_TRUE(manager->JobStop());
    EXPECT_TRUE(zctest::WaitUntil([&] { return State() == smIdle; }, 20000));
}

TEST_F(WorkPageScreensTest, TappingTheAlarmsStripOpensTheAlarmsView) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    TPageProjectWorkFrame* page = EnterWork();
    ASSERT_TRUE(page);
    board().machine().RaiseAlarm(2, 0, 0);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        Refresh();
        return page->AlarmsWarningsFrame()->ShowAlarmsButton()->isVisible();
    }));
    TAggButton* alarms = page->AlarmsWarningsFrame()->ShowAlarmsButton();
    // The view is modal: it is looked at, and closed, from inside its own loop.
    bool opened = false;
    TurnTheLoop();
    // Runs inside the view's own loop, once the tap opened it.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(zctest::WaitUntil([&] { return AlarmsWarningsView && AlarmsWarningsView->isVisible(); }));
        opened = true;
        EXPECT_EQ(AlarmsWarningsView->Mode(), awmd_AlarmsCurrent);
        AlarmsWarningsView->ExitButton()->click();
    });
    QTest::mouseClick(alarms, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(AlarmsWarningsView, nullptr) << "closed and freed";
}

// Where the camera stands and looks.
struct Camera {
    QVector3D eye, target;
};
Camera CameraOf(const TGLSceneFrame& Scene) {
    const TGLSceneCameraViewInfo v = Scene.GetCameraViewInfo();
    return {{v.CameraX, v.CameraY, v.CameraZ}, {v.TargetX, v.TargetY, v.TargetZ}};
}
// A zoom to fit run again at the view's present size moves nothing when the last one
// was made for this size and this scene.
void ExpectFramedAtThisSize(TGLSceneFrame& Scene, const char* What) {
    const Camera before = CameraOf(Scene);
    Scene.ZoomToFit(glzm_ISO_1);
    const Camera again = CameraOf(Scene);
    const float distance = (before.eye - before.target).length();
    EXPECT_NEAR((again.eye - again.target).length(), distance, distance * 1e-3f) << What;
    EXPECT_NEAR((again.target - before.target).length(), 0.0f, distance * 1e-3f) << What;
}

TEST_F(WorkPageScreensTest, TheWork3DViewShowsTheSceneAndFramesEachNewPathAtItsSize) {
    TGLSceneFrame* scene = frame->GLSceneFrame();
    ASSERT_TRUE(scene);
    // A first start (no settings file): the machine, the grid and both origins show.
    EXPECT_TRUE(scene->MachineVisible());
    EXPECT_TRUE(scene->GridVisible());
    EXPECT_TRUE(scene->MCSOriginVisible());
    EXPECT_TRUE(scene->WCSOriginVisible());
    EXPECT_TRUE(scene->ToolVisible());

    frame->SetViewMode(vwmd_ProjectWork3D);
    TurnTheLoop();
    ASSERT_TRUE(scene->isVisible());
    ASSERT_NE(scene->GLSceneViewer()->size(), QSize()) << "shown at its page's size";
    ExpectFramedAtThisSize(*scene, "first entry");

    // The operator looks from elsewhere; a new analysis frames the new path.
    TGLSceneCameraViewInfo away = scene->GetCameraViewInfo();
    away.CameraX += 5000;
    away.CameraZ += 3000;
    scene->SetCameraViewInfo(away);
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->InCompiling() && scene->ToolPath(); }, 20000));
    TurnTheLoop();
    EXPECT_GT((CameraOf(*scene).eye - QVector3D(away.CameraX, away.CameraY, away.CameraZ)).length(), 1.0f)
        << "the view moved for the path";
    ExpectFramedAtThisSize(*scene, "after the analysis");
}

} // namespace
