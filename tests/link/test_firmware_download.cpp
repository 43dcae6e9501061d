// Firmware download into the in-process emulator: the whole run with the parameter set
// kept, the refusals of the checks, the questions, and a stop during a transfer.
// The download always uses port 5001, so each test's emulator listens on a loopback
// address of its own.

#include "osClock.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osDialogUtils.h"
#include "osFirmwarePackages.h"
#include "osMainThread.h"
#include "osTargetKavro.h"

#include "FirmwareTestSupport.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include <BsServer.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <unistd.h>
#include <zip.h>

namespace {

// The packages are written with this password and the manager opens them with it, so both uses
// must match.
const QString kPassword = QStringLiteral("dl-Test#Pass-02y");

using TEntries = TZipEntries;

// Deterministic filler bytes; the seed makes each image differ. The (i >> 8) term shifts every
// 256-byte block: with seed 1, i = 0 gives 7 while i = 256 gives (7936 + 7 + 1) & 0xFF = 8, so
// blocks do not repeat.
QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return b;
}

// Copies an emulator byte vector into a QByteArray, so images can be compared with the package's
// fields.
QByteArray ToQ(const boardsim::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// A package for the emulator's default board (CPU id 52, hardware 1, customer 0).
struct TPackage {
    // Attributes of the package's info element. The defaults match the emulator's default board,
    // and the check cases change single entries, such as cpu_id or serial_number, to make one
    // check fail.
    std::map<std::string, std::string> Info{{"interface_level", "12"}, {"version", "1"},
                                            {"release", "20"},         {"beta", "0"},
                                            {"cpu_id", "52"},          {"customer_id", "0"},
                                            {"serial_number", "0"},    {"project_id", "ZelvaneCNC-1"},
                                            {"product_name", "Board"}, {"update_rtf", "update.rtf"}};
    // Attributes of the hardware element. Its update_* keys name the archive entries for each
    // image.
    std::map<std::string, std::string> Hardware{{"id", "1"},
                                                {"update_bin", "app.bin"},
                                                {"update_frw", "os.frw"},
                                                {"update_pld", "logic.pld"},
                                                {"update_ebk", "ec.ebk"},
                                                {"update_eni", "ec.eni"}};
    // The application image is built by the emulator with the same version, release and project id
    // as Info.
    QByteArray App = ToQ(boardsim::BuildApplicationImage(1, 20, "ZelvaneCNC-1", 1500));
    QByteArray OS = Pattern(2300, 1);
    QByteArray PLD = Pattern(450, 2);
    QByteArray EBK = Pattern(330, 3);
    QByteArray ENI = Pattern(90, 4);
    // When false, logic.pld is left out of the archive while update_pld still names it.
    bool WithPLD = true;

    // Builds the archive entries. The attributes are written in std::map key order, so Info starts
    // with ` beta="0" cpu_id="52"`. The EtherCAT files are always added, even after
    // WithoutEtherCAT.
    TEntries Entries() const {
        auto attrs = [](const std::map<std::string, std::string>& a) {
            QByteArray t;
            for (const auto& [k, v] : a)
                t += " " + QByteArray(k.c_str()) + "=\"" + QByteArray(v.c_str()) + "\"";
            return t;
        };
        // One info element holding one hardware element, inside firmware_update version 3.
        QByteArray xml = "<?xml version=\"1.0\"?>\n<firmware_update version=\"3\"><info" + attrs(Info) +
                         "><hardware" + attrs(Hardware) + "/></info></firmware_update>";
        TEntries e{{"update.xml", xml}, {"update.rtf", "{\\rtf1 x\\par}"},
                   {"app.bin", App},    {"os.frw", OS},
                   {"ec.ebk", EBK},     {"ec.eni", ENI}};
        if (WithPLD)
            e.push_back({"logic.pld", PLD});
        return e;
    }
    // Removes only the references to the EtherCAT files; the files themselves still ship in the
    // archive.
    void WithoutEtherCAT() {
        Hardware.erase("update_ebk");
        Hardware.erase("update_eni");
    }
};

// Rows changed from the defaults within their bounds; the origin modes stay 0, since
// Assign zeroes them.
void ChangeFromDefaults(TControllerSettings& s) {
    // Every fifth row is changed, skipping the origin-mode rows.
    for (int i = 0; i < s.Count(); i += 5) {
        TControllerSettingsInfo* info = s.GetInfo(i);
        if (QString(info->Name).endsWith(QLatin1String("OriginMode")))
            continue;
        // Size holds the row's type letter. An empty Min or Max falls back to that letter's
        // limits.
        const QString letter(QChar::fromLatin1(info->Size));
        const int64_t min = info->Min.isEmpty() ? GetTypeLetterMin(letter) : QString(info->Min).toLongLong();
        const int64_t max = info->Max.isEmpty() ? GetTypeLetterMax(letter) : QString(info->Max).toLongLong();
        const int64_t v = info->Value;
        // Steps the value one up, or one down when it is already at its maximum. A row whose
        // minimum equals its maximum stays as it is.
        if (v < max)
            s.SetValue(i, int32_t(v + 1));
        else if (v > min)
            s.SetValue(i, int32_t(v - 1));
    }
    // The extra parameter tables are changed too; ExpectSameSet compares these same three entries.
    s.SetAdvancedParameters(0, 12.5);
    s.SetPLCParameters(1, -3.25);
    s.SetAUXParameters(2, 17);
}

// Compares every row but reports at most the first five differences by name. differences still
// counts all of them, so the total is checked afterwards. The three extra parameters and the CRC32
// are compared last.
void ExpectSameSet(const TControllerSettings& a, const TControllerSettings& b) {
    ASSERT_EQ(a.Count(), b.Count());
    int differences = 0;
    for (int i = 0; i < a.Count(); ++i) {
        if (a.GetValue(i) != b.GetValue(i) && ++differences <= 5)
            ADD_FAILURE() << QString(a.GetInfo(i)->Name).toStdString() << ": " << a.GetValue(i)
                          << " != " << b.GetValue(i);
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(a.GetAdvancedParameters(0), b.GetAdvancedParameters(0));
    EXPECT_EQ(a.GetPLCParameters(1), b.GetPLCParameters(1));
    EXPECT_EQ(a.GetAUXParameters(2), b.GetAUXParameters(2));
    EXPECT_EQ(a.CRC32(), b.CRC32());
}

class FirmwareDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Addresses 127.0.0.2 .. 127.0.0.254, starting from the process id so that
        // parallel test processes seldom meet; a taken address moves on.
        const int first = int(getpid() % 240);
        for (int k = 0; k < 253 && !server; ++k) {
            boardsim::ServerConfig config;
            config.host = "127.0.0." + std::to_string(2 + (first + k) % 253);
            config.port = 5001;
            // How long the emulated board stays down after a reset.
            // BoardThatNeverComesBackWaitsForTheStop raises it.
            config.rebootDownMs = 50;
            auto s = std::make_unique<boardsim::Server>(config);
            if (s->Start())
                server = std::move(s);
        }
        ASSERT_TRUE(server) << "no free loopback address for port 5001";
        Address = QString::fromStdString(server->Host());
        Folder = zctest::MakeSubDir(QStringLiteral("firmware"));
        TempFolder = zctest::MakeSubDir(QStringLiteral("transfer"));
        MachineFolder = zctest::MakeSubDir(QStringLiteral("machine"));
        // The password, the temporary folder and the backup file must be set before any package is
        // listed or downloaded.
        Manager.SetPackagePassword(kPassword);
        Manager.SetTemporaryFolder(TempFolder);
        Manager.SetSettingsBackupFileName(MachineFolder + QStringLiteral("/settings-last-update.xml"));
        // With sameLine set, the last line is replaced, as for updates to a line already shown;
        // otherwise a line is appended. Lines thus holds the text the operator would see.
        Manager.OnDownloadPhase = [this](TFirmwareManager* sender, const QString& text, bool sameLine) {
            EXPECT_EQ(sender, &Manager);
            if (sameLine && !Lines.isEmpty())
                Lines.last() = text;
            else
                Lines << text;
        };
        // Percents are recorded only while the animation is visible and the value is not negative.
        // OnPercent still sees every value, so a test can react mid-transfer.
        Manager.OnDownloadAnimation = [this](TFirmwareManager*, bool visible, int percent) {
            Visible = visible;
            if (visible && percent >= 0)
                Percents << percent;
            if (OnPercent)
                OnPercent(percent);
        };
        // Run polls Finished to end its loop, and the tests read Success and Message afterwards.
        Manager.OnDownloadFinished = [this](TFirmwareManager*, bool success, const QString& message) {
            Finished = true;
            Success = success;
            Message = message;
        };
        // With the manual clock, a step wait ends only when Run or a test advances the clock.
        UseManualClock();
    }
    // The download is stopped first, so its thread is gone before the clock is switched back and
    // the server stops.
    void TearDown() override {
        Manager.StopDownloadFirmware();
        UseRealClock();
        if (server)
            server->Stop();
    }

    boardsim::Board& board() { return server->board(); }

    // Writes the encrypted archive into Folder, then rescans the folder so that Manager.Count
    // includes it.
    void AddPackage(const TPackage& p, const QString& name = QStringLiteral("pkg.zip")) {
        WriteZip(Folder + "/" + name, p.Entries(), kPassword);
        Manager.UpdateList(Folder);
    }

    // A separate connection for reading or writing the board's set outside the download. It uses
    // EXPECT, so the target is returned even when connecting or loading the symbols failed.
    std::unique_ptr<TTargetKavro> Connected() {
        auto target = std::make_unique<TTargetKavro>();
        target->KavroPC()->Device()->SetTCPHost(Address);
        target->KavroPC()->Device()->SetTCPPort(5001);
        target->Connect();
        EXPECT_EQ(target->ConnectionState(), cncs_Connected);
        EXPECT_EQ(target->LoadSymbols(QString(), true), 0) << target->ErrorMessage().toStdString();
        return target;
    }
    void WriteBoardSet(const TControllerSettings& s) {
        auto target = Connected();
        TSettingsTransferFailure failure;
        // The failure's Content is printed when the save is refused.
        ASSERT_TRUE(SaveToTarget(s, *target, &failure)) << failure.Content.toStdString();
        target->Disconnect();
    }
    void ReadBoardSet(TControllerSettings& s) {
        auto target = Connected();
        TSettingsTransferFailure failure;
        ASSERT_TRUE(LoadFromTarget(s, *target, true, &failure)) << failure.Content.toStdString();
        target->Disconnect();
    }

    // Runs the download to its end: serves its hand-overs and moves the program clock
    // over each of its step waits. A download that does not end is stopped and fails.
    void Run(const QString& ip = QString(), int index = 0) {
        // Finished is cleared first, since Run may be called several times on one fixture. By
        // default the manager gets the emulator's address with :1460 appended.
        Finished = false;
        Manager.StartDownloadFirmware(index, ip.isEmpty() ? Address + QStringLiteral(":1460") : ip);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // On each pass the manual clock jumps to the manager's WaitingUntil. With now = 500 and
        // until = 2500, it advances 2000 ms, so a step wait ends at once. The loop ends when the
        // download finishes or after 60 real seconds.
        ServeMainThreadHandOversUntil([&] {
            // A stop asked from a callback is carried out here, in the serving loop, not inside
            // the callback.
            if (StopAsked) {
                StopAsked = false;
                Manager.StopDownloadFirmware();
            }
            const int64_t until = Manager.WaitingUntil();
            const int64_t now = MonotonicMilliseconds();
            if (until > now)
                AdvanceManualClock(until - now);
            return Finished || std::chrono::steady_clock::now() > limit;
        });
        // A run that did not end is stopped before the failure is reported, so TearDown finds no
        // running download.
        if (!Finished) {
            Manager.StopDownloadFirmware();
            FAIL() << "the download did not end; last line: " << Lines.value(Lines.size() - 1).toStdString();
        }
        // Stopping after the end only joins the thread; the result is already recorded.
        Manager.StopDownloadFirmware(); // joins the finished thread
    }
    QString Log() const { return Lines.join('\n'); }
    // Counts the board log entries whose command matches exactly. The log also holds the exchanges
    // of WriteBoardSet and ReadBoardSet.
    int Count(const std::string& command) {
        auto log = board().Log();
        return int(
            std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.command == command; }));
    }
    // Only .zsf files in the temporary folder are counted as left over.
    QStringList TempFiles() const {
        return QDir(TempFolder).entryList({QStringLiteral("*.zsf")}, QDir::Files);
    }

    std::unique_ptr<boardsim::Server> server;
    QString Address, Folder, TempFolder, MachineFolder;
    TFirmwareManager Manager;
    QStringList Lines;
    QList<int> Percents;
    bool Visible = false;
    bool Finished = false, Success = false, StopAsked = false;
    QString Message;
    std::function<void(int)> OnPercent;
};

