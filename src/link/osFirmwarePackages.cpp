/*
 * Lists and reads password-protected firmware packages through libzip and turns their RTF change
 * logs into text. UpdateList scans a folder and hands each "*.zip" to ReadPackage. ReadPackage
 * first checks that the file opens and that the password decrypts its first entry. It then parses
 * "update.xml" through the memento reader and rejects packages whose fields fall outside the
 * accepted values. Accepted records are kept as shared pointers, sorted by CPU id and then by
 * newest release. GetLatestFirmware and ExtractFile reuse the same path, and each TZipFileSystem
 * opens its archive for the length of one call.
 */
#include "osFirmwarePackages.h"

#include "osExceptionUtils.h"
#include "osInstallationSettings.h"
#include "osLinkLog.h"
#include "osTranslate.h"
#include "osXMLMemento.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <zip.h>

namespace {

// Firmware images are a few megabytes; more than this is not a package of ours.
constexpr qint64 kMaxEntrySize = 256 * 1024 * 1024;

// error is reset first so that a stale code is never reported; on failure libzip stores its own
// code there for the caller to turn into text.
zip* OpenArchive(const QString& fileName, int& error) {
    error = 0;
    return zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
}

// Null for a null archive or a negative index; zip_name_locate answers -1 for an absent name, so a
// missing entry arrives here and yields null.
std::unique_ptr<QByteArray> ReadEntry(zip* archive, zip_int64_t index) {
    if (!archive || index < 0)
        return nullptr;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return nullptr;
    auto data = std::make_unique<QByteArray>();
    char buffer[65536];
    bool ok = true;
    // Reads in 64 KiB chunks until zip_fread reports end (0) or an error (negative); after an
    // error nothing read so far is returned.
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Checked before appending, so the buffer never exceeds kMaxEntrySize; a 300 MiB entry is
        // rejected once the next chunk would cross 256 MiB.
        if (data->size() + n > kMaxEntrySize) {
            ok = false;
            break;
        }
        data->append(buffer, static_cast<qsizetype>(n));
    }
    // A wrong password shows up here at the latest (the CRC check of the entry).
    if (zip_fclose(file) != 0)
        ok = false;
    return ok ? std::move(data) : nullptr;
}

// Case-insensitive hex digits only, with no "0x" prefix, and at most 8 of them so that the value
// fits 32 bits; "1A" gives 1*16+10 = 26, while "" or "g1" answer false and leave value untouched.
bool ParseHex(const QString& text, int& value) {
    if (text.isEmpty() || text.size() > 8)
        return false;
    uint32_t v = 0;
    for (QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return false;
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    value = static_cast<int>(v);
    return true;
}

bool GetText(const IMementoPtr& m, const char* name, QString& value) {
    return m->GetString(QString::fromLatin1(name), value);
}

bool GetInt(const IMementoPtr& m, const char* name, int& value) {
    int32_t v = 0;
    if (!m->GetInteger(QString::fromLatin1(name), v))
        return false;
    value = v;
    return true;
}

// False both when the field is absent and when its text is not hex.
bool GetHex(const IMementoPtr& m, const char* name, int& value) {
    QString text;
    return GetText(m, name, text) && ParseHex(text, value);
}

// The description "update.xml"; false when anything required is missing or wrong.
bool ReadDescription(const QByteArray& xml, TFirmwareInfo& info) {
    // The XML is read from memory through a QBuffer; a document that fails to load, or a root
    // whose "version" is not exactly 3, is rejected before any field is read.
    auto document = TXMLMemento::CreateEmpty();
    QBuffer buffer;
    buffer.setData(xml);
    if (!buffer.open(QIODevice::ReadOnly) || !document->LoadFromStream(buffer))
        return false;
    IMementoPtr root = document->GetSelfReference();
    int version = 0;
    if (!root || !GetInt(root, "version", version) || version != 3)
        return false;
    IMementoPtr i = root->GetChild(QStringLiteral("info"));
    if (!i)
        return false;
    // Every listed field is required, and the first missing one ends the parse; fields already
    // read stay in info, so the caller must treat a false result as a rejection, not as a partial
    // record.
    if (!GetInt(i, "interface_level", info.InterfaceLevel) || !GetInt(i, "version", info.Version) ||
        !GetInt(i, "release", info.Release) || !GetInt(i, "beta", info.Beta) ||
        !GetHex(i, "cpu_id", info.CPUID) || !GetInt(i, "customer_id", info.CustomerID) ||
        !GetInt(i, "serial_number", info.SerialNumber) || !GetText(i, "project_id", info.ProjectID) ||
        !GetText(i, "product_name", info.ProductName) || !GetText(i, "update_rtf", info.UpdateRTF))
        return false;
    const IMementoArray hardware = i->GetChildren(QStringLiteral("hardware"));
    // A description without any "hardware" child is rejected.
    if (hardware.empty())
        return false;
    for (const IMementoPtr& h : hardware) {
        TFirmwareHardwareInfo hw;
        if (!GetHex(h, "id", hw.ID) || !GetText(h, "update_bin", hw.UpdateBIN) ||
            !GetText(h, "update_frw", hw.UpdateFRW) || !GetText(h, "update_pld", hw.UpdatePLD))
            return false;
        // The results are ignored: a hardware entry without "update_ebk" or "update_eni" is still
        // accepted.
        GetText(h, "update_ebk", hw.UpdateEBK);
        GetText(h, "update_eni", hw.UpdateENI);
        // Appends to whatever info already holds; ReadPackage clears info with Init before
        // calling, so the list starts empty.
        info.HardwareInfos.append(hw);
    }
    return true;
}

} // namespace

