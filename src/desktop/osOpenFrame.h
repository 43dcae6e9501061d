#pragma once
// The open-file page's browser: a browse selects the folder's first file and reports it as
// tapped, so OPEN can take it at once.

#include "osFileBrowserFrame.h"

class TOpenFrame : public TFileBrowserFrame {
    Q_OBJECT
public:
    explicit TOpenFrame(QWidget* Parent = nullptr) : TFileBrowserFrame(Parent) {}
};
