/*
 * Edits the machine model through a tree and two info panels. The tree has one bold root node per
 * section, with one child node per part. The section panel holds offsets and slave/direction
 * boxes; the part panel holds name, offsets, scale, colour, visibility and edges. The model's
 * structure hook runs RebuildTree, then ShowInfo, then UpdateActions; a tree selection first
 * commits any pending typed value, then refills the panels. Every edit, box or colour builds a
 * changed copy of the shown record and hands it to PartModify. FInUpdate stops signals raised
 * while widgets are filled in code from feeding back, and FInCommit stops a field from being
 * committed twice. Actions come from the name table and all run through ExecuteAction, which
 * commits pending text and rechecks enabled state first.
 */
#include "osVMSetupFrame.h"

#include "osConfigLog.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osStyledWidgets.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"
#include "osVMGeometryFiles.h"
#include "osVMManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Only part nodes carry a UID. Both roots and parts carry their section index, and RecordOf uses a
// node's parent to tell a root from a part.
constexpr int VMUidRole = Qt::UserRole;
constexpr int VMSectionRole = Qt::UserRole + 1;

// clang-format off
const struct { TVMSetupAction Action; const char* Name; } VMActionNames[] = {
    {vmsa_New, "NewAction"}, {vmsa_Save, "SaveAction"}, {vmsa_Add, "AddGeometryAction"},
    {vmsa_Delete, "DeleteGeometryAction"}, {vmsa_Replace, "ReplaceGeometryAction"},
    {vmsa_HideAll, "HideAllGeometriesAction"}, {vmsa_ShowAll, "ShowAllGeometriesAction"},
    {vmsa_MoveTo, "MoveToAction"}, {vmsa_MoveToFixed, "MoveToFixedAction"},
    {vmsa_MoveToAxisX, "MoveToAxisXAction"}, {vmsa_MoveToAxisY, "MoveToAxisYAction"},
    {vmsa_MoveToAxisZ, "MoveToAxisZAction"}, {vmsa_MoveToMaster, "MoveToMasterAction"},
    {vmsa_MoveToSlave, "MoveToSlaveAction"},
};
// clang-format on

const QString VMGeometryFilter = QStringLiteral("Geometry (*.stl)");

// Sums the triangle counts of every mesh object, in 64 bits; a part without a mesh counts 0.
int64_t VMFacesOf(const TMachinePartInfo& Part) {
    int64_t faces = 0;
    if (Part.Mesh)
        for (const TGLMeshObject& object : Part.Mesh->MeshObjects())
            faces += int64_t(object.TriangleCount());
    return faces;
}

// Takes red from the low byte, then green, then blue: 0x00336699 gives rgb(153, 102, 51).
QString VMSwatchStyle(TColor Color) {
    const uint32_t c = uint32_t(Color);
    return QStringLiteral("background-color: rgb(%1, %2, %3);")
        .arg(c & 0xFF)
        .arg((c >> 8) & 0xFF)
        .arg((c >> 16) & 0xFF);
}

} // namespace

// Actions are made before BuildControls, and root nodes after it, because they need FTree.
// SelectRoot(0) fires a selection change that fills the panels, and Retranslate then sets every
// caption and rebuilds the tree once more.
TVMSetupFrame::TVMSetupFrame(TVMManager* VM, std::function<QString()> VmFolder, QWidget* Parent)
    : QWidget(Parent), FVM(VM), FVmFolder(std::move(VmFolder)) {
    setObjectName(QStringLiteral("VMSetupFrame"));
    for (const auto& a : VMActionNames) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(a.Name));
        const TVMSetupAction id = a.Action;
        // The action id is captured by value, so each QAction runs its own entry of the table.
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(id)] = action;
    }
    BuildControls();
    for (int s = 0; s < MachineSectionCount; ++s) {
        auto* root = new QTreeWidgetItem(FTree);
        // A root node gets the section role only; RecordOf maps it to the list's root record for
        // that section.
        root->setData(0, VMSectionRole, s);
        QFont font = root->font(0);
        font.setBold(true);
        root->setFont(0, font);
        FRootNodes[size_t(s)] = root;
    }
    if (FVM) {
        // The weak token lets the destructor tell whether the manager still exists before touching
        // its hooks.
        FVMLife = FVM->Life();
        // These assignments replace any hooks set before; the destructor clears them again.
        FVM->OnChangedStructure = [this](TVMManager*) { RebuildTree(); };
        FVM->OnPickedPartChange = [this](TVMManager*, const QUuid& UID) { PickedPartChange(UID); };
    }
    UpdateActions();
    RebuildTree();
    SelectRoot(0);
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

