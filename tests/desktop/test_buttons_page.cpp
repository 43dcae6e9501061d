// The page base's button column: building a view, parking the replaced manager, the title,
// the style on the column and the buttons following the area's size; the refreshes passed
// on to the page's frames and its registration for changes of language.

#include "osAggButtons.h"
#include "osButtonsPageFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIUpdateFrame.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Two views: MAIN with one action and nine blanks, view 2 with ten blanks and its own title.
TFakeMachineControl& Disconnected() {
    // A function-local static, so every page built in these tests shares one machine control that
    // outlives each page, and it is made on the first call.
    static TFakeMachineControl control;
    return control;
}
// Likewise one shared desktop manager for all pages, made on first use and kept for the whole run.
TStubDesktopManager& NoDesktop() {
    static TStubDesktopManager desktop;
    return desktop;
}

// A test page whose hooks each append a short entry to Calls, so a test can check which hooks the
// base ran and in what order.
class TTwoViewsPage : public TButtonsPageFrame {
public:
    // A disconnected machine: the strip shows no alarms.
    TTwoViewsPage() : TButtonsPageFrame(Disconnected(), NoDesktop()), FAction(new TAggButtonAction(this)) {
        // The main view is chosen without force, so a newly built page already has a manager
        // holding ten buttons.
        SetButtonsView(ButtonsViewMain, false);
    }
    // Switching to no view hands the current manager to the purgatory before the page goes;
    // DestroyingThePageParksItsManager depends on this.
    ~TTwoViewsPage() override { SetButtonsView(ButtonsViewNone, false); }

    TAggButtonAction* Action() const { return FAction; }
    // A log of hook entries in call order. Tests clear it just before the step they check, and
    // TNotingFrame instances append to the same list.
    QStringList Calls;
    using TButtonsPageFrame::AddPageFrame;
    using TButtonsPageFrame::RegisterRetranslate;

protected:
    // The entry quotes the previous entry, so "add 1 after actions" shows UpdateActions ran before
    // the buttons were added. Only place 0 of the main view carries the action, so view 2 has no
    // button for it.
    void AddViewButtons(int View, TUIButtonsManager& Manager) override {
        // The batch is open and the actions updated before the descriptions are added.
        Calls << QStringLiteral("add %1 after %2").arg(View).arg(Calls.isEmpty() ? QString() : Calls.last());
        for (int i = 0; i < 10; ++i)
            Manager.AddButton(View == ButtonsViewMain && i == 0
                                  ? TUIButtonInfo::Create(FAction, "file-open", "file-open", true, tatpBottom)
                                  : BlankUIButtonInfo);
    }
    // View 2 gets its own title; every other view falls back to the base, which the tests show
    // gives "MAIN" for the main view and an empty text for no view.
    QString ButtonsViewTitle(int View) const override {
        return View == 2 ? QStringLiteral("-> SECOND") : TButtonsPageFrame::ButtonsViewTitle(View);
    }
    void UpdateActions() override { Calls << QStringLiteral("actions"); }
    void ButtonsViewChanged(int View) override { Calls << QStringLiteral("changed %1").arg(View); }
    void Retranslate() override { Calls << QStringLiteral("retranslate"); }

private:
    // The action is created with the page as its argument and shared by every main-view manager
    // the page builds.
    TAggButtonAction* FAction;
};

// A frame of the page that notes each refresh it gets in the page's list.
class TNotingFrame : public QWidget, public IUpdateFrame {
public:
    // The frame keeps a reference to the page's list, so that list must still exist whenever one
    // of its update methods runs.
    TNotingFrame(const QString& Name, QStringList& Calls, QWidget* Parent)
        : QWidget(Parent), FName(Name), FCalls(Calls) {}
    void UpdateAfterSoftOnShow() override { FCalls << FName + QStringLiteral(" shown"); }
    void UpdateConfiguration() override { FCalls << FName + QStringLiteral(" configuration"); }
    void UpdateObjects() override { FCalls << FName + QStringLiteral(" objects"); }
    void UpdateTheme() override { FCalls << FName + QStringLiteral(" theme"); }

private:
    QString FName;
    QStringList& FCalls;
};

class ButtonsPage : public testing::Test {
protected:
    // The global style manager is moved out, so each test starts with none unless it installs its
    // own; TearDown puts the saved one back.
    void SetUp() override { FSavedStyle = std::move(UIStyleManager); }
    void TearDown() override { UIStyleManager = std::move(FSavedStyle); }

