// The configuration screens read as the operator sees them, in both themes: every section of
// their section lists and every tab inside it is opened by taps, and every text on it must
// stand out from what is painted behind it. The screen audit looks at each page's first tab
// only; these screens hide most of their texts behind tabs.

#include "ScreensWorld.h"

#include "ZcScreenAudit.h"
#include "ZcTap.h"

#include "osDesktopFrame.h"

#include <QSet>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using screens::TWorld;

struct TConfigScreen {
    const char* Name;
    TViewMode View;
    // The section list on the left; none for a page of one section.
    const char* Sections;
};

// clang-format off
const TConfigScreen kScreens[] = {
    {"BoardSettings",     vwmd_SettingsBoard,         "PanelsView"},
    {"ProgramSettings",   vwmd_SettingsProgram,       "PanelsView"},
    {"BoardMonitor",      vwmd_MonitorBoard,          "PanelsView"},
    {"EtherCATMonitor",   vwmd_MonitorEtherCAT,       nullptr},
    {"ToolManagement",    vwmd_ToolManagementEdit,    nullptr},
    {"ParametersLibrary", vwmd_ParametersLibraryEdit, nullptr},
    {"MachineModel",      vwmd_SettingsVM,            nullptr},
};
// clang-format on

class ConfigScreensText : public testing::TestWithParam<screens::TScreenTheme> {
public:
    static void TearDownTestSuite() { world.reset(); }

protected:
    void SetUp() override {
        if (world && world->Theme() != GetParam())
            world.reset();
        if (!world) {
            world = std::make_unique<TWorld>(GetParam(), screens::stConnected);
            ASSERT_NO_FATAL_FAILURE(world->Build());
        }
        ASSERT_FALSE(world->Broken()) << "the desktop of this theme could not be made";
    }

    // The texts that do not stand out, on the window as it stands.
    void Look(const QString& Where) {
        world->Settle();
        for (const zctest::TScreenFinding& f : zctest::AuditScreen(world->window.get()))
            if (f.Check == zctest::TScreenCheck::LowContrast)
                unreadable << Where + QStringLiteral(": ") + f.Text();
    }

    // Every tab of every tab bar shown in Page, and the tab bars those tabs show in turn.
    void LookAtTabs(QWidget* Page, const QString& Where, QSet<QTabBar*>& Seen) {
        for (QTabBar* bar : Page->findChildren<QTabBar*>()) {
            if (!bar->isVisible() || Seen.contains(bar))
                continue;
            Seen.insert(bar);
            const int first = bar->currentIndex();
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i) || !bar->isTabEnabled(i))
                    continue;
                ASSERT_NO_FATAL_FAILURE(zctest::TapTab(bar, i));
                const QString here = Where + QStringLiteral(" / ") + bar->tabText(i).trimmed();
                Look(here);
                ASSERT_NO_FATAL_FAILURE(LookAtTabs(Page, here, Seen));
            }
            bar->setCurrentIndex(first);
        }
    }

    static std::unique_ptr<TWorld> world;
    QStringList unreadable;
};

std::unique_ptr<TWorld> ConfigScreensText::world;

TEST_P(ConfigScreensText, EveryTextOfEverySectionAndTabReads) {
    TDesktopFrame& desktop = world->Desktop();
    for (const TConfigScreen& screen : kScreens) {
        SCOPED_TRACE(screen.Name);
        desktop.SetViewMode(screen.View);
        ASSERT_EQ(desktop.ViewMode(), screen.View);
        world->Settle();
        QWidget* page = desktop.Page(screen.View);
        ASSERT_TRUE(page);
        const QString name = QLatin1String(screen.Name);
        if (!screen.Sections) {
            Look(name);
            QSet<QTabBar*> seen;
            ASSERT_NO_FATAL_FAILURE(LookAtTabs(page, name, seen));
            continue;
        }
        auto* sections = page->findChild<QTreeWidget*>(QLatin1String(screen.Sections));
        ASSERT_TRUE(sections);
        QWidget* list = sections->viewport();
        int opened = 0;
        for (QTreeWidgetItemIterator it(sections); *it; ++it) {
            if ((*it)->isHidden())
                continue;
            // A page may cover itself while it builds ("Recovering Data..."); the operator
            // waits until the section can be touched.
            const QPoint at = sections->visualItemRect(*it).center();
            if (list->rect().contains(at)) {
                ASSERT_TRUE(zctest::WaitUntil([&] {
                    QWidget* hit = zctest::PressReaches(list, at);
                    return hit == list || list->isAncestorOf(hit);
                })) << (*it)->text(0).toStdString()
                    << " stays covered";
            }
            ASSERT_NO_FATAL_FAILURE(zctest::TapItem(sections, sections->indexFromItem(*it)));
            ASSERT_EQ(sections->currentItem(), *it);
            const QString where = name + QStringLiteral(" / ") + (*it)->text(0);
            Look(where);
            QSet<QTabBar*> seen;
            ASSERT_NO_FATAL_FAILURE(LookAtTabs(page, where, seen));
            ++opened;
        }
        EXPECT_GT(opened, 1) << screen.Name;
    }
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, ConfigScreensText, testing::Values(screens::thDark, screens::thLight),
                         [](const testing::TestParamInfo<screens::TScreenTheme>& Info) {
                             return screens::ThemeName(Info.param);
                         });

} // namespace
