#pragma once
// The editor of the program's own settings. A tree on the left picks a page; each
// control edits the setting of its name in the settings handed in (the page hands in
// private copies) and every commit refreshes all controls, so that dependent controls
// follow at once. The rules live in osProgramSettingsRules; this frame only builds the
// widgets from the page table and carries texts, checks and items between the two.

#include "osCNCTypes.h"
#include "osNetDiscovery.h"
#include "osProgramSettingsAccess.h"
#include "osProgramSettingsLanguages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDialog;
class QSlider;
class TColorSwatch;
class TCustomDescriptionsModel;
class TEditColorComboBox;
class TGCodeEditor;
class TSpectraFrame;
class QTableView;
class QTableWidget;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QGridLayout;
class QVBoxLayout;
class QGroupBox;
class QTreeWidget;
class TMessagesManager;
class TProgramSettings;
struct TProgramSettingsControlInfo;
struct TProgramSettingControlState;

// What the editor reaches of the running program (the page fills it; unset parts do
// nothing).
struct TProgramSettingsMachine {
    std::function<TConnectionState()> ConnectionState;
    // Closes the board link; a running job is stopped first when the operator agrees.
    // False when he kept it (link and job stay).
    std::function<bool()> DisconnectBoard;
    // The board IP set-up, shown modally; the board search dialog unless replaced.
    std::function<std::unique_ptr<QDialog>(QWidget* Parent)> BoardIPDialog;
    // Switches the running program's language and retranslates every frame.
    std::function<void(const QString& Locale)> ChangeLanguage;
    // Where the background image chooser opens.
    QString MachineCustomizePath;
    // Where the theme choosers open (empty: the chooser's own start).
    QString ThemesPath;
};

class TProgramSettingsFrame : public QWidget {
    Q_OBJECT
public:
    // Messages and Settings are borrowed and must outlive the frame.
    TProgramSettingsFrame(TMessagesManager& Messages, TProgramSettings& Settings, QWidget* Parent = nullptr);
    ~TProgramSettingsFrame() override;

    // Every control from the settings, within FInUpdate; only what differs is touched.
    void UpdateControls();
    // The tree and the lists in the current language, keeping the page and the items.
    void DoRetranslate();
    // Commits an edit that was typed in but not left yet (SAVE without leaving it).
    void CommitPendingEdit();
    // The style's form colours, the section list in the style's letters.
    void UpdateTheme();

    QTreeWidget* PanelsView() const { return FPanelsView; }
    int NodeIndex() const { return FNodeIndex; }
    // The page of a panel number; null for a page that is not built.
    QWidget* Panel(int Number) const;

    void SetMachine(TProgramSettingsMachine Machine) { FMachine = std::move(Machine); }
    TAccessLevelsState AccessLevelsState() const { return FAccessLevelsState; }
    const TNetworkAdapterArray& NetworkAdapters() const { return FNetworkAdapters; }
    const std::vector<TLanguageInfo>& LanguageInfos() const { return FLanguageInfos; }
    // The catalogue header's text into the Language page.
    void UpdateLanguageInfo();
    // The local adapters into the Connection page's list.
    void UpdateNetworkAdapters();
    // The GCode View page's preview editor.
    TGCodeEditor* GCodeEditor() const { return FGCodeEditor; }

signals:
    // After a commit stored a value.
    void SettingsChanged();

private:
    struct TControl {
        const TProgramSettingsControlInfo* Info = nullptr;
        QLineEdit* Edit = nullptr;
        QComboBox* List = nullptr;
        QCheckBox* Check = nullptr;
        QLabel* Label = nullptr;
        QLabel* UnitLabel = nullptr;
        QLabel* AfterLabel = nullptr;
        QPushButton* Button = nullptr;
        TColorSwatch* Swatch = nullptr;
        QSlider* Slider = nullptr;
        QString Shown; // the edit's text of the last refresh
    };

