#pragma once
// The work coordinates page: the read-out at the top left, the work coordinates grid under
// it, the jog panel at the bottom, the 3D view on the right (the desktop moves it into
// ContainersAreaRight) and a column with the MAIN and EDIT views. The grid edits a copy of
// the run's G-code parameters; SAVE writes the active origin to the board, then the page's
// parameters to the run's table and its file.
//
// The copy keeps up with the run's table: a page parameter changed there since the page
// last looked (an origin set through the read-out, the API or a job) is taken into the
// copy at the next refresh, and SAVE hands over only the page's parameters, so that it
// never undoes what was set elsewhere meanwhile.

#include "osButtonsPageFrame.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TDROFrame;
class TJogControlsFrame;
class TNGCParameters;
class TWorkCoordinatesFrame;

enum TWorkCoordinatesButtonsView : uint8_t { wcbw_None, wcbw_Main, wcbw_Edit };

enum TWorkCoordinatesAction : uint8_t {
    wca_None,
    wca_Edit,
    wca_End,
    wca_ResetLine,
    wca_ResetAll,
    wca_Save,
    wca_Cancel,
};
inline constexpr int WorkCoordinatesActionCount = wca_Cancel + 1;

// One place of a column: an action (wca_None: a gap), its icon and the sub-view mark.
struct TWorkCoordinatesPageButton {
    TWorkCoordinatesAction Action = wca_None;
    const char* Image = "";
    bool SubView = false;
};
using TWorkCoordinatesPageButtons = std::array<TWorkCoordinatesPageButton, 10>;

TWorkCoordinatesPageButtons WorkCoordinatesViewButtons(TWorkCoordinatesButtonsView View);
// "MAIN", "-> " and "EDIT" (the words translated), empty for none.
QString WorkCoordinatesViewTitle(TWorkCoordinatesButtonsView View);
// The caption, translated.
QString WorkCoordinatesActionCaption(TWorkCoordinatesAction Action);
// EDIT and END always; the rest not while a cell editor is open; SAVE only while the grid
// may save.
bool WorkCoordinatesActionEnabled(TWorkCoordinatesAction Action, bool EditorOpen, bool CanSave);

// Registers the page as the freed page of the work coordinates view, with the 3D view in
// ContainersAreaRight and a camera of its own.
void RegisterWorkCoordinatesPage();

class TPageWorkCoordinatesEditFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageWorkCoordinatesEditFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageWorkCoordinatesEditFrame() override;

    TAggButtonAction* Action(TWorkCoordinatesAction Action) const;
    // What a tap on the action's button does (nothing while it is disabled).
    void ExecuteAction(TWorkCoordinatesAction Action);

    // The edited copy.
    TNGCParameters& Parameters() const { return *FNGCParameters; }
    // Takes into the copy each page parameter that changed in the run's table since the
    // page last looked; the refresh runs it.
    void TakeOutsideChanges();

    // The layout rule; also run on every resize.
    void MainAreaClientResize();

    // IUpdateFrame
    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // clang-format off
    QWidget* ContainersArea() const { return FContainersArea; }
    QWidget* ContainersAreaClient() const { return FContainersAreaClient; }
    QWidget* ContainersAreaRight() const { return FContainersAreaRight; }
    TDROFrame* DROFrame() const { return FDROFrame; }
    TWorkCoordinatesFrame* WorkCoordinatesFrame() const { return FWorkCoordinatesFrame; }
    TJogControlsFrame* JogControlsFrame() const { return FJogControlsFrame; }
    // clang-format on

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    void UpdateActions() override;
    void ButtonsViewChanged(int View) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateRegions();
    void CreatePanels();
    void UpdateCaptions();
    void Retranslate() override;
    void PlaceHosted();
    // The save steps; true when the board (when connected) and the file took everything.
    bool Save();
    // What the page last saw of the run's table, for TakeOutsideChanges.
    void NoteRunValues();

    IMachineControl& FControl;
    std::unique_ptr<TNGCParameters> FNGCParameters;
    std::vector<double> FSeen;
    std::array<TAggButtonAction*, WorkCoordinatesActionCount> FActions{};

    QWidget* FContainersArea = nullptr;
    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaRight = nullptr;
    TDROFrame* FDROFrame = nullptr;
    TWorkCoordinatesFrame* FWorkCoordinatesFrame = nullptr;
    TJogControlsFrame* FJogControlsFrame = nullptr;
};
