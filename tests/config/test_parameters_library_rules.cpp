// The parameters library without widgets: texts by number, colours and editing by section,
// the commits, go-to, next and previous, and the page's merge with outside changes.

#include "osParametersLibraryRules.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

QString Tr(const char* Text) {
    return QStringLiteral("~") + QString::fromLatin1(Text);
}

// The first system number (5000 to 5999) of the catalogue with these flags.
std::optional<int32_t> SystemNumber(const TNGCParameters& P, bool ReadOnly, bool Mandatory) {
    // The numbers are scanned in order, and the first catalogue entry whose read-only and
    // mandatory flags both match is returned. nullopt means none matched.
    for (int32_t n = 5000; n <= 5999; ++n)
        if (P.ParametersInfo().Find(uint32_t(n)) && P.IsReadOnly(n) == ReadOnly &&
            P.IsMandatory(n) == Mandatory)
            return n;
    return std::nullopt;
}

TEST(ParametersLibraryRules, ValueTextsByNumber) {
    TNGCParameters p;
    struct Case {
        int32_t number;
        double value;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {5100, 12.7, " 12"},
        {5101, 17,   " G17"},
        {5108, 43.1, " G43.1"},
        {5116, 90,   " G90"},
        {5150, 3,    " M3"},
        {5400, 4.9,  " 4"},
        {150,  2.5,  " 2.5"},
        {150,  10,   " 10.0"},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        p.SetValue(k.number, k.value);
        p.SetState(k.number, npstDefined);
        EXPECT_EQ(ParametersCellText(p, k.number, pcValue, unmdMM, Tr), QString::fromLatin1(k.text));
        EXPECT_EQ(ParametersCellText(p, k.number, pcParameter, unmdMM, Tr),
                  QStringLiteral(" %1").arg(k.number));
    }
    // Space units convert in inch mode: 25.4 mm is shown as 1.0.
    p.SetUnits(150, udtpSpace);
    p.SetValue(150, 25.4);
    EXPECT_EQ(ParametersCellText(p, 150, pcValue, unmdINCH, Tr), QStringLiteral(" 1.0"));
    EXPECT_EQ(ParametersCellText(p, 150, pcUnits, unmdMM, Tr), QStringLiteral(" ~Space"));
    // An undefined number shows only its number.
    EXPECT_EQ(ParametersCellText(p, 151, pcValue, unmdMM, Tr), QStringLiteral(" "));
    EXPECT_EQ(ParametersCellText(p, 151, pcUnits, unmdMM, Tr), QStringLiteral(" "));
    EXPECT_EQ(ParametersCellText(p, 151, pcDescription, unmdMM, Tr), QStringLiteral(" "));
    // An undefined number has an empty edit text. 5220 edits as "1" in a fresh table without any
    // value set here.
    EXPECT_EQ(ParametersEditText(p, 151, pcValue, unmdMM), QString());
    EXPECT_EQ(ParametersEditText(p, 5220, pcValue, unmdMM), QStringLiteral("1"));
}

