#pragma once
// The update control file "zelvane.inf": which version is published, its texts, and one
// entry per file with its size and SHA-256. It is read only when the Ed25519 signature
// beside it ("zelvane.inf.sig", hexadecimal) matches the file's exact bytes under the
// program's public key, and only when every file it names stays inside the program
// folder, so nothing a server or a man in the middle makes up is ever installed.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <sodium.h>

enum TUpdateRestart { uprsNormal, uprsSilent, uprsNone };

struct TUpdateFileEntry {
    QString Name; // relative to the program folder, "/" separated
    QString Url;  // relative to the control file's folder
    qint64 Size = 0;
    QByteArray Sha256; // 32 bytes
    QString Description;
    bool Mandatory = false;
    bool Hidden = false;
    bool Preselect = true;
    bool Executable = false;
    bool Selected = true;
};

struct TUpdateControlFile {
    QString Version;
    QDateTime Date;
    bool DateHasTime = false;
    QString Description;
    QString WhatsNew;
    QString Eula;
    TUpdateRestart Restart = uprsNormal;
    QList<TUpdateFileEntry> Files;
};

inline constexpr qint64 UpdateControlFileMaxSize = 1024 * 1024;
inline constexpr const char* UpdateControlFileName = "zelvane.inf";
inline constexpr const char* UpdateSignatureSuffix = ".sig";

// Reads the XML (no signature check). False with Error on any fault, including a name or
// url that could leave the program folder or the server's folder.
bool ParseUpdateControlFile(const QByteArray& Data, TUpdateControlFile& Out, QString& Error);

// The control file's text for File (written by the signing tool).
QByteArray WriteUpdateControlFile(const TUpdateControlFile& File);

// True when SignatureText (128 hexadecimal digits, blanks around allowed) is the Ed25519
// signature of Data under PublicKey (32 bytes). An empty key refuses everything.
bool VerifyUpdateSignature(const QByteArray& Data, const QByteArray& SignatureText,
                           const QByteArray& PublicKey);
// The signature text of Data under SecretKey (64 bytes); empty on a bad key.
QByteArray SignUpdateData(const QByteArray& Data, const QByteArray& SecretKey);
// A new key pair (32-byte public, 64-byte secret).
void MakeUpdateKeyPair(QByteArray& PublicKey, QByteArray& SecretKey);

// Checks that each file's target, with the links that already exist on its way resolved,
// lies inside ProgramFolder. False with Error naming the first that does not.
bool CheckUpdateTargets(const TUpdateControlFile& File, const QString& ProgramFolder, QString& Error);

// Dotted integer versions compared: <0, 0, >0. Missing parts count as 0.
int CompareUpdateVersions(const QString& A, const QString& B);

// 11 when NewVersion is above CurrentVersion, 6 when only NewDate is later than
// CurrentDate (by day), else 7.
int UpdateVersionCheck(const QString& CurrentVersion, const QDate& CurrentDate, const QString& NewVersion,
                       const QDateTime& NewDate);

// SHA-256 as a running sum: the downloads are hashed as they arrive.
class TSha256 {
public:
    TSha256();
    void Add(const char* Data, qint64 Size);
    QByteArray Final();

private:
    crypto_hash_sha256_state FState;
};

// SHA-256 of a file's whole content; empty when it cannot be read.
QByteArray FileSha256(const QString& FileName);
