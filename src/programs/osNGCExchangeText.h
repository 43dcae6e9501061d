#pragma once
// Plain text files exchanged with the compiler ("board.par", "board.tol" and their
// ".new" copies): Windows-1252 with CR LF line ends, written whole.
#include <QString>
#include <QStringList>

// Writes the lines, each ended by CR LF; false on any failure.
bool WriteExchangeTextFile(const QString& FileName, const QStringList& Lines);
// The file's lines (a byte-order mark chooses the encoding, else Windows-1252). CR LF,
// LF and CR each end a line; a break at the end of the file ends the last line and
// starts no empty one. False when the file cannot be read.
bool ReadExchangeTextFile(const QString& FileName, QStringList& Lines);
// Removes blanks, tabs and other control characters at both ends.
QString TrimControl(const QString& Text);
