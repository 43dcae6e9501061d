/*
 * Builds the name-to-info table for board symbols from the "UA" upload, a file or a byte stream,
 * and resolves names and literal constants to TJzwSymbolInfo. Every load path clears the table and
 * funnels into LoadFromString. That function normalises the text into delimited fields, tracks the
 * current "$" section and hands records to ReadRecord; the normalised text is kept in FSymbols for
 * SaveSymbolsCachedFile. ExtractInfoFromSymbol serves lookups for TKavroPC, while the token
 * helpers split references of the form Base[First,Second].
 */
#include "osKavroSymbolsManager.h"

#include "osAtomicFile.h"
#include "osLinkLog.h"
#include "osNumberFormat.h"
#include "osSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Field delimiter in the normalised text; each run of line breaks in plain input becomes one of
// these.
constexpr QChar FieldSeparator(0x1D);

// Reads four hex digits at At. It returns false when the field is too short or a digit is not hex,
// leaving Value untouched.
bool Hex4(const QString& Field, qsizetype At, uint32_t& Value) {
    if (At + 4 > Field.size())
        return false;
    uint64_t v;
    if (!TryHexToUInt64(QStringView(Field).mid(At, 4), v))
        return false;
    Value = uint32_t(v);
    return true;
}

// A dot may continue a token but not start one, so "a.b" is one token and ".5" yields none.
bool IsTokenChar(QChar c, bool first) {
    if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('+') || c == QLatin1Char('-'))
        return true;
    return c == QLatin1Char('.') && !first;
}
} // namespace

// Tries decimal through ParseInt32 first; otherwise it takes an optional sign, then "$" or "0x"
// and at most 8 hex digits. The minus applies in 32-bit two's complement: "-$10" gives -16 and
// "$FFFFFFFF" gives -1.
bool TryParseIntegerLiteral(const QString& Text, int32_t& Value) {
    if (ParseInt32(Text, Value))
        return true;
    QStringView v = QStringView(Text).trimmed();
    bool negative = false;
    if (v.startsWith(QLatin1Char('-')) || v.startsWith(QLatin1Char('+'))) {
        negative = v.startsWith(QLatin1Char('-'));
        v = v.mid(1);
    }
    QStringView digits;
    if (v.startsWith(QLatin1Char('$')))
        digits = v.mid(1);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = v.mid(2);
    else
        return false;
    uint64_t u;
    if (digits.size() > 8 || !TryHexToUInt64(digits, u))
        return false;
    Value = negative ? int32_t(0u - uint32_t(u)) : int32_t(uint32_t(u));
    return true;
}

// Resets to the empty state every load starts from; FHasSymbols stays false until a load
// completes.
void TKavroSymbolsManager::Clear() {
    FHasSymbols = false;
    FSymbols.clear();
    FData = QHash<QString, TJzwSymbolData>();
}

// Field layout is four hex digits of type code t, then for simple and array codes a 4-digit
// address, then the item count for arrays or the mask for simple flags, then the name. For
// example, "001902000000ATab" splits into t = 0x19 = 25, a global array at 0x0200 with 0x000A = 10
// items, and the name "Tab". Unknown codes, short or non-hex fields and empty names give false.
bool TKavroSymbolsManager::ReadRecord(const QString& Field, TJzwSymbolData& Data) const {
    uint32_t t;
    if (!Hex4(Field, 0, t))
        return false;
    TJzwSymbolInfo& info = Data.Info;
    bool simple = false, array = false;
    if (t >= 6 && t <= 11) {
        info.DataGroup = symgr_System;
        simple = true;
    } else if (t >= 13 && t <= 17) {
        info.DataGroup = symgr_ArrSys;
        array = true;
        info.HexTypeMultiple = WordToHex(uint16_t(t + 84));
    } else if (t >= 18 && t <= 23) {
        info.DataGroup = symgr_Global;
        simple = true;
    } else if (t >= 25 && t <= 29) {
        info.DataGroup = symgr_ArrGbl;
        array = true;
        info.HexTypeMultiple = WordToHex(uint16_t(t + 78));
    } else if (t >= 36 && t <= 39) {
        info.DataGroup = symgr_System;
        simple = true;
    } else if (t == 81) {
        info.DataGroup = symgr_System;
    } else {
        return false;
    }
    // The type is the code modulo 6, so 19 and 25 both give type value 1.
    info.DataType = TJzwSymbolType(t % 6);
    info.HexType = WordToHex(uint16_t(t));
    info.DataAccess = symac_ReadWrite;
    qsizetype at = 4;
    if (simple || array) {
        if (!Hex4(Field, at, info.DataAddress))
            return false;
        info.HexAddress = WordToHex(uint16_t(info.DataAddress));
        at += 4;
        if (array) {
            if (!Hex4(Field, at, info.DataItems))
                return false;
            at += 4;
        } else if (info.DataType == symtp_Flag) {
            if (!Hex4(Field, at, info.DataMask))
                return false;
            info.HexMask = WordToHex(uint16_t(info.DataMask));
            at += 4;
        }
    }
    Data.Symbol = Field.mid(at);
    return !Data.Symbol.isEmpty();
}

