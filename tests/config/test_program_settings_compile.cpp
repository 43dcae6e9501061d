// A compiler setting entered in the program settings editor and applied reaches the
// compiler of the running manager.

#include "ManagerFixture.h"

#include "osIGCodeEditor.h"
#include "osProgramSettings.h"
#include "osProgramSettingsRules.h"
#include "osProjectManager.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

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
