/*
 * Serves the four board parameter grids (advanced, AUX, PLC and RTCP) as one Qt table model whose
 * behaviour switches on FKind. Each cell text is built on request in data(), from the controller
 * settings or, for descriptions, from the messages manager. setData() parses an entry, writes it
 * straight back and signals the whole row as changed. Outside code drives the row count through
 * SetGridRows, which drops the header row; only the AUX grid takes its count from the settings at
 * construction. SetInert blanks every cell and flag while set, and Repaint re-signals the whole
 * data range after an outside change.
 */
#include "osControllerSettingsGrids.h"

#include "osConfigLog.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osMessagesManager.h"
#include "osNumberFormat.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QColor>

#include <cmath>
#include <limits>

namespace {

// Highest AUX output number taken as typed; setData stores any number outside 0..128 as 0, which
// the grid then shows as "None".
constexpr int kMaxAUXOutput = 128;

// Prefix of the message names that hold each grid's row descriptions. The RTCP grid gets an empty
// prefix because its descriptions come from the parameter table and are never read from or written
// to messages.
const char* DescriptionPrefix(TBoardGridKind Kind) {
    switch (Kind) {
    case bgrdAdvanced:
        return "Advanced";
    case bgrdAUX:
        return "AUX";
    case bgrdPLC:
        return "PLC";
    default:
        return "";
    }
}

} // namespace

TBoardParameterGridModel::TBoardParameterGridModel(TBoardGridKind Kind, TControllerSettings* Settings,
                                                   TMessagesManager* Messages, const QString& Language,
                                                   QObject* Parent)
    : QAbstractTableModel(Parent), FKind(Kind), FSettings(Settings), FMessages(Messages),
      FLanguage(Language) {
    // Only the AUX grid sizes itself here; the other kinds have zero rows until SetGridRows is
    // called.
    if (Kind == bgrdAUX && Settings)
        FDataRows = Settings->AUXParametersCount();
}

void TBoardParameterGridModel::SetGridRows(int Rows) {
    // Rows includes the view's header row, so 11 grid rows give 10 data rows; 0 or a negative
    // count gives no rows instead of a negative size.
    const int data = qMax(0, Rows - 1);
    // Skipping an unchanged count avoids a needless model reset, which would make the view drop
    // its selection and reload every cell.
    if (data == FDataRows)
        return;
    beginResetModel();
    FDataRows = data;
    endResetModel();
}

void TBoardParameterGridModel::SetInert(bool Value) {
    if (FInert == Value)
        return;
    // A reset is used because flags() changes along with the cell texts, which dataChanged alone
    // would not cover.
    beginResetModel();
    FInert = Value;
    endResetModel();
}

void TBoardParameterGridModel::Repaint() {
    // With no data rows the bottom-right index would be row -1, so nothing is signalled.
    if (FDataRows > 0)
        emit dataChanged(index(0, 0), index(FDataRows - 1, columnCount() - 1));
}

int TBoardParameterGridModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : FDataRows;
}

int TBoardParameterGridModel::columnCount(const QModelIndex& Parent) const {
    // The RTCP grid has an extra units column between the value and the description.
    return Parent.isValid() ? 0 : (FKind == bgrdRTCP ? 4 : 3);
}

int TBoardParameterGridModel::DescriptionColumn() const {
    return FKind == bgrdRTCP ? 3 : 2;
}

QString TBoardParameterGridModel::DescriptionName(int BoardRow) const {
    return QLatin1String(DescriptionPrefix(FKind)) + QString::number(BoardRow);
}

// Null when the model has no table or the row is past its end; data() then shows an empty row and
// flags() makes it read-only.
const TRTCPParameterInfo* TBoardParameterGridModel::RTCPInfo(int Row) const {
    // Models 0 and 1 have no RTCP parameters; the table starts with model 2.
    const int model = FSettings->GetValueByName(std::string_view("KinematicsModel"));
    const auto& infos = FSettings->RTCPParametersModeInfos();
    // Model 3 reads table 1; a model past the last table, like model 0 or 1, gives null.
    if (model < 2 || model - 2 >= int(infos.size()))
        return nullptr;
    const auto& rows = infos[std::size_t(model - 2)];
    return Row >= 0 && Row < int(rows.size()) ? &rows[std::size_t(Row)] : nullptr;
}

// Only horizontal headers have text; the captions come from the kHeaders row indexed by the grid
// kind, in the enum order advanced, AUX, PLC, RTCP.
QVariant TBoardParameterGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (Role != Qt::DisplayRole)
        return {};
    // clang-format off
    static const char* const kHeaders[4][4] = {
        {"Parameter", "Value",         "Description", nullptr},
        {"Pn",        "Output Number", "Description", nullptr},
        {"Parameter", "Value",         "Description", nullptr},
        {"Parameter", "Value",         "Units",       "Description"},
    };
    // clang-format on
    if (Section < 0 || Section >= columnCount())
        return {};
    // Section was checked against columnCount, so the null fourth caption of the three-column
    // kinds is never reached.
    return ZTr(kHeaders[FKind][Section]);
}

