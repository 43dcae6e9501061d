#pragma once
// The strips against an emulated board whose monitor words the test sets: a data
// monitor and an access polling it, behind a manager of the test's own whose
// connection state, compile flag, head-up message and editor the test sets and whose
// resets are counted. A desktop of the test's own records the view switches and answers
// the compile message.

#include "DataMonitorFixture.h"

#include "osBoardDiagnostics.h"
#include "osClock.h"
#include "osIGCodeEditor.h"
#include "ZcStubCNCManager.h"
#include "ZcStubDesktopManager.h"

#include <QCoreApplication>

#include <vector>

class TStripTestManager : public TStubCNCManager {
public:
    bool GetActiveGCodeEditorEmpty() const override { return !editor; }
    TConnectionState GetConnectionState() const override { return state; }
    TKavroDataMonitor* KavroDataMonitor() const override { return monitor; }
    TTargetKavroAccess* TargetKavroAccess() const override { return access; }
    // The run's exchanges over the test's access, as the manager makes them.
    IBoardDiagnostics* BoardDiagnostics() override { return &diagnostics; }
    void SetConnectionState(TConnectionState State) override { state = State; }
    IGCodeEditor* ActiveGCodeEditor() const override { return editor; }
    QString GetHUDUserMessage() const override { return hud; }
    bool GetInRun() const override { return inRun; }
    bool InCompiling() const override { return compiling; }
    bool ResetAlarms() override { return ++resets[0], true; }
    bool ResetAlarmsHistory() override { return ++resets[1], true; }
    bool ResetWarnings() override { return ++resets[2], true; }
    bool ResetWarningsHistory() override { return ++resets[3], true; }

    TConnectionState state = cncs_Connected;
    TKavroDataMonitor* monitor = nullptr;
    TTargetKavroAccess* access = nullptr;
    IGCodeEditor* editor = nullptr;
    QString hud;
    bool inRun = false;
    bool compiling = false;
    int resets[4] = {};
    TBoardDiagnostics diagnostics{*this};
};

class TStripTestDesktop : public TStubDesktopManager {
public:
    int GetCompileErrorLine() const override { return errorLine; }
    QString GetCompileMessage() const override { return message; }
    void SetViewMode(TViewMode Value) override { views.push_back(Value); }

    QString message;
    int errorLine = 0;
    std::vector<TViewMode> views;
};

class StripsFixture : public DataMonitorFixture {
public:
    void SetUp() override {
        DataMonitorFixture::SetUp();
        monitor->SetEnabledBlockA(true);
        access->SetRefreshDataEnabled(true);
        manager.monitor = monitor.get();
        manager.access = access.get();
    }
    // Block A word 36 with the alarm (bit 30) and warning (bit 31) bits; the monitor
    // copy follows.
    void SetBufferBits(bool alarms, bool warnings) {
        std::vector<int32_t> words(196, 0);
        words[36] = int32_t(3u | (alarms ? 1u << 30 : 0u) | (warnings ? 1u << 31 : 0u));
        SetMonitorWords(words);
        ASSERT_TRUE(WaitForCycles(2));
        ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockA(0)));
    }
    // The polling thread brings subscribed values within two rounds.
    void Poll() { ASSERT_TRUE(WaitForCycles(2)); }

    TStripTestManager manager;
    TStripTestDesktop desktop;
};
