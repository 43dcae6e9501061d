/*
 * Shows one row per style colour field and edits it in two ways: typed text in the Value column or
 * the colour wheel. Both paths end in SetFieldColor. It writes the field into the global
 * UIStyleManager through its member pointer, switches the desktop to the designer's style mode and
 * refreshes the row. FInChange keeps the wheel's change signal from feeding back while a colour is
 * set or a row is selected. Signal blockers keep the grid's own text updates from reaching
 * CellChanged.
 */
#include "osUIStyleDesignerFrame.h"

#include "osColorPicker.h"
#include "osFontStandIns.h"
#include "osIDesktopManager.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Returned for a missing manager or field and shown as NONE; ParseStyleColorEntry maps empty text
// to this same value.
constexpr TColor kColorNone = 0x1FFFFFFF;
constexpr int kNameColumn = 0;
constexpr int kColorColumn = 1;
constexpr int kValueColumn = 2;

// Plain means it fits in 24 bits. Negative (system) colours and kColorNone fail, so they get no
// swatch and the text NONE.
bool IsPlainColor(TColor Color) {
    return static_cast<uint32_t>(Color) < 0x1000000u;
}

// At most eight digits, so the value always fits 32 bits; Value is untouched on failure.
bool ParseHex(const QString& Digits, uint32_t& Value) {
    if (Digits.isEmpty() || Digits.size() > 8)
        return false;
    bool ok = false;
    const qulonglong v = Digits.toULongLong(&ok, 16);
    if (!ok)
        return false;
    Value = static_cast<uint32_t>(v);
    return true;
}

// Reads the field live through its pointer-to-member, so the grid never holds a copy of the
// colour.
TColor FieldColor(int Index) {
    const auto& fields = UIStyleColorFields();
    if (!UIStyleManager || Index < 0 || Index >= int(fields.size()))
        return kColorNone;
    return (*UIStyleManager).*(fields[size_t(Index)].Member);
}

// The "Color" column: a framed swatch of a plain colour, nothing otherwise.
class TSwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Default painting runs first (selection background), then a black-framed rectangle inset from
    // the cell edges. The colour comes from the style, not from the item, so a repaint alone shows
    // a change.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        QStyledItemDelegate::paint(Painter, Option, Index);
        if (Index.column() != kColorColumn)
            return;
        const TColor color = FieldColor(Index.row());
        if (!IsPlainColor(color))
            return;
        Painter->save();
        Painter->setPen(Qt::black);
        Painter->setBrush(ColorToQColor(color));
        Painter->drawRect(Option.rect.adjusted(4, 2, -5, -3));
        Painter->restore();
    }
};

} // namespace

// Width 6 with '0' fill, then upper case. Example: a swapped value of 0xAB prints #0000AB.
QString StyleColorText(TColor Color) {
    if (!IsPlainColor(Color))
        return QStringLiteral("NONE");
    return QStringLiteral("#%1").arg(uint32_t(SwapRedBlue(Color)), 6, 16, QLatin1Char('0')).toUpper();
}

// Text without '$' or '#' is read as '#' digits. '#' digits are RGB of at most six hex digits,
// swapped into the stored order. '$' digits are the stored value itself, up to eight digits. Color
// is written only when true is returned.
bool ParseStyleColorEntry(const QString& Text, TColor& Color) {
    QString text = Text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("$1FFFFFFF");
    if (!text.startsWith(QLatin1Char('$')) && !text.startsWith(QLatin1Char('#')))
        text.prepend(QLatin1Char('#'));
    uint32_t value = 0;
    if (!ParseHex(text.mid(1), value))
        return false;
    if (text.startsWith(QLatin1Char('#'))) {
        if (value > 0xFFFFFFu)
            return false;
        Color = SwapRedBlueSigned(static_cast<int32_t>(value));
        return true;
    }
    // Values with the top bit set become negative as TColor, and these are the system colours.
    const TColor stored = static_cast<TColor>(value);
    // A system colour stands for what it shows now.
    Color = stored < 0 ? ColorToRGB(stored) : stored;
    return true;
}

