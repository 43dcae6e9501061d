#pragma once
// The strips against an emulated board whose monitor words the test sets: a data
// monitor and an access polling it. The strips take a fake machine control whose record
// the test writes (Cycle copies the monitor's readings into it, as the machine cycle
// does) and whose commands it reads back; the board exchanges go through diagnostics
// over the test's access, behind a manager of the test's own whose connection state the
// test sets. A desktop of the test's own records the view switches and answers the
// compile message.

#include "DataMonitorFixture.h"

#include "osBoardDiagnostics.h"
#include "osClock.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubCNCManager.h"
#include "ZcStubDesktopManager.h"

#include <QCoreApplication>

#include <vector>

// What the diagnostics read of the manager.
class TStripTestManager : public TStubCNCManager {
public:
    TConnectionState GetConnectionState() const override { return state; }
    TKavroDataMonitor* KavroDataMonitor() const override { return monitor; }
    TTargetKavroAccess* TargetKavroAccess() const override { return access; }
    void SetConnectionState(TConnectionState State) override { state = State; }

    TConnectionState state = cncs_Connected;
    TKavroDataMonitor* monitor = nullptr;
    TTargetKavroAccess* access = nullptr;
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
        control.Diagnostics = &diagnostics;
        Cycle();
    }
    // One machine cycle's record: the manager's connection state (the monitor's host's
    // too) and what the monitor reads now.
    void Cycle() {
        host.state = manager.state;
        control.Record.ConnectionState = manager.state;
        control.Record.Monitor = monitor->Readings();
    }
    void SetConnection(TConnectionState State) {
        manager.state = State;
        Cycle();
    }
    // Block A word 36 with the alarm (bit 30) and warning (bit 31) bits; the monitor
    // copy follows.
    void SetBufferBits(bool alarms, bool warnings) {
        std::vector<int32_t> words(196, 0);
        words[36] = int32_t(3u | (alarms ? 1u << 30 : 0u) | (warnings ? 1u << 31 : 0u));
        SetMonitorWords(words);
        ASSERT_TRUE(WaitForCycles(2));
        ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlockA(0)));
        Cycle();
    }
    // The polling thread brings subscribed values within two rounds.
    void Poll() { ASSERT_TRUE(WaitForCycles(2)); }

    TStripTestManager manager;
    TBoardDiagnostics diagnostics{manager};
    TFakeMachineControl control;
    TStripTestDesktop desktop;
};
