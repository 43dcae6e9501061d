// The parameter grids of the board settings editor as table models, without widgets:
// what each cell shows and takes, which cells select and edit, and the RTCP rows of each
// kinematics model.

#include "osControllerSettings.h"
#include "osControllerSettingsGrids.h"
#include "osControllerSettingsRules.h"
#include "osMessagesManager.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// This is the creation language given to every model. Descriptions are stored under it, and the
// other language is expected to stay empty.
const QString kLanguage = QStringLiteral("en");

// The models are kept in the fixture, each behind a unique_ptr. A reference returned by Grid
// therefore stays valid for the whole test, even as more grids are added.
class BoardSettingsGrids : public ::testing::Test {
public:
    TBoardParameterGridModel& Grid(TBoardGridKind Kind) {
        models.push_back(std::make_unique<TBoardParameterGridModel>(Kind, &settings, &messages, kLanguage));
        TBoardParameterGridModel& m = *models.back();
        // The rows the editor's refresh gives each grid.
        const int section = Kind == bgrdAdvanced ? 16 : Kind == bgrdPLC ? 15 : 1;
        const QString place = Kind == bgrdAdvanced ? QStringLiteral("AdvancedGrid")
                              : Kind == bgrdPLC    ? QStringLiteral("PLCGrid")
                                                   : QStringLiteral("RTCPGrid");
        if (Kind != bgrdAUX)
            m.SetGridRows(RefreshSectionRules(section, settings, {}).GridRows.value(place));
        return m;
    }
    static QString Text(const TBoardParameterGridModel& m, int row, int column, int role = Qt::DisplayRole) {
        return m.data(m.index(row, column), role).toString();
    }
    // Returns whether the model accepted the text, just as a cell editor would commit it.
    static bool Enter(TBoardParameterGridModel& m, int row, int column, const QString& text) {
        return m.setData(m.index(row, column), text, Qt::EditRole);
    }

    TControllerSettings settings;
    TMessagesManager messages;
    std::vector<std::unique_ptr<TBoardParameterGridModel>> models;
};

// Each case starts from defaults and a fresh grid, then types into row 4, column 1. A refused
// entry leaves 0. "1.23456" is shown as 1.235 in both roles. "1e400" is beyond double range and
// refused. In the AUX grid, 200 and -1 are accepted but come out as "None" with an edit value of
// 0, while 12 and 128 are kept.
TEST_F(BoardSettingsGrids, ValueEntriesOfAdvancedAUXAndPLC) {
    // clang-format off
    const struct { TBoardGridKind Kind; const char* Entry; bool Accepted; const char* Shown; const char* Edit; } cases[] = {
        {bgrdAdvanced, "12,5",    false, "0",     "0"},
        {bgrdAdvanced, "12.5",    true,  "12.5",  "12.5"},
        {bgrdAdvanced, "1.23456", true,  "1.235", "1.235"},
        {bgrdAdvanced, "NAN",     false, "0",     "0"},
        {bgrdAdvanced, "1e400",   false, "0",     "0"},
        {bgrdPLC,      "-3",      true,  "-3",    "-3"},
        {bgrdPLC,      "abc",     false, "0",     "0"},
        {bgrdAUX,      "200",     true,  "None",  "0"},
        {bgrdAUX,      "-1",      true,  "None",  "0"},
        {bgrdAUX,      "12",      true,  "12",    "12"},
        {bgrdAUX,      "128",     true,  "128",   "128"},
        {bgrdAUX,      "x",       false, "None",  "0"},
        {bgrdAUX,      "1.5",     false, "None",  "0"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + " in grid " + std::to_string(c.Kind));
        settings.LoadDefaults();
        TBoardParameterGridModel& m = Grid(c.Kind);
        ASSERT_GT(m.rowCount(), 4);
        EXPECT_EQ(Enter(m, 4, 1, QLatin1String(c.Entry)), c.Accepted);
        EXPECT_EQ(Text(m, 4, 1), QLatin1String(c.Shown));
        EXPECT_EQ(Text(m, 4, 1, Qt::EditRole), QLatin1String(c.Edit));
        // Column 0 counts from 1, so row 4 shows "5".
        EXPECT_EQ(Text(m, 4, 0), QStringLiteral("5"));
    }
    EXPECT_EQ(Grid(bgrdAUX).rowCount(), 32);
    EXPECT_EQ(Grid(bgrdAdvanced).rowCount(), settings.AdvancedParametersCount());
    EXPECT_EQ(Grid(bgrdPLC).rowCount(), settings.PLCParametersCount());
}

TEST_F(BoardSettingsGrids, DescriptionsAreMessagesOfTheCreationLanguage) {
    TBoardParameterGridModel& plc = Grid(bgrdPLC);
    // Row 6 is the seventh parameter, so its description is stored under the key "PLC7".
    EXPECT_TRUE(Enter(plc, 6, 2, QStringLiteral("Clamp pressure")));
    EXPECT_EQ(messages.GetValue(kLanguage, QStringLiteral("PLC7")), QStringLiteral("Clamp pressure"));
    EXPECT_EQ(messages.GetValue(QStringLiteral("de"), QStringLiteral("PLC7")), QString());
    // A grid made again (the section left and entered again) finds it.
    EXPECT_EQ(Text(Grid(bgrdPLC), 6, 2), QStringLiteral("Clamp pressure"));
    // A description of only spaces is accepted, but it removes the PLC7 line from the messages.
    EXPECT_TRUE(Enter(plc, 6, 2, QStringLiteral("   ")));
    EXPECT_TRUE(messages.Lines().filter(QStringLiteral("PLC7")).isEmpty());

    TBoardParameterGridModel& aux = Grid(bgrdAUX);
    EXPECT_TRUE(Enter(aux, 0, 2, QStringLiteral("Vacuum")));
    EXPECT_EQ(messages.GetValue(kLanguage, QStringLiteral("AUX1")), QStringLiteral("Vacuum"));
    TBoardParameterGridModel& advanced = Grid(bgrdAdvanced);
    // Row 149 maps to "Advanced150", again one past the row index.
    EXPECT_TRUE(Enter(advanced, 149, 2, QStringLiteral("Last")));
    EXPECT_EQ(messages.GetValue(kLanguage, QStringLiteral("Advanced150")), QStringLiteral("Last"));
}

