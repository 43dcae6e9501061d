#include "osMessagesManager.h"

#include "osBackupFiles.h"

#include "osAtomicFile.h"
#include "osCoreLog.h"
#include "osXMLMemento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// One INI line holds one entry, so a line break inside a text is stored as a character
// reference, which the read side decodes; so is every other control character but the
// tab, since a file that holds one is taken for garbage. A backslash escape would change
// the texts of existing files ("C:\new" kept as typed); "&#" is escaped too, so a text
// that holds a reference by chance reads back as written.
QString EscapeControlCharacters(const QString& Value) {
    const auto escaped = [](QChar c) {
        return c != QLatin1Char('\t') && c.category() == QChar::Other_Control;
    };
    if (std::none_of(Value.begin(), Value.end(), escaped) && !Value.contains(QLatin1String("&#")))
        return Value;
    QString out;
    out.reserve(Value.size() + 16);
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        if (escaped(c) ||
            (c == QLatin1Char('&') && i + 1 < Value.size() && Value.at(i + 1) == QLatin1Char('#')))
            out += QStringLiteral("&#x%1;").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        else
            out += c;
    }
    return out;
}

// The first and the last line the program writes: INI comments, which every reader
// skips. A file that begins with the first line and lacks the last one was cut short (a
// power cut, a full disk) and its lost tail must not reach the backup copy. A file
// without the first line (made by hand, or by an older version) cannot be told from a
// whole one and is read as it is; so is one that holds nothing but the byte-order mark,
// as older versions wrote a machine without texts.
const QString kFirstLine =
    QStringLiteral("; ZelvaneCNC custom messages, written whole up to the line \"; end of messages\"");
const QString kLastLine = QStringLiteral("; end of messages");

// Empty when the file is whole as far as can be told; else what shows it was cut.
QString CutShortFault(const QByteArray& Bytes, const QString& Text) {
    if (Bytes.isEmpty())
        return QStringLiteral("it is empty");
    const QByteArray head = EncodeIniFileText(kFirstLine);
    if (Bytes.size() < head.size() && head.startsWith(Bytes) && Bytes != EncodeIniFileText(QString()))
        return QStringLiteral("it ends inside its first line");
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.first().trimmed() != kFirstLine)
        return QString();
    for (const QString& line : lines)
        if (line.trimmed() == kLastLine)
            return QString();
    return QStringLiteral("its last line \"%1\" is missing").arg(kLastLine);
}

} // namespace

QString TMessagesManager::LanguageSection(const QString& Language) {
    return Language.left(2).toUpper();
}

QString TMessagesManager::GetValue(const QString& Language, const QString& Name) const {
    return UnescapeCharacterReferences(FMessages.ReadString(LanguageSection(Language), Name));
}

void TMessagesManager::SetValue(const QString& Language, const QString& Name, const QString& Value) {
    const QString section = LanguageSection(Language);
    if (Value.trimmed().isEmpty())
        FMessages.DeleteKey(section, Name);
    else
        FMessages.WriteString(section, Name, EscapeControlCharacters(Value));
}

bool TMessagesManager::ReadFile(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    QFile file(FileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // Garbage read as texts would be written over the good backup copy.
    const QString text = DecodeIniFileBytes(bytes);
    if (const QString fault = IniTextFault(text); !fault.isEmpty()) {
        qCWarning(lcCore).noquote() << "Custom messages:" << FileName
                                    << "does not read as INI text:" << fault;
        return false;
    }
    // A cut file reads as INI text too, with the texts after the cut missing.
    if (const QString fault = CutShortFault(bytes, text); !fault.isEmpty()) {
        qCWarning(lcCore).noquote() << "Custom messages:" << FileName << "was cut short:" << fault;
        return false;
    }
    FMessages.Clear();
    FMessages.SetText(text);
    return true;
}

bool TMessagesManager::LoadFromFile(const QString& FileName) {
    FMessages.Clear();
    if (LoadFileWithBackup(
            FileName, FBackupPath, [this](const QString& name) { return ReadFile(name); },
            [this](const QString& name) { return WriteFile(name); }))
        return true;
    FMessages.Clear();
    return false;
}

bool TMessagesManager::WriteFile(const QString& FileName) {
    FMessages.Normalize();
    const QString lineEnd = QStringLiteral("\r\n");
    return WriteFileAtomic(
        FileName, EncodeIniFileText(kFirstLine + lineEnd + FMessages.GetText() + kLastLine + lineEnd));
}

bool TMessagesManager::SaveToFile(const QString& FileName) {
    return SaveFileWithBackup(FileName, FBackupPath, [this](const QString& name) { return WriteFile(name); });
}

void TMessagesManager::Assign(const TMessagesManager& Source) {
    if (&Source == this)
        return;
    FBackupPath = Source.FBackupPath;
    FMessages = Source.FMessages;
}

std::unique_ptr<TMessagesManager> TMessagesManager::Clone() const {
    auto copy = std::make_unique<TMessagesManager>();
    copy->Assign(*this);
    return copy;
}

bool TMessagesManager::IsEqualTo(const TMessagesManager& Other) const {
    return FMessages.GetStrings() == Other.FMessages.GetStrings();
}
