/*
 * Shows the board monitor. A section list on the left switches a stack of nine panels: board
 * information, three table grids for digital inputs, digital outputs and analog inputs, then the
 * spindle, override, jog, homing and correction panels. SetSmartSymbols keeps the diagnostics
 * subscribed to the chosen section's symbols. Each UpdateObjects call reads those symbols into the
 * shown grid's model and refills the shown panel through UpdatePanels. The grid model keeps the
 * last arrays, repaints only the columns whose values moved, and writes forcing edits straight to
 * the board through WriteElement, while the delegate draws LED, HTML and outlined cells.
 */
#include "osControllerMonitorFrame.h"

#include "osAccessLevelManager.h"
#include "osBoardDiagnostics.h"
#include "osBoardSymbols.h"
#include "osCNCCoreLibrary.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "Force of Digitals and Analogs I/O Values in Board Monitor".
constexpr int32_t kFeatureForcing = 6;
// Failed forcing writes are tried again this many times.
constexpr int kForcingAttempts = 3;
// This height is used as the default height of every grid row through the vertical header.
constexpr int kRowHeight = 26;

// A short form of ZTr, used for captions and for the translate callbacks passed to the Monitor
// helpers.
QString Tr(const char* Text) {
    return ZTr(Text);
}

// clang-format off
const char* const kInfoCaptions[TControllerMonitorFrame::InfoRows] = {
    "Order Code", "Customer ID", "Serial Number", "Part Number", "Operative System",
    "Operative System CRC", "PLD Version", "Firmware Version", "Firmware Interface Level",
    "Customization Number", "Hardware Version", "Firmware Version Tag", "CNC Core Version",
};
// These indexes follow kInfoCaptions and the texts array in UpdateInfoPanel in the same order.
// irVersionTag is the one row that keeps its text while readings are missing.
enum { irOrderCode, irCustomerID, irSerialNumber, irPartNumber, irOS, irOSCRC, irPLD, irFirmware,
       irInterfaceLevel, irCustomization, irHardware, irVersionTag, irCoreVersion };
// Index 6 is the probe row: UpdatePanels lights it from ProbeInputStatus, and lights rows 0 to 5
// from HomingInputStatus.
const char* const kHomingNames[7] = {"HMX", "HMY", "HMZ", "HMA", "HMB", "HMC", "PRB"};
const char* const kHomingLabels[7] = {"Homing X", "Homing Y", "Homing Z", "Homing A", "Homing B",
                                      "Homing C", "Probe"};
const char* const kAxisLabels[6] = {"Axis X", "Axis Y", "Axis Z", "Axis A", "Axis B", "Axis C"};
// The three rotary axes are shown in degrees. The units are not translated: BuildCorrectionPanel
// places them once through fromUtf8.
const char* const kAxisUnits[6] = {"mm", "mm", "mm", "\u00b0", "\u00b0", "\u00b0"};
// clang-format on

// Held arrays of the expected length, else empty.
template <class Array> Array Sized(const Array& Values, size_t Length) {
    // With Length 4, a 3-element array comes back empty. HasArrays then turns false, and the grid
    // shows no values instead of indexing rows the board did not send.
    return Values.size() == Length ? Values : Array();
}

// NaN never equals: a NaN in either makes the arrays differ.
bool SameDoubles(const JZW_DOUBLE_DynArray& A, const JZW_DOUBLE_DynArray& B) {
    // The size test comes first, so std::equal never walks past the end of B.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin());
}

