#pragma once
// The board's symbol table: loaded from the upload answer or the cache file, looked
// up by exact name, and the parser of references such as "INTFMON.MonitorO[1, 49]".

#include "osKavroSymbolsTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// An integer literal as the symbol lookup accepts it: decimal, or hexadecimal with
// a "$" or "0x" prefix (32 bits).
bool TryParseIntegerLiteral(const QString& Text, int32_t& Value);

class TKavroSymbolsManager {
public:
    TKavroSymbolsManager() = default;

    void Clear();
    // The "UA" answer text ("ua" + hexadecimal) or a plain symbol text.
    bool LoadFromString(const QString& S);
    bool LoadFromFile(const QString& FileName);
    // Bytes taken as 16-bit characters.
    bool LoadFromStream(const QByteArray& Stream);
    // Written whole, then renamed; creates the folder when missing.
    bool SaveSymbolsCachedFile(const QString& FileName) const;

    // kvr_Success, kvr_EmptyName or kvr_UnknownSymbol.
    int ExtractInfoFromSymbol(const QString& Symbol, TJzwSymbolInfo& Info) const;
    // kvr_Success, kvr_EmptyName or kvr_InvalidName (malformed; Symbols untouched).
    int ExtractSymbolsFromReference(const QString& Reference, TJzwReferenceSymbols& Symbols) const;
    static QString ExtractSymbolToken(QString& Buffer);
    static TJzwSymbolType ExtractSymbolType(const QString& Buffer);

    bool HasSymbols() const { return FHasSymbols; }
    // The normalised symbol text, one character per byte.
    const QString& Symbols() const { return FSymbols; }
    int Count() const { return int(FData.size()); }

private:
    bool ReadRecord(const QString& Field, TJzwSymbolData& Data) const;

    QHash<QString, TJzwSymbolData> FData;
    bool FHasSymbols = false;
    QString FSymbols;
};
