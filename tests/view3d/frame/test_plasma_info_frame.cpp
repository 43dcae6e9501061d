// The plasma panel's lamps against the emulated board: they follow the torch and THC bits
// of the machine cycle's record (the data monitor's readings), set their pictures only on a
// change, and are off without a board.

#include "DataMonitorFixture.h"
#include "ZcMoCatalog.h"

#include "osControllerSettings.h"
#include "osGNUGetTextUtils.h"
#include "osPlasmaInfoFrame.h"
#include "osTranslate.h"
#include "ZcFakeMachineControl.h"

#include <QLabel>

namespace {

// Word 43 of block A: bit 26 the torch, bit 27 the THC driving Z.
constexpr int StatusWord = 43;
constexpr int32_t TorchBit = 1 << 26;
constexpr int32_t THCBit = 1 << 27;

class PlasmaInfoFrameTest : public DataMonitorFixture {
protected:
    void SetUp() override {
        DataMonitorFixture::SetUp();
        monitor->SetEnabledBlock(mbA, true);
        access->SetRefreshDataEnabled(true);
    }
    // The board's status word as the board reports it, read through the link into the
    // record of a machine cycle.
    void BoardStatus(int32_t Bits) {
        std::vector<int32_t> words(49, 0);
        words[StatusWord] = Bits;
        ASSERT_NO_FATAL_FAILURE(SetMonitorWords(words));
        ASSERT_TRUE(WaitForCycles(2));
        ASSERT_TRUE(IsValidSymbolValueState(monitor->UpdateBlock(mbA, 0)));
        Control.Record.Monitor = monitor->Readings();
    }
    TFakeMachineControl Control;
};

TEST_F(PlasmaInfoFrameTest, LampsFollowTheTorchAndTHCBits) {
    TPlasmaInfoFrame frame(Control);
    // clang-format off
    const struct { const char* What; int32_t Bits; int Torch; int THC; int Sets; } cases[] = {
        {"both off",       0,                0, 0, 0},
        {"torch on",       TorchBit,         1, 0, 1},
        {"torch stays on", TorchBit,         1, 0, 0},
        {"THC too",        TorchBit | THCBit, 1, 1, 1},
        {"torch off",      THCBit,           0, 1, 1},
        {"both off again", 0,                0, 0, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_NO_FATAL_FAILURE(BoardStatus(c.Bits));
        const int before = frame.LampPictureSets();
        frame.UpdateObjects();
        EXPECT_EQ(TPlasmaInfoFrame::LampIndex(frame.PlasmaTorch()), c.Torch);
        EXPECT_EQ(TPlasmaInfoFrame::LampIndex(frame.THCControl()), c.THC);
        EXPECT_EQ(frame.LampPictureSets() - before, c.Sets);
    }
}

TEST_F(PlasmaInfoFrameTest, LampsAreOffWithoutABoard) {
    ASSERT_NO_FATAL_FAILURE(BoardStatus(TorchBit | THCBit));
    // A monitor that never read the board, and a record no cycle made.
    DataMonitorTestHost idle;
    idle.state = cncs_Disconnected;
    TKavroDataMonitor disconnected(&idle);
    Control.Record.Monitor = disconnected.Readings();
    TPlasmaInfoFrame frame(Control);
    EXPECT_EQ(TPlasmaInfoFrame::LampIndex(frame.PlasmaTorch()), 0);
    EXPECT_EQ(TPlasmaInfoFrame::LampIndex(frame.THCControl()), 0);
    EXPECT_FALSE(frame.PlasmaTorch()->pixmap().isNull());

    TFakeMachineControl fresh;
    TPlasmaInfoFrame none(fresh);
    EXPECT_EQ(TPlasmaInfoFrame::LampIndex(none.PlasmaTorch()), 0);
    EXPECT_EQ(TPlasmaInfoFrame::LampIndex(none.THCControl()), 0);
}

TEST_F(PlasmaInfoFrameTest, CaptionsRetranslate) {
    const QString oldFolder = GetTranslationLocaleFolder();
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                           zctest::BuildMoCatalog({
                               {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                               {"Plasma Mode", "Plasmamodus"},
                               {"Torch", "Brenner"},
                               {"THC", "HSR"},
                           }));
    SetTranslationLocaleFolder(folder);
    SetTranslationLanguage(QStringLiteral("en"));
    TGNURetranslateManager translations;
    TPlasmaInfoFrame frame(Control);
    EXPECT_EQ(frame.PlasmaModeLabel()->text(), QStringLiteral("Plasma Mode"));
    SetTranslationLanguage(QStringLiteral("de"));
    translations.Retranslate();
    EXPECT_EQ(frame.PlasmaModeLabel()->text(), QStringLiteral("Plasmamodus"));
    EXPECT_EQ(frame.PlasmaTorchLabel()->text(), QStringLiteral("Brenner"));
    EXPECT_EQ(frame.THCControlLabel()->text(), QStringLiteral("HSR"));
    SetTranslationLanguage(QStringLiteral("en"));
    translations.Retranslate();
    EXPECT_EQ(frame.PlasmaTorchLabel()->text(), QStringLiteral("Torch"));
    SetTranslationLocaleFolder(oldFolder);
}

} // namespace
