/*
 * Shows and edits the G92 and G54–G59.3 work coordinate offsets as a table over TNGCParameters,
 * with header cells in the first row and column. Free rule functions map cells to parameter
 * numbers, format values and decide from the machine state whether saving, editing and choosing a
 * system are allowed. TWorkCoordinatesModel reads and writes the parameters directly, and
 * TWorkCoordinatesGrid sizes its cells to fill the viewport. TWorkCoordinatesFrame ties these to
 * IMachineControl. Its UpdateObjects applies the state rule and may read the active origin from
 * the board, and pressing a system's header cell makes that system active. Every parameter change
 * made outside the model is followed by Refresh so the view repaints.
 */
#include "osWorkCoordinatesFrame.h"

#include "cnccore_params.h"
#include "osIMachineControl.h"
#include "osNGCParameters.h"
#include "osStyledWidgets.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Notes about origin reads from the board go to this category.
Q_LOGGING_CATEGORY(lcWorkCoordinates, "zc.panels.workcoordinates")

// clang-format off
const char* const kRowHeaders[WorkCoordinatesRows] = {
    "", "G92", "G54      (1)", "G55      (2)", "G56      (3)", "G57      (4)", "G58      (5)",
    "G59      (6)", "G59.1   (7)", "G59.2   (8)", "G59.3   (9)"};
// The first entry is the empty corner above the row headers.
const char* const kColumnHeaders[WorkCoordinatesColumns] = {"", "X", "Y", "Z", "A", "B", "C"};
// Modal G-code numbers for systems 1 to 9, indexed by system - 1; system 7 gives 59.1.
const double kModalCodes[9] = {54, 55, 56, 57, 58, 59, 59.1, 59.2, 59.3};
// clang-format on

constexpr int kHeaderColumnWidth = 120;

// Row 0 is the column header and row 1 is G92; rows from 2 onward are the numbered systems, with
// row r being system r - 1.
bool IsSystemRow(int Row) {
    return Row >= 2 && Row < WorkCoordinatesRows;
}

TUnitsDataType CellUnits(const TNGCParameters& Parameters, int32_t Parameter) {
    return Parameters.GetUnits(Parameter);
}

int ActiveSystem(const TNGCParameters& Parameters) {
    const double v = Parameters.GetValue(zcparams::WorkSystem);
    return std::isfinite(v) ? int(v) : 0;
}

// The cell line: a plain edit, committed by the model's checked entry.
class TWorkCoordinatesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor is a bare line edit with no validator; the text is checked only when the model's
    // setData receives it.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        Q_UNUSED(Option);
        Q_UNUSED(Index);
        auto* edit = new QLineEdit(Parent);
        edit->setObjectName(QStringLiteral("WorkCoordinatesCellEdit"));
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(Editor)) {
            edit->setText(Index.data(Qt::EditRole).toString());
            // The whole text is selected so the first key typed replaces the value.
            edit->selectAll();
        }
    }
    // The raw text is handed over unchanged; the model either accepts it or leaves the cell as it
    // was.
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(Editor))
            Model->setData(Index, edit->text(), Qt::EditRole);
    }
};

} // namespace

// ---- rules -----------------------------------------------------------------------------

int32_t WorkCoordinatesParameter(int Row, int Column) {
    // A result of 0 means "no parameter" and marks header or out-of-range cells throughout the
    // model. In the G92 row, column 1 (X) maps to G92Offset itself. A system row maps through
    // CoordSystemIndex with row - 1 as the system number, so row 2 is system 1.
    if (Column < 1 || Column >= WorkCoordinatesColumns || Row < 1 || Row >= WorkCoordinatesRows)
        return 0;
    if (Row == WorkCoordinatesG92Row)
        return zcparams::G92Offset - 1 + Column;
    return zcparams::CoordSystemIndex(Row - 1, Column);
}

QString WorkCoordinatesHeaderText(int Row, int Column) {
    if (Row == 0 && Column >= 0 && Column < WorkCoordinatesColumns)
        return QLatin1String(kColumnHeaders[Column]);
    if (Column == 0 && Row >= 0 && Row < WorkCoordinatesRows)
        return QLatin1String(kRowHeaders[Row]);
    return QString();
}

QString WorkCoordinatesDisplayText(double Value, TUnitsDataType Units, TUnitsMode Mode) {
    // The shown text and the edit text differ only in the two numeric arguments passed to the
    // formatter.
    return FormatUnitsValueByMode(Mode, Units, 1, 6, Value);
}

QString WorkCoordinatesEditText(double Value, TUnitsDataType Units, TUnitsMode Mode) {
    return FormatUnitsValueByMode(Mode, Units, 0, 4, Value);
}

double WorkCoordinatesModalCode(int System) {
    // Systems outside 1..9 give 0.0 rather than indexing past the table.
    return System >= 1 && System <= 9 ? kModalCodes[System - 1] : 0.0;
}

