// The program's log file: rotation at the size cap, the files kept, whole lines from
// several threads, the line format and the message handler that feeds it.

#include "osCoreLog.h"
#include "osLogFile.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened reads as empty, so a rotated file that does not exist yields no
// lines.
QByteArray ReadAll(const QString& FileName) {
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One trailing newline is chopped before splitting so the last line does not add an empty entry;
// an empty or missing file gives an empty list.
QList<QByteArray> Lines(const QString& FileName) {
    QByteArray all = ReadAll(FileName);
    if (all.endsWith('\n'))
        all.chop(1);
    return all.isEmpty() ? QList<QByteArray>() : all.split('\n');
}

// A line of exactly Size bytes with its end: "<tag>" padded with dots.
QByteArray LineOf(const char* Tag, int Size) {
    // Size counts the newline that ends the line in the file, so the text is Size - 1 bytes: "a"
    // with 31 dots for LineOf("a", 33).
    QByteArray line(Tag);
    line.append(QByteArray(Size - 1 - line.size(), '.'));
    return line;
}

TEST(LogFile, RotatesBeforeTheLineThatWouldPassTheCap) {
    const QString name = zctest::MakeSubDir(QStringLiteral("rotate")) + QStringLiteral("/log/app.log");
    // A cap of 100 bytes per file and three rotated files, as the checks below bear out.
    TLogFile log(100, 3);
    ASSERT_TRUE(log.Open(name)); // creates the folder
    log.WriteLine(LineOf("a", 33));
    log.WriteLine(LineOf("b", 33));
    // 33 + 33 + 34 = 100 equals the cap, so the file rotates only when a line would take it past
    // the cap.
    log.WriteLine(LineOf("c", 34)); // exactly at the cap: still one file
    EXPECT_FALSE(QFileInfo::exists(name + QStringLiteral(".1")));
    log.WriteLine(LineOf("d", 33)); // 133 > 100: the old lines move to ".1"
    EXPECT_EQ(Lines(name), QList<QByteArray>{LineOf("d", 33)});
    EXPECT_EQ(Lines(name + QStringLiteral(".1")),
              (QList<QByteArray>{LineOf("a", 33), LineOf("b", 33), LineOf("c", 34)}));

    // A line longer than the cap still gets written, alone in its file.
    log.WriteLine(LineOf("big", 150));
    // The 150-byte line went past the cap, so "d" moved to ".1" and "a" to "c" to ".2".
    EXPECT_EQ(Lines(name), QList<QByteArray>{LineOf("big", 150)});
    log.WriteLine(LineOf("e", 10));
    EXPECT_EQ(Lines(name), QList<QByteArray>{LineOf("e", 10)});
    EXPECT_EQ(Lines(name + QStringLiteral(".1")), QList<QByteArray>{LineOf("big", 150)});
    EXPECT_EQ(Lines(name + QStringLiteral(".2")), QList<QByteArray>{LineOf("d", 33)});
    // "e" rotated once more, so "a" to "c" are now in ".3", the last file kept.
    EXPECT_EQ(Lines(name + QStringLiteral(".3")).size(), 3);
    log.Close();

    // Opened again, what the file holds already counts towards the cap: 10 + 95 > 100.
    ASSERT_TRUE(log.Open(name));
    // After reopening, the file holds "e" (10 bytes); 10 + 95 = 105 > 100 rotates it. Each file
    // moves up one place and the old ".3" falls off the end.
    log.WriteLine(LineOf("f", 95));
    EXPECT_EQ(Lines(name), QList<QByteArray>{LineOf("f", 95)});
    EXPECT_EQ(Lines(name + QStringLiteral(".1")), QList<QByteArray>{LineOf("e", 10)});
    EXPECT_EQ(Lines(name + QStringLiteral(".3")), QList<QByteArray>{LineOf("d", 33)}); // "a" to "c" dropped
}

TEST(LogFile, KeepsOnlyTheNewestRotatedFiles) {
    const QString name = zctest::MakeSubDir(QStringLiteral("kept")) + QStringLiteral("/app.log");
    constexpr int kKept = 3;
    // Each line is 12 digits plus its newline, 13 bytes, and two lines would be 26 > 20, so every
    // line after the first rotates the previous one into ".1".
    TLogFile log(20, kKept);
    ASSERT_TRUE(log.Open(name));
    // One line a file: line i ends in file (9 - i) after ten lines.
    for (int i = 0; i < 10; ++i)
        log.WriteLine(QByteArray::number(i).repeated(12));
    EXPECT_EQ(Lines(name), QList<QByteArray>{QByteArray("9").repeated(12)});
    for (int k = 1; k <= kKept; ++k)
        EXPECT_EQ(Lines(name + QStringLiteral(".%1").arg(k)),
                  QList<QByteArray>{QByteArray::number(9 - k).repeated(12)})
            << k;
    EXPECT_FALSE(QFileInfo::exists(name + QStringLiteral(".%1").arg(kKept + 1)));
}

TEST(LogFile, LinesOfSeveralThreadsStayWholeAndInOrder) {
    const QString name = zctest::MakeSubDir(QStringLiteral("threads")) + QStringLiteral("/app.log");
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    // A line is at most 46 bytes plus its newline, so 2000 lines stay under 94000 bytes, about 23
    // files at 4096 bytes each, well under 200.
    constexpr int kKept = 200; // every line stays, across many rotations
    TLogFile log(4096, kKept);
    ASSERT_TRUE(log.Open(name));
    const QByteArray payload(40, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, &payload, t] {
            for (int i = 0; i < kLines; ++i)
                log.WriteLine(QByteArray::number(t) + ':' + QByteArray::number(i) + ':' + payload);
        });
    for (std::thread& t : threads)
        t.join();

    // Oldest file first.
    QList<QByteArray> all;
    // Reads from the highest number down to ".1" and then the current file; a missing number adds
    // no lines.
    for (int k = kKept; k >= 1; --k)
        all += Lines(name + QStringLiteral(".%1").arg(k));
    all += Lines(name);
    ASSERT_EQ(all.size(), kThreads * kLines);
    // One counter per thread: each thread's indices must appear as 0, 1, 2 and so on. This proves
    // no line was split, merged or reordered within its thread, across rotations too.
    std::vector<int> next(kThreads, 0);
    for (const QByteArray& line : all) {
        const QList<QByteArray> parts = line.split(':');
        ASSERT_EQ(parts.size(), 3) << line.toStdString();
        ASSERT_EQ(parts[2], payload) << line.toStdString();
        const int t = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[size_t(t)]++) << line.toStdString();
    }
    // A ".2" file means at least two rotations happened while the threads wrote.
    EXPECT_TRUE(QFileInfo::exists(name + QStringLiteral(".2"))); // it did rotate meanwhile
}

