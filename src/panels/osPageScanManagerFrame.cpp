// The scan page is a kind of the work page; its differences live with the work page's.

#include "osPageScanManagerFrame.h"

TPageScanManagerFrame::TPageScanManagerFrame(QWidget* Parent, IMachineControl& Control,
                                             IDesktopManager& Desktop)
    : TPageProjectWorkFrame(wpk_Scan3D, Parent, Control, Desktop) {}
