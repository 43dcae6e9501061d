// The board's side of the firmware download: the "MF" functions, file reception
// in parts, MD5 confirmations, the bootloader and the adoption of a new
// application image by "GR".

#include "BsMd5.h"
#include "BsTestClient.h"

#include <boardparams/BoardParamTable.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace bstest;
using boardsim::Bytes;

namespace {

// A table of our own, so that the defaults are known here.
constexpr boardparams::Row kRows[] = {
    {"Speed", 'L', "", "0", "1000", "1", boardparams::Measure::Speed, 500},
    {"Enable", 'F', "", "", "", "", boardparams::Measure::Dummy, 1},
};
const boardparams::Table kTable{12, kRows, 1, 0, 0, 0, 0, 0, {}};

std::string UpperHex(const boardsim::Md5Digest& d) {
    std::string s = boardsim::Md5Hex(d);
    for (char& ch : s)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

Bytes ImageFile(const char* header, const Bytes& image) {
    Bytes f = B(header);
    Put32(f, uint32_t(image.size()));
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

Bytes Pattern(std::size_t size, int seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i * 31 + std::size_t(seed)); // 0xAA bytes too, which are doubled on the wire
    return b;
}

class Firmware : public ::testing::Test {
protected:
    Emulator emu{Emulator::Config(), [](int v) { return v == 12 ? &kTable : nullptr; }};
    RawClient c;
    void SetUp() override {
        emu.server.SetRebootDownMs(100);
        ASSERT_TRUE(c.Connect(emu.port()));
    }
    // Sends a file the way the program does: full parts of 200 bytes marked as
    // parts, the rest unmarked; returns every answer payload.
    std::vector<Bytes> SendFile(const Bytes& file) {
        std::vector<Bytes> answers;
        std::size_t at = 0;
        while (file.size() - at > boardsim::kPacketSize) {
            EXPECT_TRUE(c.SendFrame(
                Bytes(file.begin() + long(at), file.begin() + long(at + boardsim::kPacketSize)), true));
            at += boardsim::kPacketSize;
            auto f = c.ReadFrame();
            if (!f)
                return answers;
            answers.push_back(f->payload);
            if (!f->payload.empty())
                return answers; // the program stops at an error answer
        }
        auto last = c.Exchange(Bytes(file.begin() + long(at), file.end()));
        if (last)
            answers.push_back(last->payload);
        return answers;
    }
    void Reconnect() {
        EXPECT_TRUE(c.PeerClosed());
        for (int i = 0; i < 100; ++i) {
            if (c.Connect(emu.port(), 200)) {
                auto tc = c.Request(B("TC"));
                if (tc && *tc == B("tc"))
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the board did not come back";
    }
};

} // namespace

TEST_F(Firmware, MfFunctionsOfTheApplication) {
    // Bootloader query: from the third character on, hexadecimal pairs give "001".
    auto q = c.Request(B("MF00"));
    ASSERT_TRUE(q);
    std::string text = AnswerText(*q, 2);
    EXPECT_EQ(text, "mf303031");
    // Before any image there is nothing to confirm or start; unknown functions are refused.
    for (const char* fn : {"MF41", "MF42", "MF51", "MF52", "MF99"}) {
        auto a = c.Request(B(fn));
        ASSERT_TRUE(a) << fn;
        EXPECT_EQ(AnswerText(*a, 2), "?f") << fn;
    }
    auto id = c.Request(B("MF10"));
    ASSERT_TRUE(id);
    EXPECT_EQ(AnswerText(*id, 4).size(), 70u);
    // Without a bootloader the third character is "0".
    emu.board().UpdateFirmware([](boardsim::Firmware& f) { f.bootloaderPresent = false; });
    q = c.Request(B("MF00"));
    ASSERT_TRUE(q);
    EXPECT_EQ(AnswerText(*q, 2), "mf303030");
}

TEST_F(Firmware, ImagesInPartsAreAcknowledgedAndConfirmedByTheirMd5) {
    struct Case {
        const char* header;
        const char* confirm;
        std::size_t size;
        std::size_t frames;
    } cases[] = {
        {"MF21", "MF41", 450, 3}, // 458 bytes: two marked parts and a last frame
        {"MF22", "MF42", 192, 1}, // 200 bytes: one unmarked frame
        {"MF21", "MF41", 392, 2}, // exactly two packets: one part, one last frame of 200
    };
    int seed = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.header + std::to_string(k.size));
        Bytes image = Pattern(k.size, ++seed);
        auto answers = SendFile(ImageFile(k.header, image));
        ASSERT_EQ(answers.size(), k.frames);
        for (const auto& a : answers)
            EXPECT_TRUE(a.empty()) << Hex(a);
        auto confirm = c.Request(B(k.confirm));
        ASSERT_TRUE(confirm);
        std::string text = AnswerText(*confirm, 2);
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(text.substr(0, 6), std::string("mf") + Hex(B(k.confirm + 2)));
        EXPECT_EQ(text.substr(6, 32), UpperHex(boardsim::Md5(image.data(), image.size())));
    }
    // The other image keeps its own digest.
    auto fw = emu.board().GetFirmware();
    EXPECT_EQ(fw.pldImage.size(), 192u);
    EXPECT_EQ(fw.osImage.size(), 392u);
    EXPECT_EQ(fw.filesReceived, 3);
}

TEST_F(Firmware, FileErrorsAreAnsweredAndDropThePartialFile) {
    for (const char* error : {"?pm", "?pv", "?p#Flash locked!"}) {
        SCOPED_TRACE(error);
        emu.board().UpdateFirmware([&](boardsim::Firmware& f) { f.fileError = error; });
        auto answers = SendFile(ImageFile("MF21", Pattern(450, 1)));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], B(error));
        // A small file is answered the same way.
        answers = SendFile(ImageFile("MF22", Pattern(20, 1)));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], B(error));
    }
    EXPECT_FALSE(emu.board().GetFirmware().hasOsImage);
    emu.board().UpdateFirmware([](boardsim::Firmware& f) { f.fileError.clear(); });
    Bytes image = Pattern(300, 9);
    auto answers = SendFile(ImageFile("MF21", image));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(emu.board().GetFirmware().osImage, image); // nothing of the refused file is left
}