// The red blinking markup the manager puts around the final error line.
QString ErrorLine(const QString& text) {
    return QStringLiteral("<FONT color=\"#FF0000\"><B><BLINK>") + text +
           QStringLiteral("</BLINK></B></FONT>");
}

} // namespace

TEST_F(FirmwareDownloadTest, FullDownloadKeepsTheParameterSet) {
    TPackage package;
    AddPackage(package);
    ASSERT_EQ(Manager.Count(), 1);

    // The board starts from a changed set, read back as before. If the set were lost and replaced
    // by defaults, the final comparison would catch it.
    TControllerSettings changed;
    ChangeFromDefaults(changed);
    WriteBoardSet(changed);
    TControllerSettings before;
    ReadBoardSet(before);
    {
        TControllerSettings defaults;
        ASSERT_NE(before.CRC32(), defaults.CRC32()) << "the board must start from a changed set";
    }

    // Runs the package at index 0 against the emulator's own address.
    Run();
    ASSERT_TRUE(Success) << Log().toStdString();
    EXPECT_EQ(Message, QStringLiteral("Update firmware accomplished !"));
    EXPECT_EQ(Lines.last(),
              QStringLiteral(
                  "<FONT color=\"#0000FF\"><B><BLINK>Update firmware accomplished !</BLINK></B></FONT>"));
    EXPECT_EQ(Manager.Phase(), dwlp_Finished);
    EXPECT_FALSE(Visible);
    // Each step's line ends in its blue OK.
    for (const char* title :
         {"Get connection with CNC Board: ", "Check requirements: ", "Save CNC Board settings: ",
          "Reset CNC Board: ", "Update operative system: ", "Update PLD: ", "Update firmware: ",
          "Update EtherCAT EBK file: ", "Update EtherCAT ENI file: ", "CNC Board restart: ",
          "Write CNC Board data settings: ", "CNC Board final operations: "})
        EXPECT_TRUE(Lines.contains(QString::fromLatin1(title) + "<FONT color=\"#0000FF\">OK</FONT>"))
            << title << "\n"
            << Log().toStdString();
    // The animation reached 100 at least once while visible.
    EXPECT_TRUE(Percents.contains(100));

    // The board took every image and now runs the package's release.
    const boardsim::Firmware fw = board().GetFirmware();
    EXPECT_EQ(ToQ(fw.osImage), package.OS);
    EXPECT_EQ(ToQ(fw.pldImage), package.PLD);
    ASSERT_EQ(fw.etherCatFiles.size(), 2u);
    EXPECT_EQ(fw.etherCatFiles[0].first, "ec.ebk");
    EXPECT_EQ(ToQ(fw.etherCatFiles[0].second), package.EBK);
    EXPECT_EQ(fw.etherCatFiles[1].first, "ec.eni");
    EXPECT_FALSE(fw.bootloader);
    EXPECT_EQ(board().GetIdentity().release, 20);
    {
        // A new connection reads the application info, so the release check does not depend on the
        // download's own connection.
        auto target = Connected();
        EXPECT_EQ(target->ApplicationInfo().Release, 20);
        EXPECT_EQ(target->ApplicationInfo().Version, 1);
    }
    // MF41, MF52 and GZ each appear exactly once in the whole board log.
    EXPECT_EQ(Count("MF41"), 1);
    EXPECT_EQ(Count("MF52"), 1);
    EXPECT_EQ(Count("GZ"), 1);

    // The parameter set survived the new application, which starts from defaults.
    TControllerSettings after;
    // The set read after the download must equal the one read before it, including the CRC32.
    ReadBoardSet(after);
    ExpectSameSet(before, after);

    // The saved copy is in the machine folder.
    TControllerSettings saved;
    // The backup file holds the same set, and no temporary .zsf file is left.
    ASSERT_TRUE(saved.LoadFromFile(MachineFolder + QStringLiteral("/settings-last-update.xml")));
    ExpectSameSet(before, saved);
    EXPECT_TRUE(TempFiles().isEmpty());
}

