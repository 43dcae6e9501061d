// EXPORT and IMPORT of the board settings editor on the offscreen platform, the file
// chooser answered by the test: the round trip, the machine's own file and its backup
// copy, files that do not read, files with values outside their bounds, and the screen
// after an import.

#include "osControllerSettings.h"
#include "osControllerSettingsFrame.h"
#include "osDialogUtils.h"
#include "osMessagesManager.h"

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <cmath>
#include <memory>

namespace {

// Returns the whole file, or the marker "<missing>" when it cannot be opened. A file that is
// absent both before and after a step therefore compares equal to itself, which the "missing"
// import case relies on.
QByteArray Bytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Succeeds only when the file opens and every byte is written, so a short write counts as a
// failure.
bool WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A folder's files and their bytes.
QMap<QString, QByteArray> Folder(const QString& path) {
    // Snapshot of the regular files directly in the folder, keyed by name. Comparing two snapshots
    // catches a file that was added, removed or rewritten, which is how the tests show that the
    // backup folder stayed untouched.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(path).entryList(QDir::Files))
        files[name] = Bytes(QDir(path).filePath(name));
    return files;
}

// Each test gets three folders. "machine" is the frame's own folder, "backup" is the settings'
// backup folder, and "other" holds the exported and imported files, so a write to the wrong place
// shows up in the wrong folder.
class BoardSettingsFilesTest : public ::testing::Test {
public:
    // The backup path and the chooser answerer are set before the frame exists, so anything the
    // frame does from its start on already sees them.
    void SetUp() override {
        machine = zctest::MakeSubDir(QStringLiteral("machine"));
        backup = zctest::MakeSubDir(QStringLiteral("backup"));
        other = zctest::MakeSubDir(QStringLiteral("other"));
        settings.SetBackupPath(backup);
        // Every chooser request is recorded for later checks. An empty answer behaves as a
        // cancelled chooser by returning false. The answerer in force before is kept so TearDown
        // can put it back.
        previous = SetFileNameAnswerer([this](const TFileNameRequest& r, QString& file) {
            requests.push_back(r);
            if (answer.isEmpty())
                return false;
            file = answer;
            return true;
        });
        window = std::make_unique<QWidget>();
        window->resize(1600, 1000);
        // The window is the frame's parent and deletes it on reset, so the fixture never deletes
        // the raw frame pointer itself.
        frame = new TControllerSettingsFrame(&messages, &settings, nullptr, machine, window.get());
        frame->resize(window->size());
        window->show();
        // The frame's start runs over several event-loop turns. Up to 50 turns are allowed, and
        // the test stops here if it has still not finished.
        for (int i = 0; i < 50 && frame->InInit(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(frame->InInit());
    }
    void TearDown() override {
        // The frame is destroyed before the previous answerer returns, so no late chooser call
        // reaches the test's lambda after the test ends.
        window.reset();
        SetFileNameAnswerer(previous);
    }
    // The chooser hands back the given path, so the frame's export writes straight to it.
    void Export(const QString& file) {
        answer = file;
        frame->SettingsExportDialogExecute();
    }
    void Import(const QString& file) {
        answer = file;
        frame->SettingsImportDialogExecute();
    }

    QString machine, backup, other, answer;
    TControllerSettings settings;
    TMessagesManager messages;
    std::vector<TFileNameRequest> requests;
    TFileNameRequester previous;
    std::unique_ptr<QWidget> window;
    TControllerSettingsFrame* frame = nullptr;
};

// Every table gets values that differ from the defaults, so the CRC and the per-element
// comparisons below can only match if the import really restored them.
TEST_F(BoardSettingsFilesTest, ExportThenImportGivesEveryValueBack) {
    settings.SetValueByName(std::string_view("XPulse"), 1234);
    settings.SetValueByName(std::string_view("KinematicsModel"), 2);
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i)
        settings.SetAdvancedParameters(i, i * 0.25 - 3);
    for (int i = 0; i < settings.AUXParametersCount(); ++i)
        settings.SetAUXParameters(i, int16_t(i * 3 % 129));
    for (int i = 0; i < settings.PLCParametersCount(); ++i)
        settings.SetPLCParameters(i, 1000.5 - i);
    for (int i = 0; i < settings.RTCPParametersCount(); ++i)
        settings.SetRTCPParameters(i, i == 1 ? std::nan("") : i * 1.5);
    for (int i = 0; i < settings.ScanLaserLinearizationMsCount(); ++i) {
        settings.SetScanLaserLinearizationMs(i, int16_t(100 * i));
        settings.SetScanLaserLinearizationPs(i, -5000 * i);
    }
    // A copy taken before anything is reset, so the expected values are still at hand after
    // LoadDefaults wipes the edited set.
    TControllerSettings exported;
    exported.Assign(settings);
    const uint32_t crc = settings.CRC32();
    const QString file = QDir(other).filePath(QStringLiteral("mill.xml"));
    Export(file);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Save);
    EXPECT_EQ(requests[0].Title, QStringLiteral("Export Settings"));
    EXPECT_EQ(requests[0].Filters,
              (QStringList{QStringLiteral("File Settings (*.xml)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(requests[0].DefaultSuffix, QStringLiteral("xml"));
    // The NaN is written as the quoted text "NAN".
    EXPECT_TRUE(Bytes(file).contains("\"NAN\""));
    EXPECT_TRUE(Folder(backup).isEmpty()) << "no backup copy of an export";

    // Resetting to defaults first means the import must bring each value back, not just leave it
    // in place.
    settings.LoadDefaults();
    Import(file);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].Save);
    EXPECT_EQ(requests[1].Title, QStringLiteral("Import Settings"));
    EXPECT_EQ(settings.CRC32(), crc);
    EXPECT_EQ(settings.BackupPath(), backup) << "the edited set keeps its backup folder";
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i)
        EXPECT_EQ(settings.GetAdvancedParameters(i), exported.GetAdvancedParameters(i)) << i;
    for (int i = 0; i < settings.AUXParametersCount(); ++i)
        EXPECT_EQ(settings.GetAUXParameters(i), exported.GetAUXParameters(i)) << i;
    for (int i = 0; i < settings.PLCParametersCount(); ++i)
        EXPECT_EQ(settings.GetPLCParameters(i), exported.GetPLCParameters(i)) << i;
    // NaN never equals itself, so this element is checked with isnan instead of the equality
    // loops.
    EXPECT_TRUE(std::isnan(settings.GetRTCPParameters(1)));
    EXPECT_EQ(settings.GetRTCPParameters(2), 3.0);
    for (int i = 0; i < settings.ScanLaserLinearizationMsCount(); ++i) {
        EXPECT_EQ(settings.GetScanLaserLinearizationMs(i), exported.GetScanLaserLinearizationMs(i)) << i;
        EXPECT_EQ(settings.GetScanLaserLinearizationPs(i), exported.GetScanLaserLinearizationPs(i)) << i;
    }
    // A cancelled chooser does nothing.
    answer.clear();
    // With the answer cleared, the answerer returns false, which is how a cancelled chooser looks
    // to the frame.
    frame->SettingsImportDialogExecute();
    EXPECT_EQ(settings.CRC32(), crc);
}

// SaveToFile writes the machine file and, as asserted, exactly one copy into the backup folder. An
// export under the same file name into another folder must touch neither of them.
TEST_F(BoardSettingsFilesTest, ExportNamedSettingsLeavesTheMachineFileAndItsCopy) {
    const QString own = QDir(machine).filePath(QStringLiteral("settings.xml"));
    ASSERT_TRUE(settings.SaveToFile(own));
    const QMap<QString, QByteArray> backupBefore = Folder(backup);
    ASSERT_EQ(backupBefore.size(), 1);
    const QByteArray ownBefore = Bytes(own);
    // A changed value makes the exported bytes differ from the machine file, so a write to the
    // wrong path could not pass unnoticed.
    settings.SetValueByName(std::string_view("XPulse"), 999);
    const QString exported = QDir(other).filePath(QStringLiteral("settings.xml"));
    Export(exported);
    EXPECT_TRUE(Bytes(exported).contains("999"));
    EXPECT_EQ(Bytes(own), ownBefore);
    EXPECT_EQ(Folder(backup), backupBefore);
}

// Every failing case is made by editing the text of a readable file, so each one differs from a
// good file in a single respect.
TEST_F(BoardSettingsFilesTest, FilesThatDoNotReadLeaveTheEditedSet) {
    TControllerSettings v12;
    const QString good = QDir(other).filePath(QStringLiteral("good.xml"));
    ASSERT_TRUE(v12.WriteSettingsFile(good));
    QString text = QString::fromUtf8(Bytes(good));
    auto variant = [&](const char* name, const QString& content) {
        const QString file = QDir(other).filePath(QLatin1String(name));
        EXPECT_TRUE(WriteBytes(file, content.toUtf8()));
        return file;
    };
    QString newer = text;
    newer.replace(QStringLiteral("version=\"12\""), QStringLiteral("version=\"13\""));
    QString otherRoot = text;
    otherRoot.replace(QStringLiteral("controller_settings_root"), QStringLiteral("settings"));
    otherRoot.replace(QStringLiteral("<controller_settings "), QStringLiteral("<board "));
    otherRoot.replace(QStringLiteral("</controller_settings>"), QStringLiteral("</board>"));
    QString fraction = text;
    // The first `value="400"` is replaced. The length 11 is exactly the length of that text, and
    // the replacement puts a fraction where a whole number is written.
    const int at = fraction.indexOf(QStringLiteral("value=\"400\""));
    ASSERT_GE(at, 0);
    fraction.replace(at, 11, QStringLiteral("value=\"1.5\""));
    // clang-format off
    const struct { const char* Name; QString File; } cases[] = {
        {"missing",       QDir(other).filePath(QStringLiteral("none.xml"))},
        {"a text file",   variant("notes.xml", QStringLiteral("G0 X10\nM30\n"))},
        {"another root",  variant("root.xml", otherRoot)},
        {"version 13",    variant("newer.xml", newer)},
        {"info 1.5",      variant("fraction.xml", fraction)},
    };
    // clang-format on
    settings.SetValueByName(std::string_view("XPulse"), 555);
    // The CRC of the edited set is the proof that no failed import changed anything.
    const uint32_t crc = settings.CRC32();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray fileBefore = Bytes(c.File);
        const QMap<QString, QByteArray> backupBefore = Folder(backup);
        // A fresh seam is created for each case. It expects one dialog titled "Import Settings"
        // and answers it with 0.
        zctest::TDialogSeam seam;
        seam.Expect(0, QStringLiteral("Import Settings"));
        Import(c.File);
        ASSERT_EQ(seam.Asked().size(), 1u);
        EXPECT_EQ(seam.Asked()[0].Content,
                  QStringLiteral("The file ' %1 ' could not be loaded.").arg(c.File));
        EXPECT_EQ(settings.CRC32(), crc);
        // A failed import neither rewrites the chosen file nor writes a backup copy.
        EXPECT_EQ(Bytes(c.File), fileBefore);
        EXPECT_EQ(Folder(backup), backupBefore);
    }

