#pragma once
// The one lookup through which every user-visible text passes. Texts are looked up
// by their exact English source text in GNU ".mo" catalogs of the domain "default":
// <locale folder>/<language>/LC_MESSAGES/default.mo. The language can change while
// the program runs.

#include <QString>
#include <QStringList>

#include <functional>

// The translation of an English source text in the current language; the source
// itself when the catalog has none.
QString ZTr(const char* sourceText);
QString ZTr(const QString& sourceText);

// The lookup handed to the rules that make texts: ZTr in the program, a recorder in tests.
using TTranslate = std::function<QString(const char*)>;

// Folder that holds one sub-folder per language.
void SetTranslationLocaleFolder(const QString& folder);
QString GetTranslationLocaleFolder();

// Switches the language ("de", "it", "en" ...); loads its catalog when present.
// False when no catalog could be read (texts then stay English).
bool SetTranslationLanguage(const QString& language);
QString GetTranslationLanguage();
// A property of the current catalog's header (the translation of the empty text), by
// its name in any case ("Last-Translator"), trimmed; empty when absent.
QString GetTranslationHeaderProperty(const QString& Name);

// The languages whose catalog of Domain is installed: the sub-folders of the locale
// folder that hold <language>/LC_MESSAGES/<Domain>.mo, by code.
QStringList GetInstalledTranslationLanguages(const QString& Domain = QStringLiteral("default"));
// The English name of a bare ISO 639 language code ("de" gives "German"); empty for a
// code with a country part ("pt_BR") or one that names no language.
QString GetTranslationLanguageName(const QString& Code);

template <class Key, class T> class QHash;
class QByteArray;

// Reads the bytes of one ".mo" catalog (either byte order) into source -> translation
// entries; false, entries untouched, for a malformed catalog.
bool LoadTranslationCatalog(const QByteArray& data, QHash<QString, QString>& entries);