QLabel* ValueLabel(QWidget* Parent) {
    // Each value label starts with the missing text and keeps it until a reading arrives.
    auto* label = new QLabel(MonitorMissingText(), Parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(140);
    return label;
}

void SetText(QLabel* Label, const QString& Text) {
    // Comparing first means a refresh that brings the same text triggers no relayout or repaint of
    // the label.
    if (Label->text() != Text)
        Label->setText(Text);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Grid model

TControllerMonitorGridModel::TControllerMonitorGridModel(TMonitorGridKind Kind, bool CanForce,
                                                         IBoardDiagnostics* Diagnostics,
                                                         TMessagesManager* Messages, const QString& Language,
                                                         QObject* Parent)
    : QAbstractTableModel(Parent), FKind(Kind), FCanForce(CanForce), FDiagnostics(Diagnostics),
      FMessages(Messages), FLanguage(Language) {}

// Entries are read by row for the feature and type columns, and rows past the end of the list show
// empty. Nothing is repainted here: the callers repaint afterwards (Retranslate does so through
// RepaintAll).
void TControllerMonitorGridModel::SetFeatures(const QStringList& Features) {
    FFeatures = Features;
}

bool TControllerMonitorGridModel::HasArrays() const {
    // Because Sized empties any array of the wrong length, a true result means every row index is
    // in range for the arrays that kind reads.
    if (FKind == cmgk_Analog)
        return !FValue.empty() && !FForced.empty() && !FForcedValue.empty();
    return !FState.empty() && !FForced.empty();
}

void TControllerMonitorGridModel::UpdateDigital(const JZW_BYTE_DynArray& State,
                                                const JZW_BYTE_DynArray& Forced, bool First) {
    const JZW_BYTE_DynArray state = Sized(State, kMonitorDigitals), forced = Sized(Forced, kMonitorDigitals);
    const int stateColumn = FKind == cmgk_Inputs ? ciState : coState;
    const int forcedColumn = FKind == cmgk_Inputs ? ciForced : coForced;
    // A change in forcing repaints the state column as well, because the LED's fill and border
    // depend on the forced code as well as on the state.
    const bool stateChanged = state != FState, forcedChanged = forced != FForced;
    FState = state;
    FForced = forced;
    if (forcedChanged)
        RepaintColumns({stateColumn, forcedColumn});
    else if (stateChanged)
        RepaintColumns({stateColumn});
    // On the first read after a section is entered, the feature columns are repainted too. The
    // type column exists only for inputs.
    if (First) {
        if (FKind == cmgk_Inputs)
            RepaintColumns({ciFeature, ciType});
        else
            RepaintColumns({coFeature});
    }
}

void TControllerMonitorGridModel::UpdateAnalog(const JZW_DOUBLE_DynArray& Value,
                                               const JZW_BYTE_DynArray& Forced,
                                               const JZW_DOUBLE_DynArray& ForcedValue, bool First) {
    const JZW_DOUBLE_DynArray value = Sized(Value, kMonitorAnalogs),
                              forcedValue = Sized(ForcedValue, kMonitorAnalogs);
    const JZW_BYTE_DynArray forced = Sized(Forced, kMonitorAnalogs);
    const bool valueChanged = !SameDoubles(value, FValue);
    // A change in forcing also repaints the value column, because a forced value is outlined in
    // red.
    const bool forcingChanged = forced != FForced || !SameDoubles(forcedValue, FForcedValue);
    FValue = value;
    FForced = forced;
    FForcedValue = forcedValue;
    if (forcingChanged || First)
        RepaintColumns({caValue, caForced, caForcedValue});
    else if (valueChanged)
        RepaintColumns({caValue});
}

void TControllerMonitorGridModel::RepaintAll() {
    if (rowCount() == 0)
        return;
    // FRepaintedCells counts every cell signalled: an analog grid of r rows and 6 columns adds 6r
    // here. The header signal lets retranslated column captions show.
    FRepaintedCells += int64_t(rowCount()) * columnCount();
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TControllerMonitorGridModel::RepaintColumns(std::initializer_list<int> Columns) {
    for (int column : Columns) {
        // Each column listed adds one cell per row to the count.
        FRepaintedCells += rowCount();
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
}

int TControllerMonitorGridModel::rowCount(const QModelIndex& Parent) const {
    // The model is a flat table, so a valid parent has no rows.
    if (Parent.isValid())
        return 0;
    return FKind == cmgk_Analog ? kMonitorAnalogs : kMonitorDigitals;
}

int TControllerMonitorGridModel::columnCount(const QModelIndex& Parent) const {
    if (Parent.isValid())
        return 0;
    // The counts follow the header captions: 6 columns for inputs, 5 for outputs and 6 for analog,
    // with the description always last.
    return FKind == cmgk_Inputs ? ciCount : FKind == cmgk_Outputs ? coCount : caCount;
}

bool TControllerMonitorGridModel::IsForcingColumn(int Column) const {
    return Column == (FKind == cmgk_Inputs ? ciForced : FKind == cmgk_Outputs ? coForced : caForced);
}

bool TControllerMonitorGridModel::IsForcedValueColumn(int Column) const {
    return FKind == cmgk_Analog && Column == caForcedValue;
}

int TControllerMonitorGridModel::DescriptionColumn() const {
    return FKind == cmgk_Inputs ? ciDescription : FKind == cmgk_Outputs ? coDescription : caDescription;
}

// Numbers are 1-based rows. Analog leaves the switch and returns after it, so every path ends in a
// return.
QString TControllerMonitorGridModel::DescriptionName(int Number) const {
    switch (FKind) {
    case cmgk_Inputs:
        return MonitorUserInputName(Number);
    case cmgk_Outputs:
        return MonitorUserOutputName(Number);
    case cmgk_Analog:
        break;
    }
    return MonitorAnalogInputName(Number);
}

QVariant TControllerMonitorGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    // Only horizontal display text is given. Captions are translated on each call, so a language
    // change shows once RepaintAll emits headerDataChanged.
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QVariant();
    static const char* const inputs[ciCount] = {"Nr", "Feature", "State", "Type", "Forced", "Description"};
    static const char* const outputs[coCount] = {"Nr", "Feature", "State", "Forced", "Description"};
    static const char* const analog[caCount] = {"Nr",     "Feature",      "Value",
                                                "Forced", "Forced Value", "Description"};
    // The range check keeps Section inside whichever of the three caption arrays is about to be
    // indexed.
    if (Section < 0 || Section >= columnCount())
        return QVariant();
    return Tr(FKind == cmgk_Inputs    ? inputs[Section]
              : FKind == cmgk_Outputs ? outputs[Section]
                                      : analog[Section]);
}

QVariant TControllerMonitorGridModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return QVariant();
    // number is the 1-based row shown in the first column; it is also the element index written to
    // the board and the key for descriptions.
    const int row = Index.row(), column = Index.column(), number = row + 1;
    const bool held = HasArrays();
    const bool forcingColumn = IsForcingColumn(column) || IsForcedValueColumn(column);
    switch (Role) {
    case Qt::TextAlignmentRole:
        return column == DescriptionColumn() ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                             : QVariant(Qt::AlignCenter);
    // Forcing cells are greyed when the user's access level lacks the forcing feature; the
    // delegate gives greyed cells the button brush.
    case cmgr_Greyed:
        return forcingColumn && !FCanForce;
    case cmgr_CellKind:
        // The state column becomes an LED only once the arrays are held; before that it falls
        // through to plain text.
        if (FKind != cmgk_Analog && column == ciState && held)
            return cmck_Led;
        // An analog forcing cell is drawn as HTML whenever the arrays are held. A digital forcing
        // cell is drawn as HTML only when the user may force; otherwise it stays an empty text
        // cell.
        if (IsForcingColumn(column) && held && (FCanForce || FKind == cmgk_Analog))
            return cmck_Html;
        return cmck_Text;
    case cmgr_LedLit:
    case cmgr_LedRedBorder: {
        if (FKind == cmgk_Analog || column != ciState || !held)
            return false;
        // The indexing is in range because held is true, which means both arrays have the expected
        // length.
        const int state = FState[size_t(row)], forced = FForced[size_t(row)];
        // An input shows what the board reads (forcing included); an output the level forced.
        const TMonitorLedLook look =
            FKind == cmgk_Outputs ? MonitorLedLook(state, forced)
                                  : TMonitorLedLook{state != 0, forced == cmfd_Low || forced == cmfd_High};
        return Role == cmgr_LedLit ? look.Lit : look.RedBorder;
    }
    case cmgr_Outlined:
        // An analog value is outlined when its forcing code is not zero, so a forced reading
        // stands out.
        return FKind == cmgk_Analog && column == caValue && held && FForced[size_t(row)] != 0;
    case cmgr_Description:
        return column == DescriptionColumn();
    // Only forcing columns return a list, which makes the delegate open a combo box. An invalid
    // QVariant makes it use a line edit instead.
    case cmgr_EditorItems:
        if (!IsForcingColumn(column))
            return QVariant();
        if (FKind == cmgk_Analog)
            return QStringList{Tr("disabled"), Tr("enabled")};
        return QStringList{Tr("disabled"), Tr("LOW"), Tr("HIGH")};
    // The edit text uses the same translated words as the combo items, so setEditorData's findText
    // finds the current choice: code cmfd_Low gives "LOW", and any code other than Low or High
    // gives "disabled".
    case Qt::EditRole:
        if (column == DescriptionColumn())
            return FMessages ? FMessages->GetValue(FLanguage, DescriptionName(number)) : QString();
        if (IsForcingColumn(column) && held) {
            const int code = FForced[size_t(row)];
            if (FKind == cmgk_Analog)
                return code != 0 ? Tr("enabled") : Tr("disabled");
            return code == cmfd_Low ? Tr("LOW") : code == cmfd_High ? Tr("HIGH") : Tr("disabled");
        }
        if (IsForcedValueColumn(column) && held)
            return MonitorTenthsText(FForcedValue[size_t(row)]);
        return QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    // The feature list may be shorter than the grid, and rows past its end show an empty feature.
    const QString entry = row < FFeatures.size() ? FFeatures[row] : QString();
    if (column == 0)
        return QString::number(number);
    // For inputs, the same entry is shown in two ways: as a name in this column and as its logic
    // in the type column. Outputs and analog show the entry as it is.
    if (column == 1)
        return FKind == cmgk_Inputs ? MonitorFeatureName(entry) : entry;
    if (column == DescriptionColumn())
        return FMessages ? FMessages->GetValue(FLanguage, DescriptionName(number)) : QString();
    if (FKind == cmgk_Inputs && column == ciType)
        return MonitorFeatureLogic(entry);
    // Without the arrays, only the number, feature, description and type columns show anything.
    if (!held)
        return QString();
    if (IsForcingColumn(column)) {
        // Without the forcing right, digital forcing cells are blank, while analog forcing cells
        // still show their state.
        if (FKind != cmgk_Analog && !FCanForce)
            return QString();
        return MonitorForcedHtml(FForced[size_t(row)], FKind == cmgk_Analog,
                                 [](const char* T) { return Tr(T); });
    }
    if (FKind == cmgk_Analog && column == caValue)
        return MonitorTenthsText(FValue[size_t(row)]);
    if (IsForcedValueColumn(column))
        return FCanForce ? MonitorTenthsText(FForcedValue[size_t(row)]) : QString();
    return QString();
}

Qt::ItemFlags TControllerMonitorGridModel::flags(const QModelIndex& Index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Nothing is editable until the arrays are held. After that, the description is always
    // editable, and the forcing columns only with the forcing right.
    if (!Index.isValid() || !HasArrays())
        return f;
    const int column = Index.column();
    if (column == DescriptionColumn() ||
        (FCanForce && (IsForcingColumn(column) || IsForcedValueColumn(column))))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TControllerMonitorGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    // setData checks flags again, so an edit is refused under the same rules the view uses to open
    // editors.
    if (Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable))
        return false;
    const int column = Index.column(), number = Index.row() + 1;
    const QString text = Value.toString();
    const TTranslate tr = [](const char* T) { return Tr(T); };
    // The description is stored under the frame's language at construction. DescriptionChanged
    // tells listeners there is something to save. true is returned even when no messages manager
    // exists.
    if (column == DescriptionColumn()) {
        if (FMessages) {
            FMessages->SetValue(FLanguage, DescriptionName(number), text);
            emit dataChanged(Index, Index);
            emit DescriptionChanged();
        }
        return true;
    }
    // Forcing goes to the board at once; a failed write leaves the board's state to the
    // next refresh.
    if (!FDiagnostics)
        return true;
    if (IsForcingColumn(column)) {
        // The text is turned back into a forcing code through the same translated words the combo
        // shows, then narrowed to int8_t for the board element.
        if (FKind == cmgk_Analog) {
            FDiagnostics->WriteElement(QLatin1String(BoardSymbols::Io::AnalogInputsForced), number,
                                       int8_t(MonitorAnalogForcingValue(text, tr)), kForcingAttempts);
        } else {
            const char* symbol = FKind == cmgk_Inputs ? BoardSymbols::Io::DigitalInputsForcedState
                                                      : BoardSymbols::Io::DigitalOutputsForcedState;
            FDiagnostics->WriteElement(QLatin1String(symbol), number,
                                       int8_t(MonitorDigitalForcingValue(text, tr)), kForcingAttempts);
        }
    } else if (IsForcedValueColumn(column)) {
        // A forced value is written only if the text parses; otherwise nothing is sent. The cell
        // shows the board's value again at the next refresh, because no dataChanged is emitted
        // here.
        if (const std::optional<double> tenths = MonitorAnalogForcedValue(text))
            FDiagnostics->WriteElement(QLatin1String(BoardSymbols::Io::AnalogInputsForcedValue), number,
                                       *tenths, kForcingAttempts);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Grid delegate

void TControllerMonitorGridDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                           const QModelIndex& Index) const {
    // Cell kind and outline are read from the model's own roles, so the model alone decides how
    // each cell looks.
    const int kind = Index.data(cmgr_CellKind).toInt();
    const bool outlined = Index.data(cmgr_Outlined).toBool();
    if (kind == cmck_Text) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        if (outlined) {
            Painter->save();
            Painter->setPen(QPen(Qt::red, 1));
            Painter->setBrush(Qt::NoBrush);
            // The outline is inset from the cell rectangle so it sits inside the grid lines.
            Painter->drawRect(Option.rect.adjusted(4, 2, -5, -4));
            Painter->restore();
        }
        return;
    }
    // The background and selection as for any cell, without text.
    QStyleOptionViewItem option = Option;
    // This is the delegate's own initStyleOption, so a greyed cell gets its button brush here as
    // well.
    initStyleOption(&option, Index);
    option.text.clear();
    const QWidget* widget = Option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws the background, selection and focus as for any item; the text was cleared,
    // so only the LED or HTML content is painted over it.
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, widget);
    Painter->save();
    if (kind == cmck_Led) {
        const QPalette& palette = Option.palette;
        // A lit LED is filled pure green, an unlit one with the button colour. Its border turns
        // red when the model reports forcing.
        const QColor fill =
            Index.data(cmgr_LedLit).toBool() ? QColor(0x00, 0xFF, 0x00) : palette.color(QPalette::Button);
        const QColor border =
            Index.data(cmgr_LedRedBorder).toBool() ? QColor(Qt::red) : palette.color(QPalette::Dark);
        Painter->setPen(QPen(border, 1));
        Painter->setBrush(fill);
        Painter->drawRect(Option.rect.adjusted(4, 3, -5, -4));
    } else {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(Option.font);
        // ReadableHtml is given the background the cell actually has: the base colour when no
        // brush is set, or the brush colour, such as the button colour of a greyed cell.
        document.setHtml(
            ReadableHtml(Index.data(Qt::DisplayRole).toString(), option.backgroundBrush.style() == Qt::NoBrush
                                                                     ? option.palette.color(QPalette::Base)
                                                                     : option.backgroundBrush.color()));
        document.setTextWidth(Option.rect.width());
        // The HTML is centred vertically: a 26-pixel cell holding a 16-pixel document starts 5
        // pixels down. A document taller than the cell starts at the top rather than above it.
        const int top =
            Option.rect.top() + std::max(0, (Option.rect.height() - int(document.size().height())) / 2);
        Painter->translate(Option.rect.left(), top);
        const QRect clip(0, 0, Option.rect.width(), Option.rect.height());
        // Clipping to the cell keeps long HTML from painting into neighbouring cells.
        Painter->setClipRect(clip);
        // The text without a colour of its own in the cell's text colour: the document's
        // default is the application's, which a dark grid does not share.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        context.palette.setColor(QPalette::Text,
                                 option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        context.clip = clip;
        document.documentLayout()->draw(Painter, context);
    }
    Painter->restore();
}

// Greyed cells are filled with the palette's button brush, so a forcing column the user may not
// use looks inactive in any theme.
void TControllerMonitorGridDelegate::initStyleOption(QStyleOptionViewItem* Option,
                                                     const QModelIndex& Index) const {
    QStyledItemDelegate::initStyleOption(Option, Index);
    // The grid's own colours, so the cell follows the form's theme.
    if (Index.data(cmgr_Greyed).toBool())
        Option->backgroundBrush = Option->palette.brush(QPalette::Button);
}

QWidget* TControllerMonitorGridDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                                      const QModelIndex& Index) const {
    // Columns with no item list get a frameless line edit; forcing columns get a combo box of the
    // model's items.
    const QVariant items = Index.data(cmgr_EditorItems);
    if (!items.isValid()) {
        auto* edit = new QLineEdit(Parent);
        edit->setFrame(false);
        // A description counts as it is typed, so SAVE follows the open cell.
        if (Index.data(cmgr_Description).toBool()) {
            auto* self = const_cast<TControllerMonitorGridDelegate*>(this);
            // textEdited fires only on typing, not when setEditorData calls setText, so opening
            // the editor commits nothing.
            connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
        }
        return edit;
    }
    auto* combo = new QComboBox(Parent);
    combo->addItems(items.toStringList());
    // A choice is the commit: it goes to the board at once.
    auto* self = const_cast<TControllerMonitorGridDelegate*>(this);
    // activated fires only on a user's choice, not when setEditorData sets the current index.
    // Opening the combo therefore writes nothing to the board, and each choice commits and then
    // closes the editor.
    connect(combo, &QComboBox::activated, self, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    Q_UNUSED(Option);
    return combo;
}

void TControllerMonitorGridDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
    const QString text = Index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(Editor)) {
        // An unknown text gives -1 from findText, which max turns into 0, the first item
        // ("disabled").
        combo->setCurrentIndex(std::max(0, combo->findText(text)));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(Editor))
        edit->setText(text);
}

void TControllerMonitorGridDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model,
                                                  const QModelIndex& Index) const {
    // Both editors hand over their text through the model's setData, which checks the flags again
    // before writing anything.
    if (auto* combo = qobject_cast<QComboBox*>(Editor))
        Model->setData(Index, combo->currentText(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(Editor))
        Model->setData(Index, edit->text(), Qt::EditRole);
}

// ---------------------------------------------------------------------------------------
// LED

TMonitorLed::TMonitorLed(QWidget* Parent) : QLabel(Parent) {
    // The LED is a fixed 21-pixel square showing one of two resource images.
    setFixedSize(21, 21);
    setPixmap(QPixmap(QStringLiteral(":/images/led-off.png")));
}

void TMonitorLed::SetOn(bool On) {
    // The pixmap is reloaded only when the state changes, so repeated refreshes cost nothing.
    if (On == FOn)
        return;
    FOn = On;
    setPixmap(QPixmap(On ? QStringLiteral(":/images/led-on.png") : QStringLiteral(":/images/led-off.png")));
}

// ---------------------------------------------------------------------------------------
// Frame

TControllerMonitorFrame::TControllerMonitorFrame(IMachineControl& Control, TMessagesManager* Messages,
                                                 QWidget* Parent)
    : QWidget(Parent), FControl(Control), FDiagnostics(Control.BoardDiagnostics()), FMessages(Messages) {
    setObjectName(QStringLiteral("ControllerMonitorFrame"));
    const TProgramSettings* settings = Control.ProgramSettings();
    // The forcing right is read once, here, and handed to the models when they are built, so it
    // stays fixed for the frame's life.
    FCanForce = settings && settings->AccessLevelManager &&
                settings->AccessLevelManager->IsFeatureEnabled(kFeatureForcing);
    FCNCVersion = CompilerGetVersion().Version;
    FCurrentLanguage = GetTranslationLanguage();
    // Every grid starts as if entered for the first time, so its first read repaints all of its
    // columns.
    FFirst.fill(true);
    // The panels are built before Retranslate, because Retranslate writes into their labels.
    BuildPanels();
    // Block D is switched on for as long as the frame exists; the destructor switches it off
    // again.
    if (FDiagnostics)
        FDiagnostics->SetEnabledBlockD(true);
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

TControllerMonitorFrame::~TControllerMonitorFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // Setting no symbols removes every subscription this frame added, before block D is switched
    // off.
    SetSmartSymbols(0);
    if (FDiagnostics)
        FDiagnostics->SetEnabledBlockD(false);
}

// Panels are added in section order, and UpdatePanels and UpdateObjects rely on it: 0 information,
// 1 to 3 the input, output and analog grids, 4 spindle, 5 override, 6 jog, 7 homing and 8
// correction.
void TControllerMonitorFrame::BuildPanels() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    FPanelsView = new QTreeWidget(this);
    FPanelsView->setObjectName(QStringLiteral("PanelsView"));
    FPanelsView->setHeaderHidden(true);
    FPanelsView->setRootIsDecorated(false);
    FPanelsView->setFixedWidth(260);
    // The items start with untranslated captions; Retranslate replaces them straight after
    // construction.
    for (int i = 0; i < kMonitorSections; ++i)
        FPanelsView->addTopLevelItem(
            new QTreeWidgetItem(QStringList(QLatin1String(MonitorSectionCaption(i)))));
    row->addWidget(FPanelsView);
    FPanels = new QStackedWidget(this);
    FPanels->setObjectName(QStringLiteral("Panels"));
    row->addWidget(FPanels, 1);

    FPanels->addWidget(BuildInfoPanel());
    FPanels->addWidget(BuildGridPanel(cmgk_Inputs));
    FPanels->addWidget(BuildGridPanel(cmgk_Outputs));
    FPanels->addWidget(BuildGridPanel(cmgk_Analog));
    FPanels->addWidget(BuildSpindlePanel());
    FPanels->addWidget(BuildOverridePanel());
    FPanels->addWidget(BuildJogPanel());
    FPanels->addWidget(BuildHomingPanel());
    FPanels->addWidget(BuildCorrectionPanel());

    // Choosing an item drives SelectSection; the item's position in the list is the section
    // number.
    connect(FPanelsView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (Item)
            SelectSection(FPanelsView->indexOfTopLevelItem(Item));
    });
}

