#pragma once
// Kinds of update source and what the build says about updates: the program's version
// and build date, the public key that signs control files, and the default source.

#include <QByteArray>
#include <QDate>
#include <QString>

enum TWebUpdateType { wutyNone, wutyFTP, wutyHTTP };

// The program's version ("1.12.0", from the build).
QString ProgramVersionText();
// The day the program was built.
QDate ProgramBuildDate();
// A public key as the build takes it (the text "zelvanecnc-update-sign --make-key" writes):
// 64 hexadecimal digits, blanks around allowed, give the 32-byte key; anything else none.
QByteArray UpdatePublicKeyFromText(const QByteArray& Text);
// ZELVANECNC_UPDATE_PUBLIC_KEY decoded, empty when not set or not a key: then no control
// file is ever accepted.
QByteArray BuiltInUpdatePublicKey();
// ZELVANECNC_UPDATE_URL: the default folder of the control file; empty by default, so
// nothing is asked of any server unless the build or "update.xml" names one.
QString BuiltInUpdateUrl();