QVariant TBoardParameterGridModel::data(const QModelIndex& Index, int Role) const {
    // The row check also catches an index left over after SetGridRows shrank the grid.
    if (FInert || !FSettings || !Index.isValid() || Index.row() >= FDataRows)
        return {};
    const int row = Index.row();
    const int column = Index.column();
    if (Role == Qt::TextAlignmentRole) {
        // The row number, the AUX output number and the RTCP units are centred; other value
        // columns are right-aligned and descriptions left-aligned.
        const bool centred =
            column == 0 || (FKind == bgrdAUX && column == 1) || (FKind == bgrdRTCP && column == 2);
        if (centred)
            return int(Qt::AlignCenter);
        return int((column == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (Role == Qt::BackgroundRole || Role == Qt::ForegroundRole) {
        // Returning an empty variant keeps the view's default colours for every other cell.
        if (FKind != bgrdRTCP || column < 2)
            return {};
        // The information cells keep their colour in every theme, and a text that reads on it.
        const QColor info{QLatin1String(BoardGridInfoColor)};
        return Role == Qt::BackgroundRole ? info : TextColorOn(info);
    }
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return {};
    const TRTCPParameterInfo* info = FKind == bgrdRTCP ? RTCPInfo(row) : nullptr;
    // The RTCP grid shows nothing in rows without a description.
    if (FKind == bgrdRTCP && !info)
        return QString();
    // Model row 0 shows 1, matching the board row numbering of the description names.
    if (column == 0)
        return QString::number(row + 1);
    // RTCP rows format the stored parameter in the current units mode with 3 to 6 decimals; the
    // description gets a leading space as padding.
    if (info) {
        if (column == 1)
            return FormatUnitsValueByMode(FUnitsMode, info->Units, 3, 6, FSettings->GetRTCPParameters(row));
        if (column == 2)
            return GetUnitsDataTypeName(info->Units);
        return QLatin1Char(' ') + info->Description;
    }
    if (column == DescriptionColumn())
        return FMessages ? FMessages->GetValue(FLanguage, DescriptionName(row + 1)) : QString();
    if (FKind == bgrdAUX) {
        const int output = FSettings->GetAUXParameters(row);
        // Output 0 reads "None" only in the display role; the edit role gives "0", so the editor
        // opens with text the parser accepts.
        if (output == 0 && Role == Qt::DisplayRole)
            return ZTr("None");
        return QString::number(output);
    }
    const double value =
        FKind == bgrdAdvanced ? FSettings->GetAdvancedParameters(row) : FSettings->GetPLCParameters(row);
    // NaN and infinities from the settings skip the three-decimal trimming.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN") : FormatGeneral(value);
    return FloatToTextTrimZeros(3, value);
}

Qt::ItemFlags TBoardParameterGridModel::flags(const QModelIndex& Index) const {
    if (FInert || !Index.isValid())
        return Qt::NoItemFlags;
    const int column = Index.column();
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // RTCP selects only its value column; AUX and advanced select value and description; PLC also
    // lets the row number be selected, though never edited.
    const bool selectable = FKind == bgrdPLC || (FKind == bgrdRTCP ? column == 1 : column >= 1);
    const bool editable = FKind == bgrdRTCP ? column == 1 && RTCPInfo(Index.row()) : column >= 1;
    if (selectable)
        f |= Qt::ItemIsSelectable;
    if (editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TBoardParameterGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    // Going through flags() means a read-only cell, such as the row number or an RTCP row without
    // a description, is never written.
    if (FInert || !FSettings || Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable))
        return false;
    const int row = Index.row();
    const QString text = Value.toString();
    try {
        if (Index.column() == DescriptionColumn() && FKind != bgrdRTCP) {
            // A blank text removes the message.
            if (FMessages)
                FMessages->SetValue(FLanguage, DescriptionName(row + 1), text);
        } else if (FKind == bgrdRTCP) {
            // The validator shows its own dialog on a refusal; the cell always closes.
            double value = 0;
            // With no info or a refused text, the stored parameter keeps its value.
            const TRTCPParameterInfo* info = RTCPInfo(row);
            if (info && ValidateUnitsEntryByMode(FUnitsMode, text, info->Units, value,
                                                 std::numeric_limits<double>::quiet_NaN(),
                                                 std::numeric_limits<double>::quiet_NaN(), 6))
                FSettings->SetRTCPParameters(row, value);
        } else if (FKind == bgrdAUX) {
            int32_t output = 0;
            // Text that is not a whole number is refused, so the cell stays open with it.
            if (!ParseInt32(text, output))
                return false;
            // An out-of-range number is stored as 0 instead of being refused: 200 becomes 0, shown
            // as "None".
            if (output < 0 || output > kMaxAUXOutput)
                output = 0;
            // The range check above keeps output in 0..128, so the narrowing to int16_t cannot
            // wrap.
            FSettings->SetAUXParameters(row, int16_t(output));
        } else {
            double value = 0;
            // Non-numeric text and NaN or infinite values are refused.
            if (!ParseDouble(text, value) || !std::isfinite(value))
                return false;
            if (FKind == bgrdAdvanced)
                FSettings->SetAdvancedParameters(row, value);
            else
                FSettings->SetPLCParameters(row, value);
        }
    } catch (...) {
        // Any exception from the settings or messages is logged with the 1-based row and
        // swallowed; the row is still signalled and true returned.
        qCWarning(lcConfig).noquote()
            << "board settings grid: storing row" << row + 1 << CurrentExceptionText();
    }
    // Signalling the whole row updates every cell that reads the value just stored, such as the
    // AUX "None" text.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}
