/*
 * Shows the NGC parameters in four tabbed grids, one per parameter block. Each grid is backed by a
 * TParametersModel that maps row r to parameter number First + r and hands text, colour,
 * editability and commits to the rules functions. The frame keeps the go-to number and whether a
 * next or previous parameter can be reached, and it selects and centres rows on request. FInUpdate
 * makes the selection and edit signals that the frame's own changes cause be ignored. Dialogs from
 * a failed commit or a go-to entry are posted to the event loop instead of being shown during the
 * edit or focus change.
 */
#include "osParametersLibraryFrame.h"

#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osNGCParameters.h"
#include "osParametersLibraryRules.h"
#include "osStyledWidgets.h"
#include "osToolsLibraryRules.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>

namespace {

// A plain function, so it can be passed to the rules helpers that take a translator.
QString Tr(const char* Text) {
    return ZTr(Text);
}

// "Units" is chosen from the four type names; the other cells use the plain text editor.
class TUnitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        // Only the Units column gets a combo box.
        if (Index.column() != pcUnits)
            return QStyledItemDelegate::createEditor(Parent, Option, Index);
        auto* box = new QComboBox(Parent);
        box->addItems(ParametersUnitsNames(Tr));
        return box;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        if (auto* box = qobject_cast<QComboBox*>(Editor)) {
            // The display text is trimmed before it is matched against the combo's items.
            box->setCurrentText(Index.data(Qt::DisplayRole).toString().trimmed());
            return;
        }
        QStyledItemDelegate::setEditorData(Editor, Index);
    }
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
        if (auto* box = qobject_cast<QComboBox*>(Editor)) {
            // The chosen name is committed as edit text, the same path typed text takes through
            // setData.
            Model->setData(Index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
};

} // namespace

// ---------------------------------------------------------------------------

TParametersModel::TParametersModel(TParametersLibraryFrame& Frame, TNGCParameters& Parameters, int Tab)
    : QAbstractTableModel(&Frame), FFrame(Frame), FParameters(Parameters), FTab(Tab) {}

int TParametersModel::rowCount(const QModelIndex& Parent) const {
    // Flat table: a valid parent has no children, and the row count is the tab's block size.
    return Parent.isValid() ? 0 : ParametersBlock(FTab).Rows;
}

int TParametersModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : pcCount;
}

int TParametersModel::Number(int Row) const {
    // For example, with a block starting at 100, row 5 is parameter 105.
    return ParametersBlock(FTab).First + Row;
}

QVariant TParametersModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return {};
    const int n = Number(Index.row());
    switch (Role) {
    case Qt::DisplayRole:
        // The shown text is translated; the edit text below is what the editor opens with. Both
        // follow the current units mode.
        return ParametersCellText(FParameters, n, Index.column(), GetCurrentUnitsMode(), Tr);
    case Qt::EditRole:
        return ParametersEditText(FParameters, n, Index.column(), GetCurrentUnitsMode());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const QRgb c = ParametersCellColor(FParameters, FTab, n, Index.column(), FFrame.Feature5());
        // Cells with no rule colour keep the theme's own colours.
        if (c == ParametersNoColor)
            return {};
        // A coloured cell keeps its colour in every theme, and a text that reads on it.
        const QColor cell = QColor::fromRgb(c);
        return QBrush(Role == Qt::BackgroundRole ? cell : TextColorOn(cell));
    }
    case Qt::TextAlignmentRole:
        // The description reads left-aligned; number, value and units are centred.
        return int(Index.column() == pcDescription ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TParametersModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    static const char* const kHeaders[pcCount] = {"Parameter", "Value", "Units", "Description"};
    // Out-of-range sections get an empty header.
    return Section >= 0 && Section < pcCount ? Tr(kHeaders[Section]) : QString();
}

