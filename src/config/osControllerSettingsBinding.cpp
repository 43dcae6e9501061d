/*
 * Derives the setting key and the companion names (label, unit, info label, logic toggle, mode)
 * bound to one board control from its base name and kind. Input groups append fixed suffixes.
 * Output groups and plain controls may carry an _ALIAS suffix, which is kept after the generated
 * part. _IDX names bind list item objects, and _ARRAY names bind a single element.
 * BindValueControl maps a value kind onto the matching control kind.
 */
#include "osControllerSettingsBinding.h"

namespace {

const QLatin1String kIdx("_IDX");
const QLatin1String kArray("_ARRAY");
const QLatin1String kAlias("_ALIAS");

// Rule 3 on a name: the part before "_ALIAS" and the suffix from it on.
void SplitAlias(const QString& Name, QString& Base, QString& Suffix) {
    // An _ALIAS at position 0 is not split, so the whole name stays the base.
    const int at = Name.indexOf(kAlias);
    if (at >= 1) {
        Base = Name.left(at);
        Suffix = Name.mid(at);
    } else {
        Base = Name;
        Suffix.clear();
    }
}

// The toggle's control and key share one name; the two label names append LabelNO and LabelNC.
void AddToggleNames(TBoardBinding& b, const QString& Toggle) {
    b.LogicControl = Toggle;
    b.LogicKey = Toggle;
    b.LogicLabelNO = Toggle + QLatin1String("LabelNO");
    b.LogicLabelNC = Toggle + QLatin1String("LabelNC");
}

} // namespace

TBoardBinding BindName(const QString& Name, TBoardControlKind Kind) {
    TBoardBinding b;
    switch (Kind) {
    case bckInputGroup:
    case bckAlarmInputGroup:
        b.Control = Name + QLatin1String("InputNum");
        b.Key = b.Control;
        b.Label = Name + QLatin1String("InputNumLabel");
        AddToggleNames(b, Name + QLatin1String("InputLogic"));
        if (Kind == bckAlarmInputGroup) {
            b.ModeControl = Name + QLatin1String("InputMode");
            b.ModeKey = b.ModeControl;
        }
        return b;
    case bckOutputGroup: {
        QString base;
        SplitAlias(Name, base, b.Suffix);
        // For example, "M3_ALIAS2" gives key M3OutNum, control M3OutNum_ALIAS2 and label
        // M3OutNumLabel_ALIAS2. The key drops the alias, so every alias of an output reads and
        // writes the same setting.
        b.Key = base + QLatin1String("OutNum");
        b.Control = b.Key + b.Suffix;
        b.Label = b.Key + QLatin1String("Label") + b.Suffix;
        b.InfoLabel = b.Key + QLatin1String("InfoLabel") + b.Suffix;
        return b;
    }
    default:
        break;
    }
    b.Control = Name;
    // "Speed_IDX" as a list gives key "Speed" and item objects. Other kinds keep _IDX in their
    // key.
    if ((Kind == bckList || Kind == bckTableCell) && Name.endsWith(kIdx)) {
        b.Key = Name.left(Name.size() - kIdx.size());
        b.ItemObjects = true;
    } else if (const int at = Name.indexOf(kArray); at >= 1) {
        b.Array = Name.left(at);
        b.Key = b.Array;
        // One separator character after _ARRAY is skipped: "Axis_ARRAY_3" gives Array "Axis" and
        // Element 2. A zero, negative or non-numeric tail gives -1.
        const QString number = Name.mid(at + kArray.size() + 1);
        bool ok = false;
        const int n = number.toInt(&ok);
        b.Element = ok && n >= 1 ? n - 1 : -1;
        return b; // an element has no companions
    } else {
        SplitAlias(Name, b.Key, b.Suffix);
    }
    switch (Kind) {
    case bckEdit:
    case bckList:
    case bckReadOut:
        b.Label = b.Key + QLatin1String("Label") + b.Suffix;
        b.Unit = b.Key + QLatin1String("Unit") + b.Suffix;
        break;
    case bckToggle:
        // Toggle names are built from the full Name, alias included, not from Key.
        AddToggleNames(b, Name);
        b.Label = Name + QLatin1String("Label");
        break;
    default:
        break;
    }
    return b;
}

TBoardBinding BindValueControl(const QString& Name, TBoardValueKind Kind) {
    switch (Kind) {
    case bvkList:
        return BindName(Name, bckList);
    case bvkCheck:
        return BindName(Name, bckCheck);
    case bvkToggle:
        return BindName(Name, bckToggle);
    // Any other value kind binds as an edit.
    default:
        return BindName(Name, bckEdit);
    }
}
