/*
 * Shows a tool library as an editable grid over a table model, with a panel below for the selected
 * tool's type and values, and a large "+" page when the library is empty. Cell text, colours,
 * editability and commits come from the tool library rules; the model only passes them the row,
 * column, slot mode and current units. Grid, value field and type list edits emit EditStarting
 * first and ToolEdited for a changed cell, and actions that add, delete or sort rows also emit
 * TableRestructured. FUpdateCount counts nested refreshes: while it is above zero, the selection,
 * field and type handlers do nothing, so refreshing controls never reads back as an edit.
 * UpdateObjects compares the tools to a private copy to notice changes made elsewhere.
 */
#include "osToolsLibraryFrame.h"

#include "osCheckboxFrame.h"
#include "osGNUGetTextUtils.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osToolsLibraryRules.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A plain function around ZTr, so it can be passed as the translator argument of the rules
// functions and ShowToolsLibraryMessage.
QString Tr(const char* Text) {
    return ZTr(Text);
}

// Wraps a text in a centred, large, bold paragraph for the two labels of the empty-library page.
QString EmptyLibraryHTML(const QString& Text) {
    return QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Tahoma\"><B>") + Text +
           QStringLiteral("</B></FONT></P>");
}

// The type panel's field that shows the same value as a grid column.
int FieldColumn(TToolValueField Field) {
    // Used by EditExit to name the grid column in ToolEdited; fields with no column of their own
    // give -1.
    switch (Field) {
    case tvfDiameter:
        return tlcDiameter;
    case tvfOffsetZ:
        return tlcLength;
    default:
        return -1;
    }
}

// The grid hands right-clicks to the frame's pop-up after selecting the cell under them.
class TToolsGrid : public QTableView {
public:
    // Holds a reference to the frame's FPopup pointer because the grid is built before the menu
    // exists; the reference sees the menu once it is assigned.
    TToolsGrid(QMenu*& Popup, QWidget* Parent) : QTableView(Parent), FPopup(Popup) {}
    bool Editing() const { return state() == EditingState; }

protected:
    void contextMenuEvent(QContextMenuEvent* Event) override {
        const QModelIndex at = indexAt(Event->pos());
        // A right-click on column 0 or outside any cell keeps the current cell and only opens the
        // menu.
        if (at.isValid() && at.column() >= 1)
            setCurrentIndex(at);
        if (FPopup)
            FPopup->popup(Event->globalPos());
    }

private:
    QMenu*& FPopup;
};

} // namespace

// ---------------------------------------------------------------------------

TToolsLibraryModel::TToolsLibraryModel(TToolsLibraryFrame& Frame, TNGCTools& Tools, bool UseSlotID)
    : QAbstractTableModel(&Frame), FFrame(Frame), FTools(Tools), FUseSlotID(UseSlotID), FRows(Tools.Count()) {
}

// A flat table: any valid parent has no children.
int TToolsLibraryModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : FRows;
}

int TToolsLibraryModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : tlcCount;
}

// FRows can lag behind the tools until Refresh runs, so rows past the current count show nothing.
QVariant TToolsLibraryModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= FTools.Count())
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        // The units mode is read on each call, so a change of mode shows after the next Refresh.
        return ToolsLibraryCellText(FTools, Index.row(), Index.column(), FUseSlotID, GetCurrentUnitsMode(),
                                    Tr);
    case Qt::EditRole:
        return ToolsLibraryEditText(FTools, Index.row(), Index.column(), GetCurrentUnitsMode());
    case Qt::BackgroundRole:
        return QBrush(QColor(ToolsLibraryCellColor(FTools, Index.row(), Index.column(), FUseSlotID)));
    case Qt::ForegroundRole:
        // The cells keep their colours in every theme, and a text that reads on them.
        return QBrush(
            TextColorOn(QColor(ToolsLibraryCellColor(FTools, Index.row(), Index.column(), FUseSlotID))));
    case Qt::TextAlignmentRole:
        return ToolsLibraryCellAlignment(Index.column());
    default:
        return {};
    }
}

// Only horizontal display headers have text; the vertical header is hidden by the frame.
QVariant TToolsLibraryModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    return ToolsLibraryHeaderText(Section, FUseSlotID, Tr);
}

Qt::ItemFlags TToolsLibraryModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Whether a cell is editable depends only on its column and on the slot mode.
    if (ToolsLibraryCellEditable(Index.column(), FUseSlotID))
        f |= Qt::ItemIsEditable;
    return f;
}

