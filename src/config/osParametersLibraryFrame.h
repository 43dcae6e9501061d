#pragma once
// The parameters library: the numbered G-code parameters of a table in four tabs (Input,
// Shared, System, Protected), one grid each, and a "Go to Parameter" field. Edits go into
// the table given (the page's copy).

#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class TNGCParameters;
class TParametersLibraryFrame;

class TParametersModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TParametersModel(TParametersLibraryFrame& Frame, TNGCParameters& Parameters, int Tab);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    int Number(int Row) const;
    void Refresh();

private:
    TParametersLibraryFrame& FFrame;
    TNGCParameters& FParameters;
    int FTab;
};

class TParametersLibraryFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int RowHeight = 23;

    // State answers the machine state (CanSave); Feature5 whether the access level lets
    // the protected section be changed.
    TParametersLibraryFrame(TNGCParameters& Parameters, std::function<TStateMachine()> State,
                            std::function<bool()> Feature5, QWidget* Parent = nullptr);
    ~TParametersLibraryFrame() override;

    bool CanSave() const { return FCanSave; }
    bool CanGoToNextParameter() const { return FCanGoToNext; }
    bool CanGoToPrevParameter() const { return FCanGoToPrev; }
    void GoToNextParameter();
    void GoToPrevParameter();
    // As typed in the go-to field (its checks and messages included).
    void GoToParameterText(const QString& Text);
    int GoToParameter() const { return FGoToParameter; }
    bool Feature5() const { return FFeature5 ? FFeature5() : true; }

    QTabWidget* Tabs() const { return FTabs; }
    QTableView* Grid(int Tab) const { return FGrids[size_t(Tab)]; }
    TParametersModel* Model(int Tab) const { return FModels[size_t(Tab)]; }
    QLineEdit* GoToField() const { return FGoTo; }
    int CurrentTab() const;
    // The shown grid's selected row (1-based), 0 without one.
    int SelectedRow() const;
    void SelectRow(int Tab, int Row);

    // Every grid shows the table again (after outside changes).
    void Repaint();
    // Refreshes the go-to field and next/previous.
    void UpdateObjectsInternal();
    // A value entry that was refused; its message shows once the editor closed.
    void PostFormatMessage(const QString& Text);

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    void UpdateObjects() override;
    // The style's form colours.
    void UpdateTheme() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Retranslate();
    void Step(int Direction);
    void CentreRow(int Tab, int Row);

    TNGCParameters& FParameters;
    std::function<TStateMachine()> FState;
    std::function<bool()> FFeature5;
    int FGoToParameter = 100;
    bool FCanGoToNext = false;
    bool FCanGoToPrev = false;
    bool FCanSave = false;
    bool FInUpdate = false;
    QTabWidget* FTabs = nullptr;
    std::array<QTableView*, 4> FGrids{};
    std::array<TParametersModel*, 4> FModels{};
    QLineEdit* FGoTo = nullptr;
    QLabel* FGoToLabel = nullptr;
};
