/*
 * Builds the bytes of a gettext binary catalog in memory and writes them where a language lookup
 * will find them.
 */
#include "ZcMoCatalog.h"

#include "ZcTestFiles.h"

#include <algorithm>
#include <cstdint>

namespace zctest {

QByteArray BuildMoCatalog(TMoEntries entries, bool bigEndian) {
    std::sort(entries.begin(), entries.end());
    QByteArray out, pool;
    // Writes v as four bytes in the chosen order, so 0x01020304 becomes 01 02 03 04 big-endian and
    // 04 03 02 01 otherwise.
    const auto word = [&out, bigEndian](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out.append(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    const auto n = static_cast<uint32_t>(entries.size());
    const uint32_t originals = 28;
    // The header is seven words, 28 bytes, and each table takes 8 bytes per entry, so two entries
    // put the translations at 44 and the pool at 60.
    const uint32_t translations = originals + 8 * n;
    const uint32_t strings = translations + 8 * n;
    for (uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, strings})
        word(v);
    std::vector<std::pair<uint32_t, uint32_t>> keys, values;
    for (const auto& e : entries) {
        // Lengths exclude the appended NUL, and offsets count from the start of the output because
        // the pool follows the tables.
        keys.emplace_back(e.first.size(), strings + pool.size());
        pool.append(e.first).append('\0');
    }
    for (const auto& e : entries) {
        values.emplace_back(e.second.size(), strings + pool.size());
        pool.append(e.second).append('\0');
    }
    for (const auto& table : {keys, values})
        for (auto [len, off] : table) {
            word(len);
            word(off);
        }
    return out + pool;
}

void WriteMoCatalog(const QString& localeFolder, const QString& language, const QByteArray& bytes) {
    WriteFileBytes(localeFolder + QLatin1Char('/') + language + QStringLiteral("/LC_MESSAGES/default.mo"),
                   bytes);
}

} // namespace zctest
