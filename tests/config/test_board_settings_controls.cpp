// The board settings editor's control table and name rules against the version-12
// parameter table.

#include "osControllerSettings.h"
#include "osControllerSettingsBinding.h"
#include "osControllerSettingsControls.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

// The parameters no control shows.
bool Unshown(const QString& key) {
    // The U, V and W copies of these eight axis settings are never shown.
    for (const char* l : {"U", "V", "W"})
        for (const char* s : {"AxisOriginMode", "AxisOriginX", "AxisOriginY", "AxisOriginZ", "MotionMode",
                              "AxisConvention", "ParallelTo", "WrappedRotary"})
            if (key == QLatin1String(l) + QLatin1String(s))
                return true;
    for (int n = 1; n <= 5; ++n)
        if (key == QStringLiteral("SpindleGearStage%1LowerSpeed").arg(n))
            return true;
    // ExtraData03 to ExtraData20 use two-digit zero padding, so n = 3 gives "ExtraData03".
    for (int n = 3; n <= 20; ++n)
        if (key == QStringLiteral("ExtraData%1").arg(n, 2, 10, QLatin1Char('0')))
            return true;
    return false;
}

// These parameters are each bound by two controls, a plain one and an _ALIAS one, so the count
// expected for them is 2.
const QSet<QString> kAliased = {
    QStringLiteral("SpindleMaxSpeed"),
    QStringLiteral("SpindleStartTime"),
    QStringLiteral("PTorchHeightControlVelocityMax"),
    QStringLiteral("PTorchHeightControlAccelerationOverride"),
    QStringLiteral("PTorchHeightControlAutoDisableVelocity"),
    QStringLiteral("PTorchControlStateOutNum"),
};

TEST(BoardSettingsControls, EveryRowHasItsControlsAndEveryControlItsRow) {
    TControllerSettings settings;
    QHash<QString, int> bound;
    int elements = 0;
    for (const TBoardValueControl& c : BoardValueControls()) {
        // Array-element controls bind to an element, not a whole key. They are counted apart and
        // kept out of the per-key tally.
        const TBoardBinding b = BindValueControl(c.Name, c.Kind);
        if (c.ArrayElement) {
            ++elements;
            EXPECT_GE(b.Element, 0) << c.Name.toStdString();
            continue;
        }
        ++bound[b.Key];
        EXPECT_GE(settings.GetIndex(b.Key), 0) << c.Name.toStdString() << " binds to no parameter";
    }
    EXPECT_EQ(elements, 40);
    for (int i = 0; i < settings.Count(); ++i) {
        const QString key = QString(settings.GetInfo(i)->Name);
        // Each parameter must be bound by exactly as many controls as it should have: 0 if
        // unshown, 2 if aliased, otherwise 1.
        const int expected = Unshown(key) ? 0 : (kAliased.contains(key) ? 2 : 1);
        EXPECT_EQ(bound.value(key), expected) << key.toStdString();
    }
}

TEST(BoardSettingsControls, SectionsHoldTheirKeys) {
    // These are distinct keys per section. Because of the QSet, an aliased pair in one section
    // counts once, and the last two sections hold none.
    const int expected[BoardSettingsSectionCount] = {10, 240, 14, 54, 41, 45, 81, 21, 12,
                                                     28, 3,   16, 30, 48, 5,  0,  0};
    QSet<QString> keys[BoardSettingsSectionCount];
    for (const TBoardValueControl& c : BoardValueControls())
        if (!c.ArrayElement)
            keys[c.Section].insert(BindValueControl(c.Name, c.Kind).Key);
    for (int s = 0; s < BoardSettingsSectionCount; ++s)
        EXPECT_EQ(keys[s].size(), expected[s]) << BoardSections()[s].Caption;
    EXPECT_EQ(int(BoardSections().size()), BoardSettingsSectionCount);
}

TEST(BoardSettingsControls, NumberListsAreTheInputAndOutputLists) {
    int lists = 0;
    for (const TBoardValueControl& c : BoardValueControls()) {
        // A list control is an I/O number list exactly when its name contains InputNum or OutNum.
        // The check runs in both directions.
        const bool number = c.Kind == bvkList && (c.Name.contains(QLatin1String("InputNum")) ||
                                                  c.Name.contains(QLatin1String("OutNum")));
        EXPECT_EQ(number, c.ListId == blstIONumbers) << c.Name.toStdString();
        lists += number;
    }
    EXPECT_EQ(lists, 146);
    const QStringList items = BoardListItems(blstIONumbers);
    // The list has 129 items, running from "None" to "128".
    ASSERT_EQ(items.size(), 129);
    EXPECT_EQ(items.first(), QStringLiteral("None"));
    EXPECT_EQ(items.last(), QStringLiteral("128"));
    // The analog channels are numbers typed in.
    for (const char* k :
         {"SpindleActRpmAnalogInputNum", "SpindleActCurrentAnalogInputNum", "SpindleActTorqueAnalogInputNum",
          "PTorchVoltageAnalogInputNum", "PTorchPowerAnalogOutputNum"}) {
        // The analog channels contain InputNum or OutNum yet are edits, so the first loop counts
        // them as non-lists.
        const TBoardValueControl* c = FindBoardValueControl(QLatin1String(k));
        ASSERT_NE(c, nullptr) << k;
        EXPECT_EQ(c->Kind, bvkEdit) << k;
    }
}