TVMSetupFrame::~TVMSetupFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // When the token has expired, the manager is gone, so its hooks are left alone.
    if (FVMLife.expired())
        FVM = nullptr;
    if (FVM) {
        FVM->OnChangedStructure = nullptr;
        FVM->OnPickedPartChange = nullptr;
    }
    // Clearing the tree emits selection changes; with FInUpdate set, SelectionChanged and ShowInfo
    // return at once instead of reading a half-torn tree.
    FInUpdate = true;
    FTree->clear();
}

// The local lambdas register each widget as it is made. Captions and check texts are stored
// untranslated for Retranslate, edits go into FEdits with their field and panel, and checks are
// indexed by field in FChecks.
void TVMSetupFrame::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("TreeView"));
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    layout->addWidget(FTree, 1);

    FStatus1 = new QLabel(this);
    FStatus1->setObjectName(QStringLiteral("StatusLine1"));
    FStatus2 = new QLabel(this);
    FStatus2->setObjectName(QStringLiteral("StatusLine2"));
    for (QLabel* status : {FStatus1, FStatus2}) {
        status->setTextFormat(Qt::RichText);
        layout->addWidget(status);
    }

    const auto caption = [this](QWidget* Parent, const char* Text) {
        auto* label = new QLabel(Parent);
        FCaptions.emplace_back(label, Text);
        return label;
    };
    // Root tells the two offset sets apart: vmef_OffsetX exists once in the section panel (Root
    // true) and once in the part panel (Root false).
    const auto edit = [this](QWidget* Parent, const char* Name, TVMEntryField Field, bool Root) {
        auto* e = new QLineEdit(Parent);
        e->setObjectName(QLatin1String(Name));
        FEdits.push_back(TEditField{e, Field, Root, QString()});
        return e;
    };
    const auto check = [this](QWidget* Parent, const char* Name, TVMCheckField Field, const char* Text) {
        auto* box = new QCheckBox(Parent);
        box->setObjectName(QLatin1String(Name));
        FCheckCaptions.emplace_back(box, Text);
        // Six check fields are created here, filling each slot of the six-element array.
        FChecks[size_t(Field)] = box;
        // QCheckBox::clicked fires only on user action, not on setChecked, so ShowInfo can set the
        // boxes without calling CheckClicked.
        connect(box, &QCheckBox::clicked, this,
                [this, Field](bool Checked) { CheckClicked(Field, Checked); });
        return box;
    };

    // The section's panel.
    FPartInfoPanel = new QWidget(this);
    FPartInfoPanel->setObjectName(QStringLiteral("PartInfoPanel"));
    {
        auto* grid = new QGridLayout(FPartInfoPanel);
        FPartTitle = new QLabel(FPartInfoPanel);
        FPartTitle->setObjectName(QStringLiteral("PartInfoTitle"));
        QFont bold = FPartTitle->font();
        bold.setBold(true);
        FPartTitle->setFont(bold);
        grid->addWidget(FPartTitle, 0, 0, 1, 2);
        grid->addWidget(caption(FPartInfoPanel, "Offset X"), 1, 0);
        grid->addWidget(edit(FPartInfoPanel, "PartOffsetXEdit", vmef_OffsetX, true), 1, 1);
        grid->addWidget(caption(FPartInfoPanel, "Offset Y"), 2, 0);
        grid->addWidget(edit(FPartInfoPanel, "PartOffsetYEdit", vmef_OffsetY, true), 2, 1);
        grid->addWidget(caption(FPartInfoPanel, "Offset Z"), 3, 0);
        grid->addWidget(edit(FPartInfoPanel, "PartOffsetZEdit", vmef_OffsetZ, true), 3, 1);
        FSlaveOfRow = new QWidget(FPartInfoPanel);
        auto* slaveRow = new QHBoxLayout(FSlaveOfRow);
        slaveRow->setContentsMargins(0, 0, 0, 0);
        slaveRow->addWidget(caption(FSlaveOfRow, "Slave Of"));
        slaveRow->addWidget(check(FSlaveOfRow, "SlaveOfXCheckBox", vmcf_SlaveX, "X"));
        slaveRow->addWidget(check(FSlaveOfRow, "SlaveOfYCheckBox", vmcf_SlaveY, "Y"));
        slaveRow->addWidget(check(FSlaveOfRow, "SlaveOfZCheckBox", vmcf_SlaveZ, "Z"));
        grid->addWidget(FSlaveOfRow, 4, 0, 1, 2);
        FDirectionRow = new QWidget(FPartInfoPanel);
        auto* directionRow = new QHBoxLayout(FDirectionRow);
        directionRow->setContentsMargins(0, 0, 0, 0);
        directionRow->addWidget(caption(FDirectionRow, "Direction"));
        directionRow->addWidget(check(FDirectionRow, "InverseCheckBox", vmcf_Inverse, "Inverse"));
        grid->addWidget(FDirectionRow, 5, 0, 1, 2);
    }
    layout->addWidget(FPartInfoPanel);

    // The part's panel.
    FGeometryInfoPanel = new QWidget(this);
    FGeometryInfoPanel->setObjectName(QStringLiteral("GeometryInfoPanel"));
    {
        auto* grid = new QGridLayout(FGeometryInfoPanel);
        int row = 0;
        grid->addWidget(caption(FGeometryInfoPanel, "Name"), row, 0);
        grid->addWidget(edit(FGeometryInfoPanel, "NameEdit", vmef_Name, false), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Offset X"), row, 0);
        grid->addWidget(edit(FGeometryInfoPanel, "OffsetXEdit", vmef_OffsetX, false), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Offset Y"), row, 0);
        grid->addWidget(edit(FGeometryInfoPanel, "OffsetYEdit", vmef_OffsetY, false), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Offset Z"), row, 0);
        grid->addWidget(edit(FGeometryInfoPanel, "OffsetZEdit", vmef_OffsetZ, false), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Scale"), row, 0);
        grid->addWidget(edit(FGeometryInfoPanel, "ScaleEdit", vmef_Scale, false), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Color"), row, 0);
        FColorSwatch = new QPushButton(FGeometryInfoPanel);
        FColorSwatch->setObjectName(QStringLiteral("ColorSwatch"));
        // Without focus, a click on the swatch leaves the keyboard focus in whatever entry field
        // had it.
        FColorSwatch->setFocusPolicy(Qt::NoFocus);
        connect(FColorSwatch, &QPushButton::clicked, this, [this] { ColorClicked(); });
        grid->addWidget(FColorSwatch, row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Visibility"), row, 0);
        grid->addWidget(check(FGeometryInfoPanel, "VisibleCheckBox", vmcf_Visible, "Visible"), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Edges Angle"), row, 0);
        grid->addWidget(edit(FGeometryInfoPanel, "EdgesAngleEdit", vmef_EdgesAngle, false), row++, 1);
        grid->addWidget(caption(FGeometryInfoPanel, "Edges Visibility"), row, 0);
        grid->addWidget(check(FGeometryInfoPanel, "EdgesVisibleCheckBox", vmcf_EdgesVisible, "Visible"),
                        row++, 1);
    }
    layout->addWidget(FGeometryInfoPanel);

    for (TEditField& f : FEdits) {
        QLineEdit* e = f.Edit;
        // The field is found again by its QLineEdit pointer each time the editor is left, rather
        // than held as a reference into FEdits.
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            for (TEditField& field : FEdits)
                if (field.Edit == e)
                    EditExit(field);
        });
    }
    // Both panels stay hidden until ShowInfo chooses one for the selection.
    FPartInfoPanel->hide();
    FGeometryInfoPanel->hide();
}

// Linear search; it returns null for pairs that were never built, such as Root true with
// vmef_Name, because the section panel has offsets only.
QLineEdit* TVMSetupFrame::Edit(bool Root, TVMEntryField Field) const {
    for (const TEditField& f : FEdits)
        if (f.Root == Root && f.Field == Field)
            return f.Edit;
    return nullptr;
}

QCheckBox* TVMSetupFrame::Check(TVMCheckField Field) const {
    return FChecks[size_t(Field)];
}

// Stored source texts are passed through ZTr again on each language change; the part rows are
// rebuilt as well.
void TVMSetupFrame::Retranslate() {
    for (const auto& [label, text] : FCaptions)
        label->setText(ZTr(text));
    for (const auto& [box, text] : FCheckCaptions)
        box->setText(ZTr(text));
    // clang-format off
    const std::pair<TVMSetupAction, const char*> captions[] = {
        {vmsa_New, "NEW\r\nMACHINE"}, {vmsa_Save, "SAVE\r\nMACHINE"}, {vmsa_Add, "ADD"},
        {vmsa_Delete, "DELETE"}, {vmsa_Replace, "REPLACE"}, {vmsa_MoveTo, "MOVE TO..."},
        {vmsa_HideAll, "HIDE\r\nGEOMETRIES"}, {vmsa_ShowAll, "SHOW\r\nGEOMETRIES"},
        {vmsa_MoveToFixed, "FIXED"}, {vmsa_MoveToAxisX, "X-AXIS"}, {vmsa_MoveToAxisY, "Y-AXIS"},
        {vmsa_MoveToAxisZ, "Z-AXIS"}, {vmsa_MoveToMaster, "MASTER"}, {vmsa_MoveToSlave, "SLAVE"},
    };
    // clang-format on
    for (const auto& [action, text] : captions)
        FActions[size_t(action)]->setText(ZTr(text));
    for (int s = 0; s < MachineSectionCount; ++s)
        FRootNodes[size_t(s)]->setText(0, VMTreeRootRow(s).Text);
    RebuildTree();
}

// ---- the tree ----------------------------------------------------------------------------

void TVMSetupFrame::RebuildTree() {
    // Child items are kept by position. Surplus items are removed from the end, missing ones are
    // added at the end, and each kept item is rewritten with the part now at its index.
    if (FInUpdate)
        return;
    // Adding, removing or rewriting items can change the selection; the guard holds
    // SelectionChanged off until the single ShowInfo at the end.
    FInUpdate = true;
    const QColor dimmed = palette().color(QPalette::Disabled, QPalette::Text);
    for (int s = 0; s < MachineSectionCount; ++s) {
        QTreeWidgetItem* root = FRootNodes[size_t(s)];
        const TMachinePartType type = MachinePartType(s);
        // With no manager the count is 0, so every part node is removed and FVM is never read
        // inside the loop.
        const int count = FVM ? FVM->MachinePartsList().GetCount(type) : 0;
        while (root->childCount() < count)
            new QTreeWidgetItem(root);
        while (root->childCount() > count)
            delete root->takeChild(root->childCount() - 1);
        for (int i = 0; i < count; ++i) {
            const TMachinePartInfo part = FVM->MachinePartsList().GetParts(type, i);
            QTreeWidgetItem* node = root->child(i);
            node->setData(0, VMUidRole, QVariant::fromValue(part.PartUID));
            node->setData(0, VMSectionRole, s);
            const TVMTreeRow row = VMTreePartRow(part);
            node->setText(0, row.Text);
            QFont font = node->font(0);
            font.setItalic(row.Unnamed);
            node->setFont(0, font);
            // Unnamed parts show in italics with the disabled text colour; an empty brush puts
            // named parts back to the default colour.
            node->setForeground(0, row.Unnamed ? QBrush(dimmed) : QBrush());
        }
    }
    FInUpdate = false;
    ShowInfo();
}

// An out-of-range section role gives null; a parentless item is a section root; otherwise the part
// is looked up by UID, giving null when it is gone.
PMachinePartInfo TVMSetupFrame::RecordOf(const QTreeWidgetItem* Item) const {
    if (!FVM || !Item)
        return nullptr;
    const int section = Item->data(0, VMSectionRole).toInt();
    if (section < 0 || section >= MachineSectionCount)
        return nullptr;
    if (!Item->parent())
        return FVM->MachinePartsList().Root(section);
    return FVM->MachinePartsList().Find(Item->data(0, VMUidRole).value<QUuid>());
}

// An empty selection or a record that no longer exists gives a freed record rather than null, so
// callers always get a value.
TMachinePartInfo TVMSetupFrame::SelectedRecord() const {
    const QList<QTreeWidgetItem*> selected = FTree->selectedItems();
    if (const PMachinePartInfo record = RecordOf(selected.isEmpty() ? nullptr : selected.first()))
        return *record;
    TMachinePartInfo none;
    none.Free();
    return none;
}

// A null UID returns false without searching. Selecting the node fires itemSelectionChanged, which
// commits pending text and refills the panels.
bool TVMSetupFrame::SelectPart(const QUuid& UID) {
    if (UID.isNull())
        return false;
    for (QTreeWidgetItem* root : FRootNodes)
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* node = root->child(i);
            if (node->data(0, VMUidRole).value<QUuid>() != UID)
                continue;
            FTree->clearSelection();
            node->setSelected(true);
            FTree->setCurrentItem(node);
            root->setExpanded(true);
            FTree->scrollToItem(node);
            return true;
        }
    return false;
}

void TVMSetupFrame::SelectRoot(int Section) {
    if (Section < 0 || Section >= MachineSectionCount)
        return;
    FTree->clearSelection();
    FRootNodes[size_t(Section)]->setSelected(true);
    FTree->setCurrentItem(FRootNodes[size_t(Section)]);
}

// Commits before selecting, since the new selection would replace the shown record.
void TVMSetupFrame::PickedPartChange(const QUuid& UID) {
    if (UID.isNull())
        return;
    // A value typed for the part shown goes to that part, not to the one picked.
    CommitPendingEdit();
    SelectPart(UID);
}

// Ignored while the tree is filled in code or cleared in the destructor.
void TVMSetupFrame::SelectionChanged() {
    if (FInUpdate)
        return;
    CommitPendingEdit();
    ShowInfo();
    UpdateActions();
}

// ---- the panels --------------------------------------------------------------------------

PMachinePartInfo TVMSetupFrame::ShownRecord() const {
    // A shown section root takes precedence over a UID; for a part, the list is searched again, so
    // a part removed meanwhile gives null.
    if (!FVM)
        return nullptr;
    if (FShownRootSection >= 0)
        return FVM->MachinePartsList().Root(FShownRootSection);
    return FShownUID.isNull() ? nullptr : FVM->MachinePartsList().Find(FShownUID);
}

// Builds all panel texts at once through VMShownInfo, then writes them into the widgets under
// FInUpdate so no widget signal acts on a half-filled panel.
void TVMSetupFrame::ShowInfo(bool KeepTyped) {
    if (FInUpdate)
        return;
    FInUpdate = true;
    const TMachinePartInfo record = SelectedRecord();
    const TVMSelection selection = VMSelectionOf(&record);
    const TVMShownInfo info = VMShownInfo(selection.Kind == vmsk_None ? nullptr : &record,
                                          GetCurrentUnitsMode(), VMFacesOf(record));
    // At most one of the UID and the root section is set; a selection that shows neither panel
    // leaves both empty.
    const QUuid shownUID = info.Panel == vmip_Part ? record.PartUID : QUuid();
    const int shownRootSection = info.Panel == vmip_Root ? selection.Section : -1;
    // True when the refresh shows the same part or section as before, for instance after some
    // other part changed.
    const bool sameRecord = shownUID == FShownUID && shownRootSection == FShownRootSection;
    FShownUID = shownUID;
    FShownRootSection = shownRootSection;
    for (TEditField& f : FEdits) {
        QString text;
        // Fields of the panel not shown are cleared.
        if (f.Root != (info.Panel == vmip_Root))
            text.clear();
        else if (f.Field == vmef_OffsetX)
            text = info.OffsetX;
        else if (f.Field == vmef_OffsetY)
            text = info.OffsetY;
        else if (f.Field == vmef_OffsetZ)
            text = info.OffsetZ;
        else if (f.Field == vmef_Name)
            text = info.Name;
        else if (f.Field == vmef_Scale)
            text = info.Scale;
        else
            text = info.EdgesAngle;
        // A refresh of the same record (another part changed, a pick's batch) keeps what is
        // being typed; it is committed when the field is left.
        const bool typing = KeepTyped && sameRecord && f.Edit->hasFocus() && f.Edit->text() != f.Shown;
        // Shown always takes the fresh value, so a later EditExit compares the typed text against
        // the record's current value.
        f.Shown = text;
        if (!typing && f.Edit->text() != text)
            f.Edit->setText(text);
    }
    FPartTitle->setText(info.Title);
    FSlaveOfRow->setVisible(info.SlaveOfVisible);
    FDirectionRow->setVisible(info.DirectionVisible);
    FChecks[vmcf_SlaveX]->setChecked(info.SlaveX);
    FChecks[vmcf_SlaveY]->setChecked(info.SlaveY);
    FChecks[vmcf_SlaveZ]->setChecked(info.SlaveZ);
    FChecks[vmcf_Inverse]->setChecked(info.Inverse);
    FChecks[vmcf_Visible]->setChecked(info.Visible);
    FChecks[vmcf_EdgesVisible]->setChecked(info.EdgesVisible);
    FColorSwatch->setStyleSheet(VMSwatchStyle(info.Color));
    FStatus1->setText(info.Status1);
    FStatus2->setText(info.Status2);
    FPartInfoPanel->setVisible(info.Panel == vmip_Root);
    FGeometryInfoPanel->setVisible(info.Panel == vmip_Part);
    FInUpdate = false;
    // Enabled actions depend on the selection just shown.
    UpdateActions();
}

// When PartModify refuses the record, nothing is redrawn. On success, ShowInfo(false) replaces any
// typed text with the record's own formatted values.
void TVMSetupFrame::ApplyRecord(const TMachinePartInfo& Record) {
    if (!FVM || !FVM->PartModify(Record))
        return;
    ShowInfo(false);
}

// A field is applied only when its panel matches the shown record's kind, so a section-panel
// offset never lands on a part. Any result other than a change refills the fields, putting back
// the shown value after a rejected entry.
void TVMSetupFrame::EditExit(TEditField& Field) {
    if (FInUpdate || FInCommit || !FVM)
        return;
    const PMachinePartInfo shown = ShownRecord();
    if (!shown || Field.Root != IsMachineRootType(shown->PartType))
        return;
    // The entry check's dialog takes the focus: the field's second "finished" is ignored.
    FInCommit = true;
    TMachinePartInfo changed;
    const TVMEntryResult result =
        VMApplyEntry(Field.Field, Field.Edit->text(), Field.Shown, GetCurrentUnitsMode(), *shown, changed);
    FInCommit = false;
    if (result == vmer_Changed)
        ApplyRecord(changed);
    else
        ShowInfo(false);
    Field.Edit->selectAll();
}

// Only the focused field is committed, and only when its text differs from what was shown;
// untouched fields cost nothing.
void TVMSetupFrame::CommitPendingEdit() {
    QWidget* focused = QApplication::focusWidget();
    for (TEditField& f : FEdits)
        if (f.Edit == focused && f.Edit->text() != f.Shown) {
            EditExit(f);
            return;
        }
}

// VMApplyCheck turns the click into a changed copy of the shown record.
void TVMSetupFrame::CheckClicked(TVMCheckField Field, bool Checked) {
    if (FInUpdate)
        return;
    if (const PMachinePartInfo shown = ShownRecord())
        ApplyRecord(VMApplyCheck(Field, Checked, *shown));
}

void TVMSetupFrame::ColorClicked() {
    if (FInUpdate)
        return;
    const PMachinePartInfo shown = ShownRecord();
    // Only part records have a colour; section roots are ignored.
    if (!shown || !IsMachinePartType(shown->PartType))
        return;
    // The UID and the colour are copied before the dialog opens, because the shown record may not
    // survive the dialog's event loop.
    const QUuid uid = shown->PartUID;
    int32_t color = shown->Color;
    const bool chosen = RequestColor(ZTr("Color"), color);
    FlushMouseMessages();
    // The dialog ran its own loop: the part is looked up again.
    const PMachinePartInfo part = FVM->MachinePartsList().Find(uid);
    if (!chosen || !part)
        return;
    TMachinePartInfo changed = *part;
    changed.Color = color;
    ApplyRecord(changed);
}

// ---- the actions -------------------------------------------------------------------------

void TVMSetupFrame::UpdateActions() {
    // Without a manager, every action is disabled; setEnabled is called only when the state
    // actually changes.
    const TMachinePartInfo record = SelectedRecord();
    const TVMSelection selection = VMSelectionOf(&record);
    const bool modified = FVM && FVM->Modified();
    for (int a = 0; a < VMSetupActionCount; ++a) {
        const bool enabled = FVM && VMSetupActionEnabled(TVMSetupAction(a), selection, modified);
        if (FActions[size_t(a)]->isEnabled() != enabled)
            FActions[size_t(a)]->setEnabled(enabled);
    }
}

QString TVMSetupFrame::VmFolder() const {
    return FVmFolder ? FVmFolder() : QString();
}

// Pending text is committed first, so that, for example, Save writes a value still in the entry
// field. Enabled state is then recomputed and checked, so an action triggered while stale does
// nothing.
void TVMSetupFrame::ExecuteAction(TVMSetupAction Action) {
    CommitPendingEdit();
    UpdateActions();
    if (!FVM || !FActions[size_t(Action)]->isEnabled())
        return;
    try {
        const TMachinePartInfo record = SelectedRecord();
        const TVMSelection selection = VMSelectionOf(&record);
        switch (Action) {
        case vmsa_New:
            // The tree is rebuilt here directly after the model is cleared.
            FVM->ClearMachine();
            RebuildTree();
            break;
        case vmsa_Save:
            Save();
            break;
        case vmsa_Add:
            AddGeometries();
            break;
        case vmsa_Delete:
            FVM->PartDelete(record.PartUID);
            break;
        case vmsa_Replace:
            ReplaceGeometry();
            break;
        case vmsa_HideAll:
        case vmsa_ShowAll:
            // Both actions share one path; ShowAll makes the section's parts visible and HideAll
            // hides them.
            VMSetSectionVisible(*FVM, selection.Section, Action == vmsa_ShowAll);
            break;
        case vmsa_MoveTo:
            break; // the page opens its view of targets
        default:
            // Every remaining action is a move target, mapped to its section by
            // VMMoveTargetSection.
            MoveTo(VMMoveTargetSection(Action));
            break;
        }
    } catch (...) {
        // A thrown exception is logged and swallowed; the panels and actions below are refreshed
        // either way.
        qCWarning(lcConfig).noquote() << "TVMSetupFrame::ExecuteAction:" << CurrentExceptionText();
    }
    ShowInfo();
    UpdateActions();
}

// The model is always saved as "vm.xml" inside the vm folder; a failure shows an error naming the
// full path.
void TVMSetupFrame::Save() {
    const QString file = QDir(VmFolder()).filePath(QStringLiteral("vm.xml"));
    if (FVM->SaveMachine(file))
        return;
    ShowErrorMessage(ZTr("File not saved"), ZTr("Press OK button to continue"),
                     FormatS(ZTr("The file ' %s ' could not be saved."), {file}), QString());
}

// New parts take the type of the selected section; the folder is asked for again when copying.
void TVMSetupFrame::AddGeometries() {
    const TMachinePartInfo record = SelectedRecord();
    const TVMSelection selection = VMSelectionOf(&record);
    TFileNameRequest request;
    request.Title = ZTr("Add Geometry");
    request.Filters = {VMGeometryFilter};
    request.Start = VmFolder();
    QStringList files;
    const bool chosen = RequestFileNames(request, files);
    FlushMouseMessages();
    if (chosen)
        VMAddGeometries(*FVM, MachinePartType(selection.Section), files, VmFolder());
}

void TVMSetupFrame::ReplaceGeometry() {
    // The UID is read before the dialog; VMReplaceGeometry does nothing if the chosen file is
    // missing.
    const QUuid uid = SelectedRecord().PartUID;
    TFileNameRequest request;
    request.Title = ZTr("Replace Geometry");
    request.Filters = {VMGeometryFilter};
    request.Start = VmFolder();
    QString file;
    const bool chosen = RequestFileName(request, file);
    FlushMouseMessages();
    if (chosen)
        VMReplaceGeometry(*FVM, uid, file, VmFolder());
}

// Nothing is selected when the model refuses the move.
void TVMSetupFrame::MoveTo(int Section) {
    const QUuid uid = SelectedRecord().PartUID;
    if (!FVM->PartMoveTo(MachineRootType(Section), uid))
        return;
    // The moved part is the last of its new section.
    QTreeWidgetItem* root = FRootNodes[size_t(Section)];
    // A section that is still empty has no last node to select.
    if (root->childCount() > 0)
        SelectPart(root->child(root->childCount() - 1)->data(0, VMUidRole).value<QUuid>());
}

// Applies the form style to the frame and to the tree.
void TVMSetupFrame::UpdateTheme() {
    ApplyFormStyle(this, FTree);
}
