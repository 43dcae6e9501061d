#pragma once
// The compact read-out of the plasma work page: the position and the work-origin offset of
// each axis, three lines of two axes (X with A, Y with B, Z with C), and the tool, speed
// and feed fields under them. It follows the read-out's rules (rows, states, titles,
// colours, ghost digits) and opens the same axis origin dialog; what it adds is a pure
// rule of the cells (DROCompactDisplay).

#include "osDROFrame.h"
#include "osIUpdateFrame.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class IDesktopManager;
class IMachineControl;
class QLabel;
class QTimer;
class TAggButton;
class TAxisOriginView;
class TDROInfoFrame;

// One axis' cells.
struct TDROCompactCell {
    bool Present = false;
    QString Caption;      // the axis letter, empty when absent
    bool Hatched = false; // absent: the fields are hatched
    TAxisValuesState State = avst_Disabled;
    bool ButtonEnabled = false;
    QString ButtonIcon;    // empty: none
    QString ButtonCaption; // the caption text (empty when absent)
    bool ButtonShowsCaption = false;
    bool operator==(const TDROCompactCell&) const = default;
};

struct TDROCompactDisplay {
    std::array<TDROCompactCell, DROAxisCount> Cells;
    TCoordinatesMode Coordinates = comdMachine;
    QString PositionTitle;
    QString OriginTitle;
    bool InfoVisible = false;
    int ClientHeight = 0;
};
TDROCompactDisplay DROCompactDisplay(const TDROInputs& In, TDROCoordinatesMode Coordinates, bool ViewInfo);

class TDROCompactFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int PositionDigits = 11;
    static constexpr int ShowDialogDelay = 200;
    static constexpr int LineHeight = 60;
    static constexpr int TitleHeight = 36;
    static constexpr int FrameWidth = 916;

    // Desktop: the coordinates every read-out shows.
    TDROCompactFrame(QWidget* Parent, IMachineControl& Control, const IDesktopManager& Desktop,
                     TDROCoordinatesMode ACoordinatesMode, bool AViewInfo);
    ~TDROCompactFrame() override;

    TDROCoordinatesMode CoordinatesMode() const { return FCoordinatesMode; }
    bool ViewInfo() const { return FViewInfo; }

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // Where a refresh reads its inputs; unset: the machine control and the desktop.
    void SetInputsReader(std::function<TDROInputs()> Reader) { FInputsReader = std::move(Reader); }

    QLabel* PositionLabel() const { return FPositionLabel; }
    QLabel* OriginLabel() const { return FOriginLabel; }
    QLabel* CaptionPanel(int Axis) const { return FAxes[size_t(Axis)].Caption; }
    QWidget* PositionPanel(int Axis) const { return FAxes[size_t(Axis)].Position; }
    QLabel* PositionLabel(int Axis) const { return FAxes[size_t(Axis)].PositionLabel; }
    QLabel* PositionGhostLabel(int Axis) const { return FAxes[size_t(Axis)].PositionGhost; }
    QWidget* WorkOriginPanel(int Axis) const { return FAxes[size_t(Axis)].Origin; }
    QLabel* WorkOriginLabel(int Axis) const { return FAxes[size_t(Axis)].OriginLabel; }
    TAggButton* WorkOriginButton(int Axis) const { return FAxes[size_t(Axis)].Button; }
    bool Hatched(int Axis) const;
    TDROInfoFrame* InfoFrame() const { return FInfoFrame; }
    TAxisOriginView* AxisOriginView() const { return FAxisOriginView.get(); }
    bool ShowDialogPending() const { return FShowDialogDue != 0; }

    // The release of a work-origin button (1 X .. 6 C) and the dialog timer.
    void WorkOriginButtonMouseUp(int AxisID);
    void ShowDialogTimerTimer();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TAxis {
        QLabel* Caption = nullptr;
        QWidget* Position = nullptr;
        QLabel* PositionGhost = nullptr;
        QLabel* PositionLabel = nullptr;
        TAggButton* Button = nullptr;
        QWidget* Origin = nullptr;
        QLabel* OriginGhost = nullptr;
        QLabel* OriginLabel = nullptr;
        TRepeatedFailure OffsetFailure;
        // What the labels were last given: asking a label for its palette or making the
        // ghost again costs more than comparing. Cleared by the theme.
        std::optional<TColor> PositionColor, OriginColor;
        std::optional<QString> PositionGhostFor, OriginGhostFor;
    };
    void Arrange();
    void ShowAxisOriginView();

    IMachineControl& FControl;
    const IDesktopManager& FDesktop;
    TDROCoordinatesMode FCoordinatesMode;
    bool FViewInfo;
    std::function<TDROInputs()> FInputsReader;
    TDROInputs FLastInputs;
    TRepeatedFailure FReadFailure;
    QLabel* FPositionLabel = nullptr;
    QLabel* FOriginLabel = nullptr;
    std::array<TAxis, DROAxisCount> FAxes{};
    TDROInfoFrame* FInfoFrame = nullptr;
    int FAxisID = 1;
    int64_t FShowDialogDue = 0;
    QTimer* FShowDialogTimer = nullptr;
    std::unique_ptr<TAxisOriginView> FAxisOriginView;
};
