#pragma once
// Whether the program folder keeps what an update writes. A folder on a read-only mount,
// on a tmpfs, or on an overlay whose upper layer is a tmpfs loses the new files at the
// next power-off (or cannot take them at all), so the update wizard refuses to start a
// download there. The decision is a pure function of the mount table's text, so every
// case is tested from fixtures.

#include <QByteArray>
#include <QString>

#include <optional>

// Status as the wizard reads it: 1 the mount table was read; 2 it could not be read
// (counted as protected); 4 no mount holds the folder (counted as unprotected).
struct TWriteProtectionState {
    int Status = 0;
    bool CurrentEnabled = false;
    bool NextEnabled = false;
};

// MountInfo is the text of /proc/self/mountinfo (nullopt: unreadable), Folder an absolute
// path with its links resolved, Writable whether the program may write the folder.
TWriteProtectionState WriteProtectionProbe(const std::optional<QByteArray>& MountInfo, const QString& Folder,
                                           bool Writable);

// The probe for the running program: reads /proc/self/mountinfo, resolves Folder and asks
// access(W_OK).
TWriteProtectionState QueryWriteProtection(const QString& Folder);

// The mount table's escapes ("\040" for a blank and the like) decoded.
QString DecodeMountInfoPath(const QByteArray& Field);