    // A purgatory per test, so Count and Contains only see managers parked during this test.
    TUIButtonsManagerPurgatoryManager Purgatory;

private:
    std::unique_ptr<TUIStyleManager> FSavedStyle;
};

} // namespace

TEST_F(ButtonsPage, RegionsCarryTheirNamesAndTheStripSitsInTheTopRegion) {
    TTwoViewsPage page;
    for (const char* name : {"MainAreaClient", "MainAreaRight", "MainAreaRightTop", "ButtonsArea",
                             "ButtonsViewReport", "ButtonsViewArea"})
        EXPECT_NE(page.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The alarms strip is parented directly to the top region, not merely somewhere below it.
    EXPECT_EQ(page.AlarmsWarningsFrame()->parentWidget(), page.MainAreaRightTop());
    EXPECT_TRUE(page.MainAreaRight()->isAncestorOf(page.ButtonsViewArea()));
}

TEST_F(ButtonsPage, MainViewBuildsTenPlacesInOneBatchAndTitlesThem) {
    TTwoViewsPage page;
    EXPECT_EQ(page.ButtonsView(), TButtonsPageFrame::ButtonsViewMain);
    // One UpdateActions, one AddViewButtons and one ButtonsViewChanged, in that order, for
    // building the main view (1).
    EXPECT_EQ(page.Calls, QStringList({"actions", "add 1 after actions", "changed 1"}));
    TUIButtonsManager* m = page.ButtonsManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Kind, uibkVertical);
    EXPECT_EQ(m->Owner(), page.ButtonsViewArea());
    ASSERT_EQ(m->Buttons().size(), 10u);
    EXPECT_EQ(m->GetButtonFromAction(page.Action()), m->Buttons()[0].data());
    // The style was applied to the buttons once, at the end of the batch.
    EXPECT_EQ(m->StyleApplications(), 1);
    EXPECT_EQ(page.ButtonsViewReport()->text(), "MAIN");
}

TEST_F(ButtonsPage, SwitchingParksTheOldManagerAndTheSameViewNeedsForce) {
    TTwoViewsPage page;
    TUIButtonsManager* first = page.ButtonsManager();
    page.Calls.clear();

    // Asking for the current view without force does nothing: no hook runs and nothing is parked.
    page.SetButtonsView(TButtonsPageFrame::ButtonsViewMain, false);
    EXPECT_EQ(page.ButtonsManager(), first);
    EXPECT_TRUE(page.Calls.isEmpty());
    EXPECT_EQ(Purgatory.Count(), 0);

    // Force rebuilds the same view with a new manager and parks the old one.
    page.SetButtonsView(TButtonsPageFrame::ButtonsViewMain, true);
    EXPECT_NE(page.ButtonsManager(), first);
    EXPECT_TRUE(Purgatory.Contains(first));

    TUIButtonsManager* second = page.ButtonsManager();
    page.SetButtonsView(2, false);
    EXPECT_TRUE(Purgatory.Contains(second));
    EXPECT_EQ(page.ButtonsViewReport()->text(), "-> SECOND");
    EXPECT_EQ(page.ButtonsManager()->GetButtonFromAction(page.Action()), nullptr);

    TUIButtonsManager* third = page.ButtonsManager();
    page.Calls.clear();
    // No view is 0; it runs only ButtonsViewChanged, with no UpdateActions or AddViewButtons, and
    // leaves no manager.
    page.SetButtonsView(TButtonsPageFrame::ButtonsViewNone, false);
    EXPECT_EQ(page.ButtonsManager(), nullptr);
    EXPECT_TRUE(Purgatory.Contains(third));
    EXPECT_EQ(page.Calls, QStringList({"changed 0"}));
    EXPECT_TRUE(page.ButtonsViewReport()->text().isEmpty());
}

TEST_F(ButtonsPage, DestroyingThePageParksItsManager) {
    // Kept only as an address for Contains after the page is gone; it is never dereferenced.
    const TUIButtonsManager* m = nullptr;
    {
        TTwoViewsPage page;
        m = page.ButtonsManager();
    }
    EXPECT_TRUE(Purgatory.Contains(m));
}