const std::vector<int32_t>& WorkCoordinatesPageParameters() {
    // Built once on first use. The order is every value cell row by row, then WorkSystem and
    // ModalWorkSystem.
    static const std::vector<int32_t> list = [] {
        std::vector<int32_t> v;
        for (int row = 1; row < WorkCoordinatesRows; ++row)
            for (int column = 1; column < WorkCoordinatesColumns; ++column)
                v.push_back(WorkCoordinatesParameter(row, column));
        v.push_back(zcparams::WorkSystem);
        v.push_back(zcparams::ModalWorkSystem);
        return v;
    }();
    return list;
}

// Power and initialisation states allow saving and editing without reading the board. The idle,
// alarm, limit and safety states also allow both, and they ask for the active origin only when the
// previous step was not already savable and editable. Coming from a running state (CanSave false)
// into smIdle triggers one read; the next idle refresh triggers none. Every other state locks
// editing.
TWorkCoordinatesStep WorkCoordinatesStateStep(TStateMachine State, bool CanSave, TFlagState WCSEditable) {
    TWorkCoordinatesStep step;
    switch (State) {
    case smDisconnected:
    case smInit:
    case smInitFieldBus:
    case smWaitMainPower:
        step.CanSave = true;
        step.WCSEditable = flgsON;
        break;
    case smAlarm:
    case smIdle:
    case smLimit:
    case smSafetyIdle:
    case smSafety:
        step.ReadActiveOrigin = !(CanSave && WCSEditable == flgsON);
        step.CanSave = true;
        step.WCSEditable = flgsON;
        break;
    default:
        step.CanSave = false;
        step.WCSEditable = flgsOFF;
        break;
    }
    return step;
}

// For each axis, the active system's offset and the G92 offset are summed, multiplied by 1000 and
// rounded. For example, 12.3456 + 0.5 gives 12845.6, which rounds to 12846. An invalid active
// system sets BadAxis to -1. The first non-finite or out-of-range axis sets BadAxis to its 0-based
// index. Number and Out are written only on success.
bool WorkOriginMicrometres(const TNGCParameters& Parameters, int32_t& Number, std::array<int32_t, 6>& Out,
                           int& BadAxis) {
    const int system = ActiveSystem(Parameters);
    if (system < 1 || system > 9) {
        BadAxis = -1;
        return false;
    }
    std::array<int32_t, 6> out{};
    for (int axis = 1; axis <= 6; ++axis) {
        const double mm = Parameters.GetValue(zcparams::CoordSystemIndex(system, axis)) +
                          Parameters.GetValue(zcparams::G92Offset - 1 + axis);
        const double um = std::round(mm * 1000.0);
        // A conversion outside 32 bits is undefined: refuse rather than send a wrong origin.
        if (!std::isfinite(um) || um > double(std::numeric_limits<int32_t>::max()) ||
            um < double(std::numeric_limits<int32_t>::min())) {
            BadAxis = axis - 1;
            return false;
        }
        out[size_t(axis - 1)] = int32_t(um);
    }
    Number = system;
    Out = out;
    return true;
}

// ---- the model -------------------------------------------------------------------------

TWorkCoordinatesModel::TWorkCoordinatesModel(TNGCParameters& Parameters, QObject* Parent)
    : QAbstractTableModel(Parent), FParameters(Parameters) {}

// A flat table: only the invisible root has children.
int TWorkCoordinatesModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : WorkCoordinatesRows;
}

int TWorkCoordinatesModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : WorkCoordinatesColumns;
}

