// The update engine against loopback fixtures: a control file is read only when it is
// signed by our key and names nothing outside the program folder; a file is kept only
// when it arrived with the listed size and SHA-256; transfers end on a stall, a cut, a
// cancel; FTP logs in and finds the folder, and never logs the password.

#include "osMainThread.h"
#include "osUpdateEngine.h"
#include "osWebUpdateWizardController.h"
#include "UpdateFixture.h"
#include "ZcLogCapture.h"
#include "ZcTestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

using namespace zctest;

namespace {

// What a table case expects: exRead runs the whole update and installs it, exNotRead stops at
// GetControlFile, and exDownloadFails reads the control file but the download refuses a file.
enum TExpect { exRead, exNotRead, exDownloadFails };

// One row of the control table; Change runs after the unchanged publication is served, so whatever
// it puts on the server replaces the served control file, signature or file.
struct ControlCase {
    const char* Name;
    TExpect Expect;
    // Why the engine says it failed.
    TUpdateFailureKind Failure;
    // Changes the publication (and may serve something else afterwards).
    std::function<void(TUpdatePublication& P, THttpFixture& Http, const QString& Root)> Change;
};

class UpdateControlTable : public ::testing::TestWithParam<ControlCase> {};

// Walks the engine's steps in order: StartConnection, GetControlFile, DoVersionCheck,
// GetFileDetails, ProcessFileDetails, GetFileUpdates and UpdateActions. It stops where the case
// expects a refusal.
TEST_P(UpdateControlTable, ReadsOrRefusesWithNothingInstalled) {
    const ControlCase& c = GetParam();
    THttpFixture http;
    const QString root = MakeSubDir(QStringLiteral("program"));
    TUpdatePublication pub;
    pub.AddFile(QStringLiteral("bin/zelvanecnc"), QByteArray(5000, 'n'), true);
    pub.AddFile(QStringLiteral("share/readme.txt"), QByteArray("new readme"));
    pub.Serve(http, QStringLiteral("/upd"));
    // The change is applied before the engine is made, so a link it creates under the root is
    // already there when the targets are checked.
    if (c.Change)
        c.Change(pub, http, root);
    auto engine = MakeEngine(HttpSource(http, QStringLiteral("/upd")), pub.PublicKey, root);
    TZcLogCapture log;
    ASSERT_EQ(engine->StartConnection(), 0);
    const int control = engine->GetControlFile();
    if (c.Expect == exNotRead) {
        EXPECT_NE(control, 0);
        // Every refusal must also be logged as a warning in the zc.remote category.
        EXPECT_FALSE(log.Of(QStringLiteral("zc.remote"), QtWarningMsg).empty());
        // With no control file read, DoVersionCheck gives 0 instead of a version code.
        EXPECT_EQ(engine->DoVersionCheck(), 0);
        EXPECT_EQ(engine->LastFailure().Kind, c.Failure);
        return;
    }
    ASSERT_EQ(control, 0);
    // The default publication's version is above the current one, so the check gives 11, the code
    // for a newer version.
    EXPECT_EQ(engine->DoVersionCheck(), 11);
    engine->GetFileDetails();
    engine->ProcessFileDetails();
    // The program folder is empty, so both listed files need fetching.
    ASSERT_EQ(engine->FileList().size(), 2);
    const int download = engine->GetFileUpdates({});
    const TUpdateInstaller installer(root);
    if (c.Expect == exDownloadFails) {
        EXPECT_EQ(download, -1);
        // A refused file also removes the staging folder, so no fetched bytes stay behind.
        EXPECT_FALSE(QDir(installer.StagingFolder()).exists());
        // UpdateActions then returns non-zero, and the binary never appears in the program folder.
        EXPECT_NE(engine->UpdateActions(), 0);
        EXPECT_FALSE(QFile::exists(root + QStringLiteral("/bin/zelvanecnc")));
        EXPECT_FALSE(log.Of(QStringLiteral("zc.remote"), QtWarningMsg).empty());
        EXPECT_EQ(engine->LastFailure().Kind, c.Failure);
        // The file named is the one the log names.
        EXPECT_FALSE(engine->LastFailure().File.isEmpty());
        // LastError starts with the failed file's name and a colon, so the message and
        // LastFailure().File agree.
        EXPECT_TRUE(engine->LastError().startsWith(engine->LastFailure().File + QLatin1Char(':')))
            << qPrintable(engine->LastError());
        return;
    }
    ASSERT_EQ(download, 0);
    EXPECT_EQ(engine->LastFailure().Kind, ufkNone);
    // 5000 bytes of the binary plus the 10 bytes of the readme.
    EXPECT_EQ(engine->CompletedSize(), 5010);
    ASSERT_EQ(engine->UpdateActions(), 0);
    EXPECT_EQ(ReadFileBytes(root + QStringLiteral("/bin/zelvanecnc")), QByteArray(5000, 'n'));
    // The installed binary must be executable, and the update must call for a restart.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/zelvanecnc")).isExecutable());
    EXPECT_TRUE(engine->AppNeedsRestart());
}

// Re-signs whatever the publication holds now.
void Resign(TUpdatePublication& P, THttpFixture& Http) {
    P.Serve(Http, QStringLiteral("/upd"));
}

void Rename(TUpdatePublication& P, THttpFixture& Http, const QString& Name) {
    // Changes the second file's name in the model, puts the same name into the served text, and
    // signs that text with the publication's secret key. The signature is then valid, and only the
    // name rule can refuse the file.
    P.Control.Files[1].Name = Name;
    // Written by hand: the writer and the reader refuse nothing by themselves here.
    QByteArray text = P.Text();
    // The replacement relies on the second file being share/readme.txt, as the table test adds it.
    text.replace("name=\"share/readme.txt\"", "name=\"" + Name.toUtf8() + "\"");
    Http.Put(QStringLiteral("/upd/zelvane.inf"), text);
    Http.Put(QStringLiteral("/upd/zelvane.inf.sig"), SignUpdateData(text, P.SecretKey));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, UpdateControlTable, ::testing::Values(
    ControlCase{"good", exRead, ufkNone, {}},
    ControlCase{"oneByteChanged", exNotRead, ufkBadSignature, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        QByteArray t = P.Text();
        // Changes one character of the version but keeps the old signature, so only the signature
        // check fails.
        t.replace("99.0.0", "99.0.1");
        H.Put(QStringLiteral("/upd/zelvane.inf"), t); }},
    ControlCase{"anotherKey", exNotRead, ufkBadSignature, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        QByteArray pub, sec;
        // A fresh pair: its secret signs the unchanged text, but the engine holds the
        // publication's public key.
        MakeUpdateKeyPair(pub, sec);
        H.Put(QStringLiteral("/upd/zelvane.inf.sig"), SignUpdateData(P.Text(), sec)); }},
    ControlCase{"noSignature", exNotRead, ufkNoSignature, [](TUpdatePublication&, THttpFixture& H, const QString&) {
        // The signature file answers not found, which is reported apart from a bad signature.
        H.Put(QStringLiteral("/upd/zelvane.inf.sig"), {}, hfNotFound); }},
    ControlCase{"badXml", exNotRead, ufkInvalid, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        // Drops the last 20 bytes and signs what is left, so the signature holds and the XML parse
        // refuses the text.
        const QByteArray t = P.Text().left(P.Text().size() - 20);
        H.Put(QStringLiteral("/upd/zelvane.inf"), t);
        H.Put(QStringLiteral("/upd/zelvane.inf.sig"), SignUpdateData(t, P.SecretKey)); }},
    ControlCase{"parent", exNotRead, ufkInvalid, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        Rename(P, H, QStringLiteral("../x")); }},
    ControlCase{"absolute", exNotRead, ufkInvalid, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        Rename(P, H, QStringLiteral("/etc/x")); }},
    ControlCase{"parentInside", exNotRead, ufkInvalid, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        Rename(P, H, QStringLiteral("a/../../x")); }},
    ControlCase{"linkLeadingOut", exNotRead, ufkInvalid, [](TUpdatePublication& P, THttpFixture& H, const QString& Root) {
        // The names stay the same, but share now leads outside the root through a link made before
        // the engine runs.
        QFile::link(MakeSubDir(QStringLiteral("elsewhere")), Root + QStringLiteral("/share"));
        Resign(P, H); }},
    ControlCase{"urlWithScheme", exNotRead, ufkInvalid, [](TUpdatePublication& P, THttpFixture& H, const QString&) {
        QByteArray t = P.Text();
        // A URL with a scheme, signed again, so the refusal comes from the URL rule.
        t.replace("url=\"files/share/readme.txt\"", "url=\"http://127.0.0.1:1/readme.txt\"");
        H.Put(QStringLiteral("/upd/zelvane.inf"), t);
        H.Put(QStringLiteral("/upd/zelvane.inf.sig"), SignUpdateData(t, P.SecretKey)); }},
    ControlCase{"wrongSize", exDownloadFails, ufkSize, [](TUpdatePublication&, THttpFixture& H, const QString&) {
        // Nine bytes where ten are listed.
        H.Put(QStringLiteral("/upd/files/share/readme.txt"), "new readm"); }},
    ControlCase{"wrongHash", exDownloadFails, ufkHash, [](TUpdatePublication&, THttpFixture& H, const QString&) {
        // The same length of ten bytes with different content, so only the hash disagrees.
        H.Put(QStringLiteral("/upd/files/share/readme.txt"), "NEW readme"); }},
    ControlCase{"moreBytesThanSize", exDownloadFails, ufkSize, [](TUpdatePublication&, THttpFixture& H, const QString&) {
        // Ten times the listed 5000 bytes: the size check must fire on surplus too, not only on a
        // short file.
        H.Put(QStringLiteral("/upd/files/bin/zelvanecnc"), QByteArray(50000, 'n')); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST(UpdateEngine, NoKeyBuiltInReadsNothing) {
    // An engine given an empty public key refuses a properly signed control file and reports
    // ufkNoUpdateKey.
    THttpFixture http;
    TUpdatePublication pub;
    pub.Serve(http, QStringLiteral("/upd"));
    auto engine =
        MakeEngine(HttpSource(http, QStringLiteral("/upd")), QByteArray(), MakeSubDir(QStringLiteral("p")));
    ASSERT_EQ(engine->StartConnection(), 0);
    EXPECT_NE(engine->GetControlFile(), 0);
    EXPECT_EQ(engine->LastFailure().Kind, ufkNoUpdateKey);
}

// A server that is not there and one that refuses the control file are told apart.
TEST(UpdateEngine, AnUnreachableServerAndARefusedControlFileAreToldApart) {
    // The first fixture is destroyed when its block ends, leaving a base URL where nothing
    // listens.
    QString gone;
    {
        THttpFixture closed;
        gone = closed.BaseUrl();
    }
    THttpFixture http;
    TUpdatePublication pub;
    pub.Serve(http, QStringLiteral("/upd"));
    struct Case {
        const char* Name;
        QString Url;
        TUpdateFailureKind Kind;
        int Status;
    } cases[] = {
        {"nobody listens", gone + QStringLiteral("/upd"), ufkUnreachable, 0},
        {"no such folder", http.BaseUrl() + QStringLiteral("/elsewhere"), ufkHttpStatus, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The source is built for the live fixture and then pointed at the case's URL.
        TUpdateSource source = HttpSource(http, QString());
        source.Url = c.Url;
        auto engine = MakeEngine(source, pub.PublicKey, MakeSubDir(QStringLiteral("p")));
        ASSERT_EQ(engine->StartConnection(), 0);
        EXPECT_NE(engine->GetControlFile(), 0);
        EXPECT_EQ(engine->LastFailure().Kind, c.Kind);
        EXPECT_EQ(engine->LastFailure().HttpStatus, c.Status);
        // Both failures name the control file as the file that failed.
        EXPECT_EQ(engine->LastFailure().File, QStringLiteral("zelvane.inf"));
    }
}

// a.bin already holds its listed bytes, so GetFileDetails drops it; only b.bin, whose bytes
// differ, stays in the list.
TEST(UpdateEngine, FilesInstalledAsListedAreLeftOut) {
    THttpFixture http;
    const QString root = MakeSubDir(QStringLiteral("program"));
    TUpdatePublication pub;
    pub.AddFile(QStringLiteral("a.bin"), "same");
    pub.AddFile(QStringLiteral("b.bin"), "changed");
    pub.Serve(http, QStringLiteral("/upd"));
    WriteFileBytes(root + QStringLiteral("/a.bin"), "same");
    WriteFileBytes(root + QStringLiteral("/b.bin"), "old");
    auto engine = MakeEngine(HttpSource(http, QStringLiteral("/upd")), pub.PublicKey, root);
    ASSERT_EQ(engine->StartConnection(), 0);
    ASSERT_EQ(engine->GetControlFile(), 0);
    engine->GetFileDetails();
    ASSERT_EQ(engine->FileList().size(), 1);
    EXPECT_EQ(engine->FileList()[0].Name, QStringLiteral("b.bin"));
}

// NewVersionAvailable is true for code 6 and false for code 7, as the two calls show;
// SetCurrentVersion replaces the version and build date the engine compares with.
TEST(UpdateEngine, VersionCheckAndTheManagersQuestion) {
    THttpFixture http;
    TUpdatePublication pub;
    pub.Control.Version = QStringLiteral("1.12.0.0");
    pub.Serve(http, QStringLiteral("/upd"));
    auto engine =
        MakeEngine(HttpSource(http, QStringLiteral("/upd")), pub.PublicKey, MakeSubDir(QStringLiteral("p")));
    EXPECT_TRUE(engine->NewVersionAvailable()); // same version, later date: 6
    engine->SetCurrentVersion(QStringLiteral("1.12.0.0"), QDate(2031, 1, 1));
    EXPECT_FALSE(engine->NewVersionAvailable()); // 7
    EXPECT_EQ(engine->DoVersionCheck(), 7);
}

// A trickled file, its progress reported up to the total on the main thread.
TEST(UpdateTransfer, ProgressReachesTheTotalOnTheMainThread) {
    THttpFixture http;
    const QString root = MakeSubDir(QStringLiteral("program"));
    TUpdatePublication pub;
    pub.AddFile(QStringLiteral("big.bin"), QByteArray(64 * 1024, 'b'));
    pub.Serve(http, QStringLiteral("/upd"));
    // The file is put again with hfTrickle so that it arrives slowly enough to give several
    // progress reports.
    http.Put(QStringLiteral("/upd/files/big.bin"), QByteArray(64 * 1024, 'b'), hfTrickle);
    auto engine = MakeEngine(HttpSource(http, QStringLiteral("/upd")), pub.PublicKey, root);
    ASSERT_EQ(engine->StartConnection(), 0);
    ASSERT_EQ(engine->GetControlFile(), 0);
    engine->GetFileDetails();
    engine->ProcessFileDetails();
    QList<qint64> positions;
    bool onMain = true;
    // Starts at 1, so a 0 can only come from the finish callback.
    int result = 1;
    bool done = false;
    engine->GetFileUpdatesAsync(
        [&](const QString& Name, qint64 Size, qint64 Position) {
            // Every progress report is checked to run on the main thread.
            onMain = onMain && IsMainThread();
            EXPECT_EQ(Name, QStringLiteral("big.bin"));
            EXPECT_EQ(Size, 64 * 1024);
            positions.append(Position);
        },
        [&](int Result) {
            result = Result;
            done = true;
        });
    ASSERT_TRUE(WaitUntil([&] { return done; }, 20000));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(onMain);
    // More than two reports, rising, the last equal to the full 65536 bytes.
    ASSERT_GT(positions.size(), 2);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.last(), 64 * 1024);
    EXPECT_EQ(engine->CompletedSize(), engine->TotalSize());
}

// One transfer fault: the fixture's fault mode, whether to cancel on the first progress, a text
// LastError must contain, and the failure kind expected.
struct FaultCase {
    const char* Name;
    THttpFault Fault;
    bool CancelMidFile;
    const char* ErrorPart;
    TUpdateFailureKind Failure;
};

class UpdateTransferFaults : public ::testing::TestWithParam<FaultCase> {};

// Each fault ends the download with -1, names big.bin, leaves no staging folder and installs
// nothing.
TEST_P(UpdateTransferFaults, EndTheTransferAndKeepNothing) {
    const FaultCase& c = GetParam();
    THttpFixture http;
    const QString root = MakeSubDir(QStringLiteral("program"));
    TUpdatePublication pub;
    pub.AddFile(QStringLiteral("big.bin"), QByteArray(512 * 1024, 'b'));
    pub.Serve(http, QStringLiteral("/upd"));
    // The large file is put again with the case's fault, replacing the plain copy that Serve put
    // there.
    http.Put(QStringLiteral("/upd/files/big.bin"), QByteArray(512 * 1024, 'b'), c.Fault);
    // The stall limit is short here: the stall case ends after it, the others earlier.
    auto engine = MakeEngine(HttpSource(http, QStringLiteral("/upd"), 300), pub.PublicKey, root);
    ASSERT_EQ(engine->StartConnection(), 0);
    ASSERT_EQ(engine->GetControlFile(), 0);
    engine->GetFileDetails();
    engine->ProcessFileDetails();
    int result = 1;
    bool done = false;
    engine->GetFileUpdatesAsync(
        [&](const QString&, qint64, qint64 Position) {
            // Cancels once bytes have arrived, so the cancel lands in the middle of the file.
            if (c.CancelMidFile && Position > 0)
                engine->Cancel();
        },
        [&](int Result) {
            result = Result;
            done = true;
        });
    ASSERT_TRUE(WaitUntil([&] { return done; }, 20000));
    // Stalled fixture replies are let go once the engine has given up.
    http.ReleaseStalls();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(engine->LastError().contains(QLatin1String(c.ErrorPart))) << qPrintable(engine->LastError());
    EXPECT_EQ(engine->LastFailure().Kind, c.Failure);
    EXPECT_EQ(engine->LastFailure().File, QStringLiteral("big.bin"));
    EXPECT_FALSE(QDir(TUpdateInstaller(root).StagingFolder()).exists());
    EXPECT_NE(engine->UpdateActions(), 0);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/big.bin")));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, UpdateTransferFaults, ::testing::Values(
    FaultCase{"notFound", hfNotFound, false, "404",                ufkHttpStatus},
    FaultCase{"cut",      hfCut,      false, "big.bin",            ufkUnreachable},
    FaultCase{"stall",    hfStall,    false, "no data for 300 ms", ufkUnreachable},
    FaultCase{"cancel",   hfTrickle,  true,  "cancelled",          ufkCancelled}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// clang-format on

// Sizes come from the server: near the top of a 64-bit number their sum, doubled for the
// old files kept until the restart, must not wrap round to a size that seems to fit. The
// refusal names the largest file and its listed size, also where a file of that hash is
// installed already (its size then disagrees with the list).
TEST(UpdateTransfer, DeclaredSizesBeyondAnyDiskAreRefusedBeforeAnyFetch) {
    // Worked numbers: one file of 2^62, doubled, is 2^63, past qint64's top of 2^63-1. Two files
    // of 3·2^61 sum to 3·2^62, also past it. kMax is the top itself. 2^50 fits the arithmetic but
    // exceeds the free space.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const struct {
        const char* Name;
        std::vector<qint64> Sizes;
        bool Installed;
    } cases[] = {
        {"one file, doubled past the top", {qint64(1) << 62}, false},
        {"two files, summed past the top", {qint64(3) << 61, qint64(3) << 61}, false},
        {"the largest size", {kMax}, false},
        {"the installed bytes listed with another size", {qint64(1) << 62}, true},
        {"more than this disk has", {qint64(1) << 50}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THttpFixture http;
        const QString root = MakeSubDir(QStringLiteral("program"));
        TUpdatePublication pub;
        for (size_t i = 0; i < c.Sizes.size(); ++i) {
            // Each file is served with 10 bytes; only its listed size changes, since no file may
            // be fetched.
            pub.AddFile(QStringLiteral("f%1.bin").arg(i), QByteArray(10, 'f'));
            pub.Control.Files.last().Size = c.Sizes[i];
            // With Installed, the same 10 bytes sit in the program folder, so a file with the
            // listed hash exists but its size disagrees with the list.
            if (c.Installed)
                WriteFileBytes(root + QStringLiteral("/f%1.bin").arg(i), QByteArray(10, 'f'));
        }
        pub.Serve(http, QStringLiteral("/upd"));
        auto engine = MakeEngine(HttpSource(http, QStringLiteral("/upd")), pub.PublicKey, root);
        ASSERT_EQ(engine->StartConnection(), 0);
        ASSERT_EQ(engine->GetControlFile(), 0);
        engine->GetFileDetails();
        engine->ProcessFileDetails();
        ASSERT_EQ(engine->FileList().size(), qsizetype(c.Sizes.size()));
        // A sum past the top is held at kMax instead of wrapping; a single file's total is its
        // listed size.
        EXPECT_EQ(engine->TotalSize(), c.Sizes.size() == 1 ? c.Sizes[0] : kMax);
        EXPECT_EQ(engine->GetFileUpdates({}), -1);
        EXPECT_TRUE(engine->LastError().contains(QLatin1String("not enough free space")))
            << qPrintable(engine->LastError());
        const TUpdateFailure failure = engine->LastFailure();
        EXPECT_EQ(failure.Kind, ufkNoSpace);
        // A negative Needed selects the wording about more than any disk holds; otherwise the text
        // gives the listed size of f0.bin.
        const QString listed =
            QStringLiteral("the file ' f0.bin ' ") +
            (failure.Needed < 0 ? QStringLiteral("with %1 bytes, more than any disk holds.")
                                : QStringLiteral("is listed with %1 bytes)."))
                .arg(c.Sizes[0]);
        EXPECT_TRUE(UpdateFailureText(failure).endsWith(listed)) << qPrintable(UpdateFailureText(failure));
        if (failure.Needed >= 0) {
            // Needed is twice the size plus 1 MiB; for 2^50 that is 2^51 + 1048576 bytes.
            EXPECT_EQ(failure.Needed, 2 * c.Sizes[0] + 1024 * 1024);
            EXPECT_LT(failure.Free, failure.Needed);
        }
        // No request under /files/ shows that the refusal came before any file was fetched.
        for (const QString& request : http.Requests())
            EXPECT_FALSE(request.contains(QLatin1String("/files/"))) << qPrintable(request);
        EXPECT_FALSE(QDir(TUpdateInstaller(root).StagingFolder()).exists());
    }
}

TEST(UpdateTransfer, FtpLogsInFindsTheFolderAndHidesThePassword) {
    const QString password = QStringLiteral("s3cret-Pa55");
    // The FTP fixture accepts only this user and password.
    TFtpFixture ftp(QStringLiteral("zelvane"), password);
    const QString root = MakeSubDir(QStringLiteral("program"));
    TUpdatePublication pub;
    pub.AddFile(QStringLiteral("bin/tool"), QByteArray(3000, 't'));
    pub.Serve(ftp, QStringLiteral("/pub/v2"));
    TUpdateSource source;
    source.Type = wutyFTP;
    source.Host = QStringLiteral("127.0.0.1");
    source.Port = ftp.Port();
    source.UserID = QStringLiteral("zelvane");
    source.Password = password;
    // As "update.xml" gives it: backslashes read as "/".
    source.Path = QStringLiteral("pub\\v2\\");
    // Capturing starts before either engine exists, so every log line of both logins is checked at
    // the end.
    TZcLogCapture log;
    auto engine = MakeEngine(source, pub.PublicKey, root);
    ASSERT_EQ(engine->StartConnection(), 0);
    // FTPConnect logs in before the control file is fetched.
    ASSERT_EQ(engine->FTPConnect(), 0);
    ASSERT_EQ(engine->GetControlFile(), 0);
    engine->GetFileDetails();
    engine->ProcessFileDetails();
    ASSERT_EQ(engine->GetFileUpdates({}), 0);
    ASSERT_EQ(engine->UpdateActions(), 0);
    EXPECT_EQ(ReadFileBytes(root + QStringLiteral("/bin/tool")), QByteArray(3000, 't'));
    const QStringList requests = ftp.Requests();
    EXPECT_TRUE(requests.contains(QStringLiteral("USER zelvane")));
    // The path is walked one folder per CWD command.
    EXPECT_TRUE(requests.contains(QStringLiteral("CWD pub"))) << qPrintable(requests.join(QLatin1Char('|')));
    EXPECT_TRUE(requests.contains(QStringLiteral("CWD v2")));
    // The control file is fetched by its bare name from inside that folder.
    EXPECT_TRUE(requests.contains(QStringLiteral("RETR zelvane.inf")));

    // A wrong password fails, and neither attempt left the password in the log.
    source.Password = QStringLiteral("wrong-Pa55");
    auto refused = MakeEngine(source, pub.PublicKey, root);
    ASSERT_EQ(refused->StartConnection(), 0);
    // With the wrong password, the control file cannot be fetched.
    EXPECT_NE(refused->GetControlFile(), 0);
    // A non-empty log makes the check below meaningful.
    ASSERT_FALSE(log.Lines().empty());
    for (const TZcLogLine& line : log.Lines()) {
        EXPECT_FALSE(line.Text.contains(password)) << qPrintable(line.Text);
        EXPECT_FALSE(line.Text.contains(QLatin1String("wrong-Pa55"))) << qPrintable(line.Text);
    }
}

} // namespace
