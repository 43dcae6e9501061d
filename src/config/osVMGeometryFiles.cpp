#include "osVMGeometryFiles.h"

#include "osConfigLog.h"
#include "osExceptionUtils.h"
#include "osIGLScene.h"
#include "osSTLReader.h"
#include "osVMManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a chosen file stands once it is placed in the vm folder.
struct TVMPlacedFile {
    bool Ok = false;
    bool Copied = false; // the target was written; Backup holds the old file, if any
    QString Backup;
    TGLMeshObject Mesh; // the copy's mesh as checked (none when nothing was copied)
};

bool VMFilesEqual(const QString& A, const QString& B) {
    QFile a(A), b(B);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!a.atEnd()) {
        if (a.read(chunk) != b.read(chunk))
            return false;
    }
    return true;
}

// Another part (not Own) whose mesh is the file Target.
bool VMFileOfAnotherPart(TVMManager& VM, const QString& Target, const QUuid& Own) {
    TMachinePartsList& list = VM.MachinePartsList();
    for (int s = 0; s < MachineSectionCount; ++s)
        for (const auto& part : list.Parts(s))
            if (part->PartUID != Own && VMSameFile(part->FileName, Target))
                return true;
    return false;
}

// A free name in Folder beginning with Prefix; the file is made (empty) so no one else
// takes it. It gets the mode Like has, or without Like the mode of any new file of the
// user (the umask decides), as every file the program writes: the copied meshes are the
// user's files, not private ones.
QString VMReserveFile(const QString& Folder, const QString& Prefix, const QString& Like = QString()) {
    struct stat like {};
    const bool keep = !Like.isEmpty() && ::stat(QFile::encodeName(Like).constData(), &like) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QDir(Folder).filePath(
            Prefix + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36));
        const int handle =
            ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                   keep ? like.st_mode & 07777 : 0666);
        if (handle >= 0) {
            // open() takes the umask off: a kept mode is set as it was.
            if (keep)
                ::fchmod(handle, like.st_mode & 07777);
            ::close(handle);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

bool VMCopyInto(const QString& Source, const QString& Destination) {
    QFile in(Source), out(Destination);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray data = in.read(chunk);
        if (data.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(data) != data.size())
            return false;
    }
    return out.flush();
}

// Puts Source at Target in the vm folder. The copy is checked as a mesh before it takes
// the target's name; a target that is another part's mesh is never overwritten.
TVMPlacedFile VMPlaceFile(TVMManager& VM, const QString& Source, const QString& Target, const QUuid& Own) {
    TVMPlacedFile placed;
    const bool targetExists = QFileInfo::exists(Target);
    if (targetExists && VMFilesEqual(Source, Target)) {
        placed.Ok = true; // the same bytes are already there
        return placed;
    }
    if (targetExists && VMFileOfAnotherPart(VM, Target, Own)) {
        qCWarning(lcConfig).noquote() << "Machine model: not copied," << Target
                                      << "is the mesh of another part and differs from" << Source;
        return placed;
    }
    const QString folder = QFileInfo(Target).absolutePath();
    const QString name = QFileInfo(Target).fileName();
    const QString temporary = VMReserveFile(folder, QLatin1Char('.') + name + QStringLiteral(".new"),
                                            targetExists ? Target : QString());
    if (temporary.isEmpty() || !VMCopyInto(Source, temporary)) {
        qCWarning(lcConfig).noquote() << "Machine model: copying" << Source << "to" << folder << "failed";
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        return placed;
    }
    // The mesh read for the check is the one the model takes: a big part is read once.
    QString error;
    if (!ReadSTLFile(temporary, placed.Mesh, &error)) {
        qCWarning(lcConfig).noquote() << "Machine model:" << Source << "is no mesh:" << error;
        QFile::remove(temporary);
        return TVMPlacedFile{};
    }
    if (targetExists) {
        placed.Backup = VMReserveFile(folder, QLatin1Char('.') + name + QStringLiteral(".old"));
        if (placed.Backup.isEmpty() || !QFile::remove(placed.Backup) ||
            !QFile::rename(Target, placed.Backup)) {
            qCWarning(lcConfig).noquote() << "Machine model: could not set" << Target << "aside";
            if (!placed.Backup.isEmpty())
                QFile::remove(placed.Backup);
            QFile::remove(temporary);
            return TVMPlacedFile{};
        }
    }
    if (!QFile::rename(temporary, Target)) {
        qCWarning(lcConfig).noquote() << "Machine model: could not write" << Target;
        QFile::remove(temporary);
        if (!placed.Backup.isEmpty())
            QFile::rename(placed.Backup, Target);
        return TVMPlacedFile{};
    }
    placed.Ok = true;
    placed.Copied = true;
    return placed;
}

