// The update manager: the source from "update.xml" (or the default), the setters that a
// running source ignores, and the background check on the manual program clock.

#include "osClock.h"
#include "osUpdateManager.h"
#include "UpdateFixture.h"
#include "ZcLogCapture.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

using namespace zctest;

namespace {

// The default source given to MakeConfiguredUpdateManager. Rows whose update.xml is missing or
// rejected expect this URL.
const QString kDefault = QStringLiteral("https://updates.invalid/zc");

// Describes one update.xml content and the source it should produce.
struct SourceCase {
    const char* Name;
    // An empty string means no file is written, which the test checks through *c.Xml.
    const char* Xml; // "" for no file
    TWebUpdateType Type;
    const char* Url;
    const char* Host;
    int Port;
    const char* Path;
    // Only rows that set this expect a warning. Valid files and a missing file log nothing.
    bool Told = false; // an unusable file leaves a warning naming it
};

class UpdateManagerSource : public ::testing::TestWithParam<SourceCase> {};

// For each row: write update.xml unless Xml is empty, build the manager with kDefault, then check
// the zc.remote warnings and the resulting source.
TEST_P(UpdateManagerSource, ReadsUpdateXmlOrKeepsTheDefault) {
    const SourceCase& c = GetParam();
    const QString folder = MakeSubDir(QStringLiteral("prog"));
    if (*c.Xml)
        WriteFileBytes(folder + QStringLiteral("/update.xml"), c.Xml);
    TZcLogCapture log;
    const auto m = MakeConfiguredUpdateManager(folder, kDefault);
    const auto warnings = log.Of(QStringLiteral("zc.remote"), QtWarningMsg);
    // A rejected file yields exactly one warning. The next check requires that warning to name the
    // file's full path.
    EXPECT_EQ(warnings.size(), c.Told ? 1u : 0u);
    if (c.Told && !warnings.empty()) {
        EXPECT_TRUE(warnings[0].Text.contains(folder + QStringLiteral("/update.xml")))
            << warnings[0].Text.toStdString();
    }
    // The manager is enabled in every row, because a rejected or missing file falls back to the
    // default.
    EXPECT_TRUE(m->Enabled());
    EXPECT_EQ(m->Type_(), c.Type);
    EXPECT_EQ(m->URL(), QString::fromUtf8(c.Url));
    EXPECT_EQ(m->Host(), QString::fromUtf8(c.Host));
    EXPECT_EQ(m->Port(), c.Port);
    EXPECT_EQ(m->Path(), QString::fromUtf8(c.Path));
    // The control file name is always zelvane.inf, whatever the source.
    EXPECT_EQ(m->FileINF(), QStringLiteral("zelvane.inf"));
    // The engine's source type must agree with what the manager reports.
    EXPECT_EQ(m->Engine().Source().Type, c.Type);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, UpdateManagerSource, ::testing::Values(
    SourceCase{"noFile",    "", wutyHTTP, "https://updates.invalid/zc", "", 0, ""},
    SourceCase{"mode1",     "<?xml version=\"1.0\"?><r><update mode=\"1\"/></r>", wutyHTTP, "https://updates.invalid/zc", "", 0, ""},
    SourceCase{"mode2",     "<?xml version=\"1.0\"?><r><update mode=\"2\" host=\"ftp.local\\\" port=\"2121\" user_id=\"u\" password=\"p\" "
                            "ftp_dir=\"\\\\pub\\v2\"/></r>", wutyFTP, "", "ftp.local", 2121, "pub/v2/"},
    SourceCase{"mode2NoPort", "<?xml version=\"1.0\"?><r><update mode=\"2\" host=\"h\" user_id=\"u\" password=\"p\" ftp_dir=\"d\"/></r>",
                            wutyHTTP, "https://updates.invalid/zc", "", 0, "", true},
    SourceCase{"mode3",     "<?xml version=\"1.0\"?><r><update mode=\"3\" url=\"http://127.0.0.1:8/u\\\"/></r>", wutyHTTP,
                            "http://127.0.0.1:8/u", "", 0, ""},
    SourceCase{"mode3Slash", "<?xml version=\"1.0\"?><r><update mode=\"3\" url=\"http://127.0.0.1:8/u/\"/></r>", wutyHTTP,
                            "http://127.0.0.1:8/u/", "", 0, ""},
    SourceCase{"mode4",     "<?xml version=\"1.0\"?><r><update mode=\"4\" url=\"http://x\"/></r>", wutyHTTP, "https://updates.invalid/zc", "", 0, "", true},
    SourceCase{"noUpdate",  "<?xml version=\"1.0\"?><r><other mode=\"3\" url=\"http://x\"/></r>", wutyHTTP, "https://updates.invalid/zc", "", 0, "", true},
    // As an installer writes it by hand (the README's example): no declaration.
    SourceCase{"noDeclaration", "<zelvane><update mode=\"3\" url=\"http://127.0.0.1:8/u\"/></zelvane>\n", wutyHTTP,
                            "http://127.0.0.1:8/u", "", 0, ""},
    SourceCase{"notXml",    "mode=3 url=http://127.0.0.1:8/u\n", wutyHTTP, "https://updates.invalid/zc", "", 0, "", true}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// clang-format on

// A build without a default and no "update.xml": the engine names the missing source to
// the wizard and the log instead of failing without a word.
TEST(UpdateManager, NoSourceAnywhereIsToldAndLogged) {
    // An empty default and an empty folder, so no source exists anywhere.
    TZcLogCapture log;
    const auto m = MakeConfiguredUpdateManager(MakeSubDir(QStringLiteral("prog")), QString());
    // StartConnection returns nonzero, and LastFailure names ufkNoSource. Exactly one warning says
    // "no update source".
    EXPECT_NE(m->Engine().StartConnection(), 0);
    EXPECT_EQ(m->Engine().LastFailure().Kind, ufkNoSource);
    const auto warnings = log.Of(QStringLiteral("zc.remote"), QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].Text.contains(QStringLiteral("no update source")))
        << warnings[0].Text.toStdString();
}

// The URL keeps its trailing slash, and the file name is joined with another slash. The server
// therefore sees "/upd//zelvane.inf", which pub.Serve on "/upd/" answers.
TEST(UpdateManager, UrlEndingInSlashAsksForTheDoubleSlash) {
    THttpFixture http;
    TUpdatePublication pub;
    pub.Serve(http, QStringLiteral("/upd/"));
    const QString folder = MakeSubDir(QStringLiteral("prog"));
    WriteFileText(folder + QStringLiteral("/update.xml"),
                  QStringLiteral("<?xml version=\"1.0\"?><r><update mode=\"3\" url=\"%1/upd/\"/></r>")
                      .arg(http.BaseUrl()));
    const auto m = MakeConfiguredUpdateManager(folder, QString());
    // Uses the publication's public key, so the signature check passes and NewVersionAvailable can
    // return true.
    m->Engine().SetPublicKey(pub.PublicKey);
    EXPECT_TRUE(m->Engine().NewVersionAvailable());
    EXPECT_TRUE(http.Requests().contains(QStringLiteral("GET /upd//zelvane.inf")))
        << qPrintable(http.Requests().join(QLatin1Char('|')));
}

// Setters work while the manager is stopped. Once StartForHTTP enables a source, SetHost, SetURL
// and StartFromFile have no effect, and StartFromFile returns false even for a missing file. After
// Stop, the setters work again.
TEST(UpdateManager, SettersAreIgnoredWhileASourceIsEnabled) {
    TUpdateManager m;
    m.SetHost(QStringLiteral("before"));
    EXPECT_EQ(m.Host(), QStringLiteral("before"));
    m.StartForHTTP(QStringLiteral("http://127.0.0.1:1/u"), QStringLiteral("zelvane.inf"));
    m.SetHost(QStringLiteral("after"));
    m.SetURL(QStringLiteral("http://other"));
    // Host is empty here, not "before": StartForHTTP replaced the earlier value, and
    // SetHost("after") was ignored.
    EXPECT_EQ(m.Host(), QString());
    EXPECT_EQ(m.URL(), QStringLiteral("http://127.0.0.1:1/u"));
    EXPECT_FALSE(m.StartFromFile(QStringLiteral("/nonexistent/update.xml"))) << "enabled: answers false";
    m.Stop();
    m.SetHost(QStringLiteral("after"));
    EXPECT_EQ(m.Host(), QStringLiteral("after"));
}

// The first check is due 5000 ms after the timed start. At 4999 ms nothing is fetched; one more
// millisecond brings exactly one check, and because it finds a new version the worker ends by
// itself.
TEST(UpdateManager, BackgroundCheckStartsOnceFiveSecondsLaterAndEndsOnANewVersion) {
    UseManualClock();
    THttpFixture http;
    TUpdatePublication pub;
    pub.Serve(http, QStringLiteral("/upd"));
    TUpdateManager m;
    m.Engine().SetPublicKey(pub.PublicKey);
    m.Engine().SetProgramFolder(MakeSubDir(QStringLiteral("prog")));
    m.StartForHTTP(http.BaseUrl() + QStringLiteral("/upd"), QStringLiteral("zelvane.inf"));
    m.CheckForUpdateTimed(180000);
    // Calling again with the same interval keeps the running worker, which is why Checks ends at
    // 1.
    m.CheckForUpdateTimed(180000); // the same interval: the running worker stays
    EXPECT_EQ(m.CheckInterval(), 180000u);
    AdvanceManualClock(4999);
    const int steps = m.PauseSteps();
    // Waiting for two more pause steps proves the worker has seen the clock at 4999 ms. Without
    // this wait, an empty request list could just mean the worker had not woken yet.
    ASSERT_TRUE(WaitUntil([&] { return m.PauseSteps() >= steps + 2; }));
    EXPECT_EQ(m.Checks(), 0);
    EXPECT_TRUE(http.Requests().isEmpty());
    AdvanceManualClock(1);
    ASSERT_TRUE(WaitUntil([&] { return !m.WorkerRunning(); }, 20000));
    EXPECT_EQ(m.Checks(), 1) << "one worker, one check";
    EXPECT_TRUE(m.HasUpdate());
    EXPECT_EQ(http.Requests().count(QStringLiteral("GET /upd/zelvane.inf")), 1);
    // An interval of 0 leaves HasUpdate false.
    m.CheckForUpdateTimed(0);
    EXPECT_FALSE(m.HasUpdate());
    UseRealClock();
}

// The published version 1.0 gives a negative answer. The first check comes after 5000 ms and the
// second one interval (1000 ms) later. The wizard runs with the worker stopped, and the worker is
// started again afterwards with the same interval.
TEST(UpdateManager, NegativeAnswerWaitsTheIntervalAndTheWizardPausesTheWorker) {
    UseManualClock();
    THttpFixture http;
    TUpdatePublication pub;
    pub.Control.Version = QStringLiteral("1.0");
    pub.Serve(http, QStringLiteral("/upd"));
    TUpdateManager m;
    m.Engine().SetPublicKey(pub.PublicKey);
    m.Engine().SetProgramFolder(MakeSubDir(QStringLiteral("prog")));
    m.StartForHTTP(http.BaseUrl() + QStringLiteral("/upd"), QStringLiteral("zelvane.inf"));
    bool workerDuringWizard = true;
    // Starts as true, so a runner that is never called also fails the check below.
    m.SetWizardRunner([&](IUpdateEngine&) { workerDuringWizard = m.WorkerRunning(); });
    m.CheckForUpdateTimed(1000);
    AdvanceManualClock(5000);
    ASSERT_TRUE(WaitUntil([&] { return m.Checks() == 1; }, 20000));
    AdvanceManualClock(1000);
    ASSERT_TRUE(WaitUntil([&] { return m.Checks() == 2; }, 20000));
    EXPECT_FALSE(m.HasUpdate());
    m.CheckForUpdate(true);
    EXPECT_FALSE(workerDuringWizard);
    EXPECT_TRUE(m.WorkerRunning()) << "started again with the same interval";
    EXPECT_EQ(m.CheckInterval(), 1000u);
    // Stop ends the worker.
    m.Stop();
    EXPECT_FALSE(m.WorkerRunning());
    UseRealClock();
}

} // namespace
