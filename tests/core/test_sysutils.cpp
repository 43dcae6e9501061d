/*
 * Checks the system helpers the program relies on: a growable bit field and its byte-wise growth,
 * per-thread priority change and undo, value and number-text helpers, file, stream and
 * temporary-name utilities, and starting programs without a shell. It also covers command-line
 * switch lookup, formatted text scanning, colour conversions and the dropping of queued mouse
 * input. Most tests push a table of cases through one call and tag each failure with its input.
 * File tests work in folders made by zctest::MakeSubDir, and the command-line tests set the global
 * argument list in their fixture and clear it afterwards.
 */
#include "osExceptionUtils.h"
#include "osSysUtils.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QRegularExpression>
#include <QTouchEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// ---------------------------------------------------------------------------
// TBitField

TEST(BitField, GrowsToIndexPlusDeltaAndReadsUnsetBitsAsFalse) {
    TBitField bits;
    EXPECT_FALSE(bits.GetBit(0));
    EXPECT_EQ(bits.Count(), 0);

    bits.SetBit(100, true);
    EXPECT_EQ(bits.Count(), 100);
    // Capacity counts bytes. Bit 100 lies in byte 12 (100 / 8), and an empty field grows by 4 past
    // the needed byte, giving 16.
    EXPECT_EQ(bits.Capacity(), 16); // byte 12 + 4
    EXPECT_TRUE(bits.GetBit(100));
    EXPECT_FALSE(bits.GetBit(99));
    EXPECT_FALSE(bits.GetBit(101)); // above Count
    // A negative index reads as false rather than failing.
    EXPECT_FALSE(bits.GetBit(-1));

    bits.SetBit(20, true);
    EXPECT_EQ(bits.Count(), 100);
    EXPECT_TRUE(bits.GetBit(20));

    // Clearing a bit neither shrinks Count nor changes its neighbours.
    bits.SetBit(100, false);
    EXPECT_FALSE(bits.GetBit(100));
    EXPECT_EQ(bits.Count(), 100);
}

TEST(BitField, GrowthDeltaDependsOnPresentCapacity) {
    struct Step {
        int32_t index;
        int32_t capacity;
    };
    // 0 bytes: +4; above 8 bytes: +16; above 64 bytes: + a quarter. Always from the
    // needed byte, not from the old capacity.
    const Step steps[] = {{0, 4},    {31, 4},    {32, 8},     {64, 12},   {96, 28},
                          {600, 91}, {728, 113}, {1000, 153}, {1223, 153}};
    // Trace: bit 32 needs byte 4 at capacity 4, so it grows by 4 to 8. Bit 64 needs byte 8, and 8
    // is not above 8, so 12. Bit 96 needs byte 12 at capacity 12, so +16 gives 28. Bit 600 needs
    // byte 75 at 28, so 91. Bit 728 needs byte 91 at 91, so +22 (91 / 4) gives 113. Bit 1000 needs
    // byte 125 at 113, so +28 gives 153. Byte 152, for bit 1223, already fits.
    TBitField bits;
    for (const Step& s : steps) {
        bits.SetBit(s.index, true);
        EXPECT_EQ(bits.Capacity(), s.capacity) << "after bit " << s.index;
    }
    for (const Step& s : steps)
        EXPECT_TRUE(bits.GetBit(s.index)) << s.index;
    // Bits never set between set indices stay false after every reallocation.
    EXPECT_FALSE(bits.GetBit(33));
    EXPECT_FALSE(bits.GetBit(1222));

    // Clear releases the storage, so capacity returns to 0 and every read is false.
    bits.Clear();
    EXPECT_EQ(bits.Count(), 0);
    EXPECT_EQ(bits.Capacity(), 0);
    EXPECT_FALSE(bits.GetBit(0));
    EXPECT_FALSE(bits.GetBit(1000));
}

TEST(BitField, BitOrderIsLeastSignificantFirstWithinEachByte) {
    // Every third bit is set across eight bytes, so set and clear bits fall unevenly inside each
    // byte. Reading all 64 back catches a bit stored in a neighbour's place.
    TBitField bits;
    for (int i = 0; i < 64; ++i)
        bits.SetBit(i, (i % 3) == 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bits.GetBit(i), (i % 3) == 0) << i;
}

// ---------------------------------------------------------------------------
// Thread priority

namespace {
// Reads the nice value of the calling thread only: the thread id from SYS_gettid goes to
// getpriority with PRIO_PROCESS, which on Linux addresses that single thread.
int ThreadNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}
} // namespace