TEST_F(Firmware, YrAnswersAsProgrammingPortOrAsUserPortWhenSwitched) {
    auto a = c.Request(Bytes{'Y', 'R', 0x00, 0x00});
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, B("?y"));
    std::string reply = emu.server.Control(R"({"cmd":"firmware","yrUserPort":true})");
    EXPECT_NE(reply.find(R"("yrUserPort":true)"), std::string::npos) << reply;
    a = c.Request(B("YR"));
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, B("?u"));
}

TEST_F(Firmware, UpdateRebootsIntoTheBootloaderAndGrAdoptsTheNewApplication) {
    ASSERT_EQ(emu.board().ParamValue("Speed"), 500);
    const uint32_t crcDefaults = emu.board().ParamCrc();
    ASSERT_TRUE(emu.board().SetParamValue("Speed", 600));
    ASSERT_TRUE(emu.board().SetParamValue("Enable", 0));
    ASSERT_NE(emu.board().ParamCrc(), crcDefaults);
    const std::string symbolsBefore = emu.board().SymbolText();

    Bytes os = Pattern(500, 3);
    ASSERT_EQ(SendFile(ImageFile("MF21", os)).size(), 3u);
    auto start = c.Request(B("MF51"));
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, B("mf51"));
    Reconnect();
    ASSERT_TRUE(emu.board().GetFirmware().bootloader);

    // The bootloader: identification and the download functions only.
    struct Case {
        const char* cmd;
        std::size_t echo;
        const char* expected; // answer text, or its prefix when it ends in '*'
        // clang-format off
    } cases[] = {
        {"TC", 2, "tc"},          {"IB", 2, "ib52"},     {"MF00", 2, "mf303031"}, {"MF10", 4, "mf10*"},
        {"II", 2, "?c"},          {"UA", 2, "?c"},       {"IA", 2, "?c"},         {"IS", 2, "is01*"},
        {"MF41", 2, "mf3431*"},
    };
    // clang-format on
    for (const auto& k : cases) {
        auto a = c.Request(B(k.cmd));
        ASSERT_TRUE(a) << k.cmd;
        std::string text = AnswerText(*a, k.echo);
        std::string want = k.expected;
        if (want.back() == '*')
            EXPECT_EQ(text.substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << k.cmd;
        else
            EXPECT_EQ(text, want) << k.cmd;
    }

    // The application image, longer than one packet; then its symbols can be read.
    Bytes app = boardsim::BuildApplicationImage(1, 15, "ZelvaneCNC-A", 700);
    auto answers = SendFile(app);
    ASSERT_EQ(answers.size(), 4u);
    for (const auto& a : answers)
        EXPECT_TRUE(a.empty());
    auto ua = c.Request(B("UA"));
    ASSERT_TRUE(ua);
    EXPECT_EQ(std::string(ua->begin() + 2, ua->end()), symbolsBefore);
    auto ia = c.Request(B("IA"));
    ASSERT_TRUE(ia);
    EXPECT_EQ(ia->size(), 18u);

    auto gr = c.Request(B("GR"));
    ASSERT_TRUE(gr);
    EXPECT_EQ(*gr, B("gr"));
    auto fw = emu.board().GetFirmware();
    EXPECT_FALSE(fw.bootloader);
    EXPECT_FALSE(fw.hasAppImage);
    auto id = emu.board().GetIdentity();
    EXPECT_EQ(id.version, 1);
    EXPECT_EQ(id.release, 15);
    EXPECT_EQ(id.projectId, "ZelvaneCNC-A");
    auto ii = c.Request(B("II"));
    ASSERT_TRUE(ii);
    EXPECT_EQ(*ii, B("iiZelvaneCNC-A"));
    auto is = c.Request(B("IS"));
    ASSERT_TRUE(is);
    EXPECT_EQ((*is)[2], 3); // the application runs
    // Only the program's save and restore keeps the operator's values.
    EXPECT_EQ(emu.board().ParamValue("Speed"), 500);
    EXPECT_EQ(emu.board().ParamValue("Enable"), 1);
    EXPECT_EQ(emu.board().ParamCrc(), crcDefaults);
}

