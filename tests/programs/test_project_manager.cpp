// The project manager: the program file as read, written and watched, the flags that
// follow edits, the compiled-data generation and the bounded clear, and the codec.

#include "FakeCNCManager.h"
#include "osAnsiText.h"
#include "osBackupFiles.h"
#include "osClock.h"
#include "osCNCCoreLibrary.h"
#include "osCNCInterpolatorTypes.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osProjectManager.h"
#include "osProjectManagerTypes.h"
#include "ZcFullDisk.h"
#include "ZcLogCapture.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TestManager = FakeCNCManager;

struct Message {
    int32_t line, code;
    QString text;
    bool onMainThread;
};

class ProjectManagerTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder under "pm", a fake manager rooted there and a project manager
    // wired to the fixture, so no state passes from one test to the next.
    void SetUp() override {
        root = zctest::MakeSubDir(QStringLiteral("pm"));
        manager = std::make_unique<TestManager>(root);
        pm = std::make_unique<TProjectManager>(manager.get());
        // The project manager reads the program text through this callback when it saves, so a
        // test sets `editor` before each save and that string is what reaches the file.
        pm->SetOnGCodeGetSources([this](TProjectManager*, QString& code) { code = editor; });
        // Every text the project manager pushes to the editor replaces `editor` and is logged in
        // `shown`, so a test can count the pushes as well as see the last one.
        pm->SetOnGCodeSetSources([this](TProjectManager*, const QString& code) {
            editor = code;
            shown.push_back(code);
        });
        // The unnamed integer and the first string are not kept; each message records whether it
        // arrived on the main thread, which the hand-over test checks.
        pm->SetOnCompileMessage([this](TProjectManager*, int32_t line, int32_t code, int32_t, const QString&,
                                       const QString& text) {
            messages.push_back({line, code, text, IsMainThread()});
        });
        pm->SetOnCompileClear([this](TProjectManager*) { ++clears; });
    }
    // The project manager is destroyed first, then the real clock comes back, because several
    // tests switch to the manual clock.
    void TearDown() override {
        pm.reset();
        UseRealClock();
    }
    QString Path(const QString& name) const { return root + QLatin1Char('/') + name; }

    QString root;
    std::unique_ptr<TestManager> manager;
    std::unique_ptr<TProjectManager> pm;
    QString editor;
    std::vector<QString> shown;
    std::vector<Message> messages;
    int clears = 0;
};