QWidget* TControllerMonitorFrame::BuildInfoPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("InfoPanel"));
    auto* grid = new QGridLayout(panel);
    for (int i = 0; i < InfoRows; ++i) {
        FInfoCaptions[size_t(i)] = new QLabel(panel);
        FInfoValues[size_t(i)] = ValueLabel(panel);
        grid->addWidget(FInfoCaptions[size_t(i)], i, 0);
        grid->addWidget(FInfoValues[size_t(i)], i, 1);
    }
    // The version tag starts blank rather than showing the missing text. Because UpdateInfoPanel
    // skips this row while readings are invalid, it stays blank until the first valid read.
    FInfoValues[irVersionTag]->setText(QString());
    FFeaturesCaption = new QLabel(panel);
    FFeaturesLabel = new QLabel(panel);
    FFeaturesLabel->setObjectName(QStringLiteral("FeaturesLabel"));
    FFeaturesLabel->setTextFormat(Qt::RichText);
    FFeaturesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(FFeaturesCaption, 0, 2);
    // The features text spans rows 1 to InfoRows - 1 of the third column, beside the caption rows.
    grid->addWidget(FFeaturesLabel, 1, 2, InfoRows - 1, 1);
    grid->setColumnStretch(2, 1);
    // The stretch row below the last caption keeps the rows packed at the top.
    grid->setRowStretch(InfoRows, 1);
    return panel;
}