TEST(ThreadPriority, ChangesTheCallingThreadAndRestoresOnce) {
    // Runs on its own thread so the test process keeps its priority whatever happens.
    std::thread worker([] {
        const int before = ThreadNice();
        TPriorityState state;
        // Only the thread's value moves: ThreadChanged is set, ProcessChanged stays false, and the
        // nice value from before is kept in the state for the restore.
        ChangeThreadPriority(state, -1);
        ASSERT_TRUE(state.ThreadChanged);
        EXPECT_FALSE(state.ProcessChanged);
        EXPECT_EQ(state.OldThreadPriority, before);
        // Priorities map to fixed nice values (below normal is 5), whatever the
        // process started with.
        EXPECT_EQ(ThreadNice(), 5);

        // The restore puts back the saved nice value and clears ThreadChanged, so the state has
        // nothing left to undo.
        RestorePriority(state);
        EXPECT_FALSE(state.ThreadChanged);
        EXPECT_EQ(ThreadNice(), before);

        // Restoring again must not touch the priority set in between.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), before + 2);
        // With ThreadChanged already false, a second restore does nothing, and the value set by
        // hand stays.
        RestorePriority(state);
        EXPECT_EQ(ThreadNice(), before + 2);
    });
    worker.join();
}

// ---------------------------------------------------------------------------
// Small value helpers

TEST(ValueHelpers, IfThenAndBitText) {
    // IfThen helpers pick the second argument when true and the third when false. BoolToBitText
    // writes "1" or "0".
    EXPECT_EQ(IfThenInt(true, 3, 7), 3);
    EXPECT_EQ(IfThenInt(false, 3, 7), 7);
    EXPECT_EQ(IfThenVariant(true, QVariant(QStringLiteral("a")), QVariant(2)), QVariant(QStringLiteral("a")));
    EXPECT_EQ(IfThenVariant(false, QVariant(QStringLiteral("a")), QVariant(2)), QVariant(2));
    EXPECT_EQ(BoolToBitText(true), QStringLiteral("1"));
    EXPECT_EQ(BoolToBitText(false), QStringLiteral("0"));
}

namespace {
// Counts destructions, and through watched lets the destructor see whether the caller's pointer
// was already null. noexcept(false) is needed because destructors are noexcept by default, and a
// throw from one would end the program.
struct Tracked {
    static inline int destroyed = 0;
    static inline Tracked** watched = nullptr;
    static inline bool referenceWasNullInDestructor = false;
    bool throwOnDestroy = false;
    ~Tracked() noexcept(false) {
        ++destroyed;
        if (watched)
            referenceWasNullInDestructor = (*watched == nullptr);
        if (throwOnDestroy)
            throw std::runtime_error("destructor failed");
    }
};
} // namespace

TEST(ValueHelpers, SafeFreeAndNilClearsFirstAndSwallowsDestructorErrors) {
    Tracked::destroyed = 0;
    Tracked* p = nullptr;
    // A null pointer is left alone and nothing is destroyed.
    SafeFreeAndNil(p); // nothing to free
    EXPECT_EQ(Tracked::destroyed, 0);

    p = new Tracked;
    p->throwOnDestroy = true;
    Tracked::watched = &p;
    // The destructor throws, yet nothing escapes. The pointer is null afterwards, the object was
    // destroyed once, and it was already null inside the destructor, so it is cleared before the
    // delete.
    EXPECT_NO_THROW(SafeFreeAndNil(p));
    Tracked::watched = nullptr;
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_TRUE(Tracked::referenceWasNullInDestructor);
}