TEST_F(BoardSettingsGrids, RTCPRowsFollowTheKinematicsModel) {
    // clang-format off
    const struct { int Model; int DataRows; const char* FirstDescription; } cases[] = {
        {2, 3, " Rotary Table D:X"}, {3, 3, " Rotary Table D:X"},
        {4, 6, " Tilting Head H:X"}, {5, 6, " Tilting Head H:X"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Model);
        settings.LoadDefaults();
        settings.SetValueByName(std::string_view("KinematicsModel"), c.Model);
        TBoardParameterGridModel& m = Grid(bgrdRTCP);
        EXPECT_EQ(m.rowCount(), c.DataRows);
        EXPECT_EQ(Text(m, 0, 3), QLatin1String(c.FirstDescription));
        // Column 2 shows "Space" on the info colour, while the value column has no background of
        // its own.
        EXPECT_EQ(Text(m, 0, 2), QStringLiteral("Space"));
        EXPECT_EQ(m.data(m.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(BoardGridInfoColor));
        EXPECT_FALSE(m.data(m.index(0, 1), Qt::BackgroundRole).isValid());
    }
    // Model 1: the rules hide the grid and it shows nothing.
    settings.SetValueByName(std::string_view("KinematicsModel"), 1);
    const TBoardSettingsSectionDisplay axes = RefreshSectionRules(1, settings, {});
    EXPECT_FALSE(*axes.Controls.value(QStringLiteral("RTCPGrid")).Visible);
    TBoardParameterGridModel& hidden = Grid(bgrdRTCP);
    EXPECT_EQ(Text(hidden, 0, 0), QString());
    EXPECT_FALSE(hidden.flags(hidden.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(BoardSettingsGrids, RTCPEntriesGoThroughTheValidator) {
    settings.SetValueByName(std::string_view("KinematicsModel"), 2);
    TBoardParameterGridModel& m = Grid(bgrdRTCP);
    // The RTCP value is evaluated as an expression, so "2*3" is stored and shown as 6. Here "nan"
    // is accepted and shown as "NaN", unlike in the advanced grid.
    EXPECT_TRUE(Enter(m, 1, 1, QStringLiteral("2*3")));
    EXPECT_EQ(settings.GetRTCPParameters(1), 6.0);
    EXPECT_EQ(Text(m, 1, 1), QStringLiteral("6"));
    EXPECT_TRUE(Enter(m, 0, 1, QStringLiteral("nan")));
    EXPECT_TRUE(std::isnan(settings.GetRTCPParameters(0)));
    EXPECT_EQ(Text(m, 0, 1), QStringLiteral("NaN"));
    {
        zctest::TDialogSeam seam;
        seam.Expect(0);
        const uint32_t crc = settings.CRC32();
        // The cell always closes; the refusal is the validator's dialog.
        EXPECT_TRUE(Enter(m, 1, 1, QStringLiteral("abc")));
        EXPECT_EQ(settings.CRC32(), crc);
        EXPECT_EQ(settings.GetRTCPParameters(1), 6.0);
        ASSERT_EQ(seam.Asked().size(), 1u);
    }
}

TEST_F(BoardSettingsGrids, SelectableAndEditableColumns) {
    settings.SetValueByName(std::string_view("KinematicsModel"), 2);
    // clang-format off
    const struct { TBoardGridKind Kind; std::vector<bool> Selectable; std::vector<bool> Editable; } cases[] = {
        {bgrdAdvanced, {false, true, true},        {false, true, true}},
        {bgrdPLC,      {true, true, true},         {false, true, true}},
        {bgrdAUX,      {false, true, true},        {false, true, true}},
        {bgrdRTCP,     {false, true, false, false}, {false, true, false, false}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TBoardParameterGridModel& m = Grid(c.Kind);
        ASSERT_EQ(m.columnCount(), int(c.Selectable.size()));
        for (int col = 0; col < m.columnCount(); ++col) {
            SCOPED_TRACE(col);
            const Qt::ItemFlags f = m.flags(m.index(0, col));
            EXPECT_EQ(bool(f & Qt::ItemIsSelectable), c.Selectable[std::size_t(col)]);
            EXPECT_EQ(bool(f & Qt::ItemIsEditable), c.Editable[std::size_t(col)]);
        }
        // While the editor starts: no text, nothing taken.
        m.SetInert(true);
        EXPECT_EQ(m.flags(m.index(0, 1)), Qt::NoItemFlags);
        EXPECT_FALSE(m.data(m.index(0, 0)).isValid());
        EXPECT_FALSE(Enter(m, 0, 1, QStringLiteral("7")));
        m.SetInert(false);
        EXPECT_EQ(Text(m, 0, 0), QStringLiteral("1"));
    }
}

} // namespace
