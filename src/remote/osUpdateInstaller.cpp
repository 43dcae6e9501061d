/*
 * Installs staged update files into the program folder so that they can be undone. Everything
 * lives under the program folder's .update folder: staged holds downloads, previous holds replaced
 * files, and journal records the install state. Install records whether each target existed, then
 * moves each old file aside and the new one into place. The journal moves from "swapping" to
 * "installed", then to "started" through MarkStarted, and Finish clears it. RollBack,
 * RecoverAtStartup and SuperviseUpdateRestart read the journal, so an interrupted or failed
 * install is reversed from what it recorded.
 */
#include "osUpdateInstaller.h"

#include "osAtomicFile.h"
#include "osClock.h"
#include "osRemoteLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

#include <signal.h>

namespace {

// rename(2): replaces the target in one step (QFile::rename refuses an existing target).
bool MoveOver(const QString& From, const QString& To) {
    // Names may contain subfolders, so the destination's folder is made first in the previous or
    // program folder.
    QDir().mkpath(QFileInfo(To).absolutePath());
    return std::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) == 0;
}

bool Exists(const QString& Path) {
    const QFileInfo fi(Path);
    // QFileInfo::exists follows links, so a dangling symlink would count as absent without the
    // isSymLink check. With it, such a link is moved aside like any file.
    return fi.exists() || fi.isSymLink();
}

} // namespace

TUpdateInstaller::TUpdateInstaller(const QString& ProgramFolder) : FFolder(QDir::cleanPath(ProgramFolder)) {}

QString TUpdateInstaller::UpdateFolder() const {
    return FFolder + QStringLiteral("/.update");
}
QString TUpdateInstaller::StagingFolder() const {
    return UpdateFolder() + QStringLiteral("/staged");
}
QString TUpdateInstaller::PreviousFolder() const {
    return UpdateFolder() + QStringLiteral("/previous");
}
QString TUpdateInstaller::JournalFileName() const {
    return UpdateFolder() + QStringLiteral("/journal");
}
QString TUpdateInstaller::StagedFile(const QString& Name) const {
    return StagingFolder() + QLatin1Char('/') + Name;
}
QString TUpdateInstaller::TargetFile(const QString& Name) const {
    return FFolder + QLatin1Char('/') + Name;
}

