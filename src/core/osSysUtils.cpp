/*
 * Gathers small platform helpers for the core: a growable bit set, thread priority as Linux nice
 * values, number and text conversions, file and shell launching, command-line switches,
 * format-driven field scanning, colour conversions, and a filter that drops pending mouse and
 * touch input. The launchers and the scanner catch every exception, log it and answer 0 or false,
 * while the file and conversion helpers throw EOSError or EConvertError. Command-line arguments
 * sit in a mutex-guarded global set by SetCommandLineArguments, with the application's own
 * arguments as the fallback.
 */
#include "osSysUtils.h"

#include "osAtomicFile.h"
#include "osExceptionUtils.h"
#include "osNumberFormat.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// TBitField

void TBitField::Clear() {
    // Clear gives the storage back; the next SetBit grows it again from capacity 0.
    FCapacity = 0;
    FCount = 0;
    FData.clear();
    FData.shrink_to_fit();
}

bool TBitField::GetBit(int32_t Index) const {
    // FCount holds the highest index ever set, so Index == FCount is still a readable bit; any
    // index above it reads false without touching FData.
    if (Index < 0 || Index > FCount)
        return false;
    const int32_t b = Index / 8;
    // FCapacity counts bytes; a bit beyond the stored bytes reads as 0.
    if (b >= FCapacity)
        return false;
    return (FData[static_cast<size_t>(b)] >> (Index % 8)) & 1u;
}

void TBitField::SetBit(int32_t Index, bool Value) {
    if (Index < 0)
        return;
    const int32_t b = Index / 8;
    if (b >= FCapacity) {
        // Growth adds 4 spare bytes up to capacity 8, then 16 up to 64, then a quarter of the
        // capacity; capacity 0 and Index 10 give b 1 and a new capacity of 5.
        const int32_t delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
        FCapacity = b + delta;
        // New bytes are zero-filled, so bits never set read false.
        FData.resize(static_cast<size_t>(FCapacity), 0);
    }
    FCount = std::max(FCount, Index);
    const uint8_t mask = static_cast<uint8_t>(1u << (Index % 8));
    uint8_t& byte = FData[static_cast<size_t>(b)];
    // Bit n sits in byte n/8 at position n%8, lowest bit first: Index 10 is bit 2 of byte 1.
    byte = Value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// ---------------------------------------------------------------------------
// Thread priority

namespace {
// Five nice units per priority step, a higher priority giving a lower nice: 2 gives -10, -1 gives
// 5, 4 and above give -20, -4 and below are clamped to 19.
int NiceForPriority(int32_t priority) {
    const int64_t nice = -5 * static_cast<int64_t>(priority);
    return static_cast<int>(std::clamp<int64_t>(nice, -20, 19));
}
} // namespace

void ChangeThreadPriority(TPriorityState& State, int32_t Priority) {
    State.Init();
    // The kernel thread id rather than the process id, so on Linux setpriority with PRIO_PROCESS
    // acts on this thread alone.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    // getpriority can rightly return -1, so errno is cleared first and only -1 with errno set
    // counts as a failure.
    errno = 0;
    const int old = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (old == -1 && errno != 0)
        return;
    // The id and the old nice value are kept even when setpriority below fails, but
    // RestorePriority acts only once ThreadChanged is set.
    State.ThreadHandle = tid;
    State.OldThreadPriority = old;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForPriority(Priority)) == 0)
        State.ThreadChanged = true;
}

void RestorePriority(TPriorityState& State) {
    // Each part is undone once: its flag is cleared before the call, so a second RestorePriority
    // does nothing.
    if (State.ProcessChanged && State.ProcessHandle != 0) {
        State.ProcessChanged = false;
        setpriority(PRIO_PROCESS, static_cast<id_t>(State.ProcessHandle),
                    static_cast<int32_t>(State.OldPriorityClass));
    }
    if (State.ThreadChanged && State.ThreadHandle != 0) {
        State.ThreadChanged = false;
        setpriority(PRIO_PROCESS, static_cast<id_t>(State.ThreadHandle), State.OldThreadPriority);
    }
}

