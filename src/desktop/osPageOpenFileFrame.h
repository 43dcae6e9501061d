#pragma once
// The open-file page: the file browser and a button column to open the chosen program,
// browse the usual folders, pick a recent file, show sizes and dates, and delete a file.
// After a program loaded the desktop returns to the view that asked for the page; a program
// that failed to load is reported and the page stays.

#include "osButtonsPageFrame.h"

#include <QString>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TOpenFrame;

// Registers the page as the kept page of the open-file view; on its first entry it browses
// the default G-code folder of the program settings.
void RegisterOpenFilePage();

// The mask of the programs the page lists.
inline constexpr const char* OpenFilePageFilter = "*.iso;*.dnc;*.tap;*.nc;*.ncc;*.dat;*.ngc;*.txt";

// OPEN and DELETE need a file selected in the list while the list has the focus.
bool OpenFileActionEnabled(bool FileListFocused, bool FileSelected);

// Loads FileName through the desktop and answers whether it loaded; a failure shows the
// error "The file ' <name> ' could not be loaded." so that the operator never takes the old
// program for the new one.
bool LoadProgramFileOrReport(IDesktopManager& Desktop, const QString& FileName);

class TPageOpenFileFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    // Control: the machine whose settings, recent files and folders the page reads; it
    // outlives the page.
    TPageOpenFileFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent = nullptr);
    ~TPageOpenFileFrame() override;

    // The browser's folder.
    QString Path() const;
    void SetPath(const QString& Value);
    // Browses the default G-code folder of the program settings (none without them).
    void BrowseDefaultPath();
    TOpenFrame* OpenFrame() const { return FOpenFrame; }

    // Runs the actions' update handlers.
    void UpdateActions() override;

    // IUpdateFrame
    void UpdateObjects() override;

    // clang-format off
    TAggButtonAction* OpenAction() const { return FOpenAction; }
    TAggButtonAction* AllDrivesAction() const { return FAllDrivesAction; }
    TAggButtonAction* DefaultPathAction() const { return FDefaultPathAction; }
    TAggButtonAction* DesktopPathAction() const { return FDesktopPathAction; }
    TAggButtonAction* SamplesPathAction() const { return FSamplesPathAction; }
    TAggButtonAction* LastFilesAction() const { return FLastFilesAction; }
    TAggButtonAction* ShowFileSizeAction() const { return FShowFileSizeAction; }
    TAggButtonAction* ShowFileDateAction() const { return FShowFileDateAction; }
    TAggButtonAction* DeleteAction() const { return FDeleteAction; }
    // clang-format on

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void Retranslate() override;

private:
    void ActionMainExecute(TAggButtonAction* Action);
    void ActionMainUpdate(TAggButtonAction* Action);
    void OpenSelectedFile();
    void DeleteSelectedFile();

    IMachineControl& FControl;
    TOpenFrame* FOpenFrame;
    TAggButtonAction* FOpenAction;
    TAggButtonAction* FAllDrivesAction;
    TAggButtonAction* FDefaultPathAction;
    TAggButtonAction* FDesktopPathAction;
    TAggButtonAction* FSamplesPathAction;
    TAggButtonAction* FLastFilesAction;
    TAggButtonAction* FShowFileSizeAction;
    TAggButtonAction* FShowFileDateAction;
    TAggButtonAction* FDeleteAction;
};