QWidget* TControllerMonitorFrame::BuildGridPanel(TMonitorGridKind Kind) {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* model =
        new TControllerMonitorGridModel(Kind, FCanForce, FDiagnostics, FMessages, FCurrentLanguage, this);
    auto* view = new QTableView(panel);
    // names, FGrids and FModels are indexed by the grid kind, which must therefore run 0, 1, 2 for
    // inputs, outputs and analog.
    static const char* const names[3] = {"UserInputsGrid", "UserOutputsGrid", "AnalogInputsGrid"};
    view->setObjectName(QLatin1String(names[Kind]));
    view->setModel(model);
    view->setItemDelegate(new TControllerMonitorGridDelegate(view));
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing into a selected cell open its editor straight away.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    view->setColumnWidth(0, 50);
    // Column widths are 50 for the number, 280 for the feature (120 for analog), and 110 for each
    // middle column. The description is the last column and stretches to the grid's width.
    view->setColumnWidth(1, Kind == cmgk_Analog ? 120 : 280);
    for (int c = 2; c < model->columnCount() - 1; ++c)
        view->setColumnWidth(c, 110);
    layout->addWidget(view);
    FGrids[Kind] = view;
    FModels[Kind] = model;
    return panel;
}

QWidget* TControllerMonitorFrame::BuildSpindlePanel() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    FSpindleTitle = new QLabel(panel);
    FSpindleVoltage = ValueLabel(panel);
    FSpindleVoltage->setObjectName(QStringLiteral("SpindleVoltage"));
    grid->addWidget(FSpindleTitle, 0, 0);
    grid->addWidget(FSpindleVoltage, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("v"), panel), 0, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(1, 1);
    return panel;
}

