#include "osTranslate.h"

// Placeholder until the catalog reader lands: texts stay English.
QString ZTr(const char* sourceText) { return QString::fromUtf8(sourceText); }
QString ZTr(const QString& sourceText) { return sourceText; }
void SetTranslationLocaleFolder(const QString&) {}
QString GetTranslationLocaleFolder() { return QString(); }
bool SetTranslationLanguage(const QString&) { return false; }
QString GetTranslationLanguage() { return QStringLiteral("en"); }