Qt::ItemFlags TParametersModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editability is decided per cell by the rules, with feature 5 taken from the frame.
    if (ParametersCellEditable(FParameters, FTab, Number(Index.row()), Index.column(), FFrame.Feature5()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TParametersModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (!Index.isValid() || Role != Qt::EditRole)
        return false;
    const QString text = Value.toString();
    // A rejected text posts a format message showing that text. In both cases the whole row is
    // reported changed, so the view redraws what is stored.
    if (!ParametersCommitCell(FParameters, Number(Index.row()), Index.column(), text, GetCurrentUnitsMode(),
                              Tr))
        FFrame.PostFormatMessage(text);
    emit dataChanged(index(Index.row(), 0), index(Index.row(), pcCount - 1));
    return true;
}

void TParametersModel::Refresh() {
    // Covers every cell of the tab, for example after a theme or language change.
    emit dataChanged(index(0, 0), index(rowCount() - 1, pcCount - 1));
}

// ---------------------------------------------------------------------------

TParametersLibraryFrame::TParametersLibraryFrame(TNGCParameters& Parameters,
                                                 std::function<TStateMachine()> State,
                                                 std::function<bool()> Feature5, QWidget* Parent)
    : QWidget(Parent), FParameters(Parameters), FState(std::move(State)), FFeature5(std::move(Feature5)) {
    setObjectName(QStringLiteral("ParametersLibraryFrame"));
    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("ParametersPageControl"));
    // Grid names follow the tab order of the ptCount blocks.
    static const char* const kGridNames[ptCount] = {"ParametersInputGrid", "ParametersSharedGrid",
                                                    "ParametersSystemGrid", "ParametersProtectedGrid"};
    for (int t = 0; t < ptCount; ++t) {
        auto* grid = new QTableView(FTabs);
        grid->setObjectName(QLatin1String(kGridNames[t]));
        // Each model is parented to the frame and reads the same parameter set.
        FModels[size_t(t)] = new TParametersModel(*this, FParameters, t);
        grid->setModel(FModels[size_t(t)]);
        grid->setItemDelegate(new TUnitsDelegate(grid));
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Rows have the fixed height RowHeight, which CentreRow and resizeEvent rely on.
        grid->verticalHeader()->setDefaultSectionSize(RowHeight);
        grid->horizontalHeader()->setFixedHeight(RowHeight);
        grid->setColumnWidth(pcParameter, 95);
        grid->setColumnWidth(pcValue, 150);
        grid->setColumnWidth(pcUnits, 90);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // AnyKeyPressed lets typing start an edit at once.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        grid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: #E1E3E8; "
                                           "selection-color: black; }"
                                           "QTableView:focus { selection-background-color: #B6CAEA; }"));
        // Selection moves made by the user recompute the next and previous states; moves made
        // inside SelectRow are skipped here, and it recomputes when done.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
            if (!FInUpdate)
                UpdateObjectsInternal();
        });
        FGrids[size_t(t)] = grid;
        FTabs->addTab(grid, QString());
    }
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int Tab) {
        // Switching tabs resets the go-to number to the new block's first parameter.
        FGoToParameter = ParametersBlock(Tab).First;
        UpdateObjectsInternal();
    });
    FGoTo = new QLineEdit(this);
    FGoTo->setObjectName(QStringLiteral("GoToParameter"));
    FGoTo->setAlignment(Qt::AlignCenter);
    FGoTo->setFixedWidth(120);
    FGoToLabel = new QLabel(this);
    // Its checks may show a dialog: never inside the focus change.
    connect(FGoTo, &QLineEdit::editingFinished, this, [this] {
        if (FInUpdate)
            return;
        const QString text = FGoTo->text();
        // The text is captured now and checked on the next turn of the event loop.
        QTimer::singleShot(0, this, [this, text] { GoToParameterText(text); });
    });
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
    UpdateObjectsInternal();
}

TParametersLibraryFrame::~TParametersLibraryFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TParametersLibraryFrame::Retranslate() {
    for (int t = 0; t < ptCount; ++t)
        FTabs->setTabText(t, Tr(ParametersBlock(t).Caption));
    FGoToLabel->setText(Tr("Go to Parameter"));
    FGoToLabel->adjustSize();
    Repaint();
}

int TParametersLibraryFrame::CurrentTab() const {
    return FTabs->currentIndex();
}

int TParametersLibraryFrame::SelectedRow() const {
    const QTableView* grid = Grid(CurrentTab());
    const QModelIndex current = grid->currentIndex();
    // Rows are 1-based here, with 0 for no selection; for example, model row 4 gives 5.
    return current.isValid() ? current.row() + 1 : 0;
}

void TParametersLibraryFrame::Repaint() {
    for (TParametersModel* m : FModels)
        m->Refresh();
}

void TParametersLibraryFrame::UpdateObjectsInternal() {
    FInUpdate = true;
    const QString text = QString::number(FGoToParameter);
    // The field is not overwritten while the operator is typing in it.
    if (FGoTo->text() != text && !FGoTo->hasFocus())
        FGoTo->setText(text);
    const int row = SelectedRow();
    // ParametersStepRow returns the target row, or 0 or less when there is none in that direction.
    FCanGoToNext = ParametersStepRow(FParameters, CurrentTab(), row, 1) > 0;
    FCanGoToPrev = ParametersStepRow(FParameters, CurrentTab(), row, -1) > 0;
    FInUpdate = false;
}