// Setup changes the package or the board before the archive is written and listed.
struct TCheckCase {
    const char* Name;
    std::function<void(TPackage&, boardsim::Board&)> Setup;
    const char* Text;
};

class FirmwareCheckFailure : public FirmwareDownloadTest, public ::testing::WithParamInterface<TCheckCase> {};

// A refused check ends the run with its text as the last red line, after a blank line. The board
// has received no file, GZ is never sent, and the settings are never saved.
TEST_P(FirmwareCheckFailure, EndsWithItsTextBeforeAnythingIsWritten) {
    TPackage package;
    GetParam().Setup(package, board());
    AddPackage(package);
    ASSERT_EQ(Manager.Count(), 1);
    Run();
    EXPECT_FALSE(Success);
    EXPECT_EQ(Message, QString::fromLatin1(GetParam().Text));
    EXPECT_EQ(Lines.last(), ErrorLine(QString::fromLatin1(GetParam().Text))) << Log().toStdString();
    EXPECT_TRUE(Lines.value(Lines.size() - 2).isEmpty());
    EXPECT_EQ(Manager.Phase(), dwlp_Finished);
    EXPECT_EQ(board().GetFirmware().filesReceived, 0);
    EXPECT_EQ(Count("GZ"), 0);
    EXPECT_FALSE(Lines.join(' ').contains(QLatin1String("Save CNC Board")));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, FirmwareCheckFailure,
    ::testing::Values(
        TCheckCase{"OtherHardware", [](TPackage& p, boardsim::Board&) { p.Hardware["id"] = "7"; },
                   "Update package not compatible !"},
        TCheckCase{"MissingImage", [](TPackage& p, boardsim::Board&) { p.WithPLD = false; },
                   "Update package not compatible !"},
        TCheckCase{"NoBootloader",
                   [](TPackage&, boardsim::Board& b) {
                       // The board reports that no bootloader is present.
                       b.UpdateFirmware([](boardsim::Firmware& f) { f.bootloaderPresent = false; });
                   },
                   "Board bootloader not compatible !"},
        TCheckCase{"OtherCpu", [](TPackage& p, boardsim::Board&) { p.Info["cpu_id"] = "55"; },
                   "Connected board is not a valid CNC Board !"},
        TCheckCase{"OtherCustomer",
                   [](TPackage&, boardsim::Board& b) {
                       // The board's customer code no longer matches the package's customer_id of
                       // 0.
                       auto id = b.GetIdentity();
                       id.customerCode = 5;
                       b.SetIdentity(id);
                   },
                   "Connected board is not a valid CNC Board !"},
        TCheckCase{"OtherSerial", [](TPackage& p, boardsim::Board&) { p.Info["serial_number"] = "42"; },
                   "Connected board is not a valid CNC Board !"},
        TCheckCase{"BootloaderRefused",
                   [](TPackage&, boardsim::Board& b) {
                       // The board answers MF00 with an error answer.
                       b.UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["MF00"] = "?f"; });
                   },
                   "Board bootloader not compatible !"},
        TCheckCase{"CustomerCodeRefused",
                   [](TPackage&, boardsim::Board& b) {
                       // The board answers MF10 with an error answer.
                       b.UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["MF10"] = "?f"; });
                   },
                   "Board info recovering error !"},
        TCheckCase{"CustomerCodeShort",
                   [](TPackage&, boardsim::Board& b) {
                       // The board's MF10 answer is cut to 20 bytes of data.
                       b.UpdateFaults([](boardsim::Faults& f) { f.dataLength["MF10"] = 20; });
                   },
                   "Board info recovering error !"},
        TCheckCase{"UserPort",
                   [](TPackage&, boardsim::Board& b) {
                       // The board's firmware reports the user port instead of the PROG port.
                       b.UpdateFirmware([](boardsim::Firmware& f) { f.yrUserPort = true; });
                   },
                   "Firmware update needs of a resource configured with PROG port (IP:5001) !"}),
    [](const ::testing::TestParamInfo<TCheckCase>& info) { return std::string(info.param.Name); });

