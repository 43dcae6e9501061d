/*
 * Every IDesktopManager member is a no-op or returns one fixed value, and no member keeps state.
 * Copy and assignment are deleted, so the code under test gets it by reference or pointer. The
 * virtual destructor lets a derived test desktop be destroyed through this type. The actions and
 * Can… queries all answer false, so code that enables its commands from them sees every command
 * unavailable.
 */
#pragma once
// A desktop that does nothing and answers with nothing; the test hands it to what it
// makes. Test desktops derive from it and answer only what their test needs.

#include "osIDesktopManager.h"

#include <QString>

class TStubDesktopManager : public IDesktopManager {
public:
    TStubDesktopManager() = default;
    virtual ~TStubDesktopManager() = default;
    // Deleted, so an instance is never passed by value.
    TStubDesktopManager(const TStubDesktopManager&) = delete;
    TStubDesktopManager& operator=(const TStubDesktopManager&) = delete;

    void ChangeLanguage(const QString&) override {}
    void ApplyMessages(TMessagesManager&) override {}
    void ApplyNGCParameters(TNGCParameters&) override {}
    void ApplyNGCTools(TNGCTools&) override {}
    void ApplyControllerSettings(TControllerSettings&, TMessagesManager&, const QString&) override {}
    void ApplyProgramSettings(TProgramSettings&, TMessagesManager&) override {}
    void CheckForUpdates() override {}
    // A board disconnect, scan or save always reports failure here.
    bool DisconnectBoard() override { return false; }
    bool ScanStart() override { return false; }
    bool ScanStop() override { return false; }
    void FileNew() override {}
    void FileOpen(TViewMode) override {}
    bool FileSave() override { return false; }
    void FileSaveAs(TViewMode) override {}
    void LastFiles(TViewMode) override {}
    bool CanFileNew() override { return false; }
    bool CanFileOpen() override { return false; }
    bool CanFileSave() override { return false; }
    bool CanFileSaveAs() override { return false; }
    bool CanLastFiles() override { return false; }
    int GetCompileErrorLine() const override { return 0; }
    QString GetCompileMessage() const override { return {}; }
    // Fixed answers: program coordinates, the home view and the style mode whose value is zero.
    TCoordinatesMode GetCoordinatesMode() const override { return comdProgram; }
    bool GetHasUpdate() const override { return false; }
    TGoToMainHomeQueryEvent GetOnGoToMainHomeQuery() const override { return {}; }
    // The enumeration's zero value, whatever name it carries.
    TUIStyleMode GetStyleMode() const override { return TUIStyleMode(0); }
    TViewMode GetViewModeStack() const override { return vwmd_Home; }
    bool ProjectFileLoad(const QString&, bool) override { return false; }
    void ProjectNew() override {}
    bool ProjectFileSave(const QString&) override { return false; }
    void SetCoordinatesMode(TCoordinatesMode) override {}
    // Setters discard their argument, so no getter reflects a prior set. For example,
    // GetOnGoToMainHomeQuery answers an empty event even after SetOnGoToMainHomeQuery.
    void SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent) override {}
    void SetStyleMode(TUIStyleMode) override {}
    void SetViewMode(TViewMode) override {}
    void DefineToolInSpindle() override {}
    void GoToPosition() override {}
};