TEST(ValueHelpers, TryStrToCardinalBounds) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // 4294967295 is the largest value that fits, and one more fails. A minus sign, an empty text,
    // a trailing letter or 20 digits all fail too, and each failure leaves the 77 in place.
    const Case cases[] = {{"0", true, 0},           {"4294967295", true, 4294967295u},
                          {"4294967296", false, 0}, {"-1", false, 0},
                          {"123", true, 123},       {"", false, 0},
                          {"12a", false, 0},        {"99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        uint32_t v = 77;
        EXPECT_EQ(TryStrToCardinal(QString::fromLatin1(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 77u) << c.text;
    }
    EXPECT_EQ(StrToCardinal(QStringLiteral("4294967295")), 4294967295u);
    // The throwing form raises EConvertError for text the Try form rejects.
    EXPECT_THROW(StrToCardinal(QStringLiteral("-1")), EConvertError);
}

TEST(ValueHelpers, WorkingSetIsTheResidentSetInBytes) {
    const uint64_t ws = GetProcessWorkingSet();
    // A running Qt test program holds at least a megabyte; the value is in bytes, so
    // it is a multiple of the page size.
    EXPECT_GT(ws, 1u << 20);
    EXPECT_EQ(ws % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)), 0u);

    const QString dir = zctest::MakeSubDir(QStringLiteral("statm"));
    const QString good = zctest::WriteFileBytes(dir + QStringLiteral("/good"), "100 25 3 1 0 4 0\n");
    // The second field of a statm line counts resident pages, so "100 25 ..." gives 25 times the
    // page size, for example 25 × 4096 = 102400 bytes with 4 KiB pages.
    EXPECT_EQ(osSysUtilsDetail::ReadWorkingSetFromStatm(good),
              25u * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
    const QString bad = zctest::WriteFileBytes(dir + QStringLiteral("/bad"), "100\n");
    // A line with one field and a missing file both raise EOSError rather than returning zero.
    EXPECT_THROW(osSysUtilsDetail::ReadWorkingSetFromStatm(bad), EOSError);
    EXPECT_THROW(osSysUtilsDetail::ReadWorkingSetFromStatm(dir + QStringLiteral("/missing")), EOSError);
}

// ---------------------------------------------------------------------------
// Streams and files

TEST(Streams, RoundTripsBytesAndReadsUtf16Text) {
    // The bytes are stored as given, including the NULs. Read as 16-bit little-endian text, the
    // six bytes make three characters, "ABC".
    const QByteArray bytes("A\0B\0C\0", 6);
    std::unique_ptr<QBuffer> stream = AnsiStringToStream(bytes);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(MemoryStreamToText(*stream), QStringLiteral("ABC"));

    stream->seek(4);
    // The whole buffer is returned whatever the position was (here 4), and the position is left at
    // 0.
    EXPECT_EQ(MemoryStreamToAnsiString(*stream), bytes);
    EXPECT_EQ(stream->pos(), 0);

    // An odd byte count drops the last half character; 16-bit characters are little-endian.
    auto odd = AnsiStringToStream(QByteArray("\xAC\x20x", 3));
    // Bytes 0xAC and 0x20 form one little-endian unit, 0x20AC; the lone "x" is the half character
    // that is dropped.
    EXPECT_EQ(MemoryStreamToText(*odd), QString(QChar(0x20AC)));
}

TEST(Files, LoadFileAsASCIIText) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("ascii"));
    // Bytes are kept as they are, line ends included. An empty file gives a null QString, a byte
    // above 127 becomes "?", and a missing file raises EOSError.
    EXPECT_EQ(LoadFileAsASCIIText(zctest::WriteFileBytes(dir + QStringLiteral("/a.svg"), "<svg/>\r\n")),
              QStringLiteral("<svg/>\r\n"));
    EXPECT_EQ(LoadFileAsASCIIText(zctest::WriteFileBytes(dir + QStringLiteral("/empty"), QByteArray())),
              QString());
    EXPECT_EQ(LoadFileAsASCIIText(zctest::WriteFileBytes(dir + QStringLiteral("/hi"), "a\xE9z")),
              QStringLiteral("a?z"));
    EXPECT_THROW(LoadFileAsASCIIText(dir + QStringLiteral("/missing")), EOSError);
}

TEST(Files, SaveAnsiStringToFileReplacesWholeFile) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("save"));
    const QString name = dir + QStringLiteral("/data.bin");
    // The old file holds 1000 bytes, so a save that kept the old length would leave a tail of x's
    // after the 7 new bytes.
    zctest::WriteFileBytes(name, QByteArray(1000, 'x'));
    const QByteArray bytes("\x00\x01\xFFtext", 7);
    SaveAnsiStringToFile(bytes, name);
    EXPECT_EQ(zctest::ReadFileBytes(name), bytes);
    // Listing hidden files too shows that the save leaves no temporary or spare file beside the
    // target.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.bin")});
    EXPECT_THROW(SaveAnsiStringToFile(bytes, dir + QStringLiteral("/no/such/folder/x.bin")), EOSError);
}

TEST(Files, TempNamesAreUniqueAndNotCreated) {
    // A GUID text is 8-4-4-4-12 upper-case hex digits in braces. Two calls must differ.
    const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(guid.match(NewGUIDText()).hasMatch()) << NewGUIDText().toStdString();
    EXPECT_NE(NewGUIDText(), NewGUIDText());

    const QString folder = GetTempFolder();
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    struct Case {
        const char* ext;
        const char* suffix;
    };
    // "txt" and ".txt" both end the name in ".txt", and an empty extension adds no dot at all.
    const Case cases[] = {{"txt", ".txt"}, {".txt", ".txt"}, {"", ""}};
    for (const Case& c : cases) {
        const QString name = CreateTempFileName(QString::fromLatin1(c.ext));
        ASSERT_TRUE(name.startsWith(folder)) << name.toStdString();
        const QString rest = name.mid(folder.size());
        // Drops the suffix so that the rest must be exactly one GUID text right after the temp
        // folder.
        const QString guidPart = rest.left(rest.size() - int(strlen(c.suffix)));
        EXPECT_TRUE(guid.match(guidPart).hasMatch()) << name.toStdString();
        EXPECT_TRUE(rest.endsWith(QLatin1String(c.suffix)));
        // Only a name is made; no file is created.
        EXPECT_FALSE(QFileInfo::exists(name));
    }
}

