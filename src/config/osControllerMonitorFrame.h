#pragma once
// The board monitor: nine sections on the left, the panel of the selected one on the
// right. The three grids are table views over models of ours that compute their texts on
// demand and commit a cell through setData: forcing values go to the board at once,
// descriptions into the page's copy of the custom messages. Board symbols are subscribed
// only while their section shows; block D is polled while the frame lives.

#include "osControllerMonitorRules.h"
#include "osIUpdateFrame.h"
#include "osKavroSymbolsTypes.h"
#include "osTargetKavro.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <initializer_list>

class IBoardDiagnostics;
class IMachineControl;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class TMessagesManager;
struct TBoardMonitorReadings;

// The grids' roles beyond Qt's own.
enum TMonitorGridRole {
    cmgr_CellKind = Qt::UserRole + 1, // TMonitorCellKind
    cmgr_LedLit,                      // bool
    cmgr_LedRedBorder,                // bool
    cmgr_Outlined,                    // bool: a forced analog value
    cmgr_EditorItems,                 // QStringList of a drop-down; absent: a line edit
    cmgr_Description,                 // bool: a description, stored as it is typed
    cmgr_Greyed,                      // bool: a forcing cell that cannot be used, in the button face
};
enum TMonitorCellKind { cmck_Text, cmck_Html, cmck_Led };

enum TMonitorGridKind { cmgk_Inputs, cmgk_Outputs, cmgk_Analog };

// One grid: 128 inputs, 128 outputs or 16 analog inputs, a row each (row r is number
// r + 1); the header is the view's.
class TControllerMonitorGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns of each kind.
    // clang-format off
    static constexpr int ciNr = 0, ciFeature = 1, ciState = 2, ciType = 3, ciForced = 4, ciDescription = 5,
                         ciCount = 6;
    static constexpr int coNr = 0, coFeature = 1, coState = 2, coForced = 3, coDescription = 4, coCount = 5;
    static constexpr int caNr = 0, caFeature = 1, caValue = 2, caForced = 3, caForcedValue = 4,
                         caDescription = 5, caCount = 6;
    // clang-format on

    // Diagnostics may be null (forcing writes nothing); Messages is the page's copy.
    TControllerMonitorGridModel(TMonitorGridKind Kind, bool CanForce, IBoardDiagnostics* Diagnostics,
                                TMessagesManager* Messages, const QString& Language,
                                QObject* Parent = nullptr);

    TMonitorGridKind Kind() const { return FKind; }
    bool CanForce() const { return FCanForce; }
    // The functions by the board settings (entries as the rules make them).
    void SetFeatures(const QStringList& Features);

    // A refresh of the digital grid: arrays that are not 128 long count as absent. Repaints
    // only the columns that show what changed (a forcing change repaints the state too);
    // First also repaints the columns that only change with the settings.
    void UpdateDigital(const JZW_BYTE_DynArray& State, const JZW_BYTE_DynArray& Forced, bool First);
    void UpdateAnalog(const JZW_DOUBLE_DynArray& Value, const JZW_BYTE_DynArray& Forced,
                      const JZW_DOUBLE_DynArray& ForcedValue, bool First);
    // All arrays of the grid are held.
    bool HasArrays() const;
    // Repaints every cell (after a retranslation).
    void RepaintAll();
    // Cells repainted by dataChanged since made (benchmarks and tests look at it).
    int64_t RepaintedCells() const { return FRepaintedCells; }

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // The cell's commit: always accepted.
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;

signals:
    // A description was stored in the copy.
    void DescriptionChanged();

private:
    bool IsForcingColumn(int Column) const;
    bool IsForcedValueColumn(int Column) const;
    int DescriptionColumn() const;
    QString DescriptionName(int Number) const;
    void RepaintColumns(std::initializer_list<int> Columns);

    TMonitorGridKind FKind;
    bool FCanForce;
    IBoardDiagnostics* FDiagnostics;
    TMessagesManager* FMessages;
    QString FLanguage;
    QStringList FFeatures;
    JZW_BYTE_DynArray FState;  // digital state
    JZW_BYTE_DynArray FForced; // digital forced state, analog forced flag
    JZW_DOUBLE_DynArray FValue;
    JZW_DOUBLE_DynArray FForcedValue;
    int64_t FRepaintedCells = 0;
};

// Draws the LED, the rich-text forcing cells and the red outline of a forced value, and
// edits with a drop-down or a line edit.
class TControllerMonitorGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override;
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};

// A 21 x 21 LED picture; the picture is only reassigned when the state changes.
class TMonitorLed : public QLabel {
    Q_OBJECT
public:
    explicit TMonitorLed(QWidget* Parent = nullptr);
    void SetOn(bool On);
    bool IsOn() const { return FOn; }

private:
    bool FOn = false;
};

class TControllerMonitorFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Messages is the hosting page's copy (not owned).
    TControllerMonitorFrame(IMachineControl& Control, TMessagesManager* Messages, QWidget* Parent = nullptr);
    // Removes every subscription of the frame and stops polling block D.
    ~TControllerMonitorFrame() override;

    // Focuses the section list and selects section 0.
    void OnShow();
    void SelectSection(int Section);
    // Hands the text of an open grid editor to its cell.
    void CommitPendingEdit();
    int Section() const { return FNodeIndex; }

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    void UpdateObjects() override;
    // The style's form colours; the section list in the style's letters.
    void UpdateTheme() override;

    bool CanForce() const { return FCanForce; }
    TControllerMonitorSmartSymbols SmartSymbols() const { return FSmartSymbols; }
    QTreeWidget* PanelsView() const { return FPanelsView; }
    QStackedWidget* Panels() const { return FPanels; }
    QTableView* Grid(TMonitorGridKind Kind) const { return FGrids[Kind]; }
    TControllerMonitorGridModel* GridModel(TMonitorGridKind Kind) const { return FModels[Kind]; }
    // The value label of an info row (0 "Order Code" ... 12 "CNC Core Version").
    QLabel* InfoValue(int Row) const { return FInfoValues[size_t(Row)]; }
    QLabel* FeaturesLabel() const { return FFeaturesLabel; }
    QLabel* SpindleVoltage() const { return FSpindleVoltage; }
    QLabel* MPGValue(int Index) const { return FMPGValues[size_t(Index)]; }
    QLabel* AnalogValue(int Index) const { return FAnalogValues[size_t(Index)]; }
    TMonitorLed* JogLed(int Index) const { return FJogLeds[size_t(Index)]; }
    QLabel* JogName(int Index) const { return FJogNames[size_t(Index)]; }
    QLabel* JogPulses() const { return FJogPulses; }
    TMonitorLed* HomingLed(int Index) const { return FHomingLeds[size_t(Index)]; }
    QLabel* Correction(int Index) const { return FCorrections[size_t(Index)]; }

    static constexpr int InfoRows = 13;

private:
    void BuildPanels();
    QWidget* BuildInfoPanel();
    QWidget* BuildGridPanel(TMonitorGridKind Kind);
    QWidget* BuildSpindlePanel();
    QWidget* BuildOverridePanel();
    QWidget* BuildJogPanel();
    QWidget* BuildHomingPanel();
    QWidget* BuildCorrectionPanel();
    void Retranslate();
    void SetSmartSymbols(TControllerMonitorSmartSymbols New);
    void UpdateFeaturesLists();
    void UpdatePanels();
    void UpdateInfoPanel(bool Connected, const TBoardMonitorReadings& Readings);
    void UpdateOverridePanel(bool Connected);
    void UpdateJogPanel(bool Missing, const TBoardMonitorReadings& Readings);

    IMachineControl& FControl;
    IBoardDiagnostics* FDiagnostics;
    TMessagesManager* FMessages;
    bool FCanForce = false;
    QString FCNCVersion;
    QString FCurrentLanguage;
    int FNodeIndex = 0;
    TControllerMonitorSmartSymbols FSmartSymbols = 0;
    std::array<bool, 3> FFirst{};
    JZW_DOUBLE_DynArray FOverrideAnalog;
    JZW_WORD_DynArray FOverrideMPG;
    bool FOverrideEnabled = true;
    TApplicationInfo FApplicationInfo;
    bool FApplicationInfoHeld = false;

    QTreeWidget* FPanelsView = nullptr;
    QStackedWidget* FPanels = nullptr;
    std::array<QTableView*, 3> FGrids{};
    std::array<TControllerMonitorGridModel*, 3> FModels{};
    std::array<QLabel*, InfoRows> FInfoCaptions{};
    std::array<QLabel*, InfoRows> FInfoValues{};
    QLabel* FFeaturesCaption = nullptr;
    QLabel* FFeaturesLabel = nullptr;
    QLabel* FSpindleTitle = nullptr;
    QLabel* FSpindleVoltage = nullptr;
    QLabel* FMPGTitle = nullptr;
    QLabel* FAnalogTitle = nullptr;
    std::array<QLabel*, kMonitorAnalogs> FMPGLabels{};
    std::array<QLabel*, kMonitorAnalogs> FMPGValues{};
    std::array<QLabel*, kMonitorAnalogs> FAnalogLabels{};
    std::array<QLabel*, kMonitorAnalogs> FAnalogValues{};
    std::array<TMonitorLed*, 11> FJogLeds{};
    std::array<QLabel*, 11> FJogNames{};
    std::array<QLabel*, 11> FJogLabels{};
    QLabel* FJogPulseLabel = nullptr;
    QLabel* FJogPulses = nullptr;
    std::array<TMonitorLed*, 7> FHomingLeds{};
    std::array<QLabel*, 7> FHomingLabels{};
    std::array<QLabel*, 6> FCorrectionLabels{};
    std::array<QLabel*, 6> FCorrections{};
};
