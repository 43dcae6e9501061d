#pragma once
// The board settings editor's name rules: which parameter a control stores into, found
// from its object name, and the names of its companions. Rules in order:
//   1. a list whose name ends in "_IDX": the key without those four characters; its
//      items carry the stored value (the value is not the item index);
//   2. "_ARRAY" not at the start: an element of the array named before it, the element
//      being the two-digit number after "_ARRAY_" less one;
//   3. "_ALIAS" not at the start: the key before it; companions carry the suffix behind
//      their own endings;
//   4. otherwise the whole name.
// Groups (input, alarm input, output) are named by their prefix.

#include "osControllerSettingsControls.h"

#include <QString>

struct TBoardBinding {
    QString Key;     // the parameter; for a group the number's key
    QString Control; // the value control (for a group: its number list)
    bool ItemObjects = false;
    QString Array; // rule 2
    int Element = -1;
    QString Suffix; // rule 3: "_ALIAS..."
    QString Label;  // companions; empty when the kind has none
    QString Unit;
    // Input groups.
    QString LogicControl;
    QString LogicKey;
    QString LogicLabelNO;
    QString LogicLabelNC;
    QString ModeControl; // alarm input groups
    QString ModeKey;
    QString InfoLabel; // output groups
};

TBoardBinding BindName(const QString& Name, TBoardControlKind Kind);
// The binding of a value control by its kind (lists, edits, checks, toggles).
TBoardBinding BindValueControl(const QString& Name, TBoardValueKind Kind);
