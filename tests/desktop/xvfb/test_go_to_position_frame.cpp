// The desktop's go-to: what the dialog starts from, kept only after the board took the
// go-to, and converted when the units changed since.

#include "ZcManagerStart.h"

#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osStartup.h"
#include "osUnitsUtils.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class GoToPositionFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        CommandLineSwitches.HideCarouselView = true;
        CNCManager->ProgramSettings()->EnableAutoConnection = false;
        CNCManager->ProgramSettings()->ResourceIP = QStringLiteral("127.0.0.1:9");
        SetUnitsModeProvider([this] { return Units; });
        Window = std::make_unique<QWidget>();
        Window->setGeometry(0, 0, 1920, 1080);
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->setGeometry(Window->rect());
        Window->show();
        Frame->OnShow();
        Frame->UpdateTimer()->stop();
        SetGoToPositionDialog([this](QWidget*, IMachineControl&, TGoToPositionValues& Values) {
            Shown.push_back(Values);
            Values = Answer;
            return Accept;
        });
    }
    void TearDown() override {
        SetGoToPositionDialog(nullptr);
        Frame = nullptr;
        Window.reset();
        SetUnitsModeProvider(nullptr);
        zctest::StopManager();
    }

    TUnitsMode Units = unmdMM;
    bool Accept = true;
    TGoToPositionValues Answer;
    std::vector<TGoToPositionValues> Shown;
    std::unique_ptr<QWidget> Window;
    TDesktopFrame* Frame = nullptr;
};

} // namespace

TEST_F(GoToPositionFrameTest, KeptOnlyAfterOkAndConvertedAfterAUnitsChange) {
    Frame->GoToPosition();
    ASSERT_EQ(Shown.size(), 1u);
    // The first opening: X and Y, zeros, programme coordinates.
    EXPECT_EQ(Shown[0].AxesMask, 3);
    EXPECT_EQ(Shown[0].Axis, (std::array<int32_t, 6>{}));
    EXPECT_EQ(Shown[0].Mode, pomdProgram);

    Answer.AxesMask = 1;
    Answer.Axis = {100000, 0, 0, 45000, 0, 0};
    Answer.Mode = pomdMachine;
    Answer.Units = unmdMM;
    Frame->GoToPosition();
    // A cancel or a failed write keeps what the last success showed.
    Accept = false;
    Answer.Axis = {1, 1, 1, 1, 1, 1};
    Frame->GoToPosition();
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[2].Axis, (std::array<int32_t, 6>{100000, 0, 0, 45000, 0, 0}));
    EXPECT_EQ(Shown[2].Mode, pomdMachine);

    // 100 mm stays 100 mm in inches; A stays 45 degrees.
    Units = unmdINCH;
    Frame->GoToPosition();
    ASSERT_EQ(Shown.size(), 4u);
    EXPECT_EQ(Shown[3].Axis, (std::array<int32_t, 6>{3937, 0, 0, 45000, 0, 0}));
    EXPECT_EQ(Shown[3].Units, unmdINCH);
    EXPECT_EQ(Frame->GoToPositionValues().Units, unmdMM);
}