TEST(LogFile, LineFormat) {
    // A fixed time makes the expected lines exact; the 42 ms must be printed as three digits,
    // "042".
    const QDateTime when(QDate(2024, 5, 7), QTime(9, 3, 1, 42));
    // LogFileMaxTextBytes - 1 ASCII bytes and then a two-byte UTF-8 character would pass the limit
    // by one byte, so the text is cut before that character and " [cut]" is added.
    const QString longText =
        QString(LogFileMaxTextBytes - 1, QLatin1Char('a')) + QStringLiteral("\u00e9tail");
    // The cases also check that "\n", "\r\n" and a lone "\r" each become the two characters \n,
    // and that a null or empty category prints as "default".
    struct TCase {
        QtMsgType Type;
        const char* Category;
        QString Text;
        QByteArray Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {QtDebugMsg, "zc.core", QStringLiteral("plain"), "2024-05-07T09:03:01.042 debug zc.core: plain"},
        {QtInfoMsg, "zc.link", QStringLiteral("x"), "2024-05-07T09:03:01.042 info zc.link: x"},
        {QtWarningMsg, "zc.programs", QStringLiteral("two\nlines\r\nand\rmore"),
         "2024-05-07T09:03:01.042 warning zc.programs: two\\nlines\\nand\\nmore"},
        {QtCriticalMsg, nullptr, QStringLiteral("\u00fcber"), "2024-05-07T09:03:01.042 critical default: \xc3\xbc" "ber"},
        {QtFatalMsg, "", QString(), "2024-05-07T09:03:01.042 fatal default: "},
        // Cut before the two-byte character that would cross the limit.
        {QtWarningMsg, "zc.core", longText,
         "2024-05-07T09:03:01.042 warning zc.core: " + QByteArray(LogFileMaxTextBytes - 1, 'a') + " [cut]"},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(LogFileLine(when, c.Type, c.Category, c.Text), c.Expected) << c.Text.left(40).toStdString();
}

// Sends stderr to a file for the life of the object.
class TStderrCapture {
public:
    // Stderr is flushed first so earlier buffered output goes to the real stderr. dup keeps the
    // original descriptor, and dup2 points descriptor 2 at the file. The FILE can then be closed
    // because descriptor 2 holds its own reference.
    explicit TStderrCapture(const QString& FileName) : FFileName(FileName) {
        std::fflush(stderr);
        FSaved = ::dup(STDERR_FILENO);
        FILE* target = std::fopen(QFile::encodeName(FileName).constData(), "w");
        ::dup2(::fileno(target), STDERR_FILENO);
        std::fclose(target);
    }
    ~TStderrCapture() { Restore(); }
    // Restores first so everything written is flushed into the file before it is read.
    QByteArray Text() {
        Restore();
        return ReadAll(FFileName);
    }

private:
    // FSaved of -1 marks stderr as already restored, so the destructor does nothing after Text has
    // run.
    void Restore() {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
        FSaved = -1;
    }
    QString FFileName;
    int FSaved = -1;
};

TEST(LogFile, HandlerWritesWhatTheRulesLetThroughAndStillFeedsStderr) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("handler")) + QLatin1Char('/');
    const QString name = ProgramLogFileName(folder);
    EXPECT_EQ(name, folder + QStringLiteral("log/zelvanecnc.log"));
    // Turns off debug messages for zc.core, so the qCDebug below must reach neither the log file
    // nor stderr.
    QLoggingCategory::setFilterRules(QStringLiteral("zc.core.debug=false"));
    TStderrCapture err(zctest::DataDir() + QStringLiteral("/stderr.txt"));

    // Messages from before the file is opened and after it is closed must reach stderr only, so
    // the file holds exactly the two lines in between.
    qCWarning(lcCore) << "before the file";
    ASSERT_TRUE(OpenProgramLogFile(name));
    // While the file is open, ProgramLogFile reports its absolute path; after CloseProgramLogFile
    // it reports an empty string.
    EXPECT_EQ(ProgramLogFile(), QFileInfo(name).absoluteFilePath());
    qCWarning(lcCore).noquote() << "the board went away";
    qCDebug(lcCore) << "filtered out";
    qCInfo(lcCore).noquote() << "an info";
    CloseProgramLogFile();
    qCWarning(lcCore) << "after the file";
    EXPECT_TRUE(ProgramLogFile().isEmpty());

    const QList<QByteArray> lines = Lines(name);
    ASSERT_EQ(lines.size(), 2) << ReadAll(name).toStdString();
    // Each line must start with the LineFormat timestamp: the date, "T", the time with three-digit
    // milliseconds, and a space.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    for (const QByteArray& line : lines)
        EXPECT_TRUE(stamp.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" warning zc.core: the board went away")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" info zc.core: an info")) << lines[1].toStdString();

    // Stderr gets every message the rules let through, as Qt's own handler writes it.
    const QByteArray text = err.Text();
    // All four messages let through, including those from before and after the file, must appear
    // in stderr.
    for (const char* expected : {"zc.core: before the file\n", "zc.core: the board went away\n",
                                 "zc.core: an info\n", "zc.core: after the file\n"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("filtered out"));
}

} // namespace