// EditStarting is emitted before the commit, whatever it yields. A message from the rules is
// deferred through PostMessage. The whole row is repainted, ToolEdited is emitted only when a
// value changed, and the editor is told whether the text was accepted.
bool TToolsLibraryModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (!Index.isValid() || Role != Qt::EditRole)
        return false;
    emit FFrame.EditStarting();
    const TToolsLibraryCommit r = ToolsLibraryCommitCell(FTools, Index.row(), Index.column(),
                                                         Value.toString(), FUseSlotID, GetCurrentUnitsMode());
    if (r.Message.Kind != tlmNone)
        FFrame.PostMessage(r.Message.Kind, r.Message.Text);
    // A tool number or slot of 0 greys the whole row.
    emit dataChanged(index(Index.row(), 0), index(Index.row(), tlcCount - 1));
    if (r.Changed)
        emit FFrame.ToolEdited(Index.row(), Index.column());
    return r.Accepted;
}

// A changed row count needs a model reset, which also drops the view's current cell and selection.
// With the same count, every cell is just repainted, and an empty table emits nothing.
void TToolsLibraryModel::Refresh() {
    if (FRows != FTools.Count()) {
        beginResetModel();
        FRows = FTools.Count();
        endResetModel();
        return;
    }
    if (FRows > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, tlcCount - 1));
}

// ---------------------------------------------------------------------------

