#pragma once
// The floating frame over the 3D view that switches its camera views, its visibilities and
// its opacities, one panel at a time. It acts on the view that is its parent widget; the
// compilation state and the active editor come from the desktop through two queries, since
// the view's folder may not see the manager.

#include "osIUpdateFrame.h"
#include "osSysUtils.h"

#include <QWidget>

#include <array>
#include <functional>

class IGCodeEditor;
class QEvent;
class QPainter;
class QPixmap;
class QTableWidget;
class TAggButton;
class TAggButtonAction;
class TGLSceneFrame;

enum TGLSceneControlsMode : uint8_t { glscm_Views, glscm_Options, glscm_Visibilities };

class TGLSceneControlsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 217;
    static constexpr int ViewsHeight = 256;
    static constexpr int OptionsHeight = 378;
    static constexpr int ViewButtonCount = 14;
    static constexpr int VisibilityButtonCount = 14;
    // The selected row's fill while no compilation runs ($BBGGRR: a light blue).
    static constexpr TColor SelectedColor = 15387318;
    // The transparency marker ($BBGGRR).
    static constexpr TColor MarkerColor = 16749568;
    // Tools grid rows before the per-tool paths.
    enum TToolsRow { trGrid, trModel, trMachine, trTool, trFixedCount };
    enum TToolsColumn { tcVisibility, tcValue, tcName };

    explicit TGLSceneControlsFrame(QWidget* AParent = nullptr);
    ~TGLSceneControlsFrame() override;

    // The view acted on: the parent widget when it is the 3D view.
    TGLSceneFrame* GLSceneFrame() const;

    TGLSceneControlsMode Mode() const { return FMode; }
    void SetMode(TGLSceneControlsMode Value);

    // The desktop's answers; without them nothing compiles and there is no editor.
    void SetOnInCompiling(std::function<bool()> Value) { FOnInCompiling = std::move(Value); }
    void SetOnActiveGCodeEditor(std::function<IGCodeEditor*()> Value) {
        FOnActiveGCodeEditor = std::move(Value);
    }
    bool InCompiling() const { return FOnInCompiling && FOnInCompiling(); }

    void UpdateToolsList();

    QWidget* ViewsPanel() const { return FViewsPanel; }
    QWidget* OptionsPanel() const { return FOptionsPanel; }
    QWidget* VisibilitiesPanel() const { return FVisibilitiesPanel; }
    QTableWidget* ToolsGrid() const { return FToolsGrid; }
    TAggButton* ViewButton(int Index) const { return FViewButtons[size_t(Index)]; }
    TAggButtonAction* ViewAction(int Index) const { return FViewActions[size_t(Index)]; }
    // Buttons 01 to 14 by their number.
    TAggButton* VisibilityButton(int Number) const { return FVisibilityButtons[size_t(Number - 1)]; }
    TAggButtonAction* VisibilityAction(int Number) const { return FVisibilityActions[size_t(Number - 1)]; }
    bool ToolsGridDragging() const { return FToolsGridClickedOk; }

    // The visibility switch of a button number (1 to 14): its state, whether it may act,
    // and the toggle.
    bool VisibilityOn(int Number) const;
    bool VisibilityEnabled(int Number) const;
    void ToggleVisibility(int Number);

    // The painting of one grid cell; public so that the grid's delegate can call it.
    void DrawToolsCell(QPainter& Painter, const QRect& Rect, int Row, int Column, bool Selected);

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateViewsPanel();
    void CreateVisibilitiesPanel();
    void CreateOptionsPanel();
    void ActionViewModeExecute(int Index);
    void ActionVisibilityUpdate();
    void ToolsGridClickCell(int Row, int Column);
    bool ToolsGridKeyDown(int Key);
    void ToolsGridMouseDown(const QPoint& At);
    void ToolsGridMouseMove(const QPoint& At);
    // The transparency of a fixed row, and whether that row's object exists.
    int RowTransparency(int Row) const;
    void SetRowTransparency(int Row, int Value);
    bool RowAvailable(int Row) const;

    TGLSceneControlsMode FMode = glscm_Views;
    bool FToolsGridClickedOk = false;
    int FToolsGridClickedRow = 0;
    int FToolsGridColorCellLeft = 0;
    int FToolsGridColorCellSize = 0;

    QWidget* FViewsPanel = nullptr;
    QWidget* FOptionsPanel = nullptr;
    QWidget* FVisibilitiesPanel = nullptr;
    QTableWidget* FToolsGrid = nullptr;
    std::array<TAggButton*, ViewButtonCount> FViewButtons{};
    std::array<TAggButtonAction*, ViewButtonCount> FViewActions{};
    std::array<TAggButton*, VisibilityButtonCount> FVisibilityButtons{};
    std::array<TAggButtonAction*, VisibilityButtonCount> FVisibilityActions{};
    std::array<QPixmap*, 2> FToolsGridImages{};

    std::function<bool()> FOnInCompiling;
    std::function<IGCodeEditor*()> FOnActiveGCodeEditor;
};