QVariant TWorkCoordinatesModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return QVariant();
    const int row = Index.row();
    const int column = Index.column();
    const int32_t parameter = WorkCoordinatesParameter(row, column);
    const TUIStyleManager* s = UIStyleManager.get();
    // Only the header cell of the active system's row is highlighted: WorkSystem 3 highlights row
    // 4 (G56). When the system is 0, row 1 is not a system row, so nothing is highlighted.
    const bool activeHeader = column == 0 && IsSystemRow(row) && row == ActiveSystem(FParameters) + 1;
    switch (Role) {
    case Qt::DisplayRole:
        if (parameter == 0)
            return WorkCoordinatesHeaderText(row, column);
        return WorkCoordinatesDisplayText(FParameters.GetValue(parameter), CellUnits(FParameters, parameter),
                                          GetCurrentUnitsMode());
    case Qt::EditRole:
        if (parameter == 0)
            return QVariant();
        return WorkCoordinatesEditText(FParameters.GetValue(parameter), CellUnits(FParameters, parameter),
                                       GetCurrentUnitsMode());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::FontRole: {
        QFont font =
            s ? StyleFont(s->WorkCoordinatesCellFontName, s->WorkCoordinatesCellFontSize, 0) : QFont();
        // Non-zero values are bold. NaN also compares unequal to 0.0, so a NaN cell is bold as
        // well.
        font.setBold(parameter != 0 && FParameters.GetValue(parameter) != 0.0);
        return font;
    }
    case Qt::BackgroundRole:
        if (!s)
            return QVariant();
        // The active header's colour shows whether choosing a system is possible now: editing must
        // be on and a system must be choosable.
        if (activeHeader)
            return ColorToQColor(FCanEdit && FWCSChoosable ? s->WorkCoordinatesCellWCSEnabledColor
                                                           : s->WorkCoordinatesCellWCSDisabledColor);
        return ColorToQColor(parameter == 0 ? s->WorkCoordinatesCellFixedColor : s->WorkCoordinatesCellColor);
    case Qt::ForegroundRole:
        if (!s)
            return QVariant();
        if (activeHeader)
            return ColorToQColor(s->WorkCoordinatesCellWCSFontColor);
        return ColorToQColor(parameter == 0 ? s->WorkCoordinatesCellFixedFontColor
                                            : s->WorkCoordinatesCellFontColor);
    default:
        return QVariant();
    }
}

// Only edits made while editing is allowed are accepted, and header cells refuse them. The current
// value is passed in as the starting value for the entry check. Only the edited cell is reported
// as changed.
bool TWorkCoordinatesModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (Role != Qt::EditRole || !FCanEdit)
        return false;
    const int32_t parameter = WorkCoordinatesParameter(Index.row(), Index.column());
    if (parameter == 0)
        return false;
    double value = FParameters.GetValue(parameter);
    // No bounds; "NAN" is allowed. A refused text leaves the value (the entry check said why).
    if (!ValidateUnitsEntry(Value.toString(), CellUnits(FParameters, parameter), value,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::quiet_NaN()))
        return false;
    FParameters.SetValue(parameter, value);
    emit dataChanged(Index, Index);
    return true;
}

Qt::ItemFlags TWorkCoordinatesModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // Header cells are enabled but neither selectable nor editable; value cells become editable
    // only while FCanEdit is set.
    if (WorkCoordinatesParameter(Index.row(), Index.column()) == 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FCanEdit)
        f |= Qt::ItemIsEditable;
    return f;
}

void TWorkCoordinatesModel::Refresh() {
    // The whole table is reported as changed because the parameters may change outside the model,
    // for example through the frame or a board read.
    emit dataChanged(index(0, 0), index(WorkCoordinatesRows - 1, WorkCoordinatesColumns - 1));
}

// ---- the grid view ---------------------------------------------------------------------

TWorkCoordinatesGrid::TWorkCoordinatesGrid(QWidget* Parent) : QTableView(Parent) {
    setObjectName(QStringLiteral("CoordinateSystemsGrid"));
    // Both Qt headers are hidden because the headers are ordinary model cells. The scroll bars are
    // off because FitCells makes the cells fill the viewport exactly.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing on a selected cell start an edit at once.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new TWorkCoordinatesDelegate(this));
    setCornerButtonEnabled(false);
}

// The remainder of the width goes to the header column. A width of 725 gives 100 per axis column
// and 125 to column 0. Each other row gets the viewport height divided by the row count, minus 4;
// if that is 30, those rows get 26 and row 0 gets the rest. Both sizes are at least 1.
void TWorkCoordinatesGrid::FitCells() {
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int axis = std::max(0, (width - kHeaderColumnWidth) / 6);
    setColumnWidth(0, std::max(0, width - 6 * axis));
    for (int c = 1; c < WorkCoordinatesColumns; ++c)
        setColumnWidth(c, axis);
    const int row = std::max(1, height / WorkCoordinatesRows - 4);
    setRowHeight(0, std::max(1, height - (WorkCoordinatesRows - 1) * row));
    for (int r = 1; r < WorkCoordinatesRows; ++r)
        setRowHeight(r, row);
}

void TWorkCoordinatesGrid::resizeEvent(QResizeEvent* Event) {
    // The base class handles the resize first, then the cells are refitted to the new viewport.
    QTableView::resizeEvent(Event);
    FitCells();
}

// ---- the frame -------------------------------------------------------------------------

