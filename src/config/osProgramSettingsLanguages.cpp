/*
 * Turns the codes of the installed translation catalogues into the Language page's list, and
 * builds the page's information text from the header of the catalogue in use.
 * ProgramSettingsLanguages builds the list with the default language first.
 * ProgramSettingsLanguageIndex finds the entry of the language in use in that list.
 * LanguageInfoHTML formats a header read by CurrentTranslationHeader, and SplitTranslationContact
 * splits its team and translator texts into name and address before they are laid out.
 */
#include "osProgramSettingsLanguages.h"

#include "osTranslate.h"

std::vector<TLanguageInfo> ProgramSettingsLanguages(const QStringList& Codes) {
    std::vector<TLanguageInfo> languages;
    languages.push_back({QString(), ZTr("default")});
    for (const QString& code : Codes) {
        QString name = GetTranslationLanguageName(code);
        // A regional code with no name of its own falls back to its language part, so "pt_BR" is
        // named after "pt". When that has no name either, the entry keeps an empty description.
        if (name.isEmpty() && code.size() == 5)
            name = GetTranslationLanguageName(code.left(2));
        languages.push_back({code, name});
    }
    return languages;
}

int ProgramSettingsLanguageIndex(const std::vector<TLanguageInfo>& Languages, const QString& Current) {
    // The loop starts at 1, so the default entry, whose Locale is empty, is reached only as the
    // fallback. An empty Current therefore maps to 0, as does any code missing from the list.
    for (size_t i = 1; i < Languages.size(); ++i)
        if (Languages[i].Locale == Current)
            return int(i);
    return 0;
}

TTranslationHeader CurrentTranslationHeader() {
    TTranslationHeader h;
    h.ProjectIdVersion = GetTranslationHeaderProperty(QStringLiteral("Project-Id-Version"));
    h.RevisionDate = GetTranslationHeaderProperty(QStringLiteral("PO-Revision-Date"));
    h.LastTranslator = GetTranslationHeaderProperty(QStringLiteral("Last-Translator"));
    h.LanguageTeam = GetTranslationHeaderProperty(QStringLiteral("Language-Team"));
    h.Language = GetTranslationHeaderProperty(QStringLiteral("Language"));
    h.Generator = GetTranslationHeaderProperty(QStringLiteral("X-Generator"));
    return h;
}

void SplitTranslationContact(const QString& Text, QString& Name, QString& Address) {
    const qsizetype open = Text.indexOf(QLatin1Char('<'));
    const qsizetype close = Text.indexOf(QLatin1Char('>'));
    // Both marks must be present and in order. For "A <b>" the name is "A" and the address is "b".
    // For "x > y <" the close mark comes first, so the whole trimmed text becomes the name and the
    // address is cleared.
    if (open < 0 || close < 0 || close < open) {
        Name = Text.trimmed();
        Address.clear();
        return;
    }
    Name = Text.left(open).trimmed();
    Address = Text.mid(open + 1, close - open - 1).trimmed();
}

QString LanguageInfoHTML(const TTranslationHeader& Header) {
    QString teamName, teamAddress, translatorName, translatorAddress;
    SplitTranslationContact(Header.LanguageTeam, teamName, teamAddress);
    SplitTranslationContact(Header.LastTranslator, translatorName, translatorAddress);
    // A generator that is empty or only whitespace shows "UNKNOWN". Any other value is kept as it
    // stands, without trimming.
    const QString generator =
        Header.Generator.trimmed().isEmpty() ? QStringLiteral("UNKNOWN") : Header.Generator;
    const struct {
        const char* Title;
        QStringList Values;
    } sections[] = {
        {"Language", {Header.Language}},
        {"Translation Owner", {teamName, teamAddress}},
        {"Translation Revisor", {translatorName, translatorAddress}},
        {"Translation Version", {Header.ProjectIdVersion}},
        {"Translation Date", {Header.RevisionDate}},
        {"Translation Program", {generator}},
    };
    QString html;
    bool first = true;
    // Sections are joined by <BR>, with none before the first. Each title is translated and then
    // escaped. Values are escaped but never translated, since they come from the catalogue header.
    for (const auto& section : sections) {
        if (!first)
            html += QStringLiteral("<BR>");
        first = false;
        html += QStringLiteral("<B>") + ZTr(section.Title).toHtmlEscaped() + QStringLiteral("</B>");
        // Qt's rich text has no indent tag: a block with a left margin stands for it (and
        // ends the line as the line break after each value did).
        for (const QString& value : section.Values)
            html += QStringLiteral("<DIV style=\"margin-left:16px\">") + value.toHtmlEscaped() +
                    QStringLiteral("</DIV>");
    }
    return html;
}
