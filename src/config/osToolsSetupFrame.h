#pragma once
// The tool changer's view of a tool table: one column per slot with its tool, the tool in
// the spindle, the collet's state and STOP. The operator assigns tools to slots, marks
// slots and starts the machine's tool-change macros through MDI.

#include "osExceptionUtils.h"
#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"
#include "osToolsSetupRules.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IMachineControl;
class QLabel;
class QScrollBar;
class QTableView;
class TAggButton;
class TAggButtonAction;

enum TToolsSetupAction {
    tsaClearSlot,
    tsaClearAllSlots,
    tsaManualLoadUnloadPosition,
    tsaManualRelease,
    tsaOpenCloseCart,
    tsaPickPlaceTool,
    tsaPresetTools,
    tsaStop,
    tsaCount
};

// The rows of the slots grid (one column per slot) and of the loaded-tool grid.
enum TATCRow { atrSlot, atrType, atrID, atrDiameter, atrLength, atrCount };

class TToolsSetupFrame;

// One column per slot; the row titles are the vertical header.
class TATCSlotsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TATCSlotsModel(TToolsSetupFrame& Frame);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    void Repaint();

private:
    TToolsSetupFrame& FFrame;
};

// Column 0 the titles, column 1 the spindle tool; row 0 spans both.
class TATCLoadedToolModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TATCLoadedToolModel(TToolsSetupFrame& Frame);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    void Repaint();

private:
    TToolsSetupFrame& FFrame;
};

class TToolsSetupFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // The slot count and the macro calls are read here, once.
    TToolsSetupFrame(IMachineControl& Control, TNGCTools& Tools, QWidget* Parent = nullptr);
    ~TToolsSetupFrame() override;

    TNGCTools& Tools() const { return FTools; }
    int Slots() const { return FSlots; }
    int SpindleTool() const { return FSpindleTool; }
    bool Marked(int Slot) const;
    // Marks or unmarks a slot holding a tool (an empty slot stays unmarked).
    void ToggleMark(int Slot);
    void UncheckAllSlots();
    TATCState State() const;
    const TATCMacroCalls& MacroCalls() const { return FCalls; }

    TAggButtonAction* Action(TToolsSetupAction Id) const { return FActions[size_t(Id)]; }
    // Runs an action when it is enabled.
    void ExecuteAction(TToolsSetupAction Id);
    void UpdateActions();

    QTableView* SlotsGrid() const { return FSlotsGrid; }
    QTableView* LoadedToolGrid() const { return FLoadedGrid; }
    QLabel* SpindleStateLabel() const { return FSpindleState; }
    QScrollBar* SlotsBar() const { return FBar; }
    TAggButton* StopButton() const { return FStopButton; }

    // Asked to create tool Number in Slot ("Add Tool"); answers whether it did. Unset: the
    // error message.
    std::function<bool(int Number, int Slot)> OnRequestAddNewTool;
    // Asked before a macro is sent: the host hands the table to the run, whose copy the
    // macro's compile reads; false sends nothing.
    std::function<bool()> OnMacroStarting;

    // Unmarks the slots that became empty and repaints both grids.
    void UpdateFields();

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // Commits (from the models): the change is made at once, a message opens after the
    // editor closed.
    void CommitSlotTool(int Slot, const QString& Text);
    void CommitSlotLength(int Slot, int Row, const QString& Text);
    void CommitLoadedTool(const QString& Text);
    void CommitLoadedLength(int Row, const QString& Text);
    bool LoadedGridEnabled() const { return FConnected; }

signals:
    // About to change the table for the operator: the host folds a job's booking in first,
    // so that the edit lands on the operator's table.
    void EditStarting();
    // A tool's value changed by the operator (Column: the tools library's column).
    void ToolEdited(int Index, int Column);
    // A tool was created ("Add Tool").
    void TableRestructured();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Retranslate();
    void SetLoadedTool(int ToolID);
    // Text is made once the host has handed the table on.
    void SendMacro(const std::function<QString()>& Text);
    void ArrangeColumns();
    // The titles' column: the widest title in the grids' letters, never under 100 px.
    int TitleColumnWidth() const;
    void BarMoved(int Value);
    bool SlotsEditing() const;
    bool LoadedEditing() const;

    IMachineControl& FControl;
    TNGCTools& FTools;
    std::unique_ptr<TNGCTools> FCache;
    int FSlots = 1;
    std::vector<bool> FMarked;
    TATCMacroCalls FCalls;
    TStateMachine FState = smDisconnected;
    int FSpindleTool = -1;
    bool FConnected = false;
    bool FInUpdateScrollBars = false;
    TRepeatedFailure FRefreshFailure;

    QLabel* FSlotsTitle = nullptr;
    QTableView* FSlotsGrid = nullptr;
    TATCSlotsModel* FSlotsModel = nullptr;
    QScrollBar* FBar = nullptr;
    QTableView* FLoadedGrid = nullptr;
    TATCLoadedToolModel* FLoadedModel = nullptr;
    QLabel* FSpindleTitle = nullptr;
    QLabel* FSpindleState = nullptr;
    QLabel* FStopTitle = nullptr;
    TAggButton* FStopButton = nullptr;
    std::array<TAggButtonAction*, tsaCount> FActions{};
};