// --------------------------------------------------------------------- TZipFileSystem

TZipFileSystem::TZipFileSystem(const QString& fileName, const QString& password) {
    int error = 0;
    FZFS = OpenArchive(fileName, error);
    // libzip's numeric error is turned into its message text for the exception, and its error
    // record is released before throwing.
    if (!FZFS) {
        zip_error_t z;
        zip_error_init_with_code(&z, error);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&z));
        zip_error_fini(&z);
        throw EException(
            ZTr("The package \"%1\" cannot be opened: %2").arg(QDir::toNativeSeparators(fileName), reason));
    }
    // An empty password sets none, so encrypted entries of such an archive fail to read later
    // rather than here.
    zip_set_default_password(FZFS, password.isEmpty() ? nullptr : password.toUtf8().constData());
}

TZipFileSystem::~TZipFileSystem() {
    // Discarding is enough for a read-only archive: nothing is written back.
    if (FZFS)
        zip_discard(FZFS);
}

bool TZipFileSystem::FileExists(const QString& fileName) const {
    // The lookup ignores case and matches the name as UTF-8.
    return zip_name_locate(FZFS, fileName.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<QByteArray> TZipFileSystem::CreateMemoryStreamFromFile(const QString& fileName) const {
    return ReadEntry(FZFS, zip_name_locate(FZFS, fileName.toUtf8().constData(), ZIP_FL_NOCASE));
}

// Opening alone does not test the password; decrypting the first entry does, and a wrong one fails
// in ReadEntry at the latest when the entry is closed. Any exception is logged and turned into
// false.
bool TZipFileSystem::IsPasswordValid(const QString& fileName, const QString& password) {
    try {
        TZipFileSystem archive(fileName, password);
        if (zip_get_num_entries(archive.FZFS, 0) <= 0)
            return false;
        const std::unique_ptr<QByteArray> first = ReadEntry(archive.FZFS, 0);
        return first && !first->isEmpty();
    } catch (...) {
        qCWarning(lcLink).noquote() << "TZipFileSystem::IsPasswordValid:" << CurrentExceptionText();
        return false;
    }
}

// Opened without a password, only to tell whether the file is a ZIP archive at all; it is closed
// again at once.
bool TZipFileSystem::IsZFSFile(const QString& fileName) {
    int error = 0;
    zip* archive = OpenArchive(fileName, error);
    if (!archive)
        return false;
    zip_discard(archive);
    return true;
}

// ------------------------------------------------------------------ TFirmwareManager

// The constructor and destructor are with the download (osFirmwareDownload.cpp).

PFirmwareInfo TFirmwareManager::Infos(int index) const {
    // The pointer is owned by FList and stays valid only until the next UpdateList clears the
    // list.
    if (index < 0 || index >= Count())
        return nullptr;
    return FList.at(index).get();
}

bool TFirmwareManager::ReadPackage(const QString& fileName, TFirmwareInfo& info) const {
    // info is reset first, so a rejected package leaves either defaults or a partly filled record,
    // never the previous package's values.
    info.Init();
    // Without the installation's password nothing is tried.
    if (FPassword.isEmpty())
        return false;
    try {
        // The archive is opened three times: as a plain ZIP, with the password on its first entry,
        // and finally for reading.
        if (!TZipFileSystem::IsZFSFile(fileName) || !TZipFileSystem::IsPasswordValid(fileName, FPassword))
            return false;
        TZipFileSystem archive(fileName, FPassword);
        if (!archive.FileExists(QStringLiteral("update.xml")))
            return false;
        info.FileName = fileName;
        const std::unique_ptr<QByteArray> xml =
            archive.CreateMemoryStreamFromFile(QStringLiteral("update.xml"));
        if (!xml || !ReadDescription(*xml, info))
            return false;
        // Only interface level 12 and customer id 0 are accepted.
        if (info.InterfaceLevel != 12 || info.CustomerID != 0)
            return false;
        // Only the low byte of the CPU id is tested: 0x1252 passes, 0x1253 is rejected.
        if ((info.CPUID & 0xFF) != 0x52 && (info.CPUID & 0xFF) != 0x55)
            return false;
        if (!archive.FileExists(info.UpdateRTF))
            return false;
        const std::unique_ptr<QByteArray> rtf =
            archive.CreateMemoryStreamFromFile(QStringLiteral("update.rtf"));
        if (!rtf)
            return false;
        // The change log keeps its RTF markup; RtfToPlainText can strip it for display.
        info.Changelog = DecodeChangelog(*rtf);
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TFirmwareManager::ReadPackage:" << CurrentExceptionText();
        return false;
    }
}

void TFirmwareManager::UpdateList(const QString& path) {
    // The list is emptied first, so a failure or an unreadable folder leaves it empty rather than
    // stale.
    FList.clear();
    try {
        const QDir dir(path);
        // Hidden and system files are included, and the files come in name order; the stable sort
        // keeps that order among packages with equal CPU id and release.
        const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.zip")},
                                                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        QList<std::shared_ptr<TFirmwareInfo>> list;
        for (const QFileInfo& file : files) {
            auto info = std::make_shared<TFirmwareInfo>();
            if (ReadPackage(file.absoluteFilePath(), *info))
                list.append(info);
        }
        // CPU id ascending, then release descending: releases 3 and 5 for 0x52 and release 1 for
        // 0x55 come out as (0x52, 5), (0x52, 3), (0x55, 1).
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            if (a->CPUID != b->CPUID)
                return a->CPUID < b->CPUID;
            return a->Release > b->Release;
        });
        FList = list;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TFirmwareManager::UpdateList:" << CurrentExceptionText();
        FList.clear();
    }
}

