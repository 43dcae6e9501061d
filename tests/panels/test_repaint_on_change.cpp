// At rest a page must not repaint: refreshes with the same machine record, the same clock
// and the same settings leave every widget of the page as it is. The page is counted by
// its paint events; a shown value that does change must still reach the screen.

#include "../integration/MachineImageFixture.h"
#include "ZcStubDesktopManager.h"

#include "osClock.h"
#include "osPageProjectWorkFrame.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class TModeDesktop : public TStubDesktopManager {
public:
    TCoordinatesMode GetCoordinatesMode() const override { return Mode; }
    void SetCoordinatesMode(TCoordinatesMode Value) override { Mode = Value; }
    TCoordinatesMode Mode = comdProgram;
};

// Paint events of the widgets under Root, with the names of what painted.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* ARoot) : Root(ARoot) { qApp->installEventFilter(this); }
    ~TPaintCounter() override { qApp->removeEventFilter(this); }
    int Count = 0;
    QSet<QString> Painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && Watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(Watched);
            if (widget == Root || Root->isAncestorOf(widget)) {
                ++Count;
                Painted << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                               widget->objectName();
            }
        }
        return false;
    }

private:
    QWidget* Root;
};

struct TRestCase {
    const char* Name;
    TWorkPageAction Before; // run once before the count (wpa_ShowWork3D: none)
};

class RepaintOnChangeTest : public MachineImageTest, public ::testing::WithParamInterface<TRestCase> {
public:
    void TearDown() override {
        page.reset();
        MachineImageTest::TearDown();
    }

    // Refreshes as the desktop does on its ticks, every paint that asks delivered.
    void Refresh(int Times) {
        for (int i = 0; i < Times; ++i) {
            page->UpdateObjects();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    TUIButtonsManagerPurgatoryManager parking;
    TModeDesktop desktop;
    std::unique_ptr<TPageProjectWorkFrame> page;
};

TEST_P(RepaintOnChangeTest, ARefreshWithNothingChangedPaintsNothing) {
    const TRestCase& c = GetParam();
    // The board idle and its image fixed: every refresh reads the same record.
    TBoardImage idle;
    idle.state = smIdle;
    ASSERT_NO_FATAL_FAILURE(SetBoard(idle));
    page = std::make_unique<TPageProjectWorkFrame>(nullptr, *manager, desktop);
    page->resize(1920, 1080);
    page->show();
    if (c.Before != wpa_ShowWork3D)
        page->ExecuteAction(c.Before);
    // The first refreshes lay the page out and paint it whole.
    Refresh(3);
    ASSERT_TRUE(page->isVisible());

    TPaintCounter paints(page.get());
    Refresh(4);
    EXPECT_EQ(paints.Count, 0) << c.Name << ": painted " << paints.Painted.values().join(", ").toStdString();

    // A shown value that changes is painted on the next refresh.
    desktop.Mode = comdMachine;
    Refresh(1);
    EXPECT_GT(paints.Count, 0) << c.Name;
}

// clang-format off
const TRestCase RestCases[] = {
    {"main controls", wpa_ShowWork3D},
    {"jog panel",     wpa_Jog},
    {"MDI shown",     wpa_ShowMDICommands},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkPage, RepaintOnChangeTest, ::testing::ValuesIn(RestCases),
                         [](const ::testing::TestParamInfo<TRestCase>& Info) {
                             std::string name;
                             for (const char* p = Info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

} // namespace