bool TUpdateInstaller::PrepareStaging(QString& Error) {
    // Leftovers from an earlier run are removed, so only this run's files get staged. The
    // permission result is not checked.
    DropStaging();
    if (!QDir().mkpath(StagingFolder())) {
        Error = QStringLiteral("cannot make %1").arg(StagingFolder());
        return false;
    }
    QFile::setPermissions(UpdateFolder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void TUpdateInstaller::DropStaging() {
    QDir(StagingFolder()).removeRecursively();
}

bool TUpdateInstaller::WriteJournal(const QString& State, const QList<TUpdateInstallFile>& Files,
                                    const QList<bool>& Existed, QString& Error) {
    QJsonArray files;
    // Existed.value(i) yields false for an index that Existed lacks.
    for (qsizetype i = 0; i < Files.size(); ++i)
        files.append(QJsonObject{{QStringLiteral("name"), Files[i].Name},
                                 {QStringLiteral("existed"), Existed.value(i)},
                                 {QStringLiteral("executable"), Files[i].Executable}});
    const QJsonObject root{{QStringLiteral("state"), State}, {QStringLiteral("files"), files}};
    return WriteFileAtomic(JournalFileName(), QJsonDocument(root).toJson(), &Error);
}

bool TUpdateInstaller::ReadJournal(QString& State, QList<TUpdateInstallFile>& Files,
                                   QList<bool>& Existed) const {
    QFile f(JournalFileName());
    // Returns false when the journal is missing, when any name is empty, absolute or contains
    // "..", or when the state is empty. Unparsable JSON yields an empty object and so an empty
    // state.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    State = root.value(QStringLiteral("state")).toString();
    for (const QJsonValue v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        // The journal is ours, but a damaged one must not move files outside.
        if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
            name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return false;
        Files.append({name, o.value(QStringLiteral("executable")).toBool()});
        Existed.append(o.value(QStringLiteral("existed")).toBool());
    }
    return !State.isEmpty();
}

QString TUpdateInstaller::JournalState() const {
    QString state;
    QList<TUpdateInstallFile> files;
    QList<bool> existed;
    return ReadJournal(state, files, existed) ? state : QString();
}

bool TUpdateInstaller::Install(const QList<TUpdateInstallFile>& Files, QString& Error) {
    // Whether each target existed is recorded before anything moves. RollBack needs this to decide
    // between restoring a kept file and deleting a new one.
    QDir(PreviousFolder()).removeRecursively();
    QList<bool> existed;
    for (const TUpdateInstallFile& f : Files)
        existed.append(Exists(TargetFile(f.Name)));
    if (!WriteJournal(QStringLiteral("swapping"), Files, existed, Error))
        return false;
    for (const TUpdateInstallFile& f : Files) {
        const QString target = TargetFile(f.Name);
        const QString staged = StagedFile(f.Name);
        // New files get mode 0644, or 0755 when marked executable.
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (f.Executable)
            mode |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(staged, mode);
        if (Exists(target) && !MoveOver(target, PreviousFolder() + QLatin1Char('/') + f.Name)) {
            Error = QStringLiteral("cannot move %1 aside").arg(f.Name);
            QString undo;
            // The journal already says "swapping", so RollBack undoes the files moved so far.
            // Error keeps the install's message, and the undo's message is dropped.
            RollBack(undo);
            return false;
        }
        if (!MoveOver(staged, target)) {
            Error = QStringLiteral("cannot put %1 in place").arg(f.Name);
            QString undo;
            RollBack(undo);
            return false;
        }
    }
    // If the "installed" mark cannot be written, everything is undone. The restart supervisor
    // proceeds only from that state.
    if (WriteJournal(QStringLiteral("installed"), Files, existed, Error))
        return true;
    QString undo;
    RollBack(undo);
    return false;
}

bool TUpdateInstaller::RollBack(QString& Error) {
    QString state;
    QList<TUpdateInstallFile> files;
    QList<bool> existed;
    if (!ReadJournal(state, files, existed)) {
        Error = QStringLiteral("no journal to undo");
        return false;
    }
    bool ok = true;
    // Runs in reverse order. Example: an existed file whose kept copy is present is moved back. An
    // existed file without a kept copy was never moved and is left alone. A file that did not
    // exist is deleted.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QString target = TargetFile(files[i].Name);
        const QString kept = PreviousFolder() + QLatin1Char('/') + files[i].Name;
        if (existed[i]) {
            // Not moved yet when nothing was kept: the old file is still in place.
            if (Exists(kept) && !MoveOver(kept, target)) {
                ok = false;
                Error = QStringLiteral("cannot restore %1").arg(files[i].Name);
            }
        } else if (Exists(target) && !QFile::remove(target)) {
            ok = false;
            Error = QStringLiteral("cannot remove the new %1").arg(files[i].Name);
        }
    }
    // The journal and kept files are removed only after a full undo, so a partial one can be tried
    // again.
    if (ok) {
        QFile::remove(JournalFileName());
        QDir(PreviousFolder()).removeRecursively();
    }
    return ok;
}

bool TUpdateInstaller::MarkStarted() {
    QString state, error;
    QList<TUpdateInstallFile> files;
    QList<bool> existed;
    // Advances only from "installed", so any other state stays unmarked.
    if (!ReadJournal(state, files, existed) || state != QLatin1String("installed"))
        return false;
    return WriteJournal(QStringLiteral("started"), files, existed, error);
}

void TUpdateInstaller::Finish() {
    QDir(PreviousFolder()).removeRecursively();
    DropStaging();
    QFile::remove(JournalFileName());
}

// Returns true only when it undid an interrupted swap. An "installed" journal is left for the
// restart supervisor.
bool TUpdateInstaller::RecoverAtStartup() {
    const QString state = JournalState();
    if (state == QLatin1String("swapping")) {
        QString error;
        if (!RollBack(error))
            qCWarning(lcRemote).noquote() << "update: the interrupted install could not be undone:" << error;
        else
            qCInfo(lcRemote) << "update: an interrupted install was undone";
        DropStaging();
        return true;
    }
    if (state == QLatin1String("started"))
        Finish();
    return false;
}

namespace {

// A zombie (ended, its parent not yet told) still answers kill(0): where nobody reaps the
// detached child, only its state says that it has ended.
bool ProcessRunning(int64_t Pid) {
    // A non-zero kill(0) counts as ended. An unreadable /proc entry counts as running.
    if (Pid <= 0 || ::kill(static_cast<pid_t>(Pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold blanks and brackets, the state follows the last ')'.
    const int close = line.lastIndexOf(')');
    // Example: "12 (a) b) Z 1" has its last ')' before " Z", so close + 2 is 'Z' and the process
    // counts as ended. A line without ')' or too short counts as running.
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

} // namespace

TUpdateRestartSeams ProcessUpdateRestartSeams(const QString& Program, const QStringList& Arguments) {
    TUpdateRestartSeams seams;
    // Yields 0 when the start failed, which SuperviseUpdateRestart treats as already ended.
    seams.Start = [Program, Arguments] {
        qint64 pid = 0;
        return QProcess::startDetached(Program, Arguments, QString(), &pid) ? int64_t(pid) : int64_t(0);
    };
    seams.Alive = ProcessRunning;
    seams.Kill = [](int64_t Pid) {
        ::kill(static_cast<pid_t>(Pid), SIGTERM);
        // After SIGTERM it waits up to 50 × 100 ms = 5 s before sending SIGKILL.
        for (int i = 0; i < 50 && ProcessRunning(Pid); ++i)
            SleepMilliseconds(100);
        if (ProcessRunning(Pid))
            ::kill(static_cast<pid_t>(Pid), SIGKILL);
    };
    seams.Pause = [] { SleepMilliseconds(100); };
    return seams;
}

TUpdateRestartResult SuperviseUpdateRestart(TUpdateInstaller& Installer, const TUpdateRestartSeams& Seams,
                                            int64_t TimeoutMs) {
    // Acts only on a journal in state "installed".
    if (Installer.JournalState() != QLatin1String("installed"))
        return uprrNotInstalled;
    const int64_t pid = Seams.Start();
    const int64_t start = MonotonicMilliseconds();
    bool ended = pid == 0;
    while (!ended) {
        const QString state = Installer.JournalState();
        // "started" is written by the new program's MarkStarted. An empty state means its Finish
        // already removed the journal, so both confirm the start.
        if (state == QLatin1String("started") || state.isEmpty())
            return uprrConfirmed;
        if (!Seams.Alive(pid))
            ended = true;
        else if (MonotonicMilliseconds() - start >= TimeoutMs) {
            Seams.Kill(pid);
            ended = true;
        } else
            Seams.Pause();
    }
    // It may have marked just before it ended.
    if (Installer.JournalState() != QLatin1String("installed"))
        return uprrConfirmed;
    QString error;
    if (!Installer.RollBack(error))
        qCWarning(lcRemote).noquote() << "update: restoring the previous version failed:" << error;
    SetUpdateRestoredNotice(Installer.ProgramFolder());
    return uprrRolledBack;
}

QString UpdateRestoredNoticeText() {
    return QStringLiteral("The program update could not be started. The previous version was restored.");
}

void SetUpdateRestoredNotice(const QString& ProgramFolder) {
    const QString dir = QDir::cleanPath(ProgramFolder) + QStringLiteral("/.update");
    QDir().mkpath(dir);
    WriteFileAtomic(dir + QStringLiteral("/restored"), QByteArray("1"));
}

// True only when the notice file was removed, so each restore is reported once.
bool TakeUpdateRestoredNotice(const QString& ProgramFolder) {
    return QFile::remove(QDir::cleanPath(ProgramFolder) + QStringLiteral("/.update/restored"));
}
