#pragma once
// The operator's work pages and the API server over one central manager and the board
// emulator in process: pages made on the manager as the desktop makes them, taps on their
// buttons and knobs as an operator's, requests on loopback as a client's.

#include "ApiServerFixture.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osAggKnobs.h"
#include "osKavroDataMonitor.h"
#include "osPageProjectWorkFrame.h"
#include "osProgramSettings.h"
#include "osUIButtonsManager.h"
#include "ZcTap.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace roadtest {

inline const std::string kTrue = "{\"res\":true}\r\n";

// Base: ManagerBoardTest (the emulated machine drives the board) or MachineImageTest (the
// test writes the board's monitor).
template <class Base> class RoadTestOn : public apitest::ApiServerTestOn<Base> {
public:
    using apitest::ApiServerTestOn<Base>::manager;

    void SetUp() override {
        apitest::ApiServerTestOn<Base>::SetUp();
        if (this->HasFatalFailure())
            return;
        ReadyTheManager();
    }
    void TearDown() override {
        // The pages hold the manager: they go first.
        pages.clear();
        if (manager)
            manager->SetActiveGCodeEditor(nullptr);
        apitest::ApiServerTestOn<Base>::TearDown();
    }

    // What the operator's desktop sets on a manager: every knob shown, the machine under the
    // operator's control, the program editor.
    void ReadyTheManager() {
        TProgramSettings& s = *manager->ProgramSettings();
        s.FastOverrideVisible = s.FeedOverrideVisible = s.JogOverrideVisible = s.SpindleOverrideVisible =
            true;
        s.XForwardOverrideVisible = s.XBackwardOverrideVisible = true;
        manager->SetUserControlMode(ucmdMachine);
        manager->SetActiveGCodeEditor(&editor);
    }

    // A work page on the manager, shown and laid out as the desktop shows it.
    template <class T = TPageProjectWorkFrame> TPageProjectWorkFrame& MakePage() {
        auto page = std::make_unique<T>(nullptr, *manager, desktop);
        page->resize(1920, 1080);
        page->show();
        page->UpdateAfterSoftOnShow();
        pages.push_back(std::move(page));
        return *pages.back();
    }
    // The pages' refresh, as the desktop's tick runs it after a machine cycle.
    void RefreshPages() {
        for (auto& page : pages)
            page->UpdateObjects();
    }

    // A tap on the page column's button of that action.
    static void Tap(TPageProjectWorkFrame& Page, TWorkPageAction Action) {
        QAction* action = Page.Action(Action);
        ASSERT_TRUE(action);
        TUIButton* button = Page.ButtonsManager()->GetButtonFromAction(action);
        ASSERT_TRUE(button) << action->objectName().toStdString() << " is not in the column";
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        Click(button);
    }
    // A tap on a button; it must take it.
    static void Click(TAggButton* Button) {
        ASSERT_TRUE(Button);
        ASSERT_TRUE(Button->isEnabled()) << Button->objectName().toStdString();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Button));
    }
    // A tap on a knob's plus (or minus) button.
    static void TapKnob(TAggKnob* Knob, bool Plus = true) {
        ASSERT_TRUE(Knob);
        ASSERT_TRUE(Knob->isEnabled() && Knob->TouchEnabled()) << Knob->objectName().toStdString();
        const QPoint at = (Plus ? Knob->PositionPlusCenter() : Knob->PositionMinusCenter()).toPoint();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Knob, at));
    }

    TKavroDataMonitor& Monitor() { return *manager->KavroDataMonitor(); }

    apitest::TTestEditor editor;
    // Where the pages park the button bars they replace, and the desktop they ask.
    TUIButtonsManagerPurgatoryManager parking;
    TStubDesktopManager desktop;
    std::vector<std::unique_ptr<TPageProjectWorkFrame>> pages;
};

} // namespace roadtest