TEST(ParametersLibraryRules, ValueCommits) {
    struct Case {
        int32_t number;
        const char* text;
        bool taken;
        TNGCParameterState state;
        double value;
    };
    // clang-format off
    const Case cases[] = {
        {150,  "2*3",  true,  npstDefined,   6},
        {150,  " 7 ",  true,  npstDefined,   7},
        {150,  "",     true,  npstUndefined, 0},
        {150,  "NAN",  false, npstDefined,   42},
        {150,  "nan",  false, npstDefined,   42},
        {150,  "inf",  false, npstDefined,   42},
        {150,  "5,5",  false, npstDefined,   42},
        {150,  "12.5", true,  npstDefined,   12.5},
        {5220, "12",   true,  npstDefined,   2},
        {5220, "3.7",  true,  npstDefined,   3},
        {5220, "abc",  true,  npstDefined,   2},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " into " + std::to_string(k.number));
        TNGCParameters p;
        p.SetValue(150, 42);
        p.SetState(150, npstDefined);
        p.SetValue(5220, 2);
        EXPECT_EQ(ParametersCommitCell(p, k.number, pcValue, QString::fromLatin1(k.text), unmdMM, Tr),
                  k.taken);
        EXPECT_EQ(p.GetState(k.number), k.state);
        EXPECT_DOUBLE_EQ(p.GetValue(k.number), k.value);
    }
    TNGCParameters p;
    p.SetValue(150, 1);
    p.SetUnits(150, udtpSpace);
    // In inch mode a Space value is stored in millimetres: 1 becomes 25.4.
    EXPECT_TRUE(ParametersCommitCell(p, 150, pcValue, QStringLiteral("1"), unmdINCH, Tr));
    EXPECT_DOUBLE_EQ(p.GetValue(150), 25.4);
    // The units column is parsed by the translated name. "~Enumerator" maps to udtpDummy, and the
    // description is stored trimmed.
    ParametersCommitCell(p, 150, pcUnits, QStringLiteral("~Angle"), unmdMM, Tr);
    EXPECT_EQ(p.GetUnits(150), udtpAngle);
    ParametersCommitCell(p, 150, pcUnits, QStringLiteral("~Enumerator"), unmdMM, Tr);
    EXPECT_EQ(p.GetUnits(150), udtpDummy);
    ParametersCommitCell(p, 150, pcDescription, QStringLiteral("  feed  "), unmdMM, Tr);
    EXPECT_EQ(p.GetDescription(150), QStringLiteral("feed"));
}

TEST(ParametersLibraryRules, ColoursAndEditingBySection) {
    TNGCParameters p;
    // The numbers come from the catalogue rather than being fixed, so the test holds for whichever
    // system entries carry each flag.
    const auto readOnly = SystemNumber(p, true, false);
    const auto mandatory = SystemNumber(p, false, true);
    ASSERT_TRUE(readOnly && mandatory);
    p.SetValue(150, 1);
    p.SetValue(*readOnly, 1);
    p.SetValue(*mandatory, 1);
    p.SetValue(6001, 1);

    // Input: the value always, the rest when defined.
    EXPECT_TRUE(ParametersCellEditable(p, ptInput, 151, pcValue, false));
    EXPECT_FALSE(ParametersCellEditable(p, ptInput, 151, pcDescription, false));
    EXPECT_TRUE(ParametersCellEditable(p, ptInput, 150, pcUnits, false));
    EXPECT_FALSE(ParametersCellEditable(p, ptInput, 150, pcParameter, true));
    EXPECT_EQ(ParametersCellColor(p, ptInput, 151, pcUnits, true), ParametersGreyColor);
    EXPECT_EQ(ParametersCellColor(p, ptInput, 151, pcDescription, true), ParametersGreyColor);
    EXPECT_EQ(ParametersCellColor(p, ptInput, 150, pcUnits, true), ParametersCreamColor);
    EXPECT_EQ(ParametersCellColor(p, ptInput, 150, pcDescription, true), ParametersNoColor);
    EXPECT_EQ(ParametersCellColor(p, ptInput, 150, pcValue, true), ParametersNoColor);
    // System: read-only locks all three; mandatory locks units and description.
    EXPECT_FALSE(ParametersCellEditable(p, ptSystem, *readOnly, pcValue, true));
    EXPECT_FALSE(ParametersCellEditable(p, ptSystem, *readOnly, pcDescription, true));
    EXPECT_EQ(ParametersCellColor(p, ptSystem, *readOnly, pcValue, true), ParametersCreamColor);
    EXPECT_EQ(ParametersCellColor(p, ptSystem, *readOnly, pcDescription, true), ParametersCreamColor);
    EXPECT_TRUE(ParametersCellEditable(p, ptSystem, *mandatory, pcValue, true));
    EXPECT_FALSE(ParametersCellEditable(p, ptSystem, *mandatory, pcUnits, true));
    EXPECT_EQ(ParametersCellColor(p, ptSystem, *mandatory, pcUnits, true), ParametersMoneyGreenColor);
    EXPECT_EQ(ParametersCellColor(p, ptSystem, *mandatory, pcDescription, true), ParametersMoneyGreenColor);
    // Protected: everything follows feature 5.
    for (int c : {pcValue, pcUnits, pcDescription}) {
        EXPECT_TRUE(ParametersCellEditable(p, ptProtected, 6001, c, true)) << c;
        EXPECT_FALSE(ParametersCellEditable(p, ptProtected, 6001, c, false)) << c;
    }
    EXPECT_EQ(ParametersCellColor(p, ptProtected, 6001, pcValue, false), ParametersCreamColor);
    EXPECT_EQ(ParametersCellColor(p, ptProtected, 6001, pcDescription, false), ParametersCreamColor);
    EXPECT_EQ(ParametersCellColor(p, ptProtected, 6001, pcValue, true), ParametersNoColor);
}