TToolsLibraryFrame::TToolsLibraryFrame(TNGCTools& Tools, bool UseSlotID, std::function<TStateMachine()> State,
                                       QWidget* Parent)
    : QWidget(Parent), FTools(Tools), FCache(Tools.Clone()), FUseSlotID(UseSlotID), FState(std::move(State)) {
    // FUpdateCount stays raised while the widgets are built, so selection signals fired during
    // setup do not run UpdateView on a half-built frame.
    setObjectName(QStringLiteral("ToolsLibraryFrame"));
    FUpdateCount++;

    // The empty library: a large "+" between two texts.
    FEmptyPanel = new QWidget(this);
    FEmptyPanel->setObjectName(QStringLiteral("ToolsNewPanel"));
    FEmptyTop = new QLabel(FEmptyPanel);
    FEmptyTop->setObjectName(QStringLiteral("TopHTMLabel"));
    FEmptyBottom = new QLabel(FEmptyPanel);
    FEmptyBottom->setObjectName(QStringLiteral("BottomHTMLabel"));
    FAddLarge = new QPushButton(QStringLiteral("+"), FEmptyPanel);
    FAddLarge->setObjectName(QStringLiteral("ToolPlusLargeButton"));
    FAddLarge->setFixedSize(128, 128);
    QFont plus = FAddLarge->font();
    plus.setPixelSize(96);
    plus.setBold(true);
    FAddLarge->setFont(plus);
    FAddLarge->setFocusPolicy(Qt::NoFocus);
    // The large "+" runs the same path as the Add Tool action, including its enabled check.
    connect(FAddLarge, &QPushButton::clicked, this, [this] { ExecuteAction(tlaAdd); });
    auto* emptyLayout = new QVBoxLayout(FEmptyPanel);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(FEmptyTop, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(16);
    emptyLayout->addWidget(FAddLarge, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(16);
    emptyLayout->addWidget(FEmptyBottom, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);

    FToolsPanel = new QWidget(this);
    FToolsPanel->setObjectName(QStringLiteral("ToolsPanel"));
    // FPopup is still null here; the grid reads it through its reference once the menu is made
    // below.
    FGrid = new TToolsGrid(FPopup, FToolsPanel);
    FGrid->setObjectName(QStringLiteral("ToolsLibraryGrid"));
    FModel = new TToolsLibraryModel(*this, FTools, FUseSlotID);
    FGrid->setModel(FModel);
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FGrid->setColumnWidth(tlcMark, 24);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setStyleSheet(
        QStringLiteral("QTableView { selection-background-color: #E1E3E8; selection-color: black; }"
                       "QTableView:focus { selection-background-color: #B6CAEA; }"));
    // A tap makes the cell current before it selects it: the panel follows both, so that it
    // shows the tool once it is selected.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FUpdateCount == 0)
            UpdateView();
    });
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (FUpdateCount == 0)
            UpdateView();
    });

    FParametersPanel = new QWidget(FToolsPanel);
    FParametersPanel->setObjectName(QStringLiteral("ToolParametersPanel"));
    FParametersTitle = new QLabel(FParametersPanel);
    FToolType = new QComboBox(FParametersPanel);
    FToolType->setObjectName(QStringLiteral("ToolType"));
    connect(FToolType, &QComboBox::currentIndexChanged, this, [this](int Index) { ToolTypeChange(Index); });
    FTypePanels = new QStackedWidget(FParametersPanel);
    FTypePanels->setObjectName(QStringLiteral("ToolParametersClientArea"));
    BuildTypePanels();
    auto* top = new QHBoxLayout;
    top->addWidget(FParametersTitle);
    top->addStretch(1);
    top->addWidget(FToolType);
    auto* parametersLayout = new QVBoxLayout(FParametersPanel);
    parametersLayout->setContentsMargins(4, 4, 4, 4);
    parametersLayout->addLayout(top);
    parametersLayout->addWidget(FTypePanels);

    auto* toolsLayout = new QVBoxLayout(FToolsPanel);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->addWidget(FGrid, 1);
    toolsLayout->addWidget(FParametersPanel, 0);

    // clang-format off
    static const struct { TToolsLibraryAction Id; const char* Name; } kActions[] = {
        {tlaAdd,             "AddToolAction"},
        {tlaInsert,          "InsertToolAction"},
        {tlaDelete,          "DeleteToolAction"},
        {tlaSort,            "SortAction"},
        {tlaDisableAllTools, "DisableAllToolsAction"},
        {tlaDisableAllSlots, "DisableAllSlotsAction"},
        {tlaSortToolID,      "SortToolIDAction"},
        {tlaSortSlotID,      "SortSlotIDAction"},
        {tlaSortToolType,    "SortToolTypeAction"},
        {tlaSortDiameter,    "SortDiameterAction"},
        {tlaSortLength,      "SortLengthAction"},
    };
    // clang-format on
    for (const auto& a : kActions) {
        // UpdateActions reads FActions for every id below tlaCount, so each such id needs an entry
        // in kActions.
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(a.Name));
        const TToolsLibraryAction id = a.Id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a.Id)] = action;
    }
    FPopup = new QMenu(this);
    FPopup->addAction(Action(tlaAdd));
    FPopup->addAction(Action(tlaInsert));
    FPopup->addAction(Action(tlaDelete));
    FPopup->addSeparator();
    // The sub-menu starts untitled; the connection below copies in the Sort... text once
    // Retranslate sets it.
    QMenu* sort = FPopup->addMenu(QString());
    sort->menuAction()->setObjectName(QStringLiteral("SortMenu"));
    for (TToolsLibraryAction id :
         {tlaSortToolID, tlaSortSlotID, tlaSortToolType, tlaSortDiameter, tlaSortLength})
        sort->addAction(Action(id));
    FPopup->addSeparator();
    FPopup->addAction(Action(tlaDisableAllTools));
    FPopup->addSeparator();
    FPopup->addAction(Action(tlaDisableAllSlots));
    // The sub-menu's title follows the Sort... action's text and state.
    connect(Action(tlaSort), &QAction::changed, sort, [this, sort] {
        sort->setTitle(Action(tlaSort)->text());
        sort->setEnabled(Action(tlaSort)->isEnabled());
    });

    // The registration is removed again in the destructor; without a manager the texts are set
    // only once.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
    // The count goes back to zero before the first UpdateView, so this first refresh runs like any
    // later one.
    FUpdateCount--;
    UpdateView();
    UpdateObjects();
}

TToolsLibraryFrame::~TToolsLibraryFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

