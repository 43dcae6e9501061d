#pragma once
// The one text line through which every compile error or notice reaches the
// operator: "[E0004] in line 12 - a file is already open".
#include <cstdint>
#include <QString>

// The text for Code, with the place (program line, and file name and line when the
// error is in another file) for the codes that carry one. Never fails: an unknown
// code gives the unknown-error text. Codes 345 and 1000 ask the core library for
// the user's text and the canonical layer's code.
void FormatCompilerMessage(int32_t Line, int32_t Code, int32_t FileLine, QString& Text,
                           const QString& FileName = QString());
void FormatCompilerMessageAtLine(int32_t Line, int32_t Code, QString& Text);
QString CompilerMessageText(int32_t Line, int32_t Code, int32_t FileLine = 0,
                            const QString& FileName = QString());
// The compiler's text for a restart too far from the position the program expects
// (code 1000 with the canonical layer's code 8), at Line, without asking the library.
QString RestartTooFarMessageText(int32_t Line);