// Also: without a backup file name the saved set is written to no file.
TEST_F(FirmwareDownloadTest, MatchingSerialNumberIsAccepted) {
    // The serial number is taken from the board, so the serial check passes.
    TPackage package;
    package.Info["serial_number"] = std::to_string(board().GetIdentity().serialNumber);
    AddPackage(package);
    // A name of only blanks counts as no backup file, so MachineFolder stays empty while the save
    // step still reports OK.
    Manager.SetSettingsBackupFileName(QStringLiteral("  "));
    Run();
    EXPECT_TRUE(Success) << Log().toStdString();
    EXPECT_TRUE(Lines.contains(QStringLiteral("Save CNC Board settings: <FONT color=\"#0000FF\">OK</FONT>")));
    EXPECT_TRUE(QDir(MachineFolder).isEmpty());
}

TEST_F(FirmwareDownloadTest, ConnectionRefusals) {
    TPackage package;
    AddPackage(package);
    // A malformed address ends the run before any connection is made.
    Run(QStringLiteral("not an address"));
    EXPECT_EQ(Message, QStringLiteral("Invalid IP address."));

    // With the server stopped, the address is valid but nothing answers it.
    server->Stop();
    Run();
    EXPECT_EQ(Message, QStringLiteral("Error during CNC Board connection !"));
    EXPECT_EQ(Manager.Phase(), dwlp_Finished);
}