TWorkCoordinatesFrame::TWorkCoordinatesFrame(QWidget* Parent, IMachineControl& Control,
                                             TNGCParameters& Parameters)
    : QWidget(Parent), FControl(Control), FParameters(Parameters),
      FModel(new TWorkCoordinatesModel(Parameters, this)), FGrid(new TWorkCoordinatesGrid(this)) {
    setObjectName(QStringLiteral("WorkCoordinatesFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    // The grid uses the frame's model; the model and the grid are both children of the frame.
    FGrid->setModel(FModel);
    // pressed, not clicked, makes a system active on the first press of its header cell.
    connect(FGrid, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& Index) { CellPressed(Index.row(), Index.column()); });
    // UpdateConfiguration leads through UpdateTheme to UpdateObjects, so the first state step runs
    // during construction.
    UpdateConfiguration();
}

TWorkCoordinatesFrame::~TWorkCoordinatesFrame() = default;

// An unchanged value is a no-op. Otherwise the model is told first, so the repaint already uses
// the new flag.
void TWorkCoordinatesFrame::SetCanEdit(bool Value) {
    if (Value == FCanEdit)
        return;
    FCanEdit = Value;
    FModel->SetCanEdit(Value);
    ApplyWCSChoosable();
    Refresh();
}

void TWorkCoordinatesFrame::ApplyWCSChoosable() {
    // A system can be chosen only while the state step made the table editable; the model combines
    // this with its own edit flag when colouring the active header.
    FModel->SetWCSChoosable(FWCSEditable == flgsON);
}

void TWorkCoordinatesFrame::ResetLine(int Line) {
    if (Line < 1 || Line >= WorkCoordinatesRows)
        return;
    for (int column = 1; column < WorkCoordinatesColumns; ++column)
        FParameters.SetValue(WorkCoordinatesParameter(Line, column), 0);
    Refresh();
}

void TWorkCoordinatesFrame::ResetAll() {
    // Each line refreshes the view on its own.
    for (int line = 1; line < WorkCoordinatesRows; ++line)
        ResetLine(line);
}

int TWorkCoordinatesFrame::CurrentRow() const {
    const QModelIndex current = FGrid->currentIndex();
    // Returns -1 when the grid has no current cell.
    return current.isValid() ? current.row() : -1;
}

// Only the header cell of a system row reacts, and only while editing is on and the table is
// editable. Row 8 makes system 7 active and stores modal code 59.1.
void TWorkCoordinatesFrame::CellPressed(int Row, int Column) {
    if (Column != 0 || !IsSystemRow(Row) || !FCanEdit || FWCSEditable != flgsON)
        return;
    const int system = Row - 1;
    FParameters.SetValue(zcparams::WorkSystem, system);
    FParameters.SetValue(zcparams::ModalWorkSystem, WorkCoordinatesModalCode(system));
    Refresh();
}

void TWorkCoordinatesFrame::Refresh() {
    FModel->Refresh();
    // The explicit viewport update repaints cells whose colours depend on the frame's flags as
    // well as on the model's data.
    FGrid->viewport()->update();
}

void TWorkCoordinatesFrame::UpdateAfterSoftOnShow() {
    // The cells are refitted to the viewport's current size.
    FGrid->FitCells();
}

void TWorkCoordinatesFrame::UpdateConfiguration() {
    UpdateTheme();
}

void TWorkCoordinatesFrame::UpdateObjects() {
    // The rule is given the previous FCanSave and FWCSEditable, so an origin read happens only on
    // entering an idle-like state; the new values are stored after use.
    const TWorkCoordinatesStep step =
        WorkCoordinatesStateStep(FControl.Status().State, FCanSave, FWCSEditable);
    bool repaint = step.WCSEditable != FWCSEditable;
    if (step.ReadActiveOrigin) {
        int32_t number = 0;
        // A board number outside 1..9 is treated like a failed read: it is logged, and WorkSystem
        // keeps its value.
        if (FControl.ReadActiveOriginNumber(number) && number >= 1 && number <= 9) {
            FParameters.SetValue(zcparams::WorkSystem, number);
            repaint = true;
        } else {
            qCInfo(lcWorkCoordinates) << "Work coordinates: the active origin was not read from the board";
        }
    }
    FCanSave = step.CanSave;
    FWCSEditable = step.WCSEditable;
    // A repaint happens only when the editable flag changed or the active system was read.
    if (repaint) {
        ApplyWCSChoosable();
        Refresh();
    }
}

void TWorkCoordinatesFrame::UpdateTheme() {
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        const QString sheet =
            QStringLiteral("QTableView { background: %1; gridline-color: %2; border: 1px solid %2;"
                           " selection-background-color: %3; selection-color: %4; }")
                .arg(ColorToQColor(s->WorkCoordinatesBackgroundColor).name(),
                     ColorToQColor(s->WorkCoordinatesBoderColor).name(),
                     ColorToQColor(s->WorkCoordinatesCellSelectedColor).name(),
                     ColorToQColor(s->WorkCoordinatesCellSelectedFontColor).name());
        // The sheet is set only when its text differs, since each setStyleSheet call restyles the
        // grid.
        if (FGrid->styleSheet() != sheet)
            FGrid->setStyleSheet(sheet);
    }
    // The refresh repaints cells whose colours come from the style.
    UpdateObjects();
}
