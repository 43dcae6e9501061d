#pragma once
// The tools library: a grid with one row per tool of a tool table, edited in place, and
// under it the panel of the selected tool's type with its dimensions. Hosts (the tool
// management pages) save and cancel; the frame tells them whether the machine state lets
// them save (CanSave, computed on every refresh).

#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"
#include "osNGCTools.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class TSVGImage;

enum TToolsLibraryAction {
    tlaAdd,
    tlaInsert,
    tlaDelete,
    tlaSort,
    tlaDisableAllTools,
    tlaDisableAllSlots,
    tlaSortToolID,
    tlaSortSlotID,
    tlaSortToolType,
    tlaSortDiameter,
    tlaSortLength,
    tlaCount
};

class TToolsLibraryFrame;

// The grid's model: texts on demand, setData commits through the rules.
class TToolsLibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TToolsLibraryModel(TToolsLibraryFrame& Frame, TNGCTools& Tools, bool UseSlotID);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    // The table changed under the model: the rows again when their number changed, else
    // every cell.
    void Refresh();

private:
    TToolsLibraryFrame& FFrame;
    TNGCTools& FTools;
    bool FUseSlotID;
    int FRows = 0;
};

class TToolsLibraryFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // State answers the machine state (CanSave); UseSlotID: the changer's slots are in use.
    TToolsLibraryFrame(TNGCTools& Tools, bool UseSlotID, std::function<TStateMachine()> State,
                       QWidget* Parent = nullptr);
    ~TToolsLibraryFrame() override;

    bool CanSave() const { return FCanSave; }
    bool UseSlotID() const { return FUseSlotID; }
    TNGCTools& Tools() const { return FTools; }

    QAction* Action(TToolsLibraryAction Id) const { return FActions[size_t(Id)]; }
    // Runs an action (nothing while a cell is being edited or when it is disabled).
    void ExecuteAction(TToolsLibraryAction Id);
    // Each action's enabled state from the table.
    void UpdateActions();

    // The selected row's tool index; -1 without one.
    int SelectedToolIndex() const;
    void SelectTool(int Index, int Column = 1);

    QTableView* Grid() const { return FGrid; }
    TToolsLibraryModel* Model() const { return FModel; }
    QWidget* EmptyPanel() const { return FEmptyPanel; }
    QLabel* EmptyTopLabel() const { return FEmptyTop; }
    QPushButton* AddLargeButton() const { return FAddLarge; }
    QWidget* ParametersPanel() const { return FParametersPanel; }
    QComboBox* ToolTypeSelector() const { return FToolType; }
    QStackedWidget* TypePanels() const { return FTypePanels; }
    QMenu* PopupMenu() const { return FPopup; }
    // The value field Field of the panel of Type; null when there is none.
    QLineEdit* ValueEdit(TNGCToolType Type, int Field) const;

    // Shows the table as it is now.
    void UpdateView();

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    // Recomputes CanSave and the actions; repaints when someone else changed the table.
    void UpdateObjects() override;
    // The style's form colours.
    void UpdateTheme() override;

    // A message of a commit, shown after the editor has closed.
    void PostMessage(int Kind, const QString& Text);

signals:
    // About to change the table for the operator: the host folds a job's booking in first,
    // so that the edit lands on the operator's table.
    void EditStarting();
    // The operator changed a tool's value (Column: a grid column; the type panel's fields
    // report the column of the value they share, else -1).
    void ToolEdited(int Index, int Column);
    // Rows were added, removed or reordered by an action.
    void TableRestructured();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TTypePanel {
        QWidget* Page = nullptr;
        std::vector<QLineEdit*> Edits;
        std::vector<QLabel*> Labels;
        TSVGImage* Picture = nullptr;
    };
    void BuildTypePanels();
    void Retranslate();
    void UpdateToolParameters();
    void UpdateParameterLabels();
    void EditExit(TNGCToolType Type, int Field);
    void ToolTypeChange(int Index);
    void TableChanged();
    bool Editing() const;

    TNGCTools& FTools;
    std::unique_ptr<TNGCTools> FCache;
    bool FUseSlotID;
    std::function<TStateMachine()> FState;
    int FUpdateCount = 0;
    bool FCanSave = false;

    QWidget* FEmptyPanel = nullptr;
    QLabel* FEmptyTop = nullptr;
    QLabel* FEmptyBottom = nullptr;
    QPushButton* FAddLarge = nullptr;
    QWidget* FToolsPanel = nullptr;
    QTableView* FGrid = nullptr;
    TToolsLibraryModel* FModel = nullptr;
    QWidget* FParametersPanel = nullptr;
    QLabel* FParametersTitle = nullptr;
    QComboBox* FToolType = nullptr;
    QStackedWidget* FTypePanels = nullptr;
    std::vector<TTypePanel> FPanels; // ToolTypeSelectorCount, then the "not implemented" page
    QLabel* FNotImplemented = nullptr;
    QMenu* FPopup = nullptr;
    std::array<QAction*, tlaCount> FActions{};
};
