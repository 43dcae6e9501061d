#pragma once
// Installing downloaded files so that a failure at any point leaves a program that runs.
// The files arrive in "<program folder>/.update/staged" (same file system, so every step
// is a rename). A journal, written whole before the first move, lists the targets; each
// old file moves to ".update/previous" and its staged file takes its place. A failure
// undoes the moves in reverse; a journal found at start-up in the middle of the swap
// (power cut) is undone before anything else runs. After the swap the old process starts
// the new one and waits for it to mark the journal "started"; without that mark the old
// files go back.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TUpdateInstallFile {
    QString Name; // relative to the program folder
    bool Executable = false;
};

class TUpdateInstaller {
public:
    explicit TUpdateInstaller(const QString& ProgramFolder);

    QString ProgramFolder() const { return FFolder; }
    QString UpdateFolder() const;
    QString StagingFolder() const;
    QString PreviousFolder() const;
    QString JournalFileName() const;
    QString StagedFile(const QString& Name) const;
    QString TargetFile(const QString& Name) const;

    // An empty staging folder; false with Error when it cannot be made.
    bool PrepareStaging(QString& Error);
    // Removes the staging folder and what it holds.
    void DropStaging();

    // Moves the staged files into place (see above). False with Error after undoing
    // every move already made; the staging folder stays for the caller to drop.
    bool Install(const QList<TUpdateInstallFile>& Files, QString& Error);

    // The journal's state: "" (none), "swapping", "installed" or "started".
    QString JournalState() const;
    // The new program marks that it has shown its window.
    bool MarkStarted();
    // The new program's clean-up once it has marked: the kept old files and the journal go.
    void Finish();
    // Puts the kept old files back (in reverse), removes the files that were new and the
    // journal. True when every move succeeded.
    bool RollBack(QString& Error);

    // At start-up, before the main form: a journal caught in the swap is undone
    // (answers true: the program may show "restored"); a "started" journal is finished.
    bool RecoverAtStartup();

private:
    bool WriteJournal(const QString& State, const QList<TUpdateInstallFile>& Files,
                      const QList<bool>& Existed, QString& Error);
    bool ReadJournal(QString& State, QList<TUpdateInstallFile>& Files, QList<bool>& Existed) const;

    QString FFolder;
};

// What the old process does after the swap: start the new program and wait for its mark.
struct TUpdateRestartSeams {
    // Starts the program with the same arguments; answers its process id, 0 on failure.
    std::function<int64_t()> Start;
    // Whether the process still runs.
    std::function<bool(int64_t Pid)> Alive;
    // Ends the process and waits for it.
    std::function<void(int64_t Pid)> Kill;
    // A short pause between looks at the journal.
    std::function<void()> Pause;
};

// The seams of a real restart: Program started detached with Arguments, looked at through
// its process id (a process that has ended but is not yet reaped counts as ended), ended
// with SIGTERM and, 5 s later, SIGKILL; 100 ms pauses.
TUpdateRestartSeams ProcessUpdateRestartSeams(const QString& Program, const QStringList& Arguments);

enum TUpdateRestartResult {
    uprrConfirmed,   // the new program runs; the old one exits
    uprrRolledBack,  // the old files are back; start the old program, which says so
    uprrNotInstalled // no installed journal: a plain restart
};

// Waits up to TimeoutMs of the program clock for the "started" mark.
TUpdateRestartResult SuperviseUpdateRestart(TUpdateInstaller& Installer, const TUpdateRestartSeams& Seams,
                                            int64_t TimeoutMs = 60000);

// The one-time notice the restored program shows.
QString UpdateRestoredNoticeText();
// Remembers (in the update folder) that the restored program must show the notice once.
void SetUpdateRestoredNotice(const QString& ProgramFolder);
// True once after SetUpdateRestoredNotice.
bool TakeUpdateRestoredNotice(const QString& ProgramFolder);