// Bytes 1 to 255 in order, so byte B sits at index B - 1; zero is left out.
QByteArray EveryByte() {
    QByteArray bytes;
    for (int b = 1; b <= 255; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

// A name without an extension gets ".ngc", a name with one keeps it, and a dot in a folder name is
// not taken as an extension: "one.dir/part" becomes "one.dir/part.ngc".
TEST_F(ProjectManagerTest, SaveToFileNamesTheProgramAndWritesTheEditorText) {
    struct Case {
        QString given, written;
    };
    const Case cases[] = {
        {"part", "part.ngc"},
        {"part.nc", "part.nc"},
        {"one.dir/part", "one.dir/part.ngc"},
        {"part.ngc", "part.ngc"},
    };
    // The folder must exist before the third case can write into it.
    QDir().mkpath(Path("one.dir"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        // The text mixes CRLF and LF and holds the case's own name, so each case writes different
        // bytes and the byte check below shows the line ends kept as given.
        editor = QStringLiteral("G0 X1\r\n(") + c.given + QStringLiteral(")\nM30");
        // Modified is set first so the check after the save shows that the save cleared it.
        pm->SetModified(true);
        ASSERT_TRUE(pm->SaveToFile(Path(c.given)));
        EXPECT_EQ(pm->FileName(), Path(c.written));
        // The formal name is only the file-name part of the full path.
        EXPECT_EQ(pm->FileNameFormal(), QFileInfo(c.written).fileName());
        EXPECT_FALSE(pm->Modified());
        // Written as the editor gave it: no byte-order mark, no added line end.
        EXPECT_EQ(zctest::ReadFileBytes(Path(c.written)), editor.toLatin1());
        // After a save the watcher follows the file under its new name.
        EXPECT_EQ(pm->FileNotification().FileName(), Path(c.written));
    }
}

TEST_F(ProjectManagerTest, AnUnnamedProgramIsCalledUnnamed) {
    EXPECT_TRUE(pm->FileName().isEmpty());
    EXPECT_EQ(pm->FileNameFormal(), QStringLiteral("Unnamed"));
    zctest::WriteFileBytes(Path("a.ngc"), "G0\n");
    pm->Load(Path("a.ngc"));
    EXPECT_EQ(pm->FileNameFormal(), QStringLiteral("a.ngc"));
    // Clear drops the name and stops watching, so the formal name falls back to "Unnamed".
    pm->Clear();
    EXPECT_EQ(pm->FileNameFormal(), QStringLiteral("Unnamed"));
    EXPECT_TRUE(pm->FileNotification().FileName().isEmpty());
}

// SetModified(false) leaves the compiled flag, the info flag and the two resume points in place;
// SetModified(true) drops all three, and ModifiedAfterCompile follows Modified in both cases.
TEST_F(ProjectManagerTest, SettingModifiedDropsTheCompilationOnlyWhenTrue) {
    struct Case {
        bool value;
        bool modified, compiled, hasInfo;
        int points;
    };
    const Case cases[] = {
        {false, false, true, true, 2},
        {true, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Clear at the start of each case resets Modified, which the true case leaves set.
        pm->Clear();
        pm->SetCompiled(true);
        pm->SetHasInfo(true);
        pm->StartResumePoints().AddPoint(3, 10);
        pm->StartResumePoints().AddPoint(7, 20);
        pm->SetModified(c.value);
        EXPECT_EQ(pm->Modified(), c.modified);
        EXPECT_EQ(pm->ModifiedAfterCompile(), c.modified);
        EXPECT_EQ(pm->Compiled(), c.compiled);
        EXPECT_EQ(pm->HasInfo(), c.hasInfo);
        EXPECT_EQ(pm->StartResumePoints().Count(), c.points);
    }
    // Once set, False does not reset it either; only a save does.
    pm->SetModified(false);
    EXPECT_TRUE(pm->Modified());
}

// Loading a file that is not there must also forget the previously loaded one, its watch and its
// modified flag.
TEST_F(ProjectManagerTest, AMissingFileLeavesTheProgramUnnamedAndUnwatched) {
    zctest::WriteFileBytes(Path("old.ngc"), "G1 X1\n");
    pm->Load(Path("old.ngc"));
    ASSERT_EQ(pm->FileName(), Path("old.ngc"));
    // Emptied so that only what the failed load reports is counted below.
    messages.clear();
    shown.clear();
    // Set so the checks below show that the failed load cleared it.
    pm->SetModified(true);

    pm->Load(Path("missing.ngc"));
    EXPECT_TRUE(pm->FileName().isEmpty());
    EXPECT_TRUE(pm->FileNotification().FileName().isEmpty());
    EXPECT_FALSE(pm->FileChangedExternally());
    EXPECT_FALSE(pm->Modified());
    EXPECT_FALSE(pm->ModifiedAfterCompile());
    EXPECT_FALSE(pm->FileInfo().Exist);
    // The editor was emptied and nothing else shown.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(editor.isEmpty());
    // The loading notice first, the empty message last.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front().text, QStringLiteral("Loading g-code file..."));
    EXPECT_TRUE(messages.back().text.isEmpty());
}

// Every byte becomes exactly one character and back, so 255 bytes give 255 characters; byte 0x80
// decodes to U+20AC and byte 0xB0 to U+00B0.
TEST_F(ProjectManagerTest, EveryByteLoadsAndSavesUnchanged) {
    const QByteArray bytes = EveryByte();
    zctest::WriteFileBytes(Path("all.ngc"), bytes);
    pm->Load(Path("all.ngc"));
    ASSERT_EQ(editor.size(), 255);
    // The degree sign and the euro sign are what an operator typed.
    EXPECT_EQ(editor[0xB0 - 1], QChar(0x00B0));
    EXPECT_EQ(editor[0x80 - 1], QChar(0x20AC));
    // SaveToFile with a new name writes the same 255 bytes back.
    ASSERT_TRUE(pm->SaveToFile(Path("copy.ngc")));
    EXPECT_EQ(zctest::ReadFileBytes(Path("copy.ngc")), bytes);
    // Saved in place as well.
    pm->Load(Path("copy.ngc"));
    // Save writes in place under the loaded name once the program is marked modified.
    pm->SetModified(true);
    ASSERT_TRUE(pm->Save());
    EXPECT_EQ(zctest::ReadFileBytes(Path("copy.ngc")), bytes);
}

// Every case ends the same way: SaveToFile answers false, Modified stays set, the reason names the
// case's cause, and the name, the watch and the old file are all left as they were.
TEST_F(ProjectManagerTest, AFailedSaveAnswersFalseAndKeepsModifiedTheNameAndTheOldFile) {
    zctest::WriteFileBytes(Path("keep.ngc"), "G0 X1\n");
    zctest::WriteFileBytes(Path("plain-file"), "not a folder");
    QDir().mkpath(Path("folder"));
    struct Case {
        const char* what;
        QString target;
        QString text;
        rlim_t room;       // bytes a file may grow to; RLIM_INFINITY: the disk has room
        const char* error; // a part of the reason given
    };
    // Two hundred lines of six bytes make 1200 bytes, far past the 100-byte room, so both
    // full-disk cases fail while writing.
    const QString program = QStringLiteral("G0 X2\n").repeated(200);
    // clang-format off
    const Case cases[] = {
        // As root every folder is writable: a parent that is a regular file is not.
        {"folder is a file",   Path("plain-file/part.ngc"), program, RLIM_INFINITY, "plain-file/part.ngc"},
        {"cannot encode",      Path("keep.ngc"),   QStringLiteral("G0 X2\n(\u03A9)\n"), RLIM_INFINITY,
                               "U+03A9 '\u03A9' in line 2, column 2"},
        {"emoji",              Path("other.ngc"),  QString::fromUtf8("(\xF0\x9F\x98\x80)"), RLIM_INFINITY, "U+1F600"},
        {"full disk, save as", Path("other.ngc"),  program, 100, "other.ngc"},
        {"full disk, save",    Path("keep.ngc"),   program, 100, "keep.ngc"},
        {"a device",           QStringLiteral("/dev/null"), program, RLIM_INFINITY, "not a regular file"},
        {"a folder",           Path("folder"),     program, RLIM_INFINITY, "not a regular file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded at each case so every case starts from the same named, unmodified program.
        pm->Load(Path("keep.ngc"));
        editor = c.text;
        pm->SetModified(true);
        bool saved = true;
        {
            // The size limit lives only inside this block: it is set up only when a room is given
            // and ends with the block, so the checks below run without it.
            std::optional<zctest::TFullDisk> disk;
            if (c.room != RLIM_INFINITY)
                disk.emplace(c.room);
            saved = pm->SaveToFile(c.target);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(pm->Modified());
        EXPECT_TRUE(pm->SaveError().contains(QString::fromUtf8(c.error))) << pm->SaveError().toStdString();
        // The program keeps its name and its file, watched as before.
        EXPECT_EQ(pm->FileName(), Path("keep.ngc"));
        EXPECT_EQ(pm->FileNotification().FileName(), Path("keep.ngc"));
        // The cases that target keep.ngc itself ("cannot encode", "full disk, save") also leave
        // its old bytes untouched.
        EXPECT_EQ(zctest::ReadFileBytes(Path("keep.ngc")), QByteArray("G0 X1\n"));
    }
    // No file is left behind, and no name with ".ngc" added is created for the device or folder
    // targets.
    EXPECT_FALSE(QFileInfo::exists(Path("plain-file/part.ngc")));
    EXPECT_FALSE(QFileInfo::exists(Path("other.ngc")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/null.ngc")));
    EXPECT_FALSE(QFileInfo::exists(Path("folder.ngc")));
    // The next good save clears the reason.
    editor = QStringLiteral("G0 X3\n");
    ASSERT_TRUE(pm->Save());
    EXPECT_TRUE(pm->SaveError().isEmpty());
}

// An outside write to the loaded file raises FileChangedExternally; the project manager's own save
// does not.
TEST_F(ProjectManagerTest, AnOutsideEditOfTheLoadedFileIsNoticed) {
    zctest::WriteFileBytes(Path("watched.ngc"), "G0 X1\n");
    pm->Load(Path("watched.ngc"));
    // The test waits until the watch is ready so that the outside write below happens while the
    // file is watched.
    ASSERT_TRUE(zctest::WaitUntil([&] { return pm->FileNotification().IsWatchReady(); }));
    EXPECT_FALSE(pm->FileChangedExternally());
    zctest::WriteFileBytes(Path("watched.ngc"), "G0 X1\nG0 X2 Y3\n");
    // Waits up to 15000 ms for the change to be noticed.
    ASSERT_TRUE(zctest::WaitUntil([&] { return pm->FileChangedExternally(); }, 15000));
    pm->ClearFileChangedExternally();
    EXPECT_FALSE(pm->FileChangedExternally());

    // Our own save is not an outside edit.
    editor = QStringLiteral("G0 X5\n");
    ASSERT_TRUE(pm->Save());
    // Waits for the watch to be ready again after the save, so a notice caused by the save would
    // have been seen by now.
    ASSERT_TRUE(zctest::WaitUntil([&] { return pm->FileNotification().IsWatchReady(); }));
    EXPECT_FALSE(pm->FileChangedExternally());
}

TEST_F(ProjectManagerTest, LoadAndSaveRecordTheFileDateAndTimeInTheMonitor) {
    zctest::WriteFileBytes(Path("dated.ngc"), "G0\n");
    pm->Load(Path("dated.ngc"));
    TFileAttributesInfo info;
    // Reads the file's own attributes so the monitor values can be compared with them.
    GetFileAttributesInfo(Path("dated.ngc"), info);
    ASSERT_TRUE(info.Exist);
    EXPECT_EQ(uint32_t(manager->monitor->CompiledFileLastWriteDate()), info.GetDate());
    EXPECT_EQ(uint32_t(manager->monitor->CompiledFileLastWriteTime()), info.GetTime());
    EXPECT_NE(manager->monitor->CompiledFileLastWriteDate(), 0);
    // Clear sets both monitor fields back to zero.
    pm->Clear();
    EXPECT_EQ(manager->monitor->CompiledFileLastWriteDate(), 0);
    EXPECT_EQ(manager->monitor->CompiledFileLastWriteTime(), 0);
}

// A compile message sent from another thread reaches the callback on the main thread and also
// fills the monitor's error line and code.
TEST_F(ProjectManagerTest, MessagesFromAnotherThreadArriveOnTheMainThreadWithTheirMonitorFields) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        pm->DoCompileMessage(12, 34, QStringLiteral("from the worker"));
        done = true;
    });
    // The main thread serves hand-overs until the worker's call has returned, so the message is
    // delivered here before the checks.
    ServeMainThreadHandOversUntil([&] { return done.load(); });
    worker.join();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].onMainThread);
    EXPECT_EQ(messages[0].line, 12);
    EXPECT_EQ(messages[0].code, 34);
    EXPECT_EQ(messages[0].text, QStringLiteral("from the worker"));
    EXPECT_EQ(manager->monitor->CompilerErrorLineNumber(), 12);
    EXPECT_EQ(manager->monitor->CompilerErrorCode(), 34);
}

// Under the manual clock, ClearData in a running compile state waits for an acknowledgement that
// never comes, keeps serving main-thread calls while it waits, and gives up once
// ClearDataTimeoutMs has passed; it still clears the compiled data and fires one clear event.
TEST_F(ProjectManagerTest, ClearDataGivesUpAfterTenSecondsOfTheClockWhileServingHandOvers) {
    UseManualClock();
    pm->SetCompileRuntimeState(crtsFirstStepRunning);
    pm->SetCompiled(true);
    pm->StartResumePoints().AddPoint(1, 1);
    std::atomic<bool> returned{false};
    std::atomic<bool> stillWaitingAt9999{false};
    std::thread thread([&] {
        // A compile thread that never acknowledges; it hands a call over meanwhile.
        while (!pm->CompileRuntimeClearRequired())
            std::this_thread::yield();
        AdvanceManualClock(TProjectManager::ClearDataTimeoutMs - 1);
        // Runs on the main thread at one millisecond short of the limit; it can only run while
        // ClearData serves hand-overs, and it records whether ClearData had returned yet.
        RunOnMainThread([&] { stillWaitingAt9999 = !returned.load(); });
        AdvanceManualClock(1);
        // Wakes the waiting ClearData so that it looks at the clock again and sees the full
        // timeout passed.
        WakeMainThreadWaiters();
    });
    pm->ClearData();
    returned = true;
    thread.join();
    EXPECT_TRUE(stillWaitingAt9999);
    // The request stays raised after the timeout, since nothing acknowledged it.
    EXPECT_TRUE(pm->CompileRuntimeClearRequired());
    EXPECT_FALSE(pm->Compiled());
    EXPECT_EQ(pm->StartResumePoints().Count(), 0);
    EXPECT_EQ(clears, 1);
}

// The clock is never advanced, so finding it unchanged after ClearData shows that the
// acknowledgement alone ended the wait.
TEST_F(ProjectManagerTest, ClearDataReturnsAtTheAcknowledgementAndStaleStepsPublishNothing) {
    UseManualClock();
    const int64_t start = MonotonicMilliseconds();
    pm->SetCompileRuntimeState(crtsWaitingForDataRunning);
    // The generation taken before the clear stands for a compile step that began before it.
    const uint64_t before = pm->CompiledDataGeneration();
    std::thread thread([&] {
        while (!pm->CompileRuntimeClearRequired())
            std::this_thread::yield();
        pm->AcknowledgeCompileRuntimeClear();
    });
    pm->ClearData();
    thread.join();
    EXPECT_EQ(MonotonicMilliseconds(), start);
    EXPECT_EQ(clears, 1);

    // A step begun before the clear publishes nothing; one begun after it does.
    bool ran = false;
    // A stale generation is refused and its callback is not run; the current generation is
    // accepted and its callback runs.
    EXPECT_FALSE(pm->PublishCompiledData(before, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(pm->PublishCompiledData(pm->CompiledDataGeneration(), [&] { ran = true; }));
    EXPECT_TRUE(ran);

    // Idle: nothing to wait for, the generation still moves.
    pm->SetCompileRuntimeState(crtsReady);
    const uint64_t idle = pm->CompiledDataGeneration();
    pm->ClearData();
    EXPECT_FALSE(pm->CompileRuntimeClearRequired());
    EXPECT_GT(pm->CompiledDataGeneration(), idle);
}

// The run-folder files share the "board" stem with different extensions, and the parameter and
// tool files sit in the machine folder.
TEST_F(ProjectManagerTest, TheRunFolderNamesFollowTheManagerFolders) {
    EXPECT_EQ(pm->CompileInfoFileName(), manager->run + "board.xci");
    EXPECT_EQ(pm->GCodeInputFileName(), manager->run + "board.ngc");
    EXPECT_EQ(pm->GCodeParametersGCCFileName(), manager->run + "board.par");
    EXPECT_EQ(pm->GCodeToolsGCCNewFileName(), manager->run + "board.tol.new");
    EXPECT_EQ(pm->GCodeParametersFileName(), manager->machine + "zelvanecnc1.cpf");
    EXPECT_EQ(pm->GCodeToolsFileName(), manager->machine + "zelvanecnc1.ctf");
    // Without their switches, no canonical or error log.
    EXPECT_TRUE(pm->GCodeCanonFileName().isEmpty());
    EXPECT_TRUE(pm->GCodeErrorFileName().isEmpty());
    EXPECT_EQ(pm->GCodeCanonFileNameFRC(), 1);
    EXPECT_EQ(pm->CompileRuntimeState(), crtsInit);
}

// A machine that never compiled has no resume data: no start says a word about it. A
// file that is there and does not read (cut short) is kept aside, told and logged.
TEST(ProjectManagerStart, AMissingResumeFileIsNoFaultADamagedOneIsTold) {
    // Runs once with no resume file and once with a file cut to half its length.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "cut file" : "no file");
        FakeCNCManager manager(zctest::MakeSubDir(QStringLiteral("pm-start")));
        const QString file = manager.run + QStringLiteral("board.xci");
        if (present) {
            // A freshly saved empty compile-info file cut to half no longer reads as a whole XML
            // document.
            ASSERT_TRUE(TCompileInfoManager().SaveToFile(file));
            const QByteArray whole = zctest::ReadFileBytes(file);
            zctest::WriteFileBytes(file, whole.left(whole.size() / 2));
        }
        // Drains notices left by earlier tests, so the call after construction sees only the ones
        // this start produced.
        TakeFileNotices();
        std::vector<TZcLogLine> warnings;
        {
            // The log is captured only while the project manager is constructed; warnings are the
            // lines above debug and info that name the file.
            TZcLogCapture log;
            TProjectManager pm(&manager);
            for (const TZcLogLine& line : log.Lines())
                if (line.Type != QtDebugMsg && line.Type != QtInfoMsg && line.Text.contains(file))
                    warnings.push_back(line);
        }
        const QStringList notices = TakeFileNotices();
        const QStringList kept = QDir(manager.run).entryList({QStringLiteral("board.xci.damaged-*")});
        if (!present) {
            EXPECT_TRUE(warnings.empty()) << warnings.front().Text.toStdString();
            EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        ASSERT_FALSE(warnings.empty());
        EXPECT_TRUE(warnings.front().Text.contains(QStringLiteral("not a readable XML document")))
            << warnings.front().Text.toStdString();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(file + QStringLiteral(": damaged"))) << notices[0].toStdString();
        // The damaged file is moved aside under one "board.xci.damaged-*" name, and the original
        // name is gone.
        EXPECT_EQ(kept.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

// Posted requests never run inside PostRequest; they run later on the main thread in the order
// they were posted, whichever thread posted them.
TEST_F(ProjectManagerTest, PostedRequestsRunLaterOnTheMainThreadInOrder) {
    std::vector<int32_t> seen;
    pm->SetRequestHandler([&](int32_t request, intptr_t w, intptr_t) {
        EXPECT_TRUE(IsMainThread());
        // Encodes request * 100 + w, so 602 and 703 mean request values 6 and 7 with w of 2 and 3.
        seen.push_back(request * 100 + int32_t(w));
    });
    // The worker's post is joined before the main thread posts, which fixes the order of the two.
    std::thread worker([&] { pm->PostRequest(pmrq_UserMediaRequest, 2); });
    worker.join();
    pm->PostRequest(pmrq_UserMessageRequest, 3);
    // Even the post made from the main thread has not run yet.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(zctest::WaitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int32_t>{602, 703}));
}

// The high half decodes as Windows-1252; the five bytes that code page leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 code point of the same number. Each byte round-trips
// alone and all 255 round-trip together.
TEST(AnsiText, TheHighHalfDecodesAsWindows1252AndTheGapsAsC1) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    // clang-format off
    const Case cases[] = {
        {0x41, u'A'},     {0x7F, 0x007F},   {0x80, 0x20AC}, {0x81, 0x0081},
        {0x8A, 0x0160},   {0x8D, 0x008D},   {0x8F, 0x008F}, {0x90, 0x0090},
        {0x9D, 0x009D},   {0x9F, 0x0178},   {0xA0, 0x00A0}, {0xB0, 0x00B0},
        {0xFF, 0x00FF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const QString text = AnsiBytesToText(QByteArray(1, char(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.unicode);
        QByteArray back;
        ASSERT_TRUE(AnsiTextToBytes(text, back));
        EXPECT_EQ(back, QByteArray(1, char(c.byte)));
    }
    QByteArray back;
    ASSERT_TRUE(AnsiTextToBytes(AnsiBytesToText(EveryByte()), back));
    EXPECT_EQ(back, EveryByte());
}

// AnsiBytesToUtf8 gives the same text as AnsiBytesToText, also for a leading NUL, a lone high byte
// and empty input.
TEST(AnsiText, TheUtf8DecodingGivesTheSameTextAndKeepsASevenBitTextAsItIs) {
    QByteArray withNul = EveryByte();
    withNul.prepend('\0');
    const QByteArray cases[] = {withNul, QByteArray("G0 X\x80\x9d\xb0\xff\n"), QByteArray("\xe9"),
                                QByteArray()};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(QString::fromUtf8(AnsiBytesToUtf8(bytes)), AnsiBytesToText(bytes));
    }
    const QByteArray plain("G21 G90\nG1 X10 F500\nM30\n");
    const QByteArray utf8 = AnsiBytesToUtf8(plain);
    EXPECT_EQ(utf8, plain);
    // A 7-bit input is handed back sharing its data, so the two byte arrays point to the same
    // storage.
    EXPECT_EQ(utf8.constData(), plain.constData()) << "a 7-bit text was copied";
}

// With a UTF-8 listener set, the loaded bytes go to it converted, so 0xB0 becomes C2 B0; the
// 16-bit editor gets only the empty text the load starts with.
TEST_F(ProjectManagerTest, ALoadedTextGoesToTheUtf8EditorWhenOneListens) {
    std::vector<QByteArray> bytesShown;
    pm->SetOnGCodeSetSourcesUtf8(
        [&](TProjectManager*, const QByteArray& code) { bytesShown.push_back(code); });
    zctest::WriteFileBytes(Path("deg.ngc"), "(90\xb0)\nG0 X1\n");
    ASSERT_TRUE(pm->Load(Path("deg.ngc")));
    ASSERT_EQ(bytesShown.size(), 1u);
    EXPECT_EQ(bytesShown[0], QByteArray("(90\xc2\xb0)\nG0 X1\n"));
    // Only the emptied editor went through the 16-bit text.
    EXPECT_EQ(shown, std::vector<QString>{QString()});
}

// U+0100, Ω, an emoji and U+0080 have no byte in this code page (0x80 already stands for the euro
// sign), so each one fails.
TEST(AnsiText, ACharacterOutsideTheCodePageFailsTheWriteAndIsNeverReplaced) {
    const QString root = zctest::MakeSubDir(QStringLiteral("ansi"));
    for (const QString& text : {QStringLiteral("\u0100"), QStringLiteral("G0 (\u03A9)"),
                                QString::fromUtf8("(\xF0\x9F\x98\x80)"), QStringLiteral("\u0080")}) {
        SCOPED_TRACE(text.toStdString());
        QByteArray bytes("untouched");
        // Even on failure the output is emptied, so "untouched" never survives.
        EXPECT_FALSE(AnsiTextToBytes(text, bytes));
        EXPECT_TRUE(bytes.isEmpty());
        zctest::WriteFileBytes(root + "/f.ngc", "old");
        QString error;
        // The file write fails with a reason and leaves the old content "old" in place.
        EXPECT_FALSE(WriteAnsiTextFile(root + "/f.ngc", text, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(zctest::ReadFileBytes(root + "/f.ngc"), QByteArray("old"));
    }
}

// The core library's converters use the same byte mapping; where a character has no byte, the
// replacing variant writes '?' instead of failing.
TEST(AnsiText, TheCoreLibrarysTextsUseTheSameCodeAndMarkWhatItCannotHold) {
    const QString text = QStringLiteral("a\u00B0\u20AC\u0081\u008D");
    const QByteArray bytes("a\xB0\x80\x81\x8D");
    EXPECT_EQ(CNCCoreAnsiText(text), bytes);
    EXPECT_EQ(CNCCoreAnsiToString(bytes.constData()), text);
    // Names and messages must pass whatever they hold: the foreign character is marked.
    EXPECT_EQ(AnsiTextToBytesReplacing(QStringLiteral("x\u03A9\u20AC")), QByteArray("x?\x80"));
    EXPECT_EQ(CNCCoreAnsiText(QStringLiteral("\u03A9")), QByteArray("?"));
}