// The board refuses every received file. The OS step ends there, MF51 is never sent, and the
// temporary file is removed.
TEST_F(FirmwareDownloadTest, RefusedFileEndsTheOperatingSystemStep) {
    TPackage package;
    AddPackage(package);
    board().UpdateFirmware([](boardsim::Firmware& f) { f.fileError = "?pm"; });
    Run();
    EXPECT_EQ(Message, QStringLiteral("Error during operative system downloading !")) << Log().toStdString();
    EXPECT_EQ(Count("MF51"), 0);
    EXPECT_TRUE(TempFiles().isEmpty());
}

// A board without a readable set: the question, then the defaults or the end.
TEST_F(FirmwareDownloadTest, BoardNotRunningAsksAndWritesDefaults) {
    // Leaving out the EtherCAT steps makes the run go from the application straight to the
    // restart.
    TPackage package;
    package.WithoutEtherCAT();
    AddPackage(package);
    TControllerSettings changed;
    ChangeFromDefaults(changed);
    WriteBoardSet(changed);
    // Mode 1 is the board state under which the set cannot be read.
    board().SetMode(1);

    // The seam answers the first button, Continue, to the question with this title.
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Unable to Get Data Settings"));
    Run();
    ASSERT_TRUE(Success) << Log().toStdString();
    EXPECT_TRUE(Lines.contains(QStringLiteral(
        "Save CNC Board data settings: <FONT color=\"#FF0000\">data settings not saved</FONT>")));
    EXPECT_TRUE(Lines.contains(
        QStringLiteral("Write CNC Board default data settings: <FONT color=\"#0000FF\">OK</FONT>")));
    // No EtherCAT files: from the application straight to the restart.
    EXPECT_FALSE(Log().contains(QLatin1String("EtherCAT")));
    EXPECT_TRUE(board().GetFirmware().etherCatFiles.empty());
    EXPECT_FALSE(QFile::exists(MachineFolder + QStringLiteral("/settings-last-update.xml")));

    // The board holds the defaults, held within the table bounds as the board keeps
    // every row it commits.
    TControllerSettings after, defaults;
    ReadBoardSet(after);
    // The defaults are clamped into their bounds before the comparison. A default above its Max is
    // compared as Max, as the board stores it.
    for (int i = 0; i < defaults.Count(); ++i) {
        TControllerSettingsInfo* info = defaults.GetInfo(i);
        const QString letter(QChar::fromLatin1(info->Size));
        const int64_t min = info->Min.isEmpty() ? GetTypeLetterMin(letter) : QString(info->Min).toLongLong();
        const int64_t max = info->Max.isEmpty() ? GetTypeLetterMax(letter) : QString(info->Max).toLongLong();
        defaults.SetValue(i, int32_t(std::clamp<int64_t>(info->Value, min, max)));
    }
    ExpectSameSet(defaults, after);
}

