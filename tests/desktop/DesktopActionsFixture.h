/*
 * Provides two recording doubles, a frame host and a desktop, that append to one call log held by
 * reference, so a test reads in a single list the order in which the desktop actions called them.
 * Each recording method appends a fixed name, with the view mode as its integer where it takes
 * one. The host's public fields set what its queries answer: timer state, editability, fast mode,
 * the settings write's file name and result, and the update manager. ViewCall builds the exact
 * string SetViewMode logs, for comparing log entries.
 */
#pragma once
// The desktop's actions over a host and a desktop that record what they are asked, in
// one call log.

#include "osDesktopActions.h"
#include "ZcStubDesktopManager.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The frame's part, as the actions see it.
class TRecordingActionsHost : public IDesktopActionsHost {
public:
    // FLog is a reference, so the list passed in must outlive the host; the board fixture declares
    // its log before host and desktop, and members are built in declaration order.
    explicit TRecordingActionsHost(QStringList& Log) : FLog(Log) {}

    void UpdateFramesConfiguration() override { FLog << QStringLiteral("UpdateFramesConfiguration"); }
    void RefreshScreen() override { FLog << QStringLiteral("RefreshScreen"); }
    void UpdateMachineConfiguration() override { FLog << QStringLiteral("UpdateMachineConfiguration"); }
    bool UpdateTimerEnabled() const override { return TimerEnabled; }
    // Logs TimerOn or TimerOff on every call, also when the value does not change, so repeated
    // switching shows as repeated entries.
    void SetUpdateTimerEnabled(bool Value) override {
        TimerEnabled = Value;
        FLog << (Value ? QStringLiteral("TimerOn") : QStringLiteral("TimerOff"));
    }
    bool CanEdit() const override { return Editable; }
    // Fast mode is taken once: with FastMode true the first call returns true and clears it, and a
    // second call returns false until a test sets FastMode again.
    bool TakeFastMode() override {
        const bool taken = FastMode;
        FastMode = false;
        return taken;
    }
    // The const method hands out the member's own address, so every call returns the same sender
    // object.
    QObject* GoToMainHomeQuerySender() const override { return const_cast<QObject*>(&MainMenu); }
    TGCodeEditorFrame* GCodeEditorFrame() const override { return nullptr; }
    TGLSceneFrame* GLSceneFrame() const override { return nullptr; }
    QWidget* ModalParent() const override { return nullptr; }
    // The file name is reported through the out parameter and the count goes up on every call,
    // also when SettingsWriteSucceeds is false.
    bool WriteProgramSettingsFile(QString& FileName) override {
        FileName = SettingsFileName;
        ++SettingsWrites;
        return SettingsWriteSucceeds;
    }
    QString SettingsFileName = QStringLiteral("zelvanecnc1.xml");
    int SettingsWrites = 0;
    bool SettingsWriteSucceeds = true;
    IUpdateManager* UpdateManager() const override { return Updates; }
    void ArmUpdateCheck() override { FLog << QStringLiteral("ArmUpdateCheck"); }

    IUpdateManager* Updates = nullptr;
    bool TimerEnabled = true;
    bool Editable = true;
    bool FastMode = true;
    QObject MainMenu;

private:
    QStringList& FLog;
};

// The desktop's operations that the actions call, logged with their argument.
class TRecordingDesktop : public TStubDesktopManager {
public:
    explicit TRecordingDesktop(QStringList& Log) : FLog(Log) {}

    void SetViewMode(TViewMode Value) override { FLog << QStringLiteral("SetViewMode(%1)").arg(int(Value)); }
    void FileNew() override { FLog << QStringLiteral("FileNew"); }
    void FileOpen(TViewMode Return) override { FLog << QStringLiteral("FileOpen(%1)").arg(int(Return)); }
    // Always reports a successful save.
    bool FileSave() override {
        FLog << QStringLiteral("FileSave");
        return true;
    }
    void FileSaveAs(TViewMode Return) override { FLog << QStringLiteral("FileSaveAs(%1)").arg(int(Return)); }
    void LastFiles(TViewMode View) override { FLog << QStringLiteral("LastFiles(%1)").arg(int(View)); }
    void DefineToolInSpindle() override { FLog << QStringLiteral("DefineToolInSpindle"); }
    TGoToMainHomeQueryEvent GetOnGoToMainHomeQuery() const override { return Query; }
    // The query handler is stored and handed back, not logged; Query is public so a test can call
    // it directly.
    void SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent Value) override { Query = std::move(Value); }

    TGoToMainHomeQueryEvent Query;

private:
    QStringList& FLog;
};

// Matches the format SetViewMode logs, so a test finds the call without repeating the format.
inline QString ViewCall(TViewMode View) {
    return QStringLiteral("SetViewMode(%1)").arg(int(View));
}