// After the model operation: the old file goes (success) or comes back (failure).
void VMSettlePlacedFile(const TVMPlacedFile& Placed, const QString& Target, bool Succeeded) {
    if (!Placed.Copied)
        return;
    if (Succeeded) {
        if (!Placed.Backup.isEmpty())
            QFile::remove(Placed.Backup);
        return;
    }
    QFile::remove(Target);
    if (!Placed.Backup.isEmpty() && !QFile::rename(Placed.Backup, Target))
        qCWarning(lcConfig).noquote()
            << "Machine model: could not put" << Target << "back from" << Placed.Backup;
}

QString VMTargetOf(const QString& File, const QString& VmFolder) {
    return QDir(VmFolder).filePath(QFileInfo(File).fileName());
}

} // namespace

bool VMSameFile(const QString& A, const QString& B) {
    const QString a = QFileInfo(A).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(B).canonicalFilePath();
}

int VMAddGeometries(TVMManager& VM, TMachinePartType PartType, const QStringList& Files,
                    const QString& VmFolder) {
    if (!IsMachinePartType(PartType))
        return 0;
    int added = 0;
    try {
        const TGLSceneUpdateGuard batch(&VM);
        for (const QString& file : Files) {
            if (!QFileInfo(file).isFile())
                continue;
            const QString target = VMTargetOf(file, VmFolder);
            if (VMSameFile(file, target)) {
                added += VM.PartAdd(PartType, target) ? 1 : 0;
                continue;
            }
            TVMPlacedFile placed = VMPlaceFile(VM, file, target, QUuid());
            if (!placed.Ok)
                continue;
            const bool ok = VM.PartAdd(PartType, target, &placed.Mesh);
            VMSettlePlacedFile(placed, target, ok);
            added += ok ? 1 : 0;
        }
    } catch (...) {
        qCWarning(lcConfig).noquote() << "VMAddGeometries:" << CurrentExceptionText();
    }
    return added;
}

bool VMReplaceGeometry(TVMManager& VM, const QUuid& UID, const QString& File, const QString& VmFolder) {
    try {
        const PMachinePartInfo part = VM.MachinePartsList().Find(UID);
        if (!part || !IsMachinePartType(part->PartType) || !QFileInfo(File).isFile())
            return false;
        const QString target = VMTargetOf(File, VmFolder);
        if (VMSameFile(File, target))
            return false;
        TVMPlacedFile placed = VMPlaceFile(VM, File, target, UID);
        if (!placed.Ok)
            return false;
        const bool ok = VM.PartReplaceMesh(UID, target, &placed.Mesh);
        VMSettlePlacedFile(placed, target, ok);
        return ok;
    } catch (...) {
        qCWarning(lcConfig).noquote() << "VMReplaceGeometry:" << CurrentExceptionText();
        return false;
    }
}

void VMSetSectionVisible(TVMManager& VM, int Section, bool Visible) {
    if (Section < 0 || Section >= MachineSectionCount)
        return;
    const TGLSceneUpdateGuard batch(&VM);
    const TMachinePartType type = MachinePartType(Section);
    for (int i = 0; i < VM.MachinePartsList().GetCount(type); ++i) {
        TMachinePartInfo info = VM.MachinePartsList().GetParts(type, i);
        if (info.Visible == Visible)
            continue;
        info.Visible = Visible;
        VM.PartModify(info);
    }
}