// Builds a throw-away manager, so the running manager's list is left untouched; its password is
// whatever that manager's constructor sets.
int TFirmwareManager::GetLatestFirmware(const QString& path, int cpuID, int version) {
    try {
        TFirmwareManager manager;
        manager.UpdateList(path);
        int latest = 0;
        for (int i = 0; i < manager.Count(); ++i) {
            const PFirmwareInfo info = manager.Infos(i);
            // The match needs the exact CPU id and version with beta 0; because latest starts at
            // 0, a folder holding only negative releases also answers 0.
            if (info->CPUID == cpuID && info->Version == version && info->Beta == 0)
                latest = std::max(latest, info->Release);
        }
        return latest;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TFirmwareManager::GetLatestFirmware:" << CurrentExceptionText();
        return 0;
    }
}

std::unique_ptr<QByteArray> TFirmwareManager::ExtractFile(const QString& packageFileName,
                                                          const QString& entryName) const {
    try {
        // Each call opens the package again with the manager's password; a failed open is logged
        // and answers null, as does a missing or unreadable entry.
        TZipFileSystem archive(packageFileName, FPassword);
        return archive.CreateMemoryStreamFromFile(entryName);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TFirmwareManager::ExtractFile:" << CurrentExceptionText();
        return nullptr;
    }
}

