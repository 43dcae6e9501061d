#include "osMessagesManager.h"

#include "osAtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TMessagesManager::LanguageSection(const QString& Language) {
    return Language.left(2).toUpper();
}

QString TMessagesManager::GetValue(const QString& Language, const QString& Name) const {
    return FMessages.ReadString(LanguageSection(Language), Name);
}

void TMessagesManager::SetValue(const QString& Language, const QString& Name, const QString& Value) {
    const QString section = LanguageSection(Language);
    if (Value.trimmed().isEmpty())
        FMessages.DeleteKey(section, Name);
    else
        FMessages.WriteString(section, Name, Value);
}

QString TMessagesManager::BackupFileName(const QString& FileName) const {
    if (FBackupPath.isEmpty() || !QFileInfo(FBackupPath).isDir())
        return QString();
    return QDir(FBackupPath).filePath(QFileInfo(FileName).fileName());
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
    FMessages.Clear();
    FMessages.SetText(DecodeIniFileBytes(bytes));
    return true;
}

bool TMessagesManager::LoadFromFile(const QString& FileName) {
    FMessages.Clear();
    const QString backup = BackupFileName(FileName);
    if (ReadFile(FileName)) {
        if (!backup.isEmpty()) {
            FMessages.Normalize();
            WriteFileAtomic(backup, EncodeIniFileText(FMessages.GetText()));
        }
        return true;
    }
    if (!backup.isEmpty() && ReadFile(backup)) {
        SaveToFile(FileName);
        return true;
    }
    FMessages.Clear();
    return false;
}

bool TMessagesManager::SaveToFile(const QString& FileName) {
    FMessages.Normalize();
    const QByteArray data = EncodeIniFileText(FMessages.GetText());
    if (FileName.isEmpty() || !WriteFileAtomic(FileName, data))
        return false;
    const QString backup = BackupFileName(FileName);
    // The backup of a file that lives in the backup folder is the file itself.
    if (!backup.isEmpty() && QFileInfo(backup).absoluteFilePath() != QFileInfo(FileName).absoluteFilePath())
        WriteFileAtomic(backup, data); // a failed copy does not fail the save
    return true;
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
