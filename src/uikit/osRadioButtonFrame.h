#pragma once
// A touch radio button: the check box frame with the "radiobutton-on" / "radiobutton-off"
// icons. A press inverts it as the check box does; the owner unchecks the others.

#include "osCheckboxFrame.h"

class TRadioButtonFrame : public TCheckboxFrame {
public:
    explicit TRadioButtonFrame(QWidget* Parent = nullptr)
        : TCheckboxFrame(Parent, QStringLiteral("radiobutton-on"), QStringLiteral("radiobutton-off")) {}
};