    // An older table converts.
    TControllerSettings v11;
    // An older table is written as version 11 and checked in the file text. After import, it must
    // come out at the current version with its XPulse kept.
    v11.SetVersion(11);
    v11.SetValueByName(std::string_view("XPulse"), 321);
    const QString older = QDir(other).filePath(QStringLiteral("older.xml"));
    ASSERT_TRUE(v11.WriteSettingsFile(older));
    ASSERT_TRUE(Bytes(older).contains("version=\"11\""));
    Import(older);
    EXPECT_EQ(settings.Version(), TControllerSettings::CurrentVersion);
    EXPECT_EQ(settings.GetValueByName(std::string_view("XPulse")), 321);
}

// The board would take such values clamped or cut to their low byte, while the editor
// showed them as they are: the import changes nothing and names every one.
TEST_F(BoardSettingsFilesTest, AnImportWithValuesOutsideTheirBoundsChangesNothingAndNamesThem) {
    TControllerSettings source;
    source.SetValueByName(std::string_view("HomeVelocityDivider"), -500);
    source.SetValueByName(std::string_view("XPulse"), 0);
    // XMaxVelocity is within its bounds, yet it stays at the set's 5000 after the import, because
    // the whole file is refused rather than only its bad values.
    source.SetValueByName(std::string_view("XMaxVelocity"), 7000); // within its bounds
    const QString file = QDir(other).filePath(QStringLiteral("outside.xml"));
    ASSERT_TRUE(source.WriteSettingsFile(file));
    settings.SetValueByName(std::string_view("XPulse"), 555);
    const uint32_t crc = settings.CRC32();
    // Section 1 is shown so that the XPulse box exists. Its text is kept to show that the screen,
    // too, is left as it was.
    frame->SelectSection(1);
    auto* pulse = qobject_cast<QLineEdit*>(frame->FindControl(QStringLiteral("XPulse")));
    ASSERT_NE(pulse, nullptr);
    const QString shown = pulse->text();

    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Import Settings"));
    Import(file);
    ASSERT_EQ(seam.Asked().size(), 1u);
    const TDialogRequest& said = seam.Asked()[0];
    // The offending values are listed in this order, each with its bounds. The message text shows
    // them after a blank line, and the details show the same lines.
    const QStringList named = {QStringLiteral("HomeVelocityDivider = -500 (bounds 1 to 99)"),
                               QStringLiteral("XPulse = 0 (bounds 1 to 999999)")};
    EXPECT_EQ(said.Content, QStringLiteral("The file ' %1 ' holds settings outside their bounds. Nothing was "
                                           "imported.\n\n")
                                    .arg(file) +
                                named.join(QLatin1Char('\n')));
    EXPECT_EQ(said.Details, named.join(QLatin1Char('\n')));
    EXPECT_EQ(settings.CRC32(), crc);
    EXPECT_EQ(settings.GetValueByName(std::string_view("XMaxVelocity")), 5000);
    EXPECT_EQ(pulse->text(), shown);

    // Many at once: the message names the first ten, the details all of them.
    const char* const axes = "XYZABCUVW";
    for (int a = 0; a < 9; ++a)
        source.SetValueByName(std::string(1, axes[a]) + "HomeMode", 9); // 0 to 8
    ASSERT_TRUE(source.WriteSettingsFile(file));
    seam.Expect(0, QStringLiteral("Import Settings"));
    Import(file);
    // The seam keeps earlier requests, so the second import's dialog is element 1.
    ASSERT_EQ(seam.Asked().size(), 2u);
    EXPECT_TRUE(seam.Asked()[1].Content.endsWith(QStringLiteral("\n... and 1 more")))
        << seam.Asked()[1].Content.toStdString();
    EXPECT_EQ(seam.Asked()[1].Details.split(QLatin1Char('\n')).size(), 11);
    EXPECT_EQ(settings.CRC32(), crc);
}

// The figures derived from the imported values follow, on the section shown and on the
// one shown later.
TEST_F(BoardSettingsFilesTest, DerivedReadOutsFollowAnImport) {
    // The minimum movement is measure over pulses. X gives 20 mm / 1000 = 0.02, and Y gives 5 mm /
    // 500 = 0.01.
    TControllerSettings source;
    source.SetValueByName(std::string_view("XPulse"), 1000);
    source.SetValueByName(std::string_view("XMeasure"), 20000); // 20 mm
    source.SetValueByName(std::string_view("YPulse"), 500);
    source.SetValueByName(std::string_view("YMeasure"), 5000); // 5 mm
    const QString file = QDir(other).filePath(QStringLiteral("derived.xml"));
    ASSERT_TRUE(source.WriteSettingsFile(file));
    // Both labels are looked up before any section is selected, so FindControl reaches controls
    // whether or not their section is shown.
    auto* x = qobject_cast<QLabel*>(frame->FindControl(QStringLiteral("XMinMovement")));
    auto* y = qobject_cast<QLabel*>(frame->FindControl(QStringLiteral("YMinMovement")));
    ASSERT_TRUE(x && y);

    frame->SelectSection(1);
    const QString before = x->text();
    Import(file);
    EXPECT_EQ(x->text(), QStringLiteral("0.02  "));
    EXPECT_NE(x->text(), before);

    // The second import happens while section 0 is shown. The Y figure must already be right once
    // section 1 is shown afterwards. LoadDefaults first makes sure the import is what changes it.
    settings.LoadDefaults();
    frame->SelectSection(0);
    Import(file);
    frame->SelectSection(1);
    EXPECT_EQ(y->text(), QStringLiteral("0.01  "));
}

TEST_F(BoardSettingsFilesTest, ImportShowsOnScreenAndAFailedExportSays) {
    TControllerSettings source;
    source.SetValueByName(std::string_view("XPulse"), 808);
    source.SetAdvancedParameters(0, 42.5);
    const QString file = QDir(other).filePath(QStringLiteral("shown.xml"));
    ASSERT_TRUE(source.WriteSettingsFile(file));
    frame->SelectSection(1);
    auto* pulse = qobject_cast<QLineEdit*>(frame->FindControl(QStringLiteral("XPulse")));
    ASSERT_NE(pulse, nullptr);
    // The box shows the default 400 before the import, so reading 808 afterwards proves that the
    // screen was refreshed.
    EXPECT_EQ(pulse->text(), QStringLiteral("400"));
    Import(file);
    EXPECT_EQ(pulse->text(), QStringLiteral("808"));
    // Section 16 shows the advanced grid. Row 0, column 1 is advanced parameter 0.
    frame->SelectSection(16);
    QTableView* grid = frame->GridView(bgrdAdvanced);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("42.5"));

    // A folder path that is a regular file cannot be written, even by root.
    const QString blocker = QDir(other).filePath(QStringLiteral("plain"));
    ASSERT_TRUE(WriteBytes(blocker, "x"));
    // A path under a regular file cannot be created, so the export must fail and report it in a
    // dialog titled "Export Settings".
    const QString target = blocker + QStringLiteral("/export.xml");
    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Export Settings"));
    Export(target);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("The file ' %1 ' could not be saved.").arg(target));
}

} // namespace
