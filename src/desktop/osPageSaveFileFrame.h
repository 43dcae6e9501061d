#pragma once
// The save-file page: the save browser and a button column to browse the usual folders,
// show sizes and dates, save the loaded program under the chosen name, or cancel. After a
// save the desktop returns to the view that asked for the page; a failed save is reported
// by the desktop and the page stays with the name line as typed.

#include "osButtonsPageFrame.h"

#include <QString>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TSaveFrame;

// Registers the page as the kept page of the save-file view: on every entry it takes the
// theme, and once shown it proposes the program's file name (see SaveFilePageProposal).
void RegisterSaveFilePage();

// The name the page proposes: the program's file when it has one, else the working folder
// followed by the program's formal name and ".ngc".
QString SaveFilePageProposal(const QString& ProjectFileName, const QString& WorkingFolder,
                             const QString& FileNameFormal);

class TPageSaveFileFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageSaveFileFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent = nullptr);
    ~TPageSaveFileFrame() override;

    // Writing passes it to the browser's FileSelected; reading answers empty.
    QString FileName() const { return QString(); }
    void SetFileName(const QString& Value);
    TSaveFrame* SaveFrame() const { return FSaveFrame; }
    // Puts the loaded program's name (or the proposal for an unnamed one) on the name line.
    void ProposeProgramFileName();

    void UpdateActions() override;

    // IUpdateFrame
    void UpdateObjects() override;

    // clang-format off
    TAggButtonAction* SaveAction() const { return FSaveAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }
    TAggButtonAction* AllDrivesAction() const { return FAllDrivesAction; }
    TAggButtonAction* DefaultPathAction() const { return FDefaultPathAction; }
    TAggButtonAction* DesktopPathAction() const { return FDesktopPathAction; }
    TAggButtonAction* SamplesPathAction() const { return FSamplesPathAction; }
    TAggButtonAction* ShowFileSizeAction() const { return FShowFileSizeAction; }
    TAggButtonAction* ShowFileDateAction() const { return FShowFileDateAction; }
    // clang-format on

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void Retranslate() override;

private:
    void ActionMainExecute(TAggButtonAction* Action);
    void ActionMainUpdate(TAggButtonAction* Action);
    void SaveChosenFile();

    IMachineControl& FControl;
    TSaveFrame* FSaveFrame;
    TAggButtonAction* FSaveAction;
    TAggButtonAction* FCancelAction;
    TAggButtonAction* FAllDrivesAction;
    TAggButtonAction* FDefaultPathAction;
    TAggButtonAction* FDesktopPathAction;
    TAggButtonAction* FSamplesPathAction;
    TAggButtonAction* FShowFileSizeAction;
    TAggButtonAction* FShowFileDateAction;
};