TEST(Files, GetUniqueFileNameSkipsExistingNames) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("unique"));
    zctest::WriteFileBytes(dir + QStringLiteral("/log-000000.txt"), "x");
    QString name = QStringLiteral("stale");
    // Numbers have six digits and start at 000000. That name is taken by the file written above,
    // so the next one free is 000001, and it is not created.
    ASSERT_TRUE(GetUniqueFileName(dir, QStringLiteral("log"), QStringLiteral("txt"), false, name));
    EXPECT_EQ(name, dir + QStringLiteral("/log-000001.txt"));
    EXPECT_FALSE(QFileInfo::exists(name));

    // Without an extension no dot is added; a trailing delimiter of the folder is kept single.
    ASSERT_TRUE(GetUniqueFileName(dir + QLatin1Char('/'), QStringLiteral("log"), QString(), false, name));
    EXPECT_EQ(name, dir + QStringLiteral("/log-000000"));
}

TEST(Files, GetUniqueFileNameCreatesTheFolderOnlyWhenAsked) {
    const QString base = zctest::MakeSubDir(QStringLiteral("unique2"));
    const QString folder = base + QStringLiteral("/a/b");
    QString name = QStringLiteral("stale");
    // With the folder missing and no leave to create it, the call fails, clears the name and
    // creates nothing.
    EXPECT_FALSE(GetUniqueFileName(folder, QStringLiteral("p"), QStringLiteral("dat"), false, name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Allowed to create the folder, the call makes both levels a/b yet still creates no file in
    // them.
    ASSERT_TRUE(GetUniqueFileName(folder, QStringLiteral("p"), QStringLiteral("dat"), true, name));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(name, folder + QStringLiteral("/p-000000.dat"));
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST(Shell, ExecuteFilePassesParametersAsArgumentsWithoutAShell) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("shell"));
    const QString out = dir + QStringLiteral("/args.txt");
    const QString marker = dir + QStringLiteral("/injected");
    const QString script = dir + QStringLiteral("/record.sh");
    // The script writes each argument on its own line into a temporary file and then moves it into
    // place. The output appears only when complete, so waiting for it to exist is enough.
    zctest::WriteFileBytes(
        script, QStringLiteral(
                    "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"%1.tmp\"\nmv \"%1.tmp\" \"%1\"\n")
                    .arg(out)
                    .toUtf8());
    // Owner rights alone, execute included, let the script be started directly as a program.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The quoted words must arrive as one argument. ";touch" and the marker path must arrive as
    // two plain arguments; a shell would have run touch and created the marker.
    const QString params = QStringLiteral("one \"two words\" ;touch %1").arg(marker);
    // A result above 32 means the program was started; the start is not waited for, hence the wait
    // for the output file.
    EXPECT_GT(ShellExecuteFile(script, params, 1), 32);
    ASSERT_TRUE(zctest::WaitUntil([&] { return QFileInfo::exists(out); }));
    EXPECT_EQ(zctest::ReadFileBytes(out),
              QStringLiteral("one\ntwo words\n;touch\n%1\n").arg(marker).toUtf8());
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A program without parameters is started with none.
    QFile::remove(out);
    EXPECT_GT(ShellExecuteFile(script, QString(), 1), 32);
    ASSERT_TRUE(zctest::WaitUntil([&] { return QFileInfo::exists(out); }));
    // With no parameters the loop writes nothing, so the output file is empty.
    EXPECT_EQ(zctest::ReadFileBytes(out), QByteArray());

    // An empty or missing program, and an empty or missing folder to explore, give 0 instead of
    // starting anything.
    EXPECT_EQ(ShellExecuteFile(QString(), QStringLiteral("x"), 1), 0);
    EXPECT_EQ(ShellExecuteFile(dir + QStringLiteral("/missing-program"), QStringLiteral("x"), 1), 0);
    EXPECT_EQ(ShellExplore(dir + QStringLiteral("/missing-folder")), 0);
    EXPECT_EQ(ShellExplore(QString()), 0);
}

// ---------------------------------------------------------------------------
// Command line

class CommandLine : public ::testing::Test {
protected:
    // "/lang" appears twice, with different case in its values, and "/machinex" starts like
    // "/machine", so the lookups below meet these traps. TearDown clears the list so other tests
    // see no switches.
    void SetUp() override {
        SetCommandLineArguments(QStringList{QStringLiteral("/Machine=Mill2"), QStringLiteral("/machinex=1"),
                                            QStringLiteral("/SUT"), QStringLiteral("/lang=De"),
                                            QStringLiteral("/empty="), QStringLiteral("/lang=It")});
    }
    void TearDown() override { SetCommandLineArguments(QStringList()); }
};

TEST_F(CommandLine, ReadCommandLineSwitchCases) {
    struct Case {
        QStringList args;
        const char* sw;
        int mode;
        bool found;
        const char* value;
    };
    const QString untouched = QStringLiteral("untouched");
    // The switch name matches without regard to case, but only whole: "/machinex" is no
    // "/machine". Mode 0 keeps the value's case, 1 lowers it and 2 raises it. The value is
    // everything after the first "=", a switch without one gives an empty value, the first of
    // repeated switches wins, and a miss leaves the output untouched.
    const Case cases[] = {
        {{QStringLiteral("/Machine=Mill2")}, "/machine", 0, true, "Mill2"},
        {{QStringLiteral("/Machine=Mill2")}, "/machine", 1, true, "mill2"},
        {{QStringLiteral("/Machine=Mill2")}, "/machine", 2, true, "MILL2"},
        {{QStringLiteral("/machine")}, "/machine", 0, true, ""},
        {{QStringLiteral("/machinex=1")}, "/machine", 0, false, "untouched"},
        {{QStringLiteral("/machine=a=b")}, "/machine", 0, true, "a=b"},
        {{QStringLiteral("/machine=")}, "/machine", 0, true, ""},
        {{QStringLiteral("/x"), QStringLiteral("/machine=first"), QStringLiteral("/machine=second")},
         "/machine",
         0,
         true,
         "first"},
        {{}, "/machine", 0, false, "untouched"},
    };
    for (const Case& c : cases) {
        SetCommandLineArguments(c.args);
        QString value = untouched;
        EXPECT_EQ(ReadCommandLineSwitch(QString::fromLatin1(c.sw), value, c.mode), c.found)
            << c.args.join(' ').toStdString();
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.args.join(' ').toStdString();
    }
}

TEST_F(CommandLine, HasSwitchAndLowerCasedValue) {
    EXPECT_TRUE(HasCommandLineSwitch(QStringLiteral("/sut")));
    // HasCommandLineSwitch finds only a switch written without a value; "/su" is no match for
    // "/SUT".
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("/machine"))); // only with a value
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("/su")));

    QString value;
    // Of the two "/lang" switches the first wins, and its value comes back lower-cased: "De" gives
    // "de".
    EXPECT_TRUE(GetCommandLineSwitchValue(QStringLiteral("/lang"), value));
    EXPECT_EQ(value, QStringLiteral("de"));
    EXPECT_TRUE(GetCommandLineSwitchValue(QStringLiteral("/sut"), value));
    EXPECT_EQ(value, QString());
}

