#pragma once
// The machine model editor: a tree of the model's six sections and their parts, the info
// panel of the selected section or part, and the editor's actions. It edits the 3D view's
// own model, so every change shows in the view at once; a part picked in the view is
// selected in the tree. Files chosen for the model are copied into the machine's vm folder.

#include "osIUpdateFrame.h"
#include "osVMSetupRules.h"

#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVMManager;

class TVMSetupFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // The frame's width as designed; the page gives it this much.
    static constexpr int DesignedWidth = 440;

    // VM: the model edited (hooks set here, cleared in the destructor; null: an empty,
    // disabled editor). VmFolder answers the machine's vm folder.
    TVMSetupFrame(TVMManager* VM, std::function<QString()> VmFolder, QWidget* Parent = nullptr);
    ~TVMSetupFrame() override;

    QAction* Action(TVMSetupAction Action) const { return FActions[size_t(Action)]; }
    // Runs an action's update handler (all: UpdateActions), then the action when enabled.
    void UpdateActions();
    void ExecuteAction(TVMSetupAction Action);

    QTreeWidget* TreeView() const { return FTree; }
    QTreeWidgetItem* RootNode(int Section) const { return FRootNodes[size_t(Section)]; }
    QWidget* PartInfoPanel() const { return FPartInfoPanel; }
    QWidget* GeometryInfoPanel() const { return FGeometryInfoPanel; }
    QLabel* StatusLine1() const { return FStatus1; }
    QLabel* StatusLine2() const { return FStatus2; }
    QLineEdit* Edit(bool Root, TVMEntryField Field) const;
    QCheckBox* Check(TVMCheckField Field) const;
    QPushButton* ColorSwatch() const { return FColorSwatch; }
    QLabel* PartInfoTitle() const { return FPartTitle; }

    // The record selected in the tree (a copy; none: type undefined).
    TMachinePartInfo SelectedRecord() const;
    // Selects a part's node and expands its section; false when no node carries UID.
    bool SelectPart(const QUuid& UID);
    void SelectRoot(int Section);

    // Commits the focused entry field to the record it shows (before anything else is
    // shown in its place).
    void CommitPendingEdit();

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    void UpdateObjects() override {}
    // The style's form colours; the parts list in the style's letters.
    void UpdateTheme() override;

private:
    struct TEditField {
        QLineEdit* Edit = nullptr;
        TVMEntryField Field = vmef_OffsetX;
        bool Root = false;
        QString Shown;
    };

    void BuildControls();
    void Retranslate();
    void RebuildTree();
    // KeepTyped: a focused field's typed text stays while the same record is shown.
    void ShowInfo(bool KeepTyped = true);
    void EditExit(TEditField& Field);
    void CheckClicked(TVMCheckField Field, bool Checked);
    void ColorClicked();
    void PickedPartChange(const QUuid& UID);
    void SelectionChanged();
    // The record the panels show, looked up again (null when gone).
    PMachinePartInfo ShownRecord() const;
    PMachinePartInfo RecordOf(const QTreeWidgetItem* Item) const;
    void ApplyRecord(const TMachinePartInfo& Record);
    QString VmFolder() const;

    void Save();
    void AddGeometries();
    void ReplaceGeometry();
    void MoveTo(int Section);

    TVMManager* FVM;
    std::weak_ptr<const void> FVMLife; // the 3D view, and its manager, may go first
    std::function<QString()> FVmFolder;
    bool FInUpdate = false;
    bool FInCommit = false;
    QUuid FShownUID; // parts
    int FShownRootSection = -1;

    std::array<QAction*, VMSetupActionCount> FActions{};
    QTreeWidget* FTree = nullptr;
    std::array<QTreeWidgetItem*, MachineSectionCount> FRootNodes{};
    QLabel* FStatus1 = nullptr;
    QLabel* FStatus2 = nullptr;
    QWidget* FPartInfoPanel = nullptr;
    QWidget* FGeometryInfoPanel = nullptr;
    QLabel* FPartTitle = nullptr;
    QWidget* FSlaveOfRow = nullptr;
    QWidget* FDirectionRow = nullptr;
    std::vector<TEditField> FEdits;
    std::array<QCheckBox*, 6> FChecks{};
    QPushButton* FColorSwatch = nullptr;
    // Captions set by Retranslate.
    std::vector<std::pair<QLabel*, const char*>> FCaptions;
    std::vector<std::pair<QCheckBox*, const char*>> FCheckCaptions;
};