// Builds one page per selectable tool type, plus one extra page at index ToolTypeSelectorCount for
// other types, so a page's index equals the type value. Fields are laid out six to a column group
// of label, edit and unit: field 7 goes to row 1, grid columns 3 to 5. Angle fields show degrees,
// and others show the length unit label.
void TToolsLibraryFrame::BuildTypePanels() {
    FPanels.resize(ToolTypeSelectorCount + 1);
    for (int t = 0; t < ToolTypeSelectorCount; ++t) {
        TTypePanel& p = FPanels[size_t(t)];
        p.Page = new QWidget(FTypePanels);
        auto* layout = new QHBoxLayout(p.Page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* fields = new QGridLayout;
        const auto& defs = ToolTypeFields(TNGCToolType(t));
        for (int f = 0; f < int(defs.size()); ++f) {
            auto* label = new QLabel(p.Page);
            auto* edit = new QLineEdit(p.Page);
            edit->setObjectName(QStringLiteral("Edit%1_%2").arg(t).arg(f));
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* unit = new QLabel(
                defs[size_t(f)].Angle ? QStringLiteral("°") : GetUnitLabel(QStringLiteral("mm")), p.Page);
            const int row = f % 6;
            const int col = (f / 6) * 3;
            fields->addWidget(label, row, col);
            fields->addWidget(edit, row, col + 1);
            fields->addWidget(unit, row, col + 2);
            const TNGCToolType type = TNGCToolType(t);
            connect(edit, &QLineEdit::editingFinished, this, [this, type, f] { EditExit(type, f); });
            p.Edits.push_back(edit);
            p.Labels.push_back(label);
        }
        fields->setRowStretch(6, 1);
        layout->addLayout(fields, 1);
        p.Picture = new TSVGImage(p.Page);
        p.Picture->setFixedSize(160, 160);
        p.Picture->SetSVGText(GetSVGTextByName(ToolTypePictureName(TNGCToolType(t))));
        layout->addWidget(p.Picture, 0, Qt::AlignTop);
        FTypePanels->addWidget(p.Page);
    }
    TTypePanel& none = FPanels.back();
    none.Page = new QWidget(FTypePanels);
    FNotImplemented = new QLabel(none.Page);
    FNotImplemented->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(none.Page);
    layout->addWidget(FNotImplemented);
    FTypePanels->addWidget(none.Page);
}

// Returns null for types without a field page and for field numbers outside that type's fields.
QLineEdit* TToolsLibraryFrame::ValueEdit(TNGCToolType Type, int Field) const {
    if (int(Type) >= ToolTypeSelectorCount)
        return nullptr;
    const TTypePanel& p = FPanels[size_t(Type)];
    return Field >= 0 && Field < int(p.Edits.size()) ? p.Edits[size_t(Field)] : nullptr;
}

// Clearing and refilling the type list would reset its index. The selection is saved and restored
// around it, and the raised FUpdateCount stops ToolTypeChange from treating the reset as a choice.
void TToolsLibraryFrame::Retranslate() {
    FUpdateCount++;
    // clang-format off
    static const struct { TToolsLibraryAction Id; const char* Caption; } kCaptions[] = {
        {tlaAdd, "Add Tool"}, {tlaInsert, "Insert Tool"}, {tlaDelete, "Delete Tool"}, {tlaSort, "Sort..."},
        {tlaDisableAllTools, "Disable All Tools"}, {tlaDisableAllSlots, "Disable All Slots"},
        {tlaSortToolID, "Tool ID"}, {tlaSortSlotID, "Slot ID"}, {tlaSortToolType, "Tool Type"},
        {tlaSortDiameter, "Diameter"}, {tlaSortLength, "Length"},
    };
    // clang-format on
    for (const auto& c : kCaptions)
        Action(c.Id)->setText(Tr(c.Caption));
    FAddLarge->setToolTip(Tr("Add Tool"));
    const int selected = FToolType->currentIndex();
    FToolType->clear();
    for (int t = 0; t < ToolTypeSelectorCount; ++t)
        FToolType->addItem(TNGCTools::GetToolTypeEnumName(TNGCToolType(t)));
    FToolType->setCurrentIndex(selected);
    FEmptyTop->setText(EmptyLibraryHTML(Tr("No Tools in Library !<BR>Press Button")));
    FEmptyBottom->setText(EmptyLibraryHTML(Tr("to Add<BR>a New Tool")));
    FParametersTitle->setText(Tr("Tool Parameters"));
    FNotImplemented->setText(Tr("!!! NOT IMPLEMENTED YET !!!"));
    UpdateParameterLabels();
    // Header texts and cell texts are retranslated by telling the view to fetch them again.
    emit FModel->headerDataChanged(Qt::Horizontal, 0, tlcCount - 1);
    FModel->Refresh();
    FUpdateCount--;
}

// Only the label is translated; the suffix is appended as written.
void TToolsLibraryFrame::UpdateParameterLabels() {
    for (int t = 0; t < ToolTypeSelectorCount; ++t) {
        const auto& defs = ToolTypeFields(TNGCToolType(t));
        for (size_t f = 0; f < defs.size(); ++f)
            FPanels[size_t(t)].Labels[f]->setText(Tr(defs[f].Label) + QLatin1String(defs[f].Suffix));
    }
}

// The cast holds because FGrid is always the TToolsGrid made in the constructor.
bool TToolsLibraryFrame::Editing() const {
    return static_cast<const TToolsGrid*>(FGrid)->Editing();
}

// A current cell counts only while it is also selected; otherwise, or past the last tool, the
// result is -1.
int TToolsLibraryFrame::SelectedToolIndex() const {
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid() || !FGrid->selectionModel()->isSelected(current))
        return -1;
    return current.row() < FTools.Count() ? current.row() : -1;
}

