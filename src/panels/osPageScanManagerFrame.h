#pragma once
// The scan page: the scan controls on the right, above the MDI panel, with the machine
// panels of a work page at hand (read-out of X, Y, Z, CNC information, main controls or jog,
// the strips) and the 3D view over the CNC information on demand.

#include "osPageProjectWorkFrame.h"

class TPageScanManagerFrame : public TPageProjectWorkFrame {
    Q_OBJECT
public:
    TPageScanManagerFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
};