void TParametersLibraryFrame::UpdateObjects() {
    // Without a state function, saving stays allowed.
    FCanSave = FState ? LibraryCanSave(FState()) : true;
    UpdateObjectsInternal();
}

void TParametersLibraryFrame::CentreRow(int Tab, int Row) {
    QTableView* grid = Grid(Tab);
    // For example, with a 200 px viewport and RowHeight 20, ten rows show; Row 30 gives top 25 and
    // scroll value 24, while Row 3 clamps to top 1 and value 0.
    const int visible = qMax(1, grid->viewport()->height() / RowHeight);
    const int top = qMax(1, Row - visible / 2);
    grid->verticalScrollBar()->setValue(top - 1);
}

void TParametersLibraryFrame::SelectRow(int Tab, int Row) {
    // FInUpdate silences the selection handler while the tab and the current cell change.
    FInUpdate = true;
    if (FTabs->currentIndex() != Tab)
        FTabs->setCurrentIndex(Tab);
    QTableView* grid = Grid(Tab);
    // The 1-based Row becomes a model row, with the Value column made current.
    grid->setCurrentIndex(Model(Tab)->index(Row - 1, pcValue));
    CentreRow(Tab, Row);
    FInUpdate = false;
    UpdateObjectsInternal();
}

void TParametersLibraryFrame::Step(int Direction) {
    const int tab = CurrentTab();
    const int target = ParametersStepRow(FParameters, tab, SelectedRow(), Direction);
    // Nothing moves when no row exists in that direction.
    if (target > 0)
        SelectRow(tab, target);
}

void TParametersLibraryFrame::GoToNextParameter() {
    Step(1);
}

void TParametersLibraryFrame::GoToPrevParameter() {
    Step(-1);
}

void TParametersLibraryFrame::GoToParameterText(const QString& Text) {
    int32_t number = 0;
    // The first check takes any integer, with no bounds.
    if (ValidateFixedEntry(number, Text, QStringLiteral("I"), QString(), QString(), 0)) {
        // ParametersTabOf returns a negative value when no block holds the number.
        const int tab = ParametersTabOf(number);
        if (tab >= 0) {
            // The tab change sets its block start; the number typed wins.
            SelectRow(tab, number - ParametersBlock(tab).First + 1);
            FGoToParameter = number;
        } else {
            // Checked again against the shown tab, so that the message names its bounds.
            const TParametersBlock& b = ParametersBlock(CurrentTab());
            int32_t unused = 0;
            // The result is not used; the call only serves to show the message with the shown
            // tab's bounds.
            ValidateFixedEntry(unused, Text, QStringLiteral("I"), QString::number(b.First),
                               QString::number(b.First + b.Rows - 1), 0);
        }
    }
    // The field shows the new number after a successful jump, or returns to the previous one.
    FGoTo->setText(QString::number(FGoToParameter));
    UpdateObjectsInternal();
    // Selecting the whole text lets the next entry replace it.
    FGoTo->selectAll();
}

void TParametersLibraryFrame::PostFormatMessage(const QString& Text) {
    // The text is copied into the lambda, so the dialog opens after the edit has finished.
    QTimer::singleShot(0, this, [Text] { ShowEntryFormatDialog(Text); });
}

void TParametersLibraryFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    const int fieldHeight = FGoTo->sizeHint().height();
    const int fieldTop = height() - fieldHeight - 4;
    // The field sits 4 px above the bottom edge, centred, with its label 6 px to its right.
    FGoTo->setGeometry((width() - FGoTo->width()) / 2, fieldTop, FGoTo->width(), fieldHeight);
    FGoToLabel->move(FGoTo->geometry().right() + 6, fieldTop + (fieldHeight - FGoToLabel->height()) / 2);
    // The grids show a whole number of rows.
    const int available = qMax(0, fieldTop - 6);
    const int tabBar = FTabs->tabBar()->sizeHint().height();
    const int gridSpace = qMax(0, available - tabBar - 4);
    const int rows = gridSpace / RowHeight;
    // For example, height 400 with a 24 px field gives fieldTop 372 and available 366; with a 30
    // px tab bar, gridSpace is 332, and with RowHeight 20 that makes 16 rows and a tab widget 358
    // px high.
    FTabs->setGeometry(0, 0, width(), tabBar + rows * RowHeight + 4 + 4);
}

void TParametersLibraryFrame::UpdateTheme() {
    ApplyFormStyle(this);
}
