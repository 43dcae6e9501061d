#pragma once
// The editor of the program's own settings. A tree on the left picks a page; each
// control edits the setting of its name in the settings handed in (the page hands in
// private copies) and every commit refreshes all controls, so that dependent controls
// follow at once. The rules live in osProgramSettingsRules; this frame only builds the
// widgets from the page table and carries texts, checks and items between the two.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QGridLayout;
class QGroupBox;
class QTreeWidget;
class TMessagesManager;
class TProgramSettings;
struct TProgramSettingsControlInfo;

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

    QTreeWidget* PanelsView() const { return FPanelsView; }
    int NodeIndex() const { return FNodeIndex; }
    // The page of a panel number; null for a page that is not built.
    QWidget* Panel(int Number) const;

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
        QPushButton* Button = nullptr;
        QString Shown; // the edit's text of the last refresh
    };

    void BuildPages();
    QWidget* BuildPanel(int Number, const char* Name);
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
};
