/*
 * A table model that reads and writes the custom description texts through a TMessagesManager,
 * under the name Prefix plus the row number in the current translation language. Edits go straight
 * to the manager. A failed store marks the row red until a later store succeeds. Refresh rereads
 * everything after a language change. WholeRowsGridHeight sizes a grid so that it shows only whole
 * rows.
 */
#include "osProgramSettingsDescriptions.h"

#include "osConfigLog.h"
#include "osMessagesManager.h"
#include "osTranslate.h"

#include <QBrush>
#include <QColor>
#include <QSet>

#include <algorithm>

TCustomDescriptionsModel::TCustomDescriptionsModel(TMessagesManager& Messages, const QString& Prefix,
                                                   int Rows, QObject* Parent)
    : QAbstractTableModel(Parent), FMessages(Messages), FPrefix(Prefix), FRows(Rows) {}

int TCustomDescriptionsModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : FRows;
}

int TCustomDescriptionsModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : 2;
}

// Row r shows number r + 1 in column 0 and the stored text of that number in column 1. The edit
// role returns the same text, so the editor opens on it.
QVariant TCustomDescriptionsModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return {};
    const int number = Index.row() + 1;
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
        if (Index.column() == 0)
            return QString::number(number);
        return FMessages.GetValue(GetTranslationLanguage(), TextName(number));
    }
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | (Index.column() == 0 ? Qt::AlignHCenter : Qt::AlignLeft));
    // Only the description cell of a row whose last store threw turns red.
    if (Role == Qt::ForegroundRole && Index.column() == 1 && FInvalid.contains(number))
        return QBrush(QColor(Qt::red));
    return {};
}

QVariant TCustomDescriptionsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::DisplayRole)
        return Section == 0 ? ZTr("Nr") : ZTr("Description");
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TCustomDescriptionsModel::flags(const QModelIndex& Index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (Index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

// If SetValue throws, the row is marked invalid and repainted red, and false is returned. A
// successful store clears the mark, repaints the row and emits TextChanged.
bool TCustomDescriptionsModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (!Index.isValid() || Index.column() != 1 || Role != Qt::EditRole)
        return false;
    const int number = Index.row() + 1;
    try {
        // As typed: the operator's blanks are part of the description.
        FMessages.SetValue(GetTranslationLanguage(), TextName(number), Value.toString());
        FInvalid.remove(number);
    } catch (const std::exception& e) {
        qCWarning(lcConfig) << "Custom description" << TextName(number) << "not stored:" << e.what();
        FInvalid.insert(number);
        emit dataChanged(Index, Index);
        return false;
    }
    emit dataChanged(Index, Index);
    emit TextChanged();
    return true;
}

// The reset makes every view read every row again in the new language. The header signal
// retranslates "Nr" and "Description".
void TCustomDescriptionsModel::Refresh() {
    beginResetModel();
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

// For example, Available 300, Fixed 30 and Row 23 give 30 + 270 / 23 * 23 = 30 + 11 * 23 = 283.
// When Available is below Fixed the result is Fixed. When Row is not positive it is the larger of
// Available and Fixed.
int WholeRowsGridHeight(int Available, int Fixed, int Row) {
    if (Row <= 0)
        return std::max(Available, Fixed);
    return Fixed + std::max(0, Available - Fixed) / Row * Row;
}