// FillGrid runs before the connections, so building the rows reaches no handler. Moving the
// current cell only brings the wheel to that row's colour.
TUIStyleDesignerFrame::TUIStyleDesignerFrame(IDesktopManager& Desktop, QWidget* Parent)
    : QWidget(Parent), FDesktop(Desktop) {
    setObjectName(QStringLiteral("UIStyleDesignerFrame"));
    auto* layout = new QVBoxLayout(this);
    FFieldsGrid = new QTableWidget(this);
    FFieldsGrid->setObjectName(QStringLiteral("FieldsGrid"));
    FFieldsGrid->setColumnCount(3);
    FFieldsGrid->setHorizontalHeaderLabels({ZTr("Name"), ZTr("Color"), ZTr("Value")});
    FFieldsGrid->verticalHeader()->hide();
    FFieldsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFieldsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FFieldsGrid->setItemDelegateForColumn(kColorColumn, new TSwatchDelegate(FFieldsGrid));
    FFieldsGrid->setMinimumSize(520, 420);
    layout->addWidget(FFieldsGrid, 1);

    FWheelLabel = new QLabel(ZTr("Colors Wheel"), this);
    layout->addWidget(FWheelLabel);
    FColorPicker = new TColorPicker(this);
    layout->addWidget(FColorPicker);

    FillGrid();
    connect(FFieldsGrid, &QTableWidget::cellChanged, this, &TUIStyleDesignerFrame::CellChanged);
    connect(FFieldsGrid, &QTableWidget::currentCellChanged, this,
            [this](int Row, int, int, int) { SelectRow(Row); });
    connect(FColorPicker, &TColorPicker::CurrentColorChanged, this, &TUIStyleDesignerFrame::WheelChanged);
}

TUIStyleDesignerFrame::~TUIStyleDesignerFrame() = default;

int TUIStyleDesignerFrame::FieldCount() const {
    return int(UIStyleColorFields().size());
}

// Rows follow the field list's order, and only the Value column is editable. The blocker keeps
// setItem and UpdateRow from firing cellChanged while rows are built.
void TUIStyleDesignerFrame::FillGrid() {
    const auto& fields = UIStyleColorFields();
    QFont mono = MonospacedFace(QStringLiteral("Klartext Mono"));
    mono.setPointSize(10);
    const QSignalBlocker blocker(FFieldsGrid);
    FFieldsGrid->setRowCount(int(fields.size()));
    for (int row = 0; row < int(fields.size()); ++row) {
        auto* name = new QTableWidgetItem(fields[size_t(row)].Name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* swatch = new QTableWidgetItem();
        swatch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* value = new QTableWidgetItem();
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        value->setTextAlignment(Qt::AlignCenter);
        value->setFont(mono);
        FFieldsGrid->setItem(row, kNameColumn, name);
        FFieldsGrid->setItem(row, kColorColumn, swatch);
        FFieldsGrid->setItem(row, kValueColumn, value);
        UpdateRow(row);
    }
    FFieldsGrid->resizeColumnToContents(kNameColumn);
}

// Also undoes a bad entry, since rewriting the text from the style restores the last good value.
// The blocker keeps setText from re-entering CellChanged. The swatch cell is repainted because the
// delegate reads the colour from the style.
void TUIStyleDesignerFrame::UpdateRow(int Index) {
    QTableWidgetItem* value = FFieldsGrid->item(Index, kValueColumn);
    if (!value)
        return;
    const QSignalBlocker blocker(FFieldsGrid);
    value->setText(StyleColorText(FieldColor(Index)));
    FFieldsGrid->viewport()->update(FFieldsGrid->visualItemRect(FFieldsGrid->item(Index, kColorColumn)));
}

// The wheel moves first, while FInChange makes WheelChanged ignore its signal. Then the field is
// written, the desktop re-themed and the row redrawn. The catch clears FInChange before
// rethrowing, so after a failure the wheel is not left ignored.
void TUIStyleDesignerFrame::SetFieldColor(int Index, TColor Color) {
    const auto& fields = UIStyleColorFields();
    if (Index < 0 || Index >= int(fields.size()) || !UIStyleManager)
        return;
    FInChange = true;
    try {
        FColorPicker->SetCurrentColor(ColorToQColor(Color));
        (*UIStyleManager).*(fields[size_t(Index)].Member) = Color;
        FDesktop.SetStyleMode(uism_Designer);
        UpdateRow(Index);
    } catch (...) {
        FInChange = false;
        throw;
    }
    FInChange = false;
}

// Only moves the wheel; the flag keeps that move from writing the same colour back into the style.
void TUIStyleDesignerFrame::SelectRow(int Row) {
    if (Row < 0 || Row >= FieldCount())
        return;
    FInChange = true;
    FColorPicker->SetCurrentColor(ColorToQColor(FieldColor(Row)));
    FInChange = false;
}

// Edits in other columns, and text set while FInChange holds, are ignored.
void TUIStyleDesignerFrame::CellChanged(int Row, int Column) {
    if (Column != kValueColumn || FInChange)
        return;
    TColor color = 0;
    if (ParseStyleColorEntry(FFieldsGrid->item(Row, Column)->text(), color))
        SetFieldColor(Row, color);
    else
        UpdateRow(Row);
}

// Without a current row the wheel changes nothing. The colour is packed with red in the low byte
// and blue in bits 16..23; for example, pure red gives 0xFF.
void TUIStyleDesignerFrame::WheelChanged(const QColor& Color) {
    if (FInChange)
        return;
    const int row = FFieldsGrid->currentRow();
    if (row < 0)
        return;
    SetFieldColor(row, TColor(Color.red() | (Color.green() << 8) | (Color.blue() << 16)));
}