bool TKavroSymbolsManager::LoadFromString(const QString& S) {
    Clear();
    try {
        QString text;
        // An answer beginning "ua" is hex pairs, one character each, and a trailing odd digit is
        // ignored.
        if (S.startsWith(QLatin1String("ua"))) {
            text.reserve(S.size() / 2);
            for (qsizetype i = 2; i + 1 < S.size(); i += 2) {
                uint64_t v;
                if (!TryHexToUInt64(QStringView(S).mid(i, 2), v))
                    throw 1;
                text.append(QChar(ushort(v)));
            }
        } else {
            // Other text drops spaces and turns each run of CR/LF into one separator, dropping a
            // run at the end, so "A\r\n\r\nB\n" becomes A, separator, B.
            text.reserve(S.size());
            for (qsizetype i = 0; i < S.size(); ++i) {
                QChar c = S[i];
                if (c == QLatin1Char(' '))
                    continue;
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    qsizetype j = i;
                    while (j < S.size() && (S[j] == QLatin1Char('\r') || S[j] == QLatin1Char('\n')))
                        ++j;
                    if (j < S.size())
                        text.append(FieldSeparator);
                    i = j - 1;
                    continue;
                }
                text.append(c);
            }
        }
        FSymbols = text;
        int section = -1;
        qsizetype pos = 0;
        while (pos < text.size()) {
            qsizetype end = text.indexOf(FieldSeparator, pos);
            if (end < 0)
                end = text.size();
            const QString field = text.mid(pos, end - pos);
            pos = end + 1;
            // An empty field, as from two separators in a row, ends parsing; what follows is
            // ignored but the load still succeeds.
            if (field.isEmpty())
                break;
            // A "$" field sets the section from the two hex digits after it ("$05" gives 5); a
            // short or non-hex header gives -1, so its records are skipped.
            if (field.startsWith(QLatin1Char('$'))) {
                uint64_t v;
                section = field.size() >= 3 && TryHexToUInt64(QStringView(field).mid(1, 2), v) ? int(v) : -1;
                continue;
            }
            // Sections 1 to 4 and 8 hold typed records and section 5 holds bare timer names; other
            // sections are ignored. A record ReadRecord rejects is dropped silently, and a
            // repeated name replaces the earlier entry.
            if (section == 1 || section == 2 || section == 3 || section == 4 || section == 8) {
                TJzwSymbolData data;
                if (ReadRecord(field, data))
                    FData.insert(data.Symbol, data);
            } else if (section == 5) {
                TJzwSymbolData data;
                data.Symbol = field;
                data.Info.DataGroup = symgr_Timer;
                data.Info.DataAccess = symac_Read;
                FData.insert(field, data);
            }
        }
        FHasSymbols = true;
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroSymbolsManager::LoadFromString: symbol table not read:"
                                    << CurrentExceptionText();
        Clear();
        return false;
    }
}

// Bytes are read as Latin-1, one character each; a file that cannot be opened or read returns
// false with the table already cleared.
bool TKavroSymbolsManager::LoadFromFile(const QString& FileName) {
    Clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return false;
    return LoadFromString(QString::fromLatin1(bytes));
}

// Each two bytes form one little-endian 16-bit character, so bytes 0x41 0x00 give 'A'; an odd last
// byte is dropped.
bool TKavroSymbolsManager::LoadFromStream(const QByteArray& Stream) {
    Clear();
    QString text;
    for (qsizetype i = 0; i + 1 < Stream.size(); i += 2)
        text.append(QChar(ushort(uint8_t(Stream[i]) | (uint8_t(Stream[i + 1]) << 8))));
    // Through 8-bit text and back, as the file would hold it.
    return LoadFromString(QString::fromLatin1(text.toLatin1()));
}