// Calls UpdateView directly because the selection handlers skip it while FUpdateCount is above
// zero.
void TToolsLibraryFrame::SelectTool(int Index, int Column) {
    if (Index < 0 || Index >= FTools.Count())
        return;
    FGrid->setCurrentIndex(FModel->index(Index, Column));
    UpdateView();
}

// When the library becomes empty while a cell editor is open, the grid stays shown until the edit
// ends.
void TToolsLibraryFrame::UpdateView() {
    FUpdateCount++;
    if (FTools.Count() > 0) {
        FEmptyPanel->hide();
        FToolsPanel->show();
    } else if (!Editing()) {
        FToolsPanel->hide();
        FEmptyPanel->show();
    }
    UpdateToolParameters();
    UpdateActions();
    FUpdateCount--;
}

// No tools hides the panel. Tools without a selection show the panel with the type list and fields
// hidden. A selected tool shows its type's page, or the extra page with no type chosen when its
// type has no page of its own.
void TToolsLibraryFrame::UpdateToolParameters() {
    FUpdateCount++;
    const int index = SelectedToolIndex();
    if (FTools.Count() == 0) {
        FParametersPanel->hide();
    } else if (index < 0) {
        FParametersPanel->show();
        FToolType->hide();
        FTypePanels->setEnabled(false);
        FTypePanels->hide();
    } else {
        const TNGCToolType type = FTools.GetToolType(index);
        const TUnitsMode mode = GetCurrentUnitsMode();
        if (int(type) < ToolTypeSelectorCount) {
            const auto& defs = ToolTypeFields(type);
            TTypePanel& p = FPanels[size_t(type)];
            for (size_t f = 0; f < defs.size(); ++f)
                if (!p.Edits[f]->hasFocus() || !p.Edits[f]->isModified())
                    p.Edits[f]->setText(ToolValueText(FTools, index, defs[f], mode));
            FTypePanels->setCurrentIndex(int(type));
            FToolType->setCurrentIndex(int(type));
        } else {
            FTypePanels->setCurrentIndex(ToolTypeSelectorCount);
            FToolType->setCurrentIndex(-1);
        }
        FParametersPanel->show();
        FToolType->show();
        FTypePanels->setEnabled(true);
        FTypePanels->show();
        // Scrolls the grid so that the selected tool's row is visible.
        FGrid->scrollTo(FModel->index(index, 0));
    }
    FUpdateCount--;
}

// Runs on editingFinished, and also when focus leaves a field. It returns during refreshes, and
// when the selected tool no longer has the field's type.
void TToolsLibraryFrame::EditExit(TNGCToolType Type, int Field) {
    if (FUpdateCount > 0)
        return;
    emit EditStarting();
    const int index = SelectedToolIndex();
    if (index < 0 || FTools.GetToolType(index) != Type)
        return;
    QLineEdit* edit = ValueEdit(Type, Field);
    const TToolTypeField& def = ToolTypeFields(Type)[size_t(Field)];
    const QString text = edit->text().trimmed();
    const double before = GetToolValue(FTools, index, def.Field);
    // A refused text posts a format message with the text. An accepted one reports ToolEdited only
    // if the stored value actually changed.
    if (!CommitToolValue(FTools, index, def, text, GetCurrentUnitsMode()))
        PostMessage(tlmFormat, text);
    else if (!(before == GetToolValue(FTools, index, def.Field)))
        emit ToolEdited(index, FieldColumn(def.Field));
    // Clearing the modified flag lets the refresh in TableChanged replace the typed text with the
    // stored value as formatted.
    edit->setModified(false);
    TableChanged();
    edit->selectAll();
}

// Index -1 comes from the list being cleared, and choosing the type the tool already has changes
// nothing.
void TToolsLibraryFrame::ToolTypeChange(int Index) {
    if (FUpdateCount > 0 || Index < 0)
        return;
    emit EditStarting();
    const int tool = SelectedToolIndex();
    if (tool < 0 || FTools.GetToolType(tool) == TNGCToolType(Index))
        return;
    FTools.SetToolType(tool, TNGCToolType(Index));
    emit ToolEdited(tool, tlcToolType);
    TableChanged();
}