// A different project id makes the set unreadable, so the run asks the question.
TEST_F(FirmwareDownloadTest, AbortOrClosedQuestionEndsBeforeTheReset) {
    TPackage package;
    AddPackage(package);
    auto id = board().GetIdentity();
    id.projectId = "SomeOtherProject";
    board().SetIdentity(id);
    // Abort is the second button, and TaskDialogCancelled stands for a closed dialog. Both must
    // end the run before GZ is sent.
    for (int answer : {TaskDialogFirstButtonResult + 1, TaskDialogCancelled}) {
        zctest::TDialogSeam seam;
        seam.Expect(answer, QStringLiteral("Unable to Get Data Settings"));
        Lines.clear();
        Run();
        EXPECT_EQ(Message, QStringLiteral("Download firmware aborted by user !")) << answer;
        EXPECT_EQ(Count("GZ"), 0);
        ASSERT_EQ(seam.Asked().size(), 1u);
        EXPECT_EQ(seam.Asked()[0].Buttons, QStringList({"Continue", "Abort"}));
        EXPECT_EQ(seam.Asked()[0].Icon, tiQuestion);
    }
}

// A damaged operating system or PLD file is refused, never taken for the application.
TEST_F(FirmwareDownloadTest, EmulatorRefusesImageWithWrongLength) {
    // Each file carries a 4-byte head, a 4-byte length field and 300 bytes of 0x5A filler.
    for (const char* head : {"MF21", "MF22"}) {
        boardsim::Bytes file(head, head + 4);
        const boardsim::Bytes length{0, 0, 1, 0}; // 256, while 300 bytes follow
        file.insert(file.end(), length.begin(), length.end());
        file.resize(file.size() + 300, 0x5A);
        const boardsim::Answer a = board().HandleFile(file);
        EXPECT_EQ(std::string(a.payload.begin(), a.payload.end()), "?pd") << head;
    }
    const boardsim::Firmware fw = board().GetFirmware();
    EXPECT_FALSE(fw.hasAppImage);
    EXPECT_FALSE(fw.hasOsImage);
    EXPECT_FALSE(fw.hasPldImage);
    EXPECT_EQ(fw.filesReceived, 0);
}

// A 400000-byte OS image spreads the transfer over many percent updates, so a stop at 5% comes
// mid-transfer.
TEST_F(FirmwareDownloadTest, StopDuringTransferDeletesTheTemporaryFile) {
    TPackage package;
    package.OS = Pattern(400000, 9);
    AddPackage(package);
    int filesDuringTransfer = -1;
    OnPercent = [&](int percent) {
        // Only the first update at or above 5% acts. It records how many temporary files exist at
        // that moment and asks Run to stop.
        if (percent >= 5 && filesDuringTransfer < 0) {
            filesDuringTransfer = int(TempFiles().size());
            StopAsked = true;
        }
    };
    Run();
    EXPECT_EQ(filesDuringTransfer, 1);
    EXPECT_EQ(Message, QStringLiteral("Download firmware stopped by user !"));
    EXPECT_EQ(Lines.last(), ErrorLine(QStringLiteral("Download firmware stopped by user !")));
    EXPECT_EQ(Manager.Phase(), dwlp_Finished);
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_FALSE(board().GetFirmware().hasOsImage);
    EXPECT_FALSE(Visible);
}