// Writes FSymbols, the normalised text with its separators, as Latin-1. The folder is created
// first, and a failure there returns false.
bool TKavroSymbolsManager::SaveSymbolsCachedFile(const QString& FileName) const {
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return WriteFileAtomic(FileName, FSymbols.toLatin1());
}

int TKavroSymbolsManager::ExtractInfoFromSymbol(const QString& Symbol, TJzwSymbolInfo& Info) const {
    // A name first: every exchange looks its symbol up, and a constant never begins with
    // a letter.
    if (!Symbol.isEmpty() && Symbol.front().isLetter()) {
        if (auto it = FData.constFind(Symbol); it != FData.constEnd()) {
            Info = it->Info;
            return 0;
        }
    }
    // Only a name starting with a letter is looked up, matched exactly as given; anything else
    // falling through is trimmed and tried as an integer, then as a floating literal. For
    // constants only type, group and access are set, and the other fields of Info keep what the
    // caller passed.
    const QString trimmed = Symbol.trimmed();
    if (trimmed.isEmpty())
        return kvr_EmptyName;
    int32_t integer;
    // For example, "$10" or "-5" resolve as a Long constant.
    if (TryParseIntegerLiteral(trimmed, integer)) {
        Info.DataType = symtp_Long;
        Info.DataGroup = symgr_Const;
        Info.DataAccess = symac_Read;
        return 0;
    }
    double d;
    if (ParseDouble(trimmed, d)) {
        Info.DataType = symtp_Single;
        Info.DataGroup = symgr_Const;
        Info.DataAccess = symac_Read;
        return 0;
    }
    return kvr_UnknownSymbol;
}

// Skips leading spaces, takes the token, eats one space after it and removes all of that from
// Buffer: "  abc [1]" returns "abc" and leaves "[1]".
QString TKavroSymbolsManager::ExtractSymbolToken(QString& Buffer) {
    qsizetype i = 0;
    while (i < Buffer.size() && Buffer[i] == QLatin1Char(' '))
        ++i;
    qsizetype start = i;
    while (i < Buffer.size() && IsTokenChar(Buffer[i], i == start))
        ++i;
    QString token = Buffer.mid(start, i - start);
    if (i < Buffer.size() && Buffer[i] == QLatin1Char(' '))
        ++i;
    Buffer.remove(0, i);
    return token;
}

// For "x,0013" the comma at 1 gives p = 2 and length min(7, 4) = 4, so the digits "0013" = 19 give
// type value 1. With no comma the digits come from the start, and a failed parse leaves 0.
TJzwSymbolType TKavroSymbolsManager::ExtractSymbolType(const QString& Buffer) {
    qsizetype p = Buffer.indexOf(QLatin1Char(',')) + 1; // 1-based position, 0 when none
    uint64_t v = 0;
    TryHexToUInt64(QStringView(Buffer).mid(p, qMin<qsizetype>(p + 5, Buffer.size() - p)).trimmed(), v);
    return TJzwSymbolType(v % 6);
}

// Accepts Base, Base[First] and Base[First,Second] with free spacing; anything else is
// kvr_InvalidName, and Symbols is written only on success. "Tab[i, 3]" gives Base "Tab", First
// "i", Second "3".
int TKavroSymbolsManager::ExtractSymbolsFromReference(const QString& Reference,
                                                      TJzwReferenceSymbols& Symbols) const {
    QString buffer = Reference.trimmed();
    if (buffer.isEmpty())
        return kvr_EmptyName;
    TJzwReferenceSymbols result;
    result.Base = ExtractSymbolToken(buffer);
    if (result.Base.isEmpty())
        return kvr_InvalidName;
    buffer = buffer.trimmed();
    if (!buffer.isEmpty()) {
        if (!buffer.startsWith(QLatin1Char('[')))
            return kvr_InvalidName;
        buffer.remove(0, 1);
        result.First = ExtractSymbolToken(buffer);
        buffer = buffer.trimmed();
        if (result.First.isEmpty() || buffer.isEmpty())
            return kvr_InvalidName;
        if (buffer[0] == QLatin1Char(',')) {
            buffer.remove(0, 1);
            result.Second = ExtractSymbolToken(buffer);
            buffer = buffer.trimmed();
            if (result.Second.isEmpty() || buffer != QLatin1String("]"))
                return kvr_InvalidName;
        } else if (buffer[0] != QLatin1Char(']')) {
            return kvr_InvalidName;
        }
    }
    Symbols = result;
    return 0;
}