// The model refresh runs under the count so that its selection signals do not trigger UpdateView
// midway; UpdateView then runs once afterwards.
void TToolsLibraryFrame::TableChanged() {
    FUpdateCount++;
    FModel->Refresh();
    FUpdateCount--;
    UpdateView();
}

void TToolsLibraryFrame::PostMessage(int Kind, const QString& Text) {
    // Never inside the editor's commit or a focus change: once the event loop is back.
    QTimer::singleShot(0, this, [Kind, Text] {
        // Kind and Text are captured by value, and the frame as context drops the message if the
        // frame is deleted first.
        ShowToolsLibraryMessage({TToolsLibraryMessageKind(Kind), Text}, Tr);
    });
}

// The enabled flags depend only on the tool count and slot mode. The array follows the action ids
// in order, and only flags that differ are set.
void TToolsLibraryFrame::UpdateActions() {
    const TToolsLibraryActionsEnabled e = ToolsLibraryActions(FTools.Count(), FUseSlotID);
    const bool enabled[tlaCount] = {
        e.Add,        e.Insert,     e.Delete,       e.Sort,         e.DisableAllTools, e.DisableAllSlots,
        e.SortToolID, e.SortSlotID, e.SortToolType, e.SortDiameter, e.SortLength};
    for (int i = 0; i < tlaCount; ++i)
        if (FActions[size_t(i)]->isEnabled() != enabled[i])
            FActions[size_t(i)]->setEnabled(enabled[i]);
}

void TToolsLibraryFrame::ExecuteAction(TToolsLibraryAction Id) {
    // Does nothing while a cell editor is open. The enabled state is refreshed first, so a stale
    // action or the large button cannot act on the wrong count.
    if (Editing())
        return;
    emit EditStarting();
    UpdateActions();
    if (!Action(Id)->isEnabled())
        return;
    const int selected = SelectedToolIndex();
    const int count = FTools.Count();
    auto allRows = [this, count](int Column) {
        for (int i = 0; i < count; ++i)
            emit ToolEdited(i, Column);
    };
    switch (Id) {
    case tlaAdd:
    case tlaInsert: {
        // Insert goes before the selected tool, or at the end when none is selected; a negative
        // result means no tool was added.
        const int at = Id == tlaAdd ? FTools.Add() : FTools.Insert(selected < 0 ? count : selected);
        if (at < 0)
            return;
        TableChanged();
        SelectTool(at);
        emit TableRestructured();
        return;
    }
    case tlaDelete:
        FTools.Delete(selected);
        break;
    case tlaDisableAllTools:
        for (int i = 0; i < count; ++i)
            FTools.SetToolID(i, 0);
        // Zeroing IDs changes values without moving rows, so these cases report ToolEdited for
        // every row but no TableRestructured.
        allRows(tlcToolID);
        break;
    case tlaDisableAllSlots:
        for (int i = 0; i < count; ++i)
            FTools.SetSlotID(i, 0);
        allRows(tlcSlotID);
        break;
    case tlaSortToolID:
        FTools.Sort(ngctsm_ToolID);
        break;
    case tlaSortSlotID:
        FTools.Sort(ngctsm_SlotID);
        break;
    case tlaSortToolType:
        FTools.Sort(ngctsm_ToolType);
        break;
    case tlaSortDiameter:
        FTools.Sort(ngctsm_Diameter);
        break;
    case tlaSortLength:
        FTools.Sort(ngctsm_OffsetZ);
        break;
    case tlaSort:
    case tlaCount:
        // The Sort... entry only titles the sub-menu and does nothing here.
        return; // hosts open their sort buttons
    }
    TableChanged();
    if (Id != tlaDisableAllTools && Id != tlaDisableAllSlots)
        emit TableRestructured();
}

void TToolsLibraryFrame::UpdateObjects() {
    // Without a state function, saving is always allowed.
    FCanSave = FState ? LibraryCanSave(FState()) : true;
    // A difference from the copy means the tools were changed outside the frame; the copy is
    // updated and everything is refreshed. Otherwise only the actions are rechecked.
    if (!FTools.IsEqualTo(*FCache)) {
        FCache->Assign(FTools);
        TableChanged();
    } else {
        UpdateActions();
    }
}

void TToolsLibraryFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const QRect r = rect();
    // The two panels are placed by hand over each other; the tools panel leaves 6 px free at the
    // bottom.
    FToolsPanel->setGeometry(0, 0, r.width(), qMax(0, r.height() - 6));
    FEmptyPanel->setGeometry(r);
}

void TToolsLibraryFrame::UpdateTheme() {
    ApplyFormStyle(this);
}
