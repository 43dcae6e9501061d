#pragma once
// The Custom Descriptions page's table model: one row per input or output, column 0
// its number, column 1 its custom text ("UserInput" + n and so on) in the language in
// use, edited as typed.

#include <QAbstractTableModel>
#include <QSet>
#include <QString>

class TMessagesManager;

class TCustomDescriptionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Messages is borrowed and must outlive the model; rows are numbered from 1.
    TCustomDescriptionsModel(TMessagesManager& Messages, const QString& Prefix, int Rows,
                             QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;

    // The custom text name of a row (1-based).
    QString TextName(int Number) const { return FPrefix + QString::number(Number); }
    // Every row again (the language changed).
    void Refresh();

signals:
    void TextChanged();

private:
    TMessagesManager& FMessages;
    QString FPrefix;
    int FRows;
    QSet<int> FInvalid; // rows whose store failed
};

// The height of a description grid given Available pixels: its frame and header (Fixed)
// and as many whole rows of Row pixels as fit, never less than Fixed.
int WholeRowsGridHeight(int Available, int Fixed, int Row);