// ---------------------------------------------------------------------------
// Numbers

bool TryStrToCardinal(const QString& Text, uint32_t& Value) {
    int64_t v = 0;
    // Reading as 64 bits lets out-of-range texts fail by value: "-1" and "4294967296" are refused,
    // "+42" reads 42.
    if (!ParseInt64(Text, v) || v < 0 || v > 4294967295LL)
        return false;
    Value = static_cast<uint32_t>(v);
    return true;
}

uint32_t StrToCardinal(const QString& Text) {
    uint32_t v = 0;
    if (!TryStrToCardinal(Text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid unsigned 32-bit integer value").arg(Text));
    return v;
}

namespace osSysUtilsDetail {
uint64_t ReadWorkingSetFromStatm(const QString& StatmPath) {
    QFile f(StatmPath);
    if (!f.open(QIODevice::ReadOnly))
        throw EOSError(QStringLiteral("Cannot read the working set: %1").arg(f.errorString()));
    // statm holds page counts separated by blanks; simplified() drops the newline and doubled
    // blanks so split gives clean fields, and the second field is the resident set.
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    uint64_t pages = 0;
    if (fields.size() < 2)
        throw EOSError(QStringLiteral("Cannot read the working set: malformed %1").arg(StatmPath));
    const QByteArray& rss = fields[1];
    // The resident count must read whole; an empty field or any trailing byte throws.
    const auto res = std::from_chars(rss.constData(), rss.constData() + rss.size(), pages);
    if (res.ec != std::errc() || res.ptr != rss.constData() + rss.size())
        throw EOSError(QStringLiteral("Cannot read the working set: malformed %1").arg(StatmPath));
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        throw EOSError(QStringLiteral("Cannot read the working set: no page size"));
    // Pages times page size gives bytes: 1000 resident pages of 4096 bytes report 4096000.
    return pages * static_cast<uint64_t>(pageSize);
}
} // namespace osSysUtilsDetail

uint64_t GetProcessWorkingSet() {
    return osSysUtilsDetail::ReadWorkingSetFromStatm(QStringLiteral("/proc/self/statm"));
}

// ---------------------------------------------------------------------------
// Streams and files

std::unique_ptr<QBuffer> AnsiStringToStream(const QByteArray& Bytes) {
    auto stream = std::make_unique<QBuffer>();
    stream->setData(Bytes);
    // Opened ReadWrite and rewound, so reading starts at the first byte.
    stream->open(QIODevice::ReadWrite);
    stream->seek(0);
    return stream;
}

QString MemoryStreamToText(const QBuffer& Stream) {
    const QByteArray& bytes = Stream.data();
    // Bytes are read as UTF-16 little-endian, low byte first; an odd last byte is dropped, so 5
    // bytes give 2 characters.
    const qsizetype n = bytes.size() / 2;
    QString text(n, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype i = 0; i < n; ++i)
        text[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    return text;
}

QByteArray MemoryStreamToAnsiString(QBuffer& Stream) {
    // The rewind moves the position for later readers; the bytes returned are the whole buffer
    // whatever the position was.
    Stream.seek(0);
    return Stream.data();
}

QString LoadFileAsASCIIText(const QString& FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EOSError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EOSError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, f.errorString()));
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<uchar>(bytes[i]);
        // One character per byte, each byte 128 or above becoming "?", so a multi-byte character
        // turns into several "?".
        text[i] = c < 128 ? QChar(c) : QChar(u'?');
    }
    return text;
}

void SaveAnsiStringToFile(const QByteArray& Bytes, const QString& FileName) {
    QString error;
    // WriteFileAtomic fills error with its failure text, which goes into the exception.
    if (!WriteFileAtomic(FileName, Bytes, &error))
        throw EOSError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, error));
}

QString GetTempFolder() {
    return NormalizeFolderPath(QDir::tempPath());
}

