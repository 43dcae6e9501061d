#pragma once
// Firmware packages: password-protected ZIP archives in the user data folder's
// "firmware" folder, each with a description "update.xml", a change log "update.rtf"
// and the images for the board. This is the read-only archive view and the list side
// of the firmware manager: scan, accept or reject, sort, newest release for a board.
// The package password comes from the installation settings file; without it no
// package is listed.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct zip;

// A read-only view of one archive.
class TZipFileSystem {
public:
    // Opens the archive with the password; raises EException on failure.
    TZipFileSystem(const QString& fileName, const QString& password);
    ~TZipFileSystem();
    TZipFileSystem(const TZipFileSystem&) = delete;
    TZipFileSystem& operator=(const TZipFileSystem&) = delete;

    bool FileExists(const QString& fileName) const;
    // The decrypted, decompressed contents of the entry; null when that fails.
    std::unique_ptr<QByteArray> CreateMemoryStreamFromFile(const QString& fileName) const;

    // The archive opens with the password, has an entry and its first entry
    // extracts to more than 0 bytes.
    static bool IsPasswordValid(const QString& fileName, const QString& password);
    // The file opens as a plain ZIP archive.
    static bool IsZFSFile(const QString& fileName);

private:
    zip* FZFS = nullptr;
};

struct TFirmwareHardwareInfo {
    int ID = 0;
    QString UpdateBIN;
    QString UpdateFRW;
    QString UpdatePLD;
    QString UpdateEBK;
    QString UpdateENI;

    void Init() { *this = TFirmwareHardwareInfo(); }
};

struct TFirmwareInfo {
    QString FileName;
    QString Changelog; // the text of "update.rtf", RTF markup included
    int InterfaceLevel = 0;
    int Version = 0;
    int Release = 0;
    int Beta = 0;
    int CPUID = 0;
    int CustomerID = 0;
    int SerialNumber = 0;
    QString ProjectID;
    QString ProductName;
    QString UpdateRTF;
    QList<TFirmwareHardwareInfo> HardwareInfos;

    void Init() { *this = TFirmwareInfo(); }
};
using PFirmwareInfo = TFirmwareInfo*;

// The list side of the firmware manager. Built and read on the thread that owns it.
class TFirmwareManager {
public:
    // The package password of the installation settings.
    TFirmwareManager();
    virtual ~TFirmwareManager();

    void SetPackagePassword(const QString& password) { FPassword = password; }
    QString PackagePassword() const { return FPassword; }

    // Rebuilds the list from the "*.zip" files of the folder.
    void UpdateList(const QString& path);
    int Count() const { return static_cast<int>(FList.size()); }
    // Null outside 0 .. Count() - 1.
    PFirmwareInfo Infos(int index) const;

    // The highest release of the non-beta packages in the folder with exactly this CPU
    // id and version; 0 when there is none or on any error.
    static int GetLatestFirmware(const QString& path, int cpuID, int version);

    // Reads one package; false when it is rejected.
    bool ReadPackage(const QString& fileName, TFirmwareInfo& info) const;
    // One entry of one package, or null.
    std::unique_ptr<QByteArray> ExtractFile(const QString& packageFileName, const QString& entryName) const;

private:
    QList<std::shared_ptr<TFirmwareInfo>> FList;
    QString FPassword;
};

// The change log's bytes as text: UTF-16 little-endian when it is that (a byte-order
// mark, or zero high bytes), otherwise 8-bit Windows-1252, which is what RTF is.
QString DecodeChangelog(const QByteArray& data);
// The readable text of an RTF document: control words, destinations such as the font
// and colour tables, and groups marked "\*" removed; paragraphs become line breaks.
QString RtfToPlainText(const QString& rtf);