TEST_F(Firmware, ResetOutsideAnUpdateComesBackWithTheApplication) {
    ASSERT_EQ(SendFile(ImageFile("MF22", Pattern(100, 4))).size(), 1u);
    auto start = c.Request(B("MF52"));
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, B("mf52"));
    Reconnect();
    EXPECT_TRUE(emu.board().GetFirmware().bootloader);
    // "GZ" from the bootloader restarts the old application, unchanged.
    const auto before = emu.board().GetIdentity();
    auto gz = c.Request(B("GZ"));
    ASSERT_TRUE(gz);
    Reconnect();
    EXPECT_FALSE(emu.board().GetFirmware().bootloader);
    EXPECT_EQ(emu.board().GetIdentity().release, before.release);
    auto ii = c.Request(B("II"));
    ASSERT_TRUE(ii);
    EXPECT_EQ(*ii, B("iiZelvaneCNC-1"));
}

TEST(ApplicationImage, HeaderRoundTripsAndRejectsForeignData) {
    Bytes img = boardsim::BuildApplicationImage(3, 258, "ZelvaneCNC-1", 64);
    ASSERT_EQ(img.size(), 64u);
    uint16_t v = 0, r = 0;
    std::string id;
    ASSERT_TRUE(boardsim::ParseApplicationImage(img, v, r, id));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(r, 258);
    EXPECT_EQ(id, "ZelvaneCNC-1");
    Bytes cut(img.begin(), img.begin() + 12); // project id cut short
    EXPECT_FALSE(boardsim::ParseApplicationImage(cut, v, r, id));
    EXPECT_FALSE(boardsim::ParseApplicationImage(Bytes{'X', 'C', 'A', 'P', 0, 1, 0, 2, 0}, v, r, id));
}

TEST_F(Firmware, EtherCatFileKeepsItsEntryName) {
    Bytes data = Pattern(420, 5); // with the header and name: two parts and a last frame
    Bytes file = B("MS12");
    Put32(file, uint32_t(data.size()));
    Bytes name = B("eni|x.xml"); // a "|" inside the name: the length decides where the data starts
    file.insert(file.end(), name.begin(), name.end());
    file.push_back('|');
    file.insert(file.end(), data.begin(), data.end());
    auto answers = SendFile(file);
    ASSERT_EQ(answers.size(), 3u);
    auto fw = emu.board().GetFirmware();
    ASSERT_EQ(fw.etherCatFiles.size(), 1u);
    EXPECT_EQ(fw.etherCatFiles[0].first, "eni|x.xml");
    EXPECT_EQ(fw.etherCatFiles[0].second, data);
    EXPECT_FALSE(fw.hasAppImage);
}

TEST_F(Firmware, ControlPortSwitchesAndReportsTheFirmwareSide) {
    std::string reply = emu.server.Control(R"({"cmd":"firmware","fileError":"?pm"})");
    EXPECT_NE(reply.find(R"("fileError":"?pm")"), std::string::npos) << reply;
    auto answers = SendFile(ImageFile("MF22", Pattern(30, 2)));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], B("?pm"));
    emu.server.Control(R"({"cmd":"firmware","fileError":""})");
    Bytes image = Pattern(30, 2);
    ASSERT_EQ(SendFile(ImageFile("MF22", image)).size(), 1u);
    reply = emu.server.Control(R"({"cmd":"firmware","bootloader":true})");
    EXPECT_NE(
        reply.find("\"pldMd5\":\"" + boardsim::Md5Hex(boardsim::Md5(image.data(), image.size())) + "\""),
        std::string::npos)
        << reply;
    EXPECT_NE(reply.find(R"("osMd5":"")"), std::string::npos) << reply;
    // Switched into the bootloader, the board refuses the application's commands.
    auto ii = c.Request(B("II"));
    ASSERT_TRUE(ii);
    EXPECT_EQ(*ii, B("?c"));
}
