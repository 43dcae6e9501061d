#pragma once
// The work coordinates grid: the G92 offsets and the nine work systems G54 to G59.3 of a
// G-code parameters table, seven columns by eleven rows. The header row and column are
// cells of the grid's own model (not a header view), so that a touch on a system's name is
// a cell press that makes that system active. Cells edit through a line that commits with
// the checked units entry; the table is the caller's and is edited in place.

#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"
#include "osSysUtils.h"
#include "osUnitsTypes.h"

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class IMachineControl;
class TNGCParameters;

// ---- rules -----------------------------------------------------------------------------

inline constexpr int WorkCoordinatesRows = 11;
inline constexpr int WorkCoordinatesColumns = 7;
// The grid's row of system n (1..9) is n + 1; row 1 is G92.
inline constexpr int WorkCoordinatesG92Row = 1;

// The parameter of a cell: row 1 (G92) 5211..5216, rows 2..10 (system n = row - 1)
// 5200 + 20 n + column; 0 for the header row or column and outside the grid.
int32_t WorkCoordinatesParameter(int Row, int Column);
// The texts of the header row and column ("G55      (2)", "X"); empty for data cells.
QString WorkCoordinatesHeaderText(int Row, int Column);
// What a cell shows: the value in Mode's units, up to six decimals with one kept after the
// point (0 shows "0.0"); lengths in inches in inch mode, angles as they are.
QString WorkCoordinatesDisplayText(double Value, TUnitsDataType Units, TUnitsMode Mode);
// What the cell's editor starts with: the same units with four decimals.
QString WorkCoordinatesEditText(double Value, TUnitsDataType Units, TUnitsMode Mode);
// The active modal code of group 12 for system n (1..9): 54 .. 59, 59.1, 59.2, 59.3.
double WorkCoordinatesModalCode(int System);
// Every parameter the page edits: the G92 offsets, the nine systems, 5220 and 5112.
const std::vector<int32_t>& WorkCoordinatesPageParameters();

// What a refresh makes of the machine state. ReadActiveOrigin: the active system is to be
// read from the board before the rest applies (once, on entering the states that allow
// it from a frame that was not savable with the system choosable).
struct TWorkCoordinatesStep {
    bool CanSave = false;
    TFlagState WCSEditable = flgsUndefined;
    bool ReadActiveOrigin = false;
};
TWorkCoordinatesStep WorkCoordinatesStateStep(TStateMachine State, bool CanSave, TFlagState WCSEditable);

// The board offsets of the active system (5220) X..C: (system + G92) x 1000, rounded to
// micrometres or thousandths of a degree. False, with BadAxis 0..5, when a value is not
// finite or does not fit 32 bits (BadAxis -1: 5220 names no system); nothing is to be sent.
bool WorkOriginMicrometres(const TNGCParameters& Parameters, int32_t& Number, std::array<int32_t, 6>& Out,
                           int& BadAxis);

// ---- the grid --------------------------------------------------------------------------

// The grid's cells over the table. Display, edit, font, colours and alignment come from
// the data roles; setData takes an edit text through the checked units entry.
class TWorkCoordinatesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TWorkCoordinatesModel(TNGCParameters& Parameters, QObject* Parent);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

    bool CanEdit() const { return FCanEdit; }
    void SetCanEdit(bool Value) { FCanEdit = Value; }
    // The active system's header is in the enabled colour.
    bool WCSChoosable() const { return FWCSChoosable; }
    void SetWCSChoosable(bool Value) { FWCSChoosable = Value; }
    // Every cell may have changed.
    void Refresh();

private:
    TNGCParameters& FParameters;
    bool FCanEdit = false;
    bool FWCSChoosable = false;
};

// The table view of the grid; it tells whether a cell editor is open.
class TWorkCoordinatesGrid : public QTableView {
    Q_OBJECT
public:
    explicit TWorkCoordinatesGrid(QWidget* Parent);
    bool EditorOpen() const { return state() == QAbstractItemView::EditingState; }
    // Column widths and row heights for the grid's size.
    void FitCells();

protected:
    void resizeEvent(QResizeEvent* Event) override;
};

class TWorkCoordinatesFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Parameters is edited in place and must outlive the frame. Not editable, not savable,
    // the system choice undefined until the first refresh.
    TWorkCoordinatesFrame(QWidget* Parent, IMachineControl& Control, TNGCParameters& Parameters);
    ~TWorkCoordinatesFrame() override;

    bool CanEdit() const { return FCanEdit; }
    void SetCanEdit(bool Value);
    bool CanSave() const { return FCanSave; }
    TFlagState WCSEditable() const { return FWCSEditable; }
    bool EditorOpen() const { return FGrid->EditorOpen(); }

    // The six parameters of grid row Line (1..10) to 0; ResetAll does rows 1 to 10.
    void ResetLine(int Line);
    void ResetAll();
    // The row of the grid's current cell (-1: none).
    int CurrentRow() const;
    // A touch on a cell: on a system's header, with editing on and the system choosable,
    // that system becomes active (5220 and 5112).
    void CellPressed(int Row, int Column);
    // The values may have changed under the grid.
    void Refresh();

    TWorkCoordinatesGrid* Grid() const { return FGrid; }
    TWorkCoordinatesModel* Model() const { return FModel; }

    // IUpdateFrame
    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

private:
    void ApplyWCSChoosable();

    IMachineControl& FControl;
    TNGCParameters& FParameters;
    TWorkCoordinatesModel* FModel;
    TWorkCoordinatesGrid* FGrid;
    bool FCanEdit = false;
    bool FCanSave = false;
    TFlagState FWCSEditable = flgsUndefined;
};
