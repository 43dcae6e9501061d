// The board settings page on the offscreen platform: it edits a copy of the live set,
// keeps its buttons disabled while the editor starts, and CANCEL goes home.

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osControllerSettingsFrame.h"
#include "osIDesktopManager.h"
#include "osMessagesManager.h"
#include "osPageControllerSettingsFrame.h"

#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// Records each view mode passed to SetViewMode, in call order, and switches nothing, so the test
// can check whether and when the page asked for a view.
class TViewRecorder : public TStubDesktopManager {
public:
    void SetViewMode(TViewMode View) override { Views.push_back(View); }
    std::vector<TViewMode> Views;
};

TEST(BoardSettingsPage, CancelGoesHomeAndLeavesTheLiveSet) {
    TControllerSettings live;
    TMessagesManager messages;
    TFakeMachineControl control;
    control.Board = &live;
    control.Messages = &messages;
    TViewRecorder desktop;
    // Checksum of the live set before any page exists; compared after the page is gone to show
    // that the page only ever edited its own copy.
    const uint32_t crc = live.CRC32();
    {
        QWidget window;
        window.resize(1920, 1080);
        // Created with the window as parent, so it goes down with the window when the block ends
        // at the latest.
        auto* page = new TPageControllerSettingsFrame(&window, control, desktop);
        page->resize(window.size());
        window.show();
        // The page must edit a separate copy, never the live set itself.
        ASSERT_NE(page->ControllerSettings(), &live);
        for (TAggButtonAction* a :
             {page->ImportAction(), page->ExportAction(), page->SaveAction(), page->CancelAction()})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        // Run while the editor is still starting: the disabled CANCEL must not reach the desktop.
        page->ActionMainExecute(page->CancelAction());
        EXPECT_TRUE(desktop.Views.empty());

        TControllerSettingsFrame* editor = page->ControllerSettingsFrame();
        // At most 50 event passes for the editor to finish starting; the assert below fails
        // instead of hanging if it never does.
        for (int i = 0; i < 50 && editor->InInit(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(editor->InInit());
        // The buttons' enabled state is only re-evaluated here, so it must be called after the
        // start has ended.
        page->UpdateObjects();
        EXPECT_TRUE(page->CancelAction()->isEnabled());

        editor->SelectSection(1);
        auto* pulse = qobject_cast<QLineEdit*>(editor->FindControl(QStringLiteral("XPulse")));
        ASSERT_NE(pulse, nullptr);
        pulse->setText(QStringLiteral("800"));
        // Return commits the typed text into the page's copy, as the next check reads back.
        QTest::keyClick(pulse, Qt::Key_Return);
        EXPECT_EQ(page->ControllerSettings()->GetValueByName(std::string_view("XPulse")), 800);

        // CANCEL frees the page: it runs once its button has returned.
        page->CancelAction()->trigger();
        EXPECT_TRUE(desktop.Views.empty());
        // The home request is queued, so it shows up only after the event loop runs, and exactly
        // once.
        QApplication::processEvents();
        ASSERT_EQ(desktop.Views.size(), 1u);
        EXPECT_EQ(desktop.Views[0], vwmd_Home);
    }
    // 400 is XPulse's value in a fresh set; together with the checksum this shows the copy's 800
    // never reached the live set.
    EXPECT_EQ(live.GetValueByName(std::string_view("XPulse")), 400);
    EXPECT_EQ(live.CRC32(), crc);
}

} // namespace