// The board refuses the reads of its parameter set: the question, answered while the
// fault is lifted, then the defaults, or the end of the run before the reset.
TEST_F(FirmwareDownloadTest, UnreadableParameterSetAsks) {
    TPackage package;
    package.WithoutEtherCAT();
    AddPackage(package);
    for (int answer : {TaskDialogFirstButtonResult, TaskDialogFirstButtonResult + 1}) {
        // The refusal of reads is set again on every pass, because the answerer clears it.
        board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["R"] = "?a"; });
        QStringList titles;
        // The answerer lifts the fault when the question comes, so the rest of the run and later
        // reads are answered. The previous answerer is put back after the run.
        TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& request) {
            titles << request.Title;
            board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer.clear(); });
            return answer;
        });
        Lines.clear();
        Run();
        SetDialogAnswerer(previous);
        EXPECT_EQ(titles, QStringList{QStringLiteral("Error during save data settings")});
        if (answer == TaskDialogFirstButtonResult) {
            EXPECT_TRUE(Success) << Log().toStdString();
            EXPECT_TRUE(Lines.contains(QStringLiteral(
                "Save CNC Board data settings: <FONT color=\"#FF0000\">data settings not saved</FONT>")));
            EXPECT_TRUE(Lines.contains(
                QStringLiteral("Write CNC Board default data settings: <FONT color=\"#0000FF\">OK</FONT>")));
            EXPECT_FALSE(QFile::exists(MachineFolder + QStringLiteral("/settings-last-update.xml")));
        } else {
            EXPECT_EQ(Message, QStringLiteral("Error during CNC Board data settings saving !"));
            EXPECT_EQ(Count("GZ"), 1); // from the first run only
        }
    }
}

// A board that does not come back after the reset keeps the run waiting, however
// far the program clock moves, until the stop.
TEST_F(FirmwareDownloadTest, BoardThatNeverComesBackWaitsForTheStop) {
    // A board that stays down for 600000 ms never comes back within the test.
    TPackage package;
    AddPackage(package);
    server->SetRebootDownMs(600000);
    Manager.StartDownloadFirmware(0, Address);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until GZ has been sent once and the manager is in the reset phase with no timed wait
    // (WaitingUntil below 0), or until 30 real seconds have passed.
    ServeMainThreadHandOversUntil([&] {
        const int64_t until = Manager.WaitingUntil();
        const int64_t now = MonotonicMilliseconds();
        if (until > now)
            AdvanceManualClock(until - now);
        return (Count("GZ") == 1 && Manager.Phase() == gwlp_ResetCPU && Manager.WaitingUntil() < 0) ||
               std::chrono::steady_clock::now() > limit;
    });
    ASSERT_EQ(Manager.Phase(), gwlp_ResetCPU) << Log().toStdString();
    // An hour on the program clock; the manager keeps trying, since its wait is not timed.
    AdvanceManualClock(3600 * 1000);
    // A few of its tries to reach the board.
    const auto tries = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    ServeMainThreadHandOversUntil([&] { return std::chrono::steady_clock::now() > tries; });
    EXPECT_FALSE(Finished);
    EXPECT_EQ(Manager.Phase(), gwlp_ResetCPU);

    // Stopping ends the run at once: Finished and the stop message are set by the time the call
    // returns.
    Manager.StopDownloadFirmware();
    EXPECT_TRUE(Finished);
    EXPECT_EQ(Message, QStringLiteral("Download firmware stopped by user !"));
    EXPECT_EQ(Manager.Phase(), dwlp_Finished);
}

// The write-back of the set fails: the transfer's own dialog first, then the run ends
// with its text, or with the stop when the stop came meanwhile.
TEST_F(FirmwareDownloadTest, FailedWriteBackShowsTheTransferDialog) {
    TPackage package;
    package.WithoutEtherCAT();
    AddPackage(package);
    // The fixture's logger is kept so that the replacement below can chain to it.
    const auto log = Manager.OnDownloadPhase;
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped meanwhile" : "not stopped");
        // Clears the previous pass's faults, since the handler below sets them during the run.
        board().UpdateFaults([](boardsim::Faults& f) {
            f.errorAnswer.clear();
            f.latencyMs.clear();
        });
        // The board refuses the writes from the start of the write step on; slowly, so
        // that a stop asked then comes before the refusal.
        Manager.OnDownloadPhase = [&](TFirmwareManager* sender, const QString& text, bool sameLine) {
            log(sender, text, sameLine);
            if (!sameLine && text.startsWith(QLatin1String("Write CNC Board data settings: "))) {
                board().UpdateFaults([](boardsim::Faults& f) {
                    f.errorAnswer["W"] = "?a";
                    f.latencyMs["W"] = 300;
                });
                StopAsked = stop;
            }
        };
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Error during settings write"));
        Lines.clear();
        Run();
        EXPECT_FALSE(Success);
        const QString text = stop ? QStringLiteral("Download firmware stopped by user !")
                                  : QStringLiteral("Error during CNC Board settings writting !");
        EXPECT_EQ(Message.toStdString(), text.toStdString()) << Log().toStdString();
        EXPECT_EQ(Lines.last().toStdString(), ErrorLine(text).toStdString());
        ASSERT_EQ(seam.Asked().size(), 1u);
        // The transfer's dialog always shows the write error text, even when the run ends with the
        // stop text.
        EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("Error during CNC Board settings writting !"));
        EXPECT_EQ(Manager.Phase(), dwlp_Finished);
    }
    // The board is left without faults for the fixture's teardown.
    board().UpdateFaults([](boardsim::Faults& f) {
        f.errorAnswer.clear();
        f.latencyMs.clear();
    });
}