TEST_F(CommandLine, ArgvFormSkipsTheProgramName) {
    const char* argv[] = {"/usr/bin/zelvanecnc", "/ddsm", "/machine=Lathe"};
    // The first argv entry is the program path and is skipped, so it never counts as a switch.
    SetCommandLineArguments(3, argv);
    EXPECT_EQ(GetCommandLineArguments(),
              (QStringList{QStringLiteral("/ddsm"), QStringLiteral("/machine=Lathe")}));
    EXPECT_TRUE(HasCommandLineSwitch(QStringLiteral("/ddsm")));
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("/usr/bin/zelvanecnc")));
}

// ---------------------------------------------------------------------------
// Text

TEST(Text, ExtractToken) {
    struct Case {
        const char* text;
        const char* sep;
        const char* head;
        const char* rest;
    };
    // The text is split at the first separator, which may be several characters. Both head and
    // rest are trimmed. With no separator everything goes to the head, and an empty text gives two
    // empty strings, replacing "stale".
    const Case cases[] = {
        {" a , b , c ", ",", "a", "b , c"}, {"  alone  ", ",", "alone", ""}, {"key=", "=", "key", ""},
        {"=value", "=", "", "value"},       {"a::b", "::", "a", "b"},        {"", ",", "", ""},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        QString head = QStringLiteral("stale");
        ExtractToken(text, QString::fromLatin1(c.sep), head);
        EXPECT_EQ(head, QString::fromLatin1(c.head)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.rest)) << c.text;
    }
}

