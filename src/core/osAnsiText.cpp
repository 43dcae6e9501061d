/*
 * Converts program text between Windows-1252 bytes and Qt strings or UTF-8, and reads and writes
 * such files whole. Bytes 0x80 to 0x9F go through the kHighC1 table, and every other byte is its
 * own character. EncodeChar reverses this and either refuses or replaces characters that have no
 * byte. Reads pass through ReadFileBytes and then ReadFileToEnd. Writes are encoded in full before
 * WriteFileAtomic touches the disk.
 */
#include "osAnsiText.h"

#include "osAtomicFile.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0x80 .. 0x9F; the undefined bytes keep their own value (a C1 character).
// clang-format off
constexpr char16_t kHighC1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

// The byte of one character; -1 when the code page has none.
int EncodeChar(char16_t c) {
    // Any other character is searched in the table, so only its 32 entries reach the bytes 0x80 to
    // 0x9F.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHighC1[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString AnsiBytesToText(const QByteArray& Bytes) {
    QString text;
    // One character per byte, so the text and the bytes have the same length.
    text.resize(Bytes.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(Bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kHighC1[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray AnsiBytesToUtf8(const QByteArray& Bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(Bytes.constData());
    const qsizetype size = Bytes.size();
    qsizetype high = 0;
    // high counts bytes with the top bit set; when there are none, the bytes are already UTF-8.
    for (qsizetype i = 0; i < size; ++i)
        high += in[i] >> 7;
    if (high == 0)
        return Bytes;
    // A byte from 0x80 takes two bytes, or three for a character above U+07FF.
    QByteArray out;
    // The 2*high extra covers the three-byte case for every high byte, so out never grows while
    // appending.
    out.reserve(size + 2 * high);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = in[i];
        const char16_t c = b >= 0x80 && b < 0xA0 ? kHighC1[b - 0x80] : char16_t(b);
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            // Example: byte 0xE9 is outside the table, so c = 0xE9 and it becomes 0xC3 0xA9.
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool AnsiTextToBytes(const QString& Text, QByteArray& Bytes) {
    Bytes.resize(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const int b = EncodeChar(Text[i].unicode());
        if (b < 0) {
            // Cleared at the first failure, so a half-encoded buffer is never handed back.
            Bytes.clear();
            return false;
        }
        Bytes[i] = static_cast<char>(b);
    }
    return true;
}

QString FirstUnencodableCharacter(const QString& Text) {
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c == u'\n') {
            ++line;
            lineStart = i + 1;
        }
        if (EncodeChar(c) >= 0)
            continue;
        // A character beyond the first plane is two units: name it whole.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, Text[i + 1].unicode()) : char32_t(c);
        const QString shown = Text.mid(i, pair ? 2 : 1);
        return QStringLiteral("U+%1 '%2' in line %3, column %4")
            .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')), shown)
            .arg(line)
            .arg(i - lineStart + 1);
    }
    return QString();
}

QByteArray AnsiTextToBytesReplacing(const QString& Text, char Replacement) {
    // One byte per UTF-16 unit, so a character beyond the first plane becomes two Replacement
    // bytes.
    QByteArray bytes(Text.size(), Replacement);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const int b = EncodeChar(Text[i].unicode());
        if (b >= 0)
            bytes[i] = static_cast<char>(b);
    }
    return bytes;
}

bool ReadFileToEnd(QFile& File, QByteArray& Bytes) {
    constexpr qint64 Slice = 1 << 20;
    Bytes.clear();
    // The size is a hint: a file that grows or shrinks meanwhile is read to its end.
    Bytes.resize(std::max<qint64>(File.size() - File.pos(), 0));
    qint64 got = 0;
    for (;;) {
        // A full buffer grows by one 1 MiB slice, and each read asks for at most a slice. An empty
        // file therefore ends after one read that returns 0.
        if (got == Bytes.size())
            Bytes.resize(got + Slice);
        const qint64 n = File.read(Bytes.data() + got, std::min(Slice, Bytes.size() - got));
        if (n <= 0) {
            Bytes.truncate(got);
            // A read returning 0 means end of file. A negative count or a set error fails, with
            // the bytes read so far kept.
            return n == 0 && File.error() == QFileDevice::NoError;
        }
        got += n;
    }
}

namespace {

bool ReadFileBytes(const QString& FileName, QByteArray& Bytes, TLinkRule Links) {
    QFile file(FileName);
    if (Links == TLinkRule::Refuse) {
        // The descriptor is checked, not the name: what is read is what was opened.
        const int handle = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (handle < 0)
            return false;
        struct stat info {};
        // On success QFile owns the descriptor and closes it; it is closed here only when that
        // hand-over did not happen.
        if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
            !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(handle);
            return false;
        }
    } else if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return ReadFileToEnd(file, Bytes);
}

} // namespace

bool ReadAnsiTextFile(const QString& FileName, QString& Text, TLinkRule Links) {
    QByteArray bytes;
    if (!ReadFileBytes(FileName, bytes, Links))
        return false;
    Text = AnsiBytesToText(bytes);
    return true;
}

bool ReadAnsiTextFileUtf8(const QString& FileName, QByteArray& Utf8, TLinkRule Links) {
    QByteArray bytes;
    if (!ReadFileBytes(FileName, bytes, Links))
        return false;
    Utf8 = AnsiBytesToUtf8(bytes);
    return true;
}

bool WriteAnsiTextFile(const QString& FileName, const QString& Text, QString* ErrorText, TLinkRule Links) {
    QByteArray bytes;
    // Encoding comes first, so a text that cannot be stored never reaches the disk.
    if (!AnsiTextToBytes(Text, bytes)) {
        if (ErrorText)
            *ErrorText = QStringLiteral("the text holds a character that Windows-1252 cannot store: ") +
                         FirstUnencodableCharacter(Text);
        return false;
    }
    return WriteFileAtomic(FileName, bytes, ErrorText, Links);
}
