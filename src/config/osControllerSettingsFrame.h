#pragma once
// The board settings editor: a tree of 17 sections on the left, the chosen section's
// controls on the right, each control bound by its object name to one parameter of the
// set it is given (a private copy; the editor never saves). Every stored change re-reads
// the section through the refresh rules, so dependent controls follow at once. The Tool
// Change section holds the tool-change macro.
//
// The start runs in phases on zero-time timer ticks, so "Recovering Data..." paints
// first; until the last phase the refresh and the handlers do nothing.

#include "osControllerSettingsGrids.h"
#include "osControllerSettingsRules.h"
#include "osUnitsTypes.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TComponentsHashManager;
class TControllerSettings;
class IMachineControl;
class TGCodeEditor;
class TMessagesManager;
class TProgramSettings;
class TSwitchToggle;

class TControllerSettingsFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitPhaseCount = 5;

    // Settings and Messages are not owned and outlive the frame. ProgramSettings gives
    // the macro editor's appearance (may be null); the macro is read from MacrosPath.
    TControllerSettingsFrame(TMessagesManager* Messages, TControllerSettings* Settings,
                             const TProgramSettings* ProgramSettings, const QString& MacrosPath,
                             QWidget* Parent = nullptr);
    ~TControllerSettingsFrame() override;

    bool InInit() const { return FInInit; }
    int InitPhase() const { return FInitPhase; }

    // The machine the live read-outs come from (null: never live). Not owned.
    void SetMachineControl(IMachineControl* Control) { FControl = Control; }

    // Re-reads the current section from the set and applies its rules.
    void RefreshSection();
    // The live board read-outs: the scan laser rows and the override inputs.
    void UpdateObjects();
    // The style's form colours; the section list in the style's letters.
    void UpdateTheme();

    // EXPORT and IMPORT of the page: the edited set to and from a file the installer
    // picks. Import replaces the set only after a whole read.
    void SettingsExportDialogExecute();
    void SettingsImportDialogExecute();
    // A capture button ("<--") of linearisation row Tag + 1.
    void ScanLaserLinearizationCapture(int Tag);

    TBoardParameterGridModel* GridModel(TBoardGridKind Kind) const { return FGridModels[Kind]; }
    QTableView* GridView(TBoardGridKind Kind) const { return FGridViews[Kind]; }
    bool UpdateSymbolsEnabled() const { return FUpdateSymbolsEnabled; }

    // The section shown (0 to 16) and switching to another one as the tree does.
    int NodeIndex() const { return FNodeIndex; }
    void SelectSection(int Section);

    // The macro editor (null before phase 0 ran) and its text.
    TGCodeEditor* CustomMacroEditor() const { return FCustomMacroEditor; }
    QString MacroText() const;
    // What SAVE hands on: null when the file is missing or could not be read and nobody
    // typed, so the file is left as it is.
    QString MacroTextForSave() const;
    // "tool_change.ngc" exists but could not be read.
    bool MacroFileUnreadable() const { return FMacroFileUnreadable; }
    QString MacroFileName() const;

    // The program's "/dt" switch; read at creation.
    void SetTechnicianMode(bool On) { FDT = On; }
    // From now on the frame stores nothing and asks nothing (the page is going).
    void StopEditing();

    // A control by object name; null when there is none.
    QObject* FindControl(const QString& Name) const;
    QTreeWidget* PanelsView() const { return FPanelsView; }
    // The corrections of the last refresh, for the log and tests.
    const QStringList& LastCorrections() const { return FLastCorrections; }

protected:
    void hideEvent(QHideEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TTranslatedText {
        QPointer<QObject> Target;
        QString English;
    };

    void BuildControls();
    QWidget* BuildSectionPanel(int Section);
    void AddTranslated(QObject* Target, const QString& English);
    void ConnectHandlers();
    void RunInitPhase();
    void RetranslateControls();
    // The scan laser's note in its blue, readable on the form.
    void UpdateScanLaserInfo();
    void RefillList(QComboBox* Combo, const QStringList& Items);
    void ApplyDisplay(const TBoardSettingsSectionDisplay& Display);
    void LoadMacro();

    void EditExit(QLineEdit* Edit);
    void ComboActivated(QComboBox* Combo, int Index);
    void StoreFlag(QObject* Control, bool On);
    void PanelsViewChanged();
    void BuildGrids();
    void BuildOverrideInputsPanel();
    void OverridesTabChanged(int Index);
    void FitGridRows(TBoardGridKind Kind);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TMessagesManager* FMessagesManager;
    TControllerSettings* FSettings;
    const TProgramSettings* FProgramSettings;
    QString FMacrosPath;
    bool FDT = false;
    TUnitsMode FUnitsMode = unmdMM;

    bool FInInit = true;
    int FInitPhase = 0;
    bool FInUpdate = false;
    bool FInHandler = false;
    bool FPanelsViewInUpdate = false;
    bool FStopped = false;
    int FNodeIndex = 0;
    bool FMacroFileUnreadable = false;
    bool FMacroFileMissing = false;
    int FSpindlePictureTag = 0;
    QStringList FLastCorrections;
    QHash<QString, int> FGridRows;
    IMachineControl* FControl = nullptr;
    // The messages' language of the grid descriptions, taken at creation.
    QString FCurrentLanguage;
    std::array<TBoardParameterGridModel*, 4> FGridModels{};
    std::array<QTableView*, 4> FGridViews{};
    QWidget* FOverrideInputsPanel = nullptr;
    bool FUpdateSymbolsEnabled = false;
    std::vector<double> FUpdateAnalogInputsValue;
    std::vector<uint16_t> FUpdateMPGInputsValue;

    std::unique_ptr<TComponentsHashManager> FComponentsHashManager;
    std::vector<TTranslatedText> FTexts;
    std::vector<std::pair<QPointer<QComboBox>, int>> FFixedLists;
    QTreeWidget* FPanelsView = nullptr;
    QStackedWidget* FSections = nullptr;
    QWidget* FInitializationDataPanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    TGCodeEditor* FCustomMacroEditor = nullptr;
};
