#pragma once
// GNU message catalogs (.mo) built in memory, for the translation tests.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace zctest {

// Original text -> translation; the empty original holds the catalog header.
using TMoEntries = std::vector<std::pair<QByteArray, QByteArray>>;

// A catalog without hash table: header, the two (length, offset) tables, then the
// NUL-terminated strings. Entries are sorted, as the format requires.
QByteArray BuildMoCatalog(TMoEntries entries, bool bigEndian = false);

// Writes <localeFolder>/<language>/LC_MESSAGES/default.mo; a failed write fails the test.
void WriteMoCatalog(const QString& localeFolder, const QString& language, const QByteArray& bytes);

} // namespace zctest