QWidget* TControllerMonitorFrame::BuildOverridePanel() {
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    // Builds one titled column with one numbered row per analog channel; labels are padded to two
    // digits, "[ 01 ]", "[ 02 ]" and so on.
    auto group = [&](QLabel*& Title, std::array<QLabel*, kMonitorAnalogs>& Labels,
                     std::array<QLabel*, kMonitorAnalogs>& Values) {
        auto* column = new QVBoxLayout;
        Title = new QLabel(panel);
        column->addWidget(Title);
        auto* grid = new QGridLayout;
        for (int i = 0; i < kMonitorAnalogs; ++i) {
            Labels[size_t(i)] =
                new QLabel(QStringLiteral("[ %1 ]").arg(i + 1, 2, 10, QLatin1Char('0')), panel);
            Values[size_t(i)] = ValueLabel(panel);
            grid->addWidget(Labels[size_t(i)], i, 0);
            grid->addWidget(Values[size_t(i)], i, 1);
        }
        column->addLayout(grid);
        column->addStretch(1);
        row->addLayout(column);
    };
    group(FMPGTitle, FMPGLabels, FMPGValues);
    group(FAnalogTitle, FAnalogLabels, FAnalogValues);
    row->addStretch(1);
    return panel;
}

QWidget* TControllerMonitorFrame::BuildJogPanel() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    // The eleven jog rows show "*" until UpdateJogPanel writes the names and labels for the
    // controller type.
    for (int i = 0; i < 11; ++i) {
        FJogLeds[size_t(i)] = new TMonitorLed(panel);
        FJogNames[size_t(i)] = new QLabel(QStringLiteral("*"), panel);
        FJogLabels[size_t(i)] = new QLabel(QStringLiteral("*"), panel);
        grid->addWidget(FJogLeds[size_t(i)], i, 0);
        grid->addWidget(FJogNames[size_t(i)], i, 1);
        grid->addWidget(FJogLabels[size_t(i)], i, 2);
    }
    FJogPulseLabel = new QLabel(panel);
    FJogPulses = ValueLabel(panel);
    FJogPulses->setObjectName(QStringLiteral("JogPulses"));
    // The pulse caption spans the name and label columns, with its value in the fourth column.
    grid->addWidget(FJogPulseLabel, 11, 1, 1, 2);
    grid->addWidget(FJogPulses, 11, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(12, 1);
    return panel;
}

QWidget* TControllerMonitorFrame::BuildHomingPanel() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    for (int i = 0; i < 7; ++i) {
        FHomingLeds[size_t(i)] = new TMonitorLed(panel);
        FHomingLabels[size_t(i)] = new QLabel(panel);
        grid->addWidget(FHomingLeds[size_t(i)], i, 0);
        // The short homing names stay untranslated; only the labels in the third column are
        // retranslated.
        grid->addWidget(new QLabel(QLatin1String(kHomingNames[i]), panel), i, 1);
        grid->addWidget(FHomingLabels[size_t(i)], i, 2);
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(7, 1);
    return panel;
}

QWidget* TControllerMonitorFrame::BuildCorrectionPanel() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    for (int i = 0; i < 6; ++i) {
        FCorrectionLabels[size_t(i)] = new QLabel(panel);
        FCorrections[size_t(i)] = ValueLabel(panel);
        grid->addWidget(FCorrectionLabels[size_t(i)], i, 0);
        grid->addWidget(FCorrections[size_t(i)], i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(kAxisUnits[i]), panel), i, 2);
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
    return panel;
}

void TControllerMonitorFrame::Retranslate() {
    for (int i = 0; i < kMonitorSections; ++i)
        FPanelsView->topLevelItem(i)->setText(0, Tr(MonitorSectionCaption(i)));
    for (int i = 0; i < InfoRows; ++i)
        FInfoCaptions[size_t(i)]->setText(Tr(kInfoCaptions[i]));
    FFeaturesCaption->setText(Tr("Features from Order Code:"));
    FSpindleTitle->setText(Tr("Analog Output"));
    FMPGTitle->setText(Tr(" MPG Inputs [ Pulses ] "));
    FAnalogTitle->setText(Tr(" Analog Inputs [ % ] "));
    for (int i = 0; i < 7; ++i)
        FHomingLabels[size_t(i)]->setText(Tr(kHomingLabels[i]));
    for (int i = 0; i < 6; ++i)
        FCorrectionLabels[size_t(i)]->setText(Tr(kAxisLabels[i]));
    // The pulse label is set here only while empty. Otherwise it holds the text UpdateJogPanel
    // last wrote, and a language change would overwrite it.
    if (FJogPulseLabel->text().isEmpty())
        FJogPulseLabel->setText(Tr("Handwheel Pulses"));
    // The features lists are rebuilt because they carry translated text. RepaintAll then refreshes
    // every cell and the header captions.
    UpdateFeaturesLists();
    for (TControllerMonitorGridModel* model : FModels)
        model->RepaintAll();
}

void TControllerMonitorFrame::UpdateFeaturesLists() {
    const TControllerSettings* settings = FControl.ControllerSettings();
    // The reader returns nothing when there are no controller settings or the name is unknown. The
    // CPU id is 0 without diagnostics.
    const TMonitorSettingReader reader = [settings](const QString& Name) -> std::optional<int32_t> {
        if (!settings)
            return std::nullopt;
        const int index = settings->GetIndex(QStringView(Name));
        return index < 0 ? std::nullopt : std::optional<int32_t>(settings->GetValue(index));
    };
    std::vector<int16_t> aux;
    if (settings)
        for (int i = 0; i < settings->AUXParametersCount(); ++i)
            aux.push_back(settings->GetAUXParameters(i));
    const int32_t cpu = FDiagnostics ? FDiagnostics->ApplicationInfo().KavroCPUID : 0;
    const TMonitorFeatures features = MonitorFeatures(reader, cpu, aux, [](const char* T) { return Tr(T); });
    FModels[cmgk_Inputs]->SetFeatures(features.DigitalInputs);
    FModels[cmgk_Outputs]->SetFeatures(features.DigitalOutputs);
    FModels[cmgk_Analog]->SetFeatures(features.AnalogInputs);
}

