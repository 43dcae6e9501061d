#pragma once
// Program texts on disk (program files, "board.ngc", macros) are Windows-1252, read and
// written losslessly: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 characters of the same value, so every byte 1 to 255
// comes back as it was.

#include "osAtomicFile.h"

#include <QByteArray>
#include <QString>

class QFile;

// Every byte decodes.
QString AnsiBytesToText(const QByteArray& Bytes);
// The same text as UTF-8 bytes, without the 16-bit text between: a text of 7-bit bytes
// only is answered with Bytes itself (shared, not copied).
QByteArray AnsiBytesToUtf8(const QByteArray& Bytes);
// False when Text holds a character that the code page cannot hold (nothing is ever
// replaced); Bytes is then left empty.
bool AnsiTextToBytes(const QString& Text, QByteArray& Bytes);
// Names the first character of Text that the code page cannot hold, with its line and
// column ("U+1F600 '😀' in line 3, column 7"); empty when every character fits.
QString FirstUnencodableCharacter(const QString& Text);
// For texts that must pass whatever they hold (names and messages exchanged with the
// core library): a character the code page cannot hold becomes Replacement.
QByteArray AnsiTextToBytesReplacing(const QString& Text, char Replacement = '?');

// The rest of an open file, read a slice a call: a single call over a big file holds its
// core until the whole file is in, and the screen's thread may be waiting for that core.
bool ReadFileToEnd(QFile& File, QByteArray& Bytes);
// The whole file, decoded. False when it cannot be read. With TLinkRule::Refuse a link at
// the last step or anything but a regular file is not read.
bool ReadAnsiTextFile(const QString& FileName, QString& Text, TLinkRule Links = TLinkRule::Follow);
// The same, decoded to UTF-8 bytes (AnsiBytesToUtf8).
bool ReadAnsiTextFileUtf8(const QString& FileName, QByteArray& Utf8, TLinkRule Links = TLinkRule::Follow);
// Written whole and renamed over the old file. False (the old file untouched) when a
// character cannot be encoded or the write fails; ErrorText gets the reason.
bool WriteAnsiTextFile(const QString& FileName, const QString& Text, QString* ErrorText = nullptr,
                       TLinkRule Links = TLinkRule::Follow);