QString CreateTempFileName(const QString& Ext) {
    QString ext = Ext;
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    // The temporary folder ends with "/" and the braced upper-case GUID makes the name; "txt" and
    // ".txt" both give ".txt".
    return NormalizeFolderPath(GetTempFolder()) + NewGUIDText() + ext;
}

bool GetUniqueFileName(const QString& Folder, const QString& Prefix, const QString& Ext, bool CreateFolder,
                       QString& FileName) {
    FileName.clear();
    try {
        const QString folder = NormalizeFolderPath(Folder);
        if (folder.isEmpty())
            return false;
        if (!QFileInfo(folder).isDir()) {
            // A missing folder is made, parents included, only when CreateFolder is set.
            if (!CreateFolder || !QDir().mkpath(folder))
                return false;
        }
        const QString suffix = Ext.isEmpty() ? QString() : QLatin1Char('.') + Ext;
        // Names run from Prefix-000000 to Prefix-999999 and the first that does not exist wins:
        // Prefix "scan" with Ext "stl" tries "scan-000000.stl" first.
        for (int n = 0; n <= 999999; ++n) {
            const QString name =
                folder + Prefix + QStringLiteral("-%1").arg(n, 6, 10, QLatin1Char('0')) + suffix;
            if (!QFileInfo::exists(name)) {
                FileName = name;
                return true;
            }
        }
    } catch (...) {
        qCWarning(lcCore).noquote() << "GetUniqueFileName:" << CurrentExceptionText();
    }
    // Reached when all million names exist or an exception was logged; FileName is left empty.
    FileName.clear();
    return false;
}

// With Parameters, FileName is started as a program with those split arguments; otherwise an
// executable file runs, any other existing path opens in its default application, a bare name
// found on the search path runs, and anything else is tried as a URL whose scheme has two or more
// letters, so a one-letter scheme such as "c:" is refused. ShowCmd is ignored.
int32_t ShellExecuteFile(const QString& FileName, const QString& Parameters, int32_t /*ShowCmd*/) {
    try {
        if (FileName.isEmpty())
            return 0;
        bool ok = false;
        const QFileInfo info(FileName);
        if (!Parameters.isEmpty()) {
            ok = QProcess::startDetached(FileName, QProcess::splitCommand(Parameters));
        } else if (info.isFile() && info.isExecutable()) {
            ok = QProcess::startDetached(FileName, QStringList());
        } else if (info.exists()) {
            ok = QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        } else if (!FileName.contains(QLatin1Char('/')) &&
                   !QStandardPaths::findExecutable(FileName).isEmpty()) {
            ok = QProcess::startDetached(QStandardPaths::findExecutable(FileName), QStringList());
        } else {
            const QUrl url(FileName, QUrl::StrictMode);
            ok = url.isValid() && url.scheme().size() > 1 && QDesktopServices::openUrl(url);
        }
        // The answer is 33 on success and 0 on failure.
        return ok ? 33 : 0;
    } catch (...) {
        qCWarning(lcCore).noquote() << "ShellExecuteFile:" << CurrentExceptionText();
        return 0;
    }
}