void TControllerMonitorFrame::OnShow() {
    // SelectSection(0) is also called directly, because setCurrentItem emits nothing when the
    // first item is already current.
    FPanelsView->setFocus();
    FPanelsView->setCurrentItem(FPanelsView->topLevelItem(0));
    SelectSection(0);
}

void TControllerMonitorFrame::SelectSection(int Section) {
    // Numbers outside the section range are ignored.
    if (Section < 0 || Section >= kMonitorSections)
        return;
    // Only a real change of section resets the first-read marks, so choosing the same section
    // again does not force full repaints.
    if (Section != FNodeIndex) {
        FNodeIndex = Section;
        FFirst.fill(true);
    }
    // When the list shows another item, only the list is moved here. Its currentItemChanged signal
    // calls SelectSection again, which then finds the list in step and switches the panel, so the
    // switch happens once.
    if (FPanelsView->currentItem() != FPanelsView->topLevelItem(Section)) {
        // The list's signal comes back here.
        FPanelsView->setCurrentItem(FPanelsView->topLevelItem(Section));
        return;
    }
    FPanels->setCurrentIndex(Section);
    // Subscriptions move to the new section's symbols before the panel is first filled.
    SetSmartSymbols(MonitorSectionSymbols(Section));
    UpdatePanels();
}

// The line edit or combo box of an open grid editor is pushed into the model without being closed.
// It is found as the direct child of the viewport that holds the focus widget.
void TControllerMonitorFrame::CommitPendingEdit() {
    QWidget* focused = QApplication::focusWidget();
    for (QTableView* grid : FGrids) {
        QWidget* viewport = grid->viewport();
        if (!focused || !viewport->isAncestorOf(focused))
            continue;
        QWidget* editor = focused;
        while (editor->parentWidget() != viewport)
            editor = editor->parentWidget();
        if (auto* delegate = qobject_cast<TControllerMonitorGridDelegate*>(grid->itemDelegate()))
            emit delegate->commitData(editor);
    }
}

void TControllerMonitorFrame::SetSmartSymbols(TControllerMonitorSmartSymbols New) {
    // The difference is worked out from the old and new sets. Removals are sent before additions,
    // and nothing is sent without diagnostics.
    const TMonitorSubscriptionChange change = MonitorSubscriptionChange(FSmartSymbols, New);
    if (FSmartSymbols == New)
        return;
    FSmartSymbols = New;
    if (!FDiagnostics)
        return;
    for (const QString& symbol : change.Remove)
        FDiagnostics->RemoveSymbol(symbol);
    for (const QString& symbol : change.Add)
        FDiagnostics->AddSymbol(symbol);
}

// Only the grid of the shown section is read. The symbol lists are taken in order: value, forced
// and forced value for analog; state and forced for digital.
void TControllerMonitorFrame::UpdateObjects() {
    if (FDiagnostics) {
        auto read = [this](TMonitorGridKind Kind, TControllerMonitorSmartSymbol Group) {
            const QStringList symbols = MonitorGroupSymbols(Group);
            if (Kind == cmgk_Analog) {
                JZW_DOUBLE_DynArray value, forcedValue;
                JZW_BYTE_DynArray forced;
                FDiagnostics->SymbolValues(symbols[0], value);
                FDiagnostics->SymbolValues(symbols[1], forced);
                FDiagnostics->SymbolValues(symbols[2], forcedValue);
                FModels[Kind]->UpdateAnalog(value, forced, forcedValue, FFirst[Kind]);
            } else {
                JZW_BYTE_DynArray state, forced;
                FDiagnostics->SymbolValues(symbols[0], state);
                FDiagnostics->SymbolValues(symbols[1], forced);
                FModels[Kind]->UpdateDigital(state, forced, FFirst[Kind]);
            }
            // The mark is cleared after the first read, so later reads repaint only the columns
            // that changed.
            FFirst[Kind] = false;
        };
        if (FNodeIndex == 1)
            read(cmgk_Inputs, cmss_DigitalInputs);
        else if (FNodeIndex == 2)
            read(cmgk_Outputs, cmss_DigitalOutputs);
        else if (FNodeIndex == 3)
            read(cmgk_Analog, cmss_AnalogInputs);
    }
    UpdatePanels();
}

void TControllerMonitorFrame::UpdatePanels() {
    // The monitor is read only while connected. Values count as missing when disconnected or when
    // block B is not valid.
    const bool connected = FControl.Status().ConnectionState == cncs_Connected;
    TBoardMonitorReadings readings;
    if (FDiagnostics && connected)
        readings = FDiagnostics->ReadMonitor();
    const bool missing = !connected || !readings.BlockBValid;
    // Dropping the held record on disconnection makes the next connection copy it again.
    if (!connected)
        FApplicationInfoHeld = false;
    const TKavroDataMonitorReadings& m = readings.Monitor;
    // Only the panel shown is filled: a section's panel is filled again when it is chosen.
    switch (FNodeIndex) {
    case 0:
        UpdateInfoPanel(!missing, readings);
        break;
    case 4:
        // The spindle voltage shows 2 decimals; the homing corrections show 4.
        SetText(FSpindleVoltage, missing
                                     ? MonitorMissingText()
                                     : MonitorPanelText(FixedToTextDecimals(2, true, m.SpindleVoltage())));
        break;
    case 6:
        UpdateJogPanel(missing, readings);
        break;
    case 7:
        for (int i = 0; i < 7; ++i)
            FHomingLeds[size_t(i)]->SetOn(!missing &&
                                          (i < 6 ? m.HomingInputStatus(i) : m.ProbeInputStatus()));
        break;
    case 8:
        for (int i = 0; i < 6; ++i)
            SetText(FCorrections[size_t(i)],
                    missing ? MonitorMissingText()
                            : MonitorPanelText(FixedToTextDecimals(4, true, m.HomingCorrection(i))));
        break;
    default:
        break;
    }
    // The override panel is updated on every call, but read only while connected with section 5
    // shown. In any other case its arrays are cleared and its values show as missing.
    UpdateOverridePanel(connected && FNodeIndex == 5);
}