// ------------------------------------------------------------------------ change log

QString DecodeChangelog(const QByteArray& data) {
    // A byte-order mark is the bytes FF FE at the start.
    const bool bom = data.size() >= 2 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xFE;
    // Without a mark, text is taken as UTF-16 when its length is even, its first byte is non-zero
    // and its second is zero; "{\" stored as UTF-16LE begins 7B 00.
    const bool wide = data.size() >= 2 && data.size() % 2 == 0 && data[0] != 0 && data[1] == 0;
    if (bom || wide) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(data);
    }
    QStringDecoder decoder("windows-1252");
    // Qt may lack a Windows-1252 codec; the bytes are then read as Latin-1.
    if (!decoder.isValid())
        return QString::fromLatin1(data);
    return decoder.decode(data);
}

namespace {

// The match is exact and case-sensitive; a listed word makes its whole group invisible.
bool IsSkippedDestination(const QString& word) {
    static const QStringList words = {
        QStringLiteral("fonttbl"),
        QStringLiteral("colortbl"),
        QStringLiteral("stylesheet"),
        QStringLiteral("info"),
        QStringLiteral("pict"),
        QStringLiteral("header"),
        QStringLiteral("footer"),
        QStringLiteral("headerl"),
        QStringLiteral("headerr"),
        QStringLiteral("footerl"),
        QStringLiteral("footerr"),
        QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),
        QStringLiteral("xmlnstbl"),
        QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),
        QStringLiteral("object"),
        QStringLiteral("fldinst"),
        QStringLiteral("filetbl"),
        QStringLiteral("revtbl"),
    };
    return words.contains(word);
}

// Decodes one byte; when no Windows-1252 codec exists or it yields nothing, the Latin-1 character
// of the same number is used.
QChar Cp1252Char(int byte) {
    static QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QChar(byte);
    const char c = static_cast<char>(byte);
    const QString s = decoder.decode(QByteArrayView(&c, 1));
    return s.isEmpty() ? QChar(byte) : s.at(0);
}

} // namespace