// A pre-release build skips a parameter the board does not publish, on the save and
// on the write-back, instead of treating the set as unreadable.
TEST_F(FirmwareDownloadTest, PreReleaseBuildSkipsAParameterTheBoardLacks) {
    TPackage package;
    package.WithoutEtherCAT();
    AddPackage(package);
    TControllerSettings changed;
    ChangeFromDefaults(changed);
    WriteBoardSet(changed);
    TControllerSettings before;
    ReadBoardSet(before);
    // Row 0 is changed from its default; row 5 is the one whose symbol goes missing.
    const TControllerSettingsInfo* missing = before.GetInfo(5);
    const QString symbol =
        QStringLiteral("SYS_EDIT.") + QString(missing->Symbol.size() ? missing->Symbol : missing->Name);
    board().UpdateFaults([&](boardsim::Faults& f) { f.missingSymbols.insert(symbol.toStdString()); });

    // Only in pre-release mode is the missing symbol skipped. The seam has no expectation, so any
    // dialog would be unanswered.
    Manager.SetPreRelease(true);
    zctest::TDialogSeam seam; // neither a question nor a failure dialog
    Run();
    ASSERT_TRUE(Success) << Log().toStdString();
    EXPECT_TRUE(Lines.contains(QStringLiteral("Save CNC Board settings: <FONT color=\"#0000FF\">OK</FONT>")));
    EXPECT_TRUE(
        Lines.contains(QStringLiteral("Write CNC Board data settings: <FONT color=\"#0000FF\">OK</FONT>")));

    // The fault is lifted before reading back, so row 5 is readable again.
    board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols.clear(); });
    TControllerSettings after, defaults;
    ReadBoardSet(after);
    // Row 0 differs from its default, so finding it equal to before shows it was written back.
    ASSERT_NE(before.GetValue(0), defaults.GetValue(0));
    EXPECT_EQ(after.GetValue(0), before.GetValue(0));
}

// The board refuses the confirmation or the start of an operating system or PLD update,
// or confirms a digest cut short: the step ends with its own text and nothing after it
// runs.
struct TImageStepCase {
    // Command is the board command to fault; Text is the final message the run must end with.
    const char* Name;
    const char* Command;
    const char* Text;
    // When true, the command's answer is cut short instead of refused.
    bool ShortDigest = false;
};

class FirmwareImageStepFailure : public FirmwareDownloadTest,
                                 public ::testing::WithParamInterface<TImageStepCase> {};

TEST_P(FirmwareImageStepFailure, EndsWithItsText) {
    TPackage package;
    AddPackage(package);
    // Either the command's answer is cut to 8 bytes of data, or the command is answered with an
    // error answer.
    board().UpdateFaults([](boardsim::Faults& f) {
        if (GetParam().ShortDigest)
            f.dataLength[GetParam().Command] = 8;
        else
            f.errorAnswer[GetParam().Command] = "?f";
    });
    Run();
    EXPECT_FALSE(Success);
    EXPECT_EQ(Message.toStdString(), std::string(GetParam().Text)) << Log().toStdString();
    EXPECT_EQ(Manager.Phase(), dwlp_Finished);
    // GR never appears in the board log, so nothing after the failed step ran.
    EXPECT_EQ(Count("GR"), 0);
    // The temporary file is removed even though the step failed.
    EXPECT_TRUE(TempFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FirmwareImageStepFailure,
    ::testing::Values(TImageStepCase{"OSConfirm", "MF41", "Error during operative system downloading !"},
                      TImageStepCase{"OSDigestShort", "MF41", "Error during operative system downloading !",
                                     true},
                      TImageStepCase{"OSStart", "MF51", "Error during operative system updating !"},
                      TImageStepCase{"PLDConfirm", "MF42", "Error during PLD downloading !"},
                      TImageStepCase{"PLDStart", "MF52", "Error during PLD updating !"}),
    [](const ::testing::TestParamInfo<TImageStepCase>& info) { return std::string(info.param.Name); });