TEST(BoardSettingsControls, ObjectNamesAreUnique) {
    QSet<QString> seen;
    // Controls are looked up by object name, so a duplicate name would make lookups ambiguous.
    for (const QString& n : BoardControlObjectNames()) {
        EXPECT_FALSE(seen.contains(n)) << n.toStdString();
        seen.insert(n);
    }
}

TEST(BoardSettingsControls, ListPositionsAreTheStoredValues) {
    // clang-format off
    const struct { const char* Control; const char* Item; int Value; } cases[] = {
        {"MachineType",             "Lathe",            1},
        {"KinematicsModel",         "Tilting Head A/B", 5},
        {"JogOverrideControlMode",  "Analog 4",         13},
        {"FeedOverrideControlMode", "Only at PC",       8},
        {"CustomAlr02InputMode",    "RUN state",        1},
        {"CustomAlr03InputMode",    "RUN",              1},
        {"XHomeMode",               "Pushing Switch Falling Edge", 8},
        {"Gantry2MasterAxis",       "W",                9},
    };
    // clang-format on
    for (const auto& c : cases) {
        const TBoardValueControl* control = FindBoardValueControl(QLatin1String(c.Control));
        ASSERT_NE(control, nullptr) << c.Control;
        // A list's stored value is its item's position. For example, "Lathe" at position 1 is
        // stored as 1.
        EXPECT_EQ(BoardListItems(control->ListId).indexOf(QLatin1String(c.Item)), c.Value) << c.Control;
    }
}

// One expected binding per control name and kind.
struct NameCase {
    const char* Name;
    TBoardControlKind Kind;
    const char* Key;
    int Element;
    const char* Label;
    const char* Unit;
    bool ItemObjects;
};

TEST(BoardSettingsBinding, NameRules) {
    // clang-format off
    const NameCase cases[] = {
        {"XAxisType_IDX",                     bckList,  "XAxisType",                  -1, "XAxisTypeLabel",            "XAxisTypeUnit",            true},
        {"XAxisType_IDX",                     bckEdit,  "XAxisType_IDX",              -1, "XAxisType_IDXLabel",        "XAxisType_IDXUnit",        false},
        {"ScanLaserLinearizationPs_ARRAY_20", bckArrayElement, "ScanLaserLinearizationPs", 19, "",              "",                         false},
        {"ScanLaserLinearizationMs_ARRAY_01", bckArrayElement, "ScanLaserLinearizationMs", 0,  "",              "",                         false},
        {"SpindleMaxSpeed_ALIAS",             bckEdit,  "SpindleMaxSpeed",            -1, "SpindleMaxSpeedLabel_ALIAS", "SpindleMaxSpeedUnit_ALIAS", false},
        {"_ALIASFoo",                         bckEdit,  "_ALIASFoo",                  -1, "_ALIASFooLabel",            "_ALIASFooUnit",            false},
        {"XPulse",                            bckEdit,  "XPulse",                     -1, "XPulseLabel",               "XPulseUnit",               false},
    };
    // clang-format on
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each rule matches only its own form. _IDX is stripped for lists alone. _ARRAY_NN gives
        // element NN−1 with no label or unit. A trailing _ALIAS moves after Label and Unit, while
        // a leading one stays part of the key.
        const TBoardBinding b = BindName(QLatin1String(c.Name), c.Kind);
        EXPECT_EQ(b.Key, QLatin1String(c.Key));
        EXPECT_EQ(b.Element, c.Element);
        EXPECT_EQ(b.Label, QLatin1String(c.Label));
        EXPECT_EQ(b.Unit, QLatin1String(c.Unit));
        EXPECT_EQ(b.ItemObjects, c.ItemObjects);
    }
}

TEST(BoardSettingsBinding, GroupsNameTheirCompanions) {
    // An output group inserts OutNum before _ALIAS for its key, control, label and info label.
    const TBoardBinding out = BindName(QStringLiteral("PTorchControlState_ALIAS"), bckOutputGroup);
    EXPECT_EQ(out.Key, QStringLiteral("PTorchControlStateOutNum"));
    EXPECT_EQ(out.Control, QStringLiteral("PTorchControlStateOutNum_ALIAS"));
    EXPECT_EQ(out.Label, QStringLiteral("PTorchControlStateOutNumLabel_ALIAS"));
    EXPECT_EQ(out.InfoLabel, QStringLiteral("PTorchControlStateOutNumInfoLabel_ALIAS"));

    // An alarm group derives from its stem the number key, the NO/NC logic labels and the mode
    // key.
    const TBoardBinding alarm = BindName(QStringLiteral("CustomAlr02"), bckAlarmInputGroup);
    EXPECT_EQ(alarm.Key, QStringLiteral("CustomAlr02InputNum"));
    EXPECT_EQ(alarm.Label, QStringLiteral("CustomAlr02InputNumLabel"));
    EXPECT_EQ(alarm.LogicKey, QStringLiteral("CustomAlr02InputLogic"));
    EXPECT_EQ(alarm.LogicLabelNO, QStringLiteral("CustomAlr02InputLogicLabelNO"));
    EXPECT_EQ(alarm.LogicLabelNC, QStringLiteral("CustomAlr02InputLogicLabelNC"));
    EXPECT_EQ(alarm.ModeKey, QStringLiteral("CustomAlr02InputMode"));
}

} // namespace
