#pragma once
// The style designer's grid: every colour of the one UI style with its swatch and its
// value, and a colour wheel. A change is written straight into the running style and
// the desktop is re-themed at once; nothing is saved.

#include "osSysUtils.h"

#include <QString>
#include <QWidget>

class IDesktopManager;
class TColorPicker;
class QTableWidget;
class QLabel;

// "#RRGGBB" for a plain colour (below $1000000), else "NONE".
QString StyleColorText(TColor Color);
// An entered value: empty is "none" ($1FFFFFFF); "#RRGGBB" or bare hexadecimal digits
// is an RGB colour; "$..." a colour as stored (blue high), a system colour resolved to
// its current RGB. False, Color untouched, for anything else.
bool ParseStyleColorEntry(const QString& Text, TColor& Color);

class TUIStyleDesignerFrame : public QWidget {
    Q_OBJECT
public:
    // Desktop: a colour set switches its style mode to the designer's.
    explicit TUIStyleDesignerFrame(IDesktopManager& Desktop, QWidget* Parent = nullptr);
    ~TUIStyleDesignerFrame() override;

    // The one writer: ignored outside the field list.
    void SetFieldColor(int Index, TColor Color);

    QTableWidget* FieldsGrid() const { return FFieldsGrid; }
    TColorPicker* ColorPicker() const { return FColorPicker; }
    int FieldCount() const;

private:
    void FillGrid();
    void UpdateRow(int Index);
    void SelectRow(int Row);
    void CellChanged(int Row, int Column);
    void WheelChanged(const QColor& Color);

    IDesktopManager& FDesktop;
    QTableWidget* FFieldsGrid = nullptr;
    TColorPicker* FColorPicker = nullptr;
    QLabel* FWheelLabel = nullptr;
    bool FInChange = false;
};
