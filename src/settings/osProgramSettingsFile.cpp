/*
 * Writes a first settings file only when none exists: the folder is made if needed, a default
 * TProgramSettings takes the given board address and keyboard-jog flag, and a memento root stamped
 * with the file version receives the settings and a freshly built recent-files manager before
 * being saved to FileName. The saves are joined with &&, so the first failure skips the rest.
 */
#include "osProgramSettingsFile.h"

#include "osExceptionUtils.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osSettingsLog.h"
#include "osXMLMemento.h"

#include <QDir>
#include <QFileInfo>

bool CreateProgramSettingsFile(const QString& FileName, const QString& ResourceIP, bool JogWithKeyboard,
                               bool& Created, QString& ErrorText) {
    Created = false;
    const QFileInfo info(FileName);
    // Leaves Created false, which tells callers an existing file was kept.
    if (info.exists())
        return true;
    if (!QDir().mkpath(info.absolutePath())) {
        ErrorText = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    bool ok = false;
    try {
        TProgramSettings settings;
        settings.ResourceIP = ResourceIP;
        settings.EnableJogWithKeyboard = JogWithKeyboard;
        const TMRUManager recentFiles;
        const IMementoPtr root = CreateMemento(QLatin1String(kProgramSettingsRootName));
        if (root) {
            root->PutString(QStringLiteral("version"), QLatin1String(kProgramSettingsFileVersion));
            ok = settings.SaveToMemento(root) && recentFiles.SaveToMemento(root) &&
                 SaveMementoToFile(root, FileName);
        }
    } catch (...) {
        qCWarning(lcSettings).noquote() << "CreateProgramSettingsFile:" << CurrentExceptionText();
        ok = false;
    }
    if (!ok) {
        ErrorText = QStringLiteral("Cannot write the settings file %1").arg(FileName);
        return false;
    }
    Created = true;
    return true;
}