// Walks the text once, keeping one state per open group. '{' pushes a copy of the current state
// and '}' pops it, so a skip set inside a group covers its nested groups and ends at its closing
// brace.
QString RtfToPlainText(const QString& rtf) {
    struct TGroup {
        bool Skip = false;
        int UnicodeSkip = 1;
    };
    QList<TGroup> stack{TGroup()};
    QString out;
    int pendingSkip = 0; // fallback characters after a \u to leave out
    const int n = rtf.size();
    int i = 0;
    auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.last().Skip)
            out += c;
    };
    while (i < n) {
        const QChar c = rtf.at(i);
        if (c == QLatin1Char('{')) {
            stack.append(stack.last());
            pendingSkip = 0;
            ++i;
        } else if (c == QLatin1Char('}')) {
            // An unmatched '}' never removes the bottom state, so the walk continues with the
            // outer state.
            if (stack.size() > 1)
                stack.removeLast();
            pendingSkip = 0;
            ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
        } else if (c != QLatin1Char('\\')) {
            put(c);
            ++i;
        } else if (i + 1 >= n) {
            ++i;
        } else {
            const QChar s = rtf.at(i + 1);
            // Only ASCII letters form a control word, so a non-ASCII letter after '\' is handled
            // as a control symbol.
            if (s.isLetter() && s.unicode() < 128) {
                int j = i + 1;
                while (j < n && rtf.at(j).unicode() < 128 && rtf.at(j).isLetter())
                    ++j;
                const QString word = rtf.mid(i + 1, j - i - 1);
                bool hasParam = false;
                int param = 0;
                int k = j;
                // An optional minus sign and the digits after it, at most 11 characters in total
                // including the sign; further digits stay in the text and come out as plain
                // characters. A minus with no digit after it is consumed, but hasParam stays
                // false.
                if (k < n && (rtf.at(k) == QLatin1Char('-') || rtf.at(k).isDigit())) {
                    int sign = 1;
                    if (rtf.at(k) == QLatin1Char('-')) {
                        sign = -1;
                        ++k;
                    }
                    while (k < n && rtf.at(k).isDigit() && k - j < 11) {
                        param = param * 10 + rtf.at(k).digitValue();
                        hasParam = true;
                        ++k;
                    }
                    param *= sign;
                }
                // One space right after the word is its delimiter and is consumed; a second space
                // is text.
                if (k < n && rtf.at(k) == QLatin1Char(' '))
                    ++k; // the delimiter belongs to the word
                i = k;
                if (IsSkippedDestination(word)) {
                    // The current group is the one the destination opened, so everything up to its
                    // matching '}' is dropped.
                    stack.last().Skip = true;
                } else if (word == QLatin1String("par") || word == QLatin1String("line") ||
                           word == QLatin1String("sect") || word == QLatin1String("page")) {
                    put(QLatin1Char('\n'));
                } else if (word == QLatin1String("tab")) {
                    put(QLatin1Char('\t'));
                } else if (word == QLatin1String("uc") && hasParam) {
                    stack.last().UnicodeSkip = std::max(0, param);
                } else if (word == QLatin1String("u") && hasParam) {
                    put(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
                    pendingSkip = stack.last().UnicodeSkip;
                } else if (word == QLatin1String("emdash")) {
                    put(QChar(0x2014));
                } else if (word == QLatin1String("endash")) {
                    put(QChar(0x2013));
                } else if (word == QLatin1String("bullet")) {
                    put(QChar(0x2022));
                } else if (word == QLatin1String("lquote")) {
                    put(QChar(0x2018));
                } else if (word == QLatin1String("rquote")) {
                    put(QChar(0x2019));
                } else if (word == QLatin1String("ldblquote")) {
                    put(QChar(0x201C));
                } else if (word == QLatin1String("rdblquote")) {
                    // Any other control word is consumed and writes nothing.
                    put(QChar(0x201D));
                }
            } else if (s == QLatin1Char('\'')) {
                bool ok = false;
                // Two hex digits give one byte; "\'e9" is byte 233, decoded as Windows-1252. Four
                // characters are passed over even when the digits are invalid, and then nothing is
                // written.
                const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
                i += 4;
                if (ok)
                    put(Cp1252Char(byte));
            } else if (s == QLatin1Char('*')) {
                // "\*" marks the current group as ignorable, so its content is dropped even when
                // its word is not listed.
                stack.last().Skip = true;
                i += 2;
            } else if (s == QLatin1Char('~')) {
                // \~ is a non-breaking space and \_ becomes a plain hyphen.
                put(QChar(0xA0));
                i += 2;
            } else if (s == QLatin1Char('_')) {
                put(QLatin1Char('-'));
                i += 2;
            } else if (s == QLatin1Char('\r') || s == QLatin1Char('\n')) {
                // A backslash before a line break counts as a paragraph.
                put(QLatin1Char('\n'));
                i += 2;
            } else if (s == QLatin1Char('\\') || s == QLatin1Char('{') || s == QLatin1Char('}')) {
                put(s);
                i += 2;
            } else {
                // Optional hyphens and unknown control symbols are consumed with no output.
                i += 2; // "\-" and other control symbols
            }
        }
    }
    return out;
}
