// A compiler setting entered in the program settings editor and applied reaches the
// compiler of the running manager.

#include "ManagerFixture.h"

#include "cnccore.h"
#include "osControllerSettings.h"
#include "osIGCodeEditor.h"
#include "osProgramSettings.h"
#include "osProgramSettingsRules.h"
#include "osProjectManager.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TTestEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

class ProgramSettingsCompileTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        manager->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t Code, int32_t, const QString&, const QString&) {
                if (Code != 0)
                    codes.push_back(Code);
            });
        manager->SetActiveGCodeEditor(&editor);
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    }
    void TearDown() override {
        if (manager) {
            manager->SetOnCompileMessage(nullptr);
            manager->SetActiveGCodeEditor(nullptr);
        }
        ManagerBoardTest::TearDown();
    }
    // Loads (and so analyses) the program; answers the error codes of the analysis.
    std::vector<int32_t> Analyse(const QByteArray& Text) {
        codes.clear();
        const QString file = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(file, Text);
        EXPECT_TRUE(manager->ProjectFileLoad(file));
        return codes;
    }
    // As SAVE on the page: the editor's copy, then applied to the running settings.
    void Enter(const char* Control, const char* Text) {
        auto copy = manager->ProgramSettings()->Clone();
        ASSERT_EQ(CommitProgramSetting(QLatin1String(Control), QLatin1String(Text), QString(), *copy),
                  psc_Stored);
        manager->ProgramSettings()->Assign(*copy);
    }
    void Check(const char* Control, bool Checked) {
        auto copy = manager->ProgramSettings()->Clone();
        ASSERT_EQ(CommitProgramSettingCheck(QLatin1String(Control), Checked, *copy), psc_Stored);
        manager->ProgramSettings()->Assign(*copy);
    }
    TTestEditor editor;
    std::vector<int32_t> codes;
};

TEST_F(ProgramSettingsCompileTest, ArcToleranceEnteredInTheEditor) {
    // The end lies 0.05 mm off the circle of the start.
    const QByteArray arc = "G21 G90 G17\nG0 X0 Y0 Z0\nG2 X10.05 Y0 I5 J0 F300\nM30\n";
    EXPECT_FALSE(Analyse(arc).empty());
    ASSERT_NO_FATAL_FAILURE(Enter("ArcRadiusToleranceEdit", "0.1"));
    EXPECT_EQ(manager->ProgramSettings()->ArcRadiusTolerance, 0.1);
    EXPECT_TRUE(Analyse(arc).empty());
}

} // namespace

TEST_F(ProgramSettingsCompileTest, BlockDeleteCheckedInTheEditorDropsTheSlashLine) {
    const QByteArray program = "G21 G90 G17\nG0 X0 Y0 Z0\n/G1 X50 F300\nG1 Y10 F300\nM30\n";
    ASSERT_TRUE(Analyse(program).empty());
    const double kept = manager->ProjectManager()->ToolPathInfo().PathDistanceFeed;
    ASSERT_NO_FATAL_FAILURE(Check("BlockDeleteEdit", true));
    ASSERT_TRUE(Analyse(program).empty());
    const double dropped = manager->ProjectManager()->ToolPathInfo().PathDistanceFeed;
    // 50 + 10 feed moves, then the 10 of the last line alone (from X0 now).
    ASSERT_GT(dropped, 0);
    EXPECT_NEAR(kept / dropped, 6.0, 0.01) << kept << " " << dropped;
}

// The page shows the restart speed in mm/min, the compiler takes mm/s: 600 typed reaches
// the first movement of a start from a line as F600, not 600 mm/s (36000) nor the default.
TEST_F(ProgramSettingsCompileTest, RestartSpeedEnteredInTheEditorIsTheFirstMovementsFeed) {
    // Line 4 starts at X0.5, half a millimetre from the machine at zero: a feed move
    // within the allowed distance brings it there.
    const QByteArray program = "G21 G90 G17\nG0 X0 Y0 Z0\nG1 X0.5 F300\nG1 X20\nM30\n";
    ASSERT_LE(0.5, manager->ProgramSettings()->RestartMaxDistance);
    // Only X moves: its maximum velocity (mm/min) caps the feed and leaves 600 alone.
    const int32_t xMax = manager->ControllerSettings()->GetValueByName(std::string_view("XMaxVelocity"));
    ASSERT_GT(xMax, 600);
    ASSERT_TRUE(Analyse(program).empty());
    // The step lets the compiler's buffer go once the transfer holds its copy: the
    // listing comes from the step's own file compiled again with the options it set.
    const auto listing = [&] {
        const QByteArray file = manager->ProjectManager()->GCodeInputFileName().toLocal8Bit();
        if (ZelvaneCncCompilerCompileFromFile(file.constData(), 0, 4) != 0)
            return std::string();
        const int32_t need = ZelvaneCncCompilerGetListing(0, nullptr);
        std::vector<char> text(size_t(need > 0 ? need : 0) + 1);
        ZelvaneCncCompilerGetListing(int32_t(text.size()), text.data());
        return std::string(text.data());
    };
    const auto firstMovementFeed = [&]() -> std::string {
        codes.clear();
        EXPECT_TRUE(manager->ProjectManager()->CompileProgramFromLine(tpmd_RealFeed, 4));
        EXPECT_TRUE(codes.empty()) << codes.front();
        // The prelude's feed, then the move to where line 4 starts.
        const std::string text = listing();
        const size_t move = text.find(" 4 LINEAR X0.5 Y0 Z0\n");
        const size_t feed = text.rfind(" 4 FEED ", move);
        if (move == std::string::npos || feed == std::string::npos)
            return "no restart move in\n" + text;
        return text.substr(feed + 8, text.find('\n', feed) - feed - 8);
    };
    // The default, 100 mm/s, runs at 6000 mm/min or the cap of X.
    EXPECT_EQ(firstMovementFeed(), std::to_string(std::min(6000, xMax)));
    ASSERT_NO_FATAL_FAILURE(Enter("RestartFirstMovementSpeedEdit", "600"));
    EXPECT_DOUBLE_EQ(manager->ProgramSettings()->RestartFirstMovementSpeed, 10);
    EXPECT_EQ(firstMovementFeed(), "600");
}