void TControllerMonitorFrame::UpdateInfoPanel(bool Valid, const TBoardMonitorReadings& Readings) {
    if (!Valid) {
        // The version tag and the features keep their last texts.
        for (int i = 0; i < InfoRows; ++i)
            if (i != irVersionTag)
                SetText(FInfoValues[size_t(i)], MonitorMissingText());
        return;
    }
    const TKavroDataMonitorReadings& m = Readings.Monitor;
    // The record changes only with a connection: copied (under the board lock) once per one.
    if (!FApplicationInfoHeld && FDiagnostics) {
        FApplicationInfo = FDiagnostics->ApplicationInfo();
        FApplicationInfoHeld = true;
    }
    const TApplicationInfo& info = FApplicationInfo;
    // Both feature words together make the order code, and the first one also drives the features
    // list.
    const uint32_t f1 = uint32_t(m.FeatureInfo1()), f2 = uint32_t(m.FeatureInfo2());
    auto pair = [](int A, int B) { return QStringLiteral("%1.%2").arg(A).arg(B); };
    const QString texts[InfoRows] = {
        MonitorOrderCodeText(f1, f2),
        QString::number(m.CustomerID()),
        QString::number(m.CncSerialNumber()),
        QString::number(m.CncPartNumber()),
        QStringLiteral("%1-%2.%3.%4")
            .arg(Readings.OSName)
            .arg(int(m.CncFirmwareOSVersion()))
            .arg(int(m.CncFirmwareOSMajorRelease()))
            .arg(int(m.CncFirmwareOSMinorRelease())),
        Readings.OSChecksum,
        pair(m.CncPldVersion(), m.CncPldMajorRelease()),
        pair(m.CncApplicationVersion(), m.CncApplicationRelease()),
        QString::number(m.CncApplicationInterfaceLevel()),
        QString::number(m.CncCustomizationNumber()),
        Readings.HardwareVersion,
        info.Options,
        FCNCVersion,
    };
    for (int i = 0; i < InfoRows; ++i)
        SetText(FInfoValues[size_t(i)], MonitorPanelText(texts[i]));
    const QString features =
        MonitorHtmlForRichText(MonitorFeaturesHtml(f1, info.KavroCPUID, [](const char* T) { return Tr(T); }));
    // The features HTML is made readable against the label's window colour, because the label
    // draws on that colour and not on a grid cell.
    SetText(FFeaturesLabel, ReadableHtml(features, FFeaturesLabel->palette().color(QPalette::Window)));
}

void TControllerMonitorFrame::UpdateOverridePanel(bool Read) {
    // The arrays are cleared on every call. The panel counts as held only when both came back at
    // the full channel count.
    FOverrideAnalog.clear();
    FOverrideMPG.clear();
    if (Read && FDiagnostics) {
        FDiagnostics->SymbolValues(MonitorGroupSymbols(cmss_AnalogInputs)[0], FOverrideAnalog);
        FDiagnostics->SymbolValues(MonitorGroupSymbols(cmss_MPGInputs)[0], FOverrideMPG);
        FOverrideAnalog = Sized(FOverrideAnalog, kMonitorAnalogs);
        FOverrideMPG = Sized(FOverrideMPG, kMonitorAnalogs);
    }
    const bool held = !FOverrideAnalog.empty() && !FOverrideMPG.empty();
    // Labels are enabled or disabled only when the held state flips, not on every refresh.
    if (held != FOverrideEnabled) {
        FOverrideEnabled = held;
        for (int i = 0; i < kMonitorAnalogs; ++i)
            for (QLabel* label : {FMPGLabels[size_t(i)], FMPGValues[size_t(i)], FAnalogLabels[size_t(i)],
                                  FAnalogValues[size_t(i)]})
                label->setEnabled(held);
    }
    for (int i = 0; i < kMonitorAnalogs; ++i) {
        SetText(FMPGValues[size_t(i)],
                held ? MonitorPanelText(QString::number(int16_t(FOverrideMPG[size_t(i)])))
                     : MonitorMissingText());
        SetText(FAnalogValues[size_t(i)],
                held ? MonitorPanelText(MonitorTenthsText(FOverrideAnalog[size_t(i)]))
                     : MonitorMissingText());
    }
}

void TControllerMonitorFrame::UpdateJogPanel(bool Missing, const TBoardMonitorReadings& Readings) {
    const TControllerSettings* settings = FControl.ControllerSettings();
    // Without controller settings the jog controller type is 0, and MonitorJogPanel decides the
    // rows for that.
    const int32_t type = settings ? settings->GetValueByName(std::string_view("JogControllerType")) : 0;
    const TKavroDataMonitorReadings& m = Readings.Monitor;
    const TMonitorJogPanel panel =
        MonitorJogPanel(type, m.JogControllerInputsImage(), m.JogControllerHandwheelEncoder(), Missing,
                        [](const char* T) { return Tr(T); });
    for (size_t i = 0; i < panel.Leds.size(); ++i) {
        SetText(FJogNames[i], panel.Leds[i].Name);
        SetText(FJogLabels[i], panel.Leds[i].Label);
        FJogLeds[i]->SetOn(panel.Leds[i].On);
    }
    // The pulse caption is replaced only while it is visible, but the pulse text is written on
    // every call.
    if (panel.PulseVisible)
        SetText(FJogPulseLabel, panel.PulseLabel);
    FJogPulseLabel->setVisible(panel.PulseVisible);
    FJogPulses->setVisible(panel.PulseVisible);
    SetText(FJogPulses, panel.PulseText);
}

void TControllerMonitorFrame::UpdateTheme() {
    // The form style is applied to the frame together with its section list.
    ApplyFormStyle(this, FPanelsView);
}