int32_t ShellExplore(const QString& Parameters) {
    try {
        const QString folder = Parameters.trimmed();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return 0;
        // Only an existing folder opens, through its file URL; a file or blank text gives 0.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath())) ? 33 : 0;
    } catch (...) {
        qCWarning(lcCore).noquote() << "ShellExplore:" << CurrentExceptionText();
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Command line

namespace {
// gArgsSet tells an explicitly set empty list apart from no call at all, so setting no arguments
// still overrides the application's own.
std::mutex gArgsLock;
bool gArgsSet = false;
QStringList gArgs;
} // namespace

void SetCommandLineArguments(const QStringList& Arguments) {
    std::lock_guard<std::mutex> lock(gArgsLock);
    gArgs = Arguments;
    gArgsSet = true;
}

void SetCommandLineArguments(int argc, const char* const* argv) {
    QStringList args;
    // argv[0], the program path, is skipped, in step with the removeFirst in the fallback below.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    SetCommandLineArguments(args);
}

QStringList GetCommandLineArguments() {
    {
        std::lock_guard<std::mutex> lock(gArgsLock);
        // The lock covers only the copy of gArgs; QCoreApplication is asked outside it.
        if (gArgsSet)
            return gArgs;
    }
    // With no list set and no application object the answer is empty.
    QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

bool HasCommandLineSwitch(const QString& Switch) {
    const QStringList args = GetCommandLineArguments();
    // Each argument is lower-cased but Switch is not, so Switch must be given in lower case;
    // "-Demo" matches "-demo", while "demo=1" does not match "demo".
    return std::any_of(args.begin(), args.end(), [&](const QString& a) { return a.toLower() == Switch; });
}

bool GetCommandLineSwitchValue(const QString& Switch, QString& Value) {
    return ReadCommandLineSwitch(Switch, Value, 1);
}

bool ReadCommandLineSwitch(const QString& Switch, QString& Value, int32_t CaseMode) {
    const QStringList args = GetCommandLineArguments();
    for (const QString& arg : args) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // The name is the text before the first "=", lower-cased; any later "=" belongs to the
        // value, so "port=a=b" gives "a=b".
        const QString name = (eq < 0 ? arg : arg.left(eq)).toLower();
        if (name != Switch)
            continue;
        // "name" and "name=" both match with an empty Value; the first matching argument wins.
        if (eq < 0 || eq == arg.size() - 1) {
            Value.clear();
            return true;
        }
        const QString value = arg.mid(eq + 1);
        // CaseMode 1 lower-cases, 2 upper-cases, and 0 or any other number keeps the value as
        // typed.
        Value = CaseMode == 1 ? value.toLower() : (CaseMode == 2 ? value.toUpper() : value);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Text

void ExtractToken(QString& Text, const QString& Separator, QString& Head) {
    // An empty Separator never splits: the whole trimmed text becomes Head.
    const qsizetype at = Separator.isEmpty() ? -1 : Text.indexOf(Separator);
    if (at < 0) {
        Head = Text.trimmed();
        Text.clear();
        return;
    }
    // rest is taken before Head is written, so the split still holds when Head and Text are one
    // object; " a , b,c " with "," gives Head "a" and Text "b,c".
    const QString rest = Text.mid(at + Separator.size()).trimmed();
    Head = Text.left(at).trimmed();
    Text = rest;
}

QString RemoveTrailingPathDelimiter(const QString& Path) {
    // Only one trailing "/" goes: "a//" becomes "a/".
    return Path.endsWith(QLatin1Char('/')) ? Path.left(Path.size() - 1) : Path;
}

QString NormalizeFolderPath(const QString& Path) {
    if (Path.isEmpty())
        return Path;
    // One "/" is removed and one added: "a" and "a/" give "a/", while "a//" stays "a//".
    return RemoveTrailingPathDelimiter(Path) + QLatin1Char('/');
}

QString RemoveLeadingBackslashes(const QString& Text) {
    qsizetype i = 0;
    while (i < Text.size() && Text[i] == QLatin1Char('\\'))
        ++i;
    return Text.mid(i);
}

void TrimTrailingLineBreaks(QString& Text) {
    qsizetype n = Text.size();
    while (n > 0 && (Text[n - 1] == QLatin1Char('\r') || Text[n - 1] == QLatin1Char('\n')))
        --n;
    Text.truncate(n);
}

QString NewGUIDText() {
    // Braced, with the hex digits in capitals.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool IsValidScanFormat(const QString& Format) {
    QString f = Format;
    // Blanks are ignored anywhere, so "% d %s" counts as "%d%s".
    f.remove(QLatin1Char(' '));
    if (f.isEmpty() || f.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < f.size(); i += 2) {
        // Each pair must be "%" and one of d, e, f, i, s; "%x" or a lone "%" fails.
        if (f[i] != QLatin1Char('%') || !QStringLiteral("defis").contains(f[i + 1]))
            return false;
    }
    return true;
}

namespace {
// Unlike ParseDouble this does not trim; the fields ScanFormattedText passes hold no blanks.
bool ParseLongDouble(const QString& text, long double& out) {
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+')
        ++first;
    // Like ParseDouble: no "inf" or "nan" words.
    const char* digits = (first != last && *first == '-') ? first + 1 : first;
    if (digits != last && std::isalpha(static_cast<unsigned char>(*digits)))
        return false;
    long double v = 0;
    const auto res = std::from_chars(first, last, v);
    // first == last is tested too, so an empty text or a lone "+" fails.
    if (res.ec != std::errc() || res.ptr != last || first == last)
        return false;
    out = v;
    return true;
}

// The variant must hold a T*; a null pointer of the right type still counts as success, so a field
// can be read and thrown away.
template <class T> bool StoreTo(const TScanOutput& output, const T& value) {
    T* const* p = std::get_if<T*>(&output);
    if (!p)
        return false; // the output's type does not match the field's letter
    if (*p)
        **p = value;
    return true;
}
} // namespace

// Reads Text as fields separated by blanks, one per format pair, converts each by its letter into
// the pointer at the same place in Outputs, and answers the number of pairs, or 0 on any mismatch.
// Only " " separates fields, so a tab stays inside one; text after the last field is ignored, and
// outputs written before a failing field keep their new values.
int32_t ScanFormattedText(const QString& Text, const QString& Format,
                          const std::vector<TScanOutput>& Outputs) {
    try {
        if (!IsValidScanFormat(Format))
            return 0;
        QString f = Format;
        f.remove(QLatin1Char(' '));
        const size_t pairs = static_cast<size_t>(f.size() / 2);
        // The format must name exactly as many fields as Outputs holds.
        if (pairs != Outputs.size())
            return 0;
        qsizetype pos = 0;
        for (size_t k = 0; k < pairs; ++k) {
            while (pos < Text.size() && Text[pos] == QLatin1Char(' '))
                ++pos;
            const qsizetype start = pos;
            while (pos < Text.size() && Text[pos] != QLatin1Char(' '))
                ++pos;
            const QString field = Text.mid(start, pos - start);
            // Text that runs out before every pair is read gives an empty field and 0.
            if (field.isEmpty())
                return 0;
            bool ok = false;
            switch (f[static_cast<qsizetype>(2 * k + 1)].unicode()) {
            case u'd': {
                double v = 0;
                ok = ParseDouble(field, v) && StoreTo(Outputs[k], v);
                break;
            }
            case u'e': {
                long double v = 0;
                ok = ParseLongDouble(field, v) && StoreTo(Outputs[k], v);
                break;
            }
            case u'f': {
                double v = 0;
                // A double beyond the float range fails instead of turning into infinity: "1e39"
                // is refused for %f while "1e38" is stored.
                ok = ParseDouble(field, v) && std::fabs(v) <= std::numeric_limits<float>::max() &&
                     StoreTo(Outputs[k], static_cast<float>(v));
                break;
            }
            case u'i': {
                int32_t v = 0;
                ok = ParseInt32(field, v) && StoreTo(Outputs[k], v);
                break;
            }
            case u's':
                // %s takes the field as it stands and fails only when its output is not a QString
                // pointer.
                ok = StoreTo(Outputs[k], field);
                break;
            }
            if (!ok)
                return 0;
        }
        return static_cast<int32_t>(pairs);
    } catch (...) {
        qCWarning(lcCore).noquote() << "ScanFormattedText:" << CurrentExceptionText();
        return 0;
    }
}

QByteArray CardinalToAnsiBytes(uint32_t Value) {
    // Big-endian, highest byte first: 0x01020304 gives the bytes 01 02 03 04.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((Value >> (8 * (3 - i))) & 0xFFu);
    return bytes;
}

QString HexPairsToText(const QString& Hex) {
    // An odd last digit is ignored; each pair becomes one character of code 0 to 255, so "4142"
    // gives "AB".
    const qsizetype n = Hex.size() / 2;
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        bool ok = false;
        const QString pair = Hex.mid(2 * i, 2);
        const uint v = pair.toUInt(&ok, 16);
        // A pair with a sign or a blank throws EConvertError just like one toUInt cannot read,
        // such as "+F", " F" or "G1".
        if (!ok || pair.startsWith(QLatin1Char('+')) || pair.startsWith(QLatin1Char('-')) ||
            pair.contains(QLatin1Char(' ')))
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal pair").arg(pair));
        text[i] = QChar(static_cast<char16_t>(v));
    }
    return text;
}

// ---------------------------------------------------------------------------
// Colours

int32_t SwapRedBlue(int32_t Color) {
    const uint32_t c = static_cast<uint32_t>(Color);
    // Bytes 0 and 2 trade places and the top byte is dropped: 0x00112233 becomes 0x00332211.
    return static_cast<int32_t>(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
}

int32_t SwapRedBlueSigned(int32_t Color) {
    // The same swap done by arithmetic: 0x112233 gives 0x33 * 65536 + 0x22 * 256 + 0x11 =
    // 0x332211.
    return Color / 65536 + ((Color % 65536) / 256) * 256 + (Color % 256) * 65536;
}

TColor ColorToRGB(TColor Color) {
    // A non-negative value is already RGB; a negative one names a system colour by its low byte.
    if (Color >= 0)
        return Color;
    // Without a GUI application there is no palette to ask: system colours are black.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const QPalette pal = QGuiApplication::palette();
    using R = QPalette::ColorRole;
    QColor c(Qt::black);
    // The low byte picks a palette role, several numbers sharing one; 25 and every number past 30
    // stay black.
    switch (Color & 0xFF) {
    case 0:
        c = pal.color(R::Button);
        break;
    case 1:
        c = pal.color(R::Window);
        break;
    case 2:
        c = pal.color(R::Highlight);
        break;
    case 3:
        c = pal.color(R::Mid);
        break;
    case 4:
        c = pal.color(R::Window);
        break;
    case 5:
        c = pal.color(R::Base);
        break;
    case 6:
        c = pal.color(R::Shadow);
        break;
    case 7:
        c = pal.color(R::WindowText);
        break;
    case 8:
        c = pal.color(R::Text);
        break;
    case 9:
        c = pal.color(R::HighlightedText);
        break;
    case 10:
        c = pal.color(R::Button);
        break;
    case 11:
        c = pal.color(R::Button);
        break;
    case 12:
        c = pal.color(R::Dark);
        break;
    case 13:
        c = pal.color(R::Highlight);
        break;
    case 14:
        c = pal.color(R::HighlightedText);
        break;
    case 15:
        c = pal.color(R::Button);
        break;
    case 16:
        c = pal.color(R::Dark);
        break;
    case 17:
        c = pal.color(QPalette::Disabled, R::Text);
        break;
    case 18:
        c = pal.color(R::ButtonText);
        break;
    case 19:
        c = pal.color(R::WindowText);
        break;
    case 20:
        c = pal.color(R::Light);
        break;
    case 21:
        c = pal.color(R::Shadow);
        break;
    case 22:
        c = pal.color(R::Midlight);
        break;
    case 23:
        c = pal.color(R::ToolTipText);
        break;
    case 24:
        c = pal.color(R::ToolTipBase);
        break;
    case 26:
        c = pal.color(R::Link);
        break;
    case 27:
        c = pal.color(R::Highlight);
        break;
    case 28:
        c = pal.color(R::Mid);
        break;
    case 29:
        c = pal.color(R::Highlight);
        break;
    case 30:
        c = pal.color(R::Window);
        break;
    default:
        break;
    }
    // Packed with red in the low byte, then green, then blue: QColor(0x10, 0x20, 0x30) gives
    // 0x302010.
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QColor ColorToQColor(TColor Color, int Alpha) {
    const TColor rgb = ColorToRGB(Color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, std::clamp(Alpha, 0, 255));
}

QString ColorToHexRGB(TColor Color) {
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(Color));
    // Written red first as six upper-case hex digits: 0x302010 gives "102030".
    return QStringLiteral("%1%2%3")
        .arg(rgb & 0xFFu, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFFu, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFFu, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The mouse, wheel and touch event types, inside and outside the client area; key events are not
// among them.
bool IsMouseOrTouchInput(int Type) {
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

namespace {

// Window-system input does not sit among the posted events, so removing posted events
// cannot reach it: the filter swallows input while it is armed instead. It stays armed
// until the event loop is about to wait the second time: the first wait opens the turn
// that delivers whatever input was queued before the flush, the second closes it. A loop
// that only turns and never waits (a busy wait serving events) ends it at the start of its
// third turn: the window system hands queued input over in one turn and delivers it in the
// next. It is installed only while armed, so normal input pays nothing.
class TMouseInputFlushFilter final : public QObject {
public:
    explicit TMouseInputFlushFilter(QObject* Parent) : QObject(Parent) {}

    void Arm() {
        // Arming again while armed restarts both counts without installing the filter a second
        // time.
        FWaitsLeft = 2;
        FTurnsLeft = 3;
        if (FArmed)
            return;
        FArmed = true;
        // Installed on the application object, the filter sees the events of every object.
        QCoreApplication::instance()->installEventFilter(this);
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            FConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                  &TMouseInputFlushFilter::AboutToBlock);
            FAwakeConnection =
                connect(dispatcher, &QAbstractEventDispatcher::awake, this, &TMouseInputFlushFilter::Awake);
        }
    }

protected:
    // Returning true swallows the event; every other type passes on.
    bool eventFilter(QObject*, QEvent* Event) override { return IsMouseOrTouchInput(Event->type()); }

private:
    void AboutToBlock() {
        if (--FWaitsLeft <= 0)
            Disarm();
    }

    void Awake() {
        if (--FTurnsLeft <= 0)
            Disarm();
    }

    // Either counter can disarm first; the guard turns the second call into a no-op.
    void Disarm() {
        if (!FArmed)
            return;
        FArmed = false;
        disconnect(FConnection);
        disconnect(FAwakeConnection);
        QCoreApplication::instance()->removeEventFilter(this);
    }

    bool FArmed = false;
    int FWaitsLeft = 0;
    int FTurnsLeft = 0;
    QMetaObject::Connection FConnection;
    QMetaObject::Connection FAwakeConnection;

public:
    bool Armed() const { return FArmed; }
};

QPointer<TMouseInputFlushFilter>& MouseInputFlushFilter() {
    // The QPointer empties itself when the application deletes the filter, so the next flush makes
    // a new one.
    static QPointer<TMouseInputFlushFilter> filter;
    return filter;
}

} // namespace

void FlushMouseMessages() {
    QCoreApplication* app = QCoreApplication::instance();
    // Only the main thread receives input.
    if (!app || QThread::currentThread() != app->thread())
        return;
    QPointer<TMouseInputFlushFilter>& filter = MouseInputFlushFilter();
    // Made once per application object and parented to it, so it is deleted with the application.
    if (!filter)
        filter = new TMouseInputFlushFilter(app);
    filter->Arm();
}

// True while the filter is still swallowing input after the last flush.
bool MouseMessagesFlushPending() {
    const QPointer<TMouseInputFlushFilter>& filter = MouseInputFlushFilter();
    return filter && filter->Armed();
}

bool SameIntegerArrays(const std::vector<int32_t>& A, const std::vector<int32_t>& B) {
    // The address test skips the element comparison when both arguments are the same vector.
    return &A == &B || A == B;
}
