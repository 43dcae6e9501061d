#pragma once
// The Language page of the program settings editor without widgets: the languages
// offered (one per installed catalogue, after the default) and the information text
// built from the header of the catalogue in use.

#include <QString>
#include <QStringList>

#include <vector>

struct TLanguageInfo {
    QString Locale; // empty for the default language
    QString Description;
    bool operator==(const TLanguageInfo&) const = default;
};

// Entry 0 is the default language ("default", translated); then one entry per code in
// the given order, named by the English name of its language, or of its first two
// letters for a five-character code ("pt_BR").
std::vector<TLanguageInfo> ProgramSettingsLanguages(const QStringList& Codes);
// The entry whose code is Current; 0 (the default) when none is.
int ProgramSettingsLanguageIndex(const std::vector<TLanguageInfo>& Languages, const QString& Current);

// The header properties the page shows.
struct TTranslationHeader {
    QString ProjectIdVersion;
    QString RevisionDate;
    QString LastTranslator;
    QString LanguageTeam;
    QString Language;
    QString Generator;
};
// Of the catalogue in use.
TTranslationHeader CurrentTranslationHeader();

// "Name <address>" split in two; a text without both marks, or with ">" before "<",
// is all name.
void SplitTranslationContact(const QString& Text, QString& Name, QString& Address);

// The page's rich text: a bold title per section and each value indented by 16 pixels;
// the values are escaped. An empty generator reads "UNKNOWN".
QString LanguageInfoHTML(const TTranslationHeader& Header);