    void BuildPages();
    QWidget* BuildPanel(int Number, const char* Name);
    // The parts of a page that are no settings (lists, buttons, notes).
    void BuildPanelExtras(int Number, QWidget* Panel, QVBoxLayout* Column);
    void BuildConnectionExtras(QWidget* Panel, QVBoxLayout* Column);
    void BuildAccessLevelsPanel(QWidget* Panel, QVBoxLayout* Column);
    void BuildLanguagePanel(QWidget* Panel, QVBoxLayout* Column);
    void BuildCustomDescriptionsPanel(QWidget* Panel, QVBoxLayout* Column);
    // The description grids' heights from the sheet shown: whole rows only.
    void SnapDescriptionGrids();
    void BuildGCodeViewExtras(QWidget* Panel, QVBoxLayout* Column);
    // The parts of the GCode View page that are no table controls.
    void UpdateGCodeView(const TProgramSettingControlState* RVBar, const TProgramSettingControlState* RZBar);
    void ColorMouseDown(TControl& Control);
    void TrackBarChange(TControl& Control, int Position);
    void EditorDefineColorMouseDown();
    void SpectraFrameChange(TSpectraFrame* Sender);
    void ThemeClick(bool Save);
    // The languages grid in the current language, the row of the language in use
    // selected (a selection by the program changes nothing).
    void RefreshLanguagesGrid();
    void LanguagesGridSelectCell(int Row);
    void UpdateAccessLevels();
    void ChangeIPClick();
    void PasswordExit(QLineEdit* Edit);
    void MasterPasswordButtonClick();
    void AccessLevelsGridClickCell(int Row, int Column);
    void AddControl(const TProgramSettingsControlInfo& Info, QWidget* Parent, QGridLayout* Grid, int Row);
    void RetranslateCaptions();
    void PanelsViewChange();
    void EditExit(TControl& Control);
    void ComboBoxClick(TControl& Control, int Index);
    void CheckBoxClick(TControl& Control, bool Checked);
    void ButtonClick(TControl& Control);
    TControl* FindControl(const QString& Name);

    TMessagesManager& FMessagesManager;
    TProgramSettings& FSettings;
    bool FInUpdate = false;
    bool FPanelsViewInUpdate = false;
    // An edit's commit is running (its refusal dialog may move the focus).
    bool FInCommit = false;
    bool FClosing = false;
    int FNodeIndex = 0;
    QTreeWidget* FPanelsView = nullptr;
    std::map<int, QWidget*> FPanels;
    std::vector<TControl> FControls;
    // Each sets one caption in the current language.
    std::vector<std::function<void()>> FCaptionSetters;
    QPointer<QLineEdit> FPendingEdit;

    TProgramSettingsMachine FMachine;
    TAccessLevelsState FAccessLevelsState = alst_MasterLocked;
    TNetworkAdapterArray FNetworkAdapters;
    QTreeWidget* FNetworkAdaptersView = nullptr;
    QLabel* FChangeIPLabel = nullptr;
    QPushButton* FChangeIPButton = nullptr;
    QLabel* FAccessLevelsInfo = nullptr;
    QPushButton* FMasterPasswordButton = nullptr;
    QLabel* FPasswordLabels[2] = {};
    QLineEdit* FPasswords[2] = {};
    QString FPasswordsShown[2];
    QTableWidget* FAccessLevelsGrid = nullptr;
    std::vector<TLanguageInfo> FLanguageInfos;
    QTableWidget* FLanguagesGrid = nullptr;
    QLabel* FLanguageInfo = nullptr;
    bool FLanguagesGridInUpdate = false;
    std::vector<TCustomDescriptionsModel*> FDescriptionModels; // children of the frame
    std::vector<QTableView*> FDescriptionViews;
    QLabel* FDescriptionsNote = nullptr;
    QTabWidget* FDescriptionsTabs = nullptr;
    TGCodeEditor* FGCodeEditor = nullptr; // a child of the frame
    TEditColorComboBox* FEditComboBox = nullptr;
    TColorSwatch* FEditorDefineColor = nullptr;
    TSpectraFrame* FRVSpectraFrame = nullptr;
    TSpectraFrame* FRZSpectraFrame = nullptr;
};
