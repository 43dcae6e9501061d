// The busy view over the real desktop with the API server and a client in process: a
// client's analysis leaves the operator's screen as it is, the operator's own analysis from
// the project edit page covers it while it runs.

#include "ApiServerFixture.h"
#include "DesktopRoadFixture.h"

#include "osButtonsPageFrame.h"
#include "osCarouselView.h"
#include "osPageProjectEditFrame.h"
#include "osPanelsRegistration.h"
#include "osProjectManager.h"
#include "osUIButtonsManager.h"
#include "ZcTap.h"

#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace {

const std::string kTrue = "{\"res\":true}\r\n";

// Counts the times a widget was shown, however briefly.
class TShowCounter : public QObject {
public:
    explicit TShowCounter(QWidget* Watched) { Watched->installEventFilter(this); }
    int Shows = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show)
            ++Shows;
        return QObject::eventFilter(Watched, Event);
    }
};

class BusyViewRoadTest : public apitest::ApiServerTestOn<DesktopRoadTest> {
public:
    void SetUp() override {
        ApiServerTestOn::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        manager->ProgramSettings()->EnableAutoConnection = false;
        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit});
    }
    // The analysis of the text now in the editor, finished.
    bool Analysed() {
        TProjectManager* pm = manager->ProjectManager();
        return !manager->InCompiling() && pm->CompileMode() == cmmd_ProgramForAnalysis &&
               pm->CompileRuntimeState() == crtsFinished && pm->ToolPathInfo().WorkEstimatedTime > 0;
    }
};

TEST_F(BusyViewRoadTest, HiddenForAClientsAnalysisShownForTheOperators) {
    TCarouselView* busy = frame->CarouselView();
    ASSERT_TRUE(busy);
    TShowCounter shows(busy);

    // The client's program and analysis: the desktop is fenced while it compiles, but the
    // busy view never shows.
    ASSERT_EQ(Ask(R"({"cmd":"program.gcode.set.text","text":"G21 G90\nG1 X20 F600\nG1 Y10\nM30"})"
                  "\n"),
              kTrue);
    ASSERT_EQ(Ask(R"({"cmd":"program.analysis"})"
                  "\n"),
              kTrue);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Analysed(); }, 20000));
    EXPECT_EQ(shows.Shows, 0);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(frame->InputHeld());

    // The same analysis from the project edit page.
    frame->SetViewMode(vwmd_ProjectEdit);
    auto* edit = qobject_cast<TPageProjectEditFrame*>(frame->Page(vwmd_ProjectEdit));
    ASSERT_TRUE(edit);
    manager->UpdateTimerTick();
    frame->RefreshScreen();
    QAction* analysis = edit->AnalysisAction();
    ASSERT_TRUE(analysis->isEnabled());
    TUIButton* button = edit->ButtonsManager()->GetButtonFromAction(analysis);
    ASSERT_TRUE(button && button->isVisible());
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    ASSERT_TRUE(zctest::WaitUntil([&] { return shows.Shows > 0 && Analysed(); }, 20000))
        << shows.Shows << " shows";
    EXPECT_FALSE(busy->isVisible()) << "hidden again at the end";
}

} // namespace