TEST(Text, PathsAndLineBreaks) {
    // One delimiter is added when none ends the path, and an empty path stays empty instead of
    // becoming the root. RemoveTrailingPathDelimiter removes only one ("/a//" becomes "/a/").
    EXPECT_EQ(NormalizeFolderPath(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(NormalizeFolderPath(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(NormalizeFolderPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(NormalizeFolderPath(QString()), QString()); // never the root
    EXPECT_EQ(RemoveTrailingPathDelimiter(QStringLiteral("/a/b/")), QStringLiteral("/a/b"));
    EXPECT_EQ(RemoveTrailingPathDelimiter(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(RemoveTrailingPathDelimiter(QStringLiteral("/a//")), QStringLiteral("/a/"));
    // Every leading backslash goes, however many; a text of nothing else becomes empty.
    EXPECT_EQ(RemoveLeadingBackslashes(QStringLiteral("\\\\\\server\\x\\")), QStringLiteral("server\\x\\"));
    EXPECT_EQ(RemoveLeadingBackslashes(QStringLiteral("\\\\")), QString());

    QString text = QStringLiteral("line\r\n\n\r\n");
    // Any run of CR and LF at the end goes. Inner breaks and the space before the last break stay,
    // and a text of only a break becomes empty.
    TrimTrailingLineBreaks(text);
    EXPECT_EQ(text, QStringLiteral("line"));
    text = QStringLiteral("a\nb \n");
    TrimTrailingLineBreaks(text);
    EXPECT_EQ(text, QStringLiteral("a\nb "));
    text = QStringLiteral("\r\n");
    TrimTrailingLineBreaks(text);
    EXPECT_EQ(text, QString());
}

TEST(Text, ScanFormattedTextFillsTypedOutputs) {
    int32_t i = 0;
    QString s;
    double d = 0;
    // Each "%" and letter pair fills the output in the same place: %i a 32-bit int, %s a word, %d
    // a double. Leading spaces in the text are skipped, and the result counts the fields filled.
    EXPECT_EQ(ScanFormattedText(QStringLiteral("   12 abc 3.5"), QStringLiteral("%i %s %d"), {&i, &s, &d}),
              3);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(s, QStringLiteral("abc"));
    EXPECT_EQ(d, 3.5);

    long double e = 0;
    float f = 0;
    // Spaces between pairs in the format are optional. %e fills a long double and %f a float, and
    // text after the last field is ignored.
    EXPECT_EQ(
        ScanFormattedText(QStringLiteral("1e-3  -2.25 trailing words"), QStringLiteral("%e%f"), {&e, &f}), 2);
    EXPECT_EQ(e, 1e-3L);
    EXPECT_EQ(f, -2.25f);

    // A null text output reads the field without storing it.
    EXPECT_EQ(ScanFormattedText(QStringLiteral("skip 7"), QStringLiteral("%s %i"),
                                {static_cast<QString*>(nullptr), &i}),
              2);
    EXPECT_EQ(i, 7);
}

TEST(Text, ScanFormattedTextFailures) {
    int32_t i = -1;
    QString s = QStringLiteral("old");
    double d = -1;
    struct Case {
        const char* text;
        const char* format;
    };
    // Every failure returns 0, whether the format is bad, the outputs do not match it, or a field
    // is missing or out of range.
    const Case cases[] = {
        {"12 abc 3.5", "%i %s %x"},     // unknown letter
        {"12 abc 3.5", "%i %s"},        // two pairs, three outputs
        {"12 abc 3.5", "%I %s %d"},     // upper case
        {"12 abc 3.5", ""},             // empty
        {"12 abc 3.5", "%i %s %"},      // odd length
        {"12 abc 3.5", "i% %s %d"},     // not a pair
        {"12 abc", "%i %s %d"},         // missing field
        {"x abc 3.5", "%i %s %d"},      // not an integer
        {"1 abc 3,5", "%i %s %d"},      // comma is not a decimal point
        {"1 2.5 x", "%i %d %s"},        // letter does not match the output type
        {"1 x inf", "%i %s %d"},        // words are not numbers
        {"2147483648 x 1", "%i %s %d"}, // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanFormattedText(QString::fromLatin1(c.text), QString::fromLatin1(c.format), {&i, &s, &d}),
                  0)
            << c.text << " / " << c.format;
    long double e = 0;
    float f = 0;
    EXPECT_EQ(ScanFormattedText(QStringLiteral("nan 1"), QStringLiteral("%e %f"), {&e, &f}), 0);
    // 1e39 is beyond the largest float, so %f rejects it.
    EXPECT_EQ(ScanFormattedText(QStringLiteral("1 1e39"), QStringLiteral("%e %f"), {&e, &f}),
              0); // beyond float
    EXPECT_FALSE(IsValidScanFormat(QStringLiteral("%i %s %x")));
    // Spaces around and between pairs do not make a format invalid.
    EXPECT_TRUE(IsValidScanFormat(QStringLiteral(" %i%s  %d ")));

    // Outputs filled before the failure keep their new values.
    i = 0;
    s = QStringLiteral("old");
    // Failure is not all-or-nothing: 5 and "new" were stored before "nan?" failed as a double.
    EXPECT_EQ(ScanFormattedText(QStringLiteral("5 new nan?"), QStringLiteral("%i %s %d"), {&i, &s, &d}), 0);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(s, QStringLiteral("new"));
}

TEST(Text, BytesAndHexPairs) {
    // The most significant byte comes first: 0x12345678 gives 0x12, 0x34, 0x56, 0x78.
    EXPECT_EQ(CardinalToAnsiBytes(0x12345678u), QByteArray("\x12\x34\x56\x78", 4));
    EXPECT_EQ(CardinalToAnsiBytes(0u), QByteArray(4, '\0'));
    // Each pair of hex digits gives one character code, in either case, so "4a6B7" gives "Jk" and
    // drops the odd last digit. A non-hex digit or a minus sign raises EConvertError.
    EXPECT_EQ(HexPairsToText(QStringLiteral("414243")), QStringLiteral("ABC"));
    EXPECT_EQ(HexPairsToText(QStringLiteral("4a6B7")), QStringLiteral("Jk")); // odd tail ignored
    EXPECT_EQ(HexPairsToText(QStringLiteral("FF")), QString(QChar(0xFF)));
    EXPECT_EQ(HexPairsToText(QString()), QString());
    EXPECT_THROW(HexPairsToText(QStringLiteral("41G2")), EConvertError);
    EXPECT_THROW(HexPairsToText(QStringLiteral("-1")), EConvertError);
}

// ---------------------------------------------------------------------------
// Colours

TEST(Colours, SwapRedBlue) {
    struct Case {
        int32_t color;
        int32_t swapped;
        int32_t swappedSigned;
    };
    // For values that fit in 24 bits both functions swap the low and high bytes. Beyond that
    // SwapRedBlue keeps only 24 bits, while the signed form carries the high bits through its
    // division and remainder, as the -1 case shows.
    const Case cases[] = {
        {0x000000FF, 0x00FF0000, 0x00FF0000},
        {0x00123456, 0x00563412, 0x00563412},
        {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
        {0x12345678, 0x00785634, 0x12345678 / 65536 + 0x56 * 256 + 0x78 * 65536},
        // -1 / 65536 = 0, (-1 % 65536) / 256 = 0, (-1 % 256) * 65536 = -65536
        {-1, 0x00FFFFFF, -65536},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwapRedBlue(c.color), c.swapped) << std::hex << c.color;
        EXPECT_EQ(SwapRedBlueSigned(c.color), c.swappedSigned) << std::hex << c.color;
    }
    // On non-negative values no larger than 0xFFFFFF the two functions must agree.
    for (int32_t v : {0, 1, 0x00ABCDEF, 0x00FF00FF, 16777215})
        EXPECT_EQ(SwapRedBlueSigned(v), SwapRedBlue(v)) << v;
}

TEST(Colours, ColorToHexRGB) {
    // A colour keeps red in its low byte, and the text is written red first, so 0x000A0B0C gives
    // "0C0B0A".
    EXPECT_EQ(ColorToHexRGB(0x000000FF), QStringLiteral("FF0000")); // pure red (red in the low byte)
    EXPECT_EQ(ColorToHexRGB(0x00FF0000), QStringLiteral("0000FF"));
    EXPECT_EQ(ColorToHexRGB(0x000A0B0C), QStringLiteral("0C0B0A"));
    EXPECT_EQ(ColorToHexRGB(0), QStringLiteral("000000"));

    // A value with 0xFF in its top byte names a system colour by the index in its low byte. It has
    // no RGB of its own, and without a GUI application it converts to 0.
    const TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        EXPECT_EQ(ColorToRGB(clBtnFace), 0); // no palette to ask
        GTEST_SKIP() << "system colours need a GUI application";
    }
    // System colours resolve through the application palette.
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    pal.setColor(QPalette::Highlight, QColor(0xAB, 0xCD, 0xEF));
    // The application palette is saved and restored at the end. The checks use EXPECT, so a
    // mismatch still reaches the restore and leaves later tests the usual palette.
    const QPalette saved = QGuiApplication::palette();
    QGuiApplication::setPalette(pal);
    const TColor clHighlight = static_cast<TColor>(0xFF00000Du);
    const TColor clWindowFrame = static_cast<TColor>(0xFF000006u);
    // Index 1 takes the palette's Window colour and 0x0D Highlight. Button face (0x0F) and window
    // frame (0x06) come from Button and Shadow, packed red-low like any other colour.
    EXPECT_EQ(ColorToHexRGB(static_cast<TColor>(0xFF000001u)), QStringLiteral("123456"));
    EXPECT_EQ(ColorToHexRGB(clHighlight), QStringLiteral("ABCDEF"));
    const QColor face = pal.color(QPalette::Button);
    EXPECT_EQ(ColorToRGB(clBtnFace), face.red() | (face.green() << 8) | (face.blue() << 16));
    const QColor frame = pal.color(QPalette::Shadow);
    EXPECT_EQ(ColorToRGB(clWindowFrame), frame.red() | (frame.green() << 8) | (frame.blue() << 16));
    QGuiApplication::setPalette(saved);
}

// ---------------------------------------------------------------------------
// Mouse messages and integer arrays

namespace {
// Records the type of every event it receives and accepts each one, so a test can see what got
// through and in what order.
class EventRecorder : public QObject {
public:
    QList<QEvent::Type> seen;
    bool event(QEvent* e) override {
        seen << e->type();
        return true;
    }
};
} // namespace

TEST(MouseMessages, FlushRemovesOnlyPendingMouseEvents) {
    EventRecorder target;
    const QPointF at(1, 1);
    QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &target, new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                                         Qt::NoButton, Qt::NoModifier));
    // The flush removes mouse events already posted, press, move and release alike, but not the
    // User event between them.
    FlushMouseMessages();
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(target.seen, QList<QEvent::Type>{QEvent::User});
}

namespace {
// One turn of the event loop: it waits once, delivers what is queued and leaves.
void TurnEventLoop() {
    // The quit is queued behind the events already posted, so exec delivers those and then
    // returns.
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

QMouseEvent* NewPress() {
    const QPointF at(1, 1);
    return new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}
} // namespace

// Input queued before the flush is dropped when the loop delivers it; the loop's next
// turn delivers input again, and other events are never touched.
TEST(MouseMessages, FlushDropsQueuedInputUntilTheLoopTurns) {
    EventRecorder target;
    QCoreApplication::postEvent(&target, NewPress());
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // Touch and wheel events count as input as well and are dropped. Only the User event gets
    // through.
    QCoreApplication::postEvent(&target, new QTouchEvent(QEvent::TouchBegin));
    QCoreApplication::postEvent(&target,
                                new QWheelEvent(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120),
                                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    FlushMouseMessages();
    TurnEventLoop();
    EXPECT_EQ(target.seen, QList<QEvent::Type>{QEvent::User});

    target.seen.clear();
    // This empty turn ends the drop the flush started, so the press and touch posted after it are
    // delivered in order.
    TurnEventLoop();
    QCoreApplication::postEvent(&target, NewPress());
    QCoreApplication::postEvent(&target, new QTouchEvent(QEvent::TouchEnd));
    TurnEventLoop();
    EXPECT_EQ(target.seen, (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::TouchEnd}));
}

// A second flush while the first is pending starts the wait anew.
TEST(MouseMessages, FlushAgainExtendsTheDrop) {
    EventRecorder target;
    FlushMouseMessages();
    TurnEventLoop();
    // The second flush comes after a turn and starts the drop again, so the press posted after it
    // is dropped in the next turn. One more turn then lets input through.
    FlushMouseMessages();
    QCoreApplication::postEvent(&target, NewPress());
    TurnEventLoop();
    EXPECT_TRUE(target.seen.isEmpty());
    TurnEventLoop();
    QCoreApplication::postEvent(&target, NewPress());
    TurnEventLoop();
    EXPECT_EQ(target.seen, QList<QEvent::Type>{QEvent::MouseButtonPress});
}

// A busy wait that serves events without ever letting the loop wait (the compile wait)
// still gets input again after the turns that deliver what was queued before the flush:
// a button pressed then must work.
TEST(MouseMessages, ALoopThatNeverWaitsDeliversInputAgainAfterTheQueuedTurns) {
    EventRecorder target;
    QCoreApplication::postEvent(&target, NewPress());
    FlushMouseMessages();
    // processEvents never waits. After three such calls the flush is no longer pending, and the
    // next press is delivered.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(target.seen.isEmpty());
    EXPECT_FALSE(MouseMessagesFlushPending());
    QCoreApplication::postEvent(&target, NewPress());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(target.seen, QList<QEvent::Type>{QEvent::MouseButtonPress});
}

// Arrays count as the same only with equal length and equal values in the same order; two empty
// arrays are the same.
TEST(IntegerArrays, SameIntegerArrays) {
    const std::vector<int32_t> a{1, 2, 3};
    EXPECT_TRUE(SameIntegerArrays(a, a));
    EXPECT_TRUE(SameIntegerArrays(a, std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(SameIntegerArrays(a, std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(SameIntegerArrays(a, std::vector<int32_t>{1, 3, 2}));
    EXPECT_TRUE(SameIntegerArrays(std::vector<int32_t>{}, std::vector<int32_t>{}));
}
