#pragma once
// The four parameter grids of the board settings editor as table models: every text is
// made on demand from the edited set and, for the descriptions, from the edited
// messages; every accepted entry is written straight back. Data rows start at model row
// 0 (board row 1); the header is the view's. No widgets here, so the rules of each grid
// are tested without a screen.

#include "osUnitsTypes.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>

class TControllerSettings;
class TMessagesManager;
struct TRTCPParameterInfo;

enum TBoardGridKind : uint8_t { bgrdAdvanced, bgrdAUX, bgrdPLC, bgrdRTCP };

// The money green of the RTCP grid's units and description columns.
inline constexpr const char* BoardGridInfoColor = "#C0DCC0";

class TBoardParameterGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Language is the messages' language, taken once: a later change of language does
    // not switch it. Settings and Messages outlive the model.
    TBoardParameterGridModel(TBoardGridKind Kind, TControllerSettings* Settings, TMessagesManager* Messages,
                             const QString& Language, QObject* Parent = nullptr);

    TBoardGridKind Kind() const { return FKind; }
    // The rows the refresh rules give, header included.
    void SetGridRows(int Rows);
    // While the editor starts the grid shows and takes nothing.
    void SetInert(bool Value);
    void SetUnitsMode(TUnitsMode Mode) { FUnitsMode = Mode; }
    // Every cell again (after an import).
    void Repaint();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // False for a refused entry (the cell stays open with its text, the value unchanged).
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;

    // The message name of a row's description ("PLC7" for PLC row 7).
    QString DescriptionName(int BoardRow) const;

private:
    const TRTCPParameterInfo* RTCPInfo(int Row) const;
    int DescriptionColumn() const;

    TBoardGridKind FKind;
    TControllerSettings* FSettings;
    TMessagesManager* FMessages;
    QString FLanguage;
    int FDataRows = 0;
    bool FInert = false;
    TUnitsMode FUnitsMode = unmdMM;
};