// The tabs cover 100 to 6999, and 99 and 7000 give -1. A row is the number minus the block's first
// number plus 1.
TEST(ParametersLibraryRules, GoToAndSteps) {
    EXPECT_EQ(ParametersTabOf(4500), ptShared);
    EXPECT_EQ(4500 - ParametersBlock(ptShared).First + 1, 501);
    EXPECT_EQ(ParametersTabOf(100), ptInput);
    EXPECT_EQ(ParametersTabOf(6999), ptProtected);
    EXPECT_EQ(ParametersTabOf(7000), -1);
    EXPECT_EQ(ParametersTabOf(99), -1);

    TNGCParameters p;
    p.SetValue(150, 1);
    p.SetValue(152, 1);
    p.SetDescription(160, QStringLiteral("described"));
    // Rows: 150 is 51, 152 is 53, 160 is 61.
    EXPECT_EQ(ParametersStepRow(p, ptInput, 1, 1), 51);
    EXPECT_EQ(ParametersStepRow(p, ptInput, 51, 1), 53);
    EXPECT_EQ(ParametersStepRow(p, ptInput, 53, 1), 61);
    EXPECT_EQ(ParametersStepRow(p, ptInput, 61, 1), 0);
    EXPECT_EQ(ParametersStepRow(p, ptInput, 61, -1), 53);
    EXPECT_EQ(ParametersStepRow(p, ptInput, 51, -1), 0);
    EXPECT_EQ(ParametersStepRow(p, ptInput, 0, 1), 0); // no selection
}

// A job books "G10 L2 P1 X5" while the page holds an edit of 150: both survive.
TEST(ParametersLibraryRules, SessionFoldsOutsideChangesIntoUntouchedNumbers) {
    TNGCParameters live;
    live.SetValue(150, 1);
    // The session edits a copy of the live table. Edited turns true only after a commit through
    // the copy.
    TParametersPageSession session(live);
    EXPECT_FALSE(session.Edited());
    ParametersCommitCell(session.Copy(), 150, pcValue, QStringLiteral("150"), unmdMM, Tr);
    EXPECT_TRUE(session.Edited());

    live.SetValue(5221, 5);
    live.SetValue(150, 2); // the job changed the edited number too: the operator's wins
    // Refresh brings 5221 into the copy but keeps the operator's 150. It returns true because the
    // copy changed, and false on the next call with the same live table.
    EXPECT_TRUE(session.Refresh(live));
    EXPECT_DOUBLE_EQ(session.Copy().GetValue(5221), 5);
    EXPECT_DOUBLE_EQ(session.Copy().GetValue(150), 150);
    EXPECT_TRUE(session.Edited());
    EXPECT_FALSE(session.Refresh(live));

    // Without edits an outside change leaves nothing to save.
    TParametersPageSession idle(live);
    live.SetValue(5222, 7);
    idle.Refresh(live);
    EXPECT_FALSE(idle.Edited());
    EXPECT_DOUBLE_EQ(idle.Copy().GetValue(5222), 7);
}

} // namespace