TEST_F(ButtonsPage, ThemeSetsTheColumnAndTheButtonsFromTheStyle) {
    UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
    // Every value is set before the page is built, so construction itself applies the style.
    UIStyleManager->UIButtonAreaWidth = 173;
    UIStyleManager->UIButtonReportFontSize = 15;
    UIStyleManager->UIButtonColor = 0x123456;
    UIStyleManager->UIButtonBorderSize = 3.5;
    UIStyleManager->UIButtonImageEnabledColor = 0x00AA00;
    TTwoViewsPage page;
    EXPECT_EQ(page.MainAreaRight()->width(), 173);
    // The title label's height is the report font size plus 8, here 15 + 8 = 23.
    EXPECT_EQ(page.ButtonsViewReport()->height(), 15 + 8);

    // A changed style reaches the current column through UpdateTheme.
    UIStyleManager->UIButtonAreaWidth = 201;
    UIStyleManager->UIButtonColor = 0x654321;
    page.UpdateTheme();
    TUIButtonsManager* m = page.ButtonsManager();
    EXPECT_EQ(page.MainAreaRight()->width(), 201);
    EXPECT_EQ(m->ButtonColor(), 0x654321u);
    // The border and image colour were never changed, so they still show the values set before
    // construction.
    EXPECT_EQ(m->ButtonBorderSize(), 3.5);
    EXPECT_EQ(m->ImageEnabledColor(), 0x00AA00u);
    EXPECT_EQ(m->Buttons()[0]->ButtonColor(), 0x654321u);
}

TEST_F(ButtonsPage, ListedFramesGetEveryRefreshInTheirOrder) {
    TTwoViewsPage page;
    auto* a = new TNotingFrame(QStringLiteral("a"), page.Calls, page.MainAreaClient());
    auto* b = new TNotingFrame(QStringLiteral("b"), page.Calls, page.MainAreaClient());
    // An unlisted frame is the page's own business.
    new TNotingFrame(QStringLiteral("unlisted"), page.Calls, page.MainAreaClient());
    page.AddPageFrame(a);
    page.AddPageFrame(b);
    page.Calls.clear();

    page.UpdateConfiguration();
    // UpdateConfiguration runs UpdateActions first, then each listed frame's configuration, theme
    // and objects refreshes as three passes, in the order the frames were added.
    EXPECT_EQ(page.Calls, QStringList({"actions", "a configuration", "b configuration", "a theme", "b theme",
                                       "a objects", "b objects"}));
    page.Calls.clear();
    page.UpdateAfterSoftOnShow();
    EXPECT_EQ(page.Calls, QStringList({"a shown", "b shown"}));

    // A frame the page deleted first is passed over.
    delete a;
    page.Calls.clear();
    page.UpdateObjects();
    page.UpdateTheme();
    EXPECT_EQ(page.Calls, QStringList({"b objects", "b theme"}));
}

TEST_F(ButtonsPage, RegisteredPageRetranslatesUntilItGoes) {
    TGNURetranslateManager manager;
    {
        TTwoViewsPage page;
        // A baseline count, so registrations from elsewhere do not affect the check.
        const int column = manager.Count();
        // Not registered: a change of language leaves the page's texts alone.
        page.Calls.clear();
        manager.Retranslate();
        EXPECT_TRUE(page.Calls.isEmpty());

        page.RegisterRetranslate();
        EXPECT_EQ(manager.Count(), column + 1);
        // Emptied so that the retranslation itself must be what puts "MAIN" back.
        page.ButtonsViewReport()->clear();
        manager.Retranslate();
        EXPECT_EQ(page.Calls, QStringList({"retranslate"}));
        // The column's title follows.
        EXPECT_EQ(page.ButtonsViewReport()->text(), "MAIN");
    }
    // Nothing of the page is left to call.
    EXPECT_EQ(manager.Count(), 0);
    // The page's registration left with it, so this call must not reach the destroyed page.
    manager.Retranslate();
}

TEST_F(ButtonsPage, ButtonsFollowTheAreasSize) {
    TTwoViewsPage page;
    page.resize(1000, 800);
    // Shown so the layout gives the area a real size before the geometries are compared.
    page.show();
    TUIButtonsManager* m = page.ButtonsManager();
    const QSize area = page.ButtonsViewArea()->size();
    // The reference layout is computed from the area's current size with the same kind and count
    // the manager uses.
    const std::vector<QRect> expected = UIButtonsLayout(uibkVertical, 10, area);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m->Buttons()[i]->geometry(), expected[i]) << i;
    page.resize(1000, 600);
    const std::vector<QRect> smaller = UIButtonsLayout(uibkVertical, 10, page.ButtonsViewArea()->size());
    EXPECT_LT(page.ButtonsViewArea()->height(), area.height());
    // Only the last button is checked after shrinking, since it is the one most moved by a smaller
    // height.
    EXPECT_EQ(m->Buttons()[9]->geometry(), smaller[9]);
}
