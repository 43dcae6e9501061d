/*
 * Keeps the operator's access level, the three level passwords, the master password and the
 * protected features with the lowest level each needs. Factory passwords sit in a mutex-guarded
 * global that the constructor and ResetToDefaults copy from. ChangeAccessLevel sets the level from
 * an entered password and IsFeatureEnabled compares it with a feature's level, while the password
 * setters keep the passwords non-empty and distinct. Passwords go through the memento as scrambled
 * hex, and a failed load leaves the defaults in place.
 */
#include "osAccessLevelManager.h"

#include "osDialogUtils.h"
#include "osSettingsLog.h"
#include "osTranslate.h"

#include <mutex>
#include <QByteArray>

namespace {

// Our own keyed scrambling of stored passwords. It hides them from a casual look
// into the settings file; it is not encryption.
constexpr uint16_t kPasswordSeed = 0x5A3C;
constexpr uint16_t kPasswordAddend = 0x2B1D;
constexpr uint16_t kPasswordMultiplier = 0x6F4B;

// Every read and write of gFactory goes through this lock, and readers get a copy.
std::mutex gFactoryLock;
TAccessLevelFactoryPasswords gFactory;

// Strips leading and trailing characters with codes up to 32, blanks and control characters alike:
// "  abc\t" becomes "abc", and an all-blank value becomes empty.
QString TrimControls(const QString& value) {
    int first = 0;
    int last = value.size() - 1;
    while (first <= last && value.at(first).unicode() <= 32)
        ++first;
    while (last >= first && value.at(last).unicode() <= 32)
        --last;
    return value.mid(first, last - first + 1);
}

// Only a to z fold; every other character must match exactly.
QString AsciiUpper(const QString& value) {
    QString result = value;
    for (QChar& c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

// Only upper-case hex digits are recognised, which is why DescramblePassword upper-cases its text
// first; anything else gives -1.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool SamePasswordIgnoringCase(const QString& entered, const QString& password) {
    // An empty password is "not set": it never selects a level.
    return !password.isEmpty() && AsciiUpper(entered) == AsciiUpper(password);
}

void ShowPasswordError(const char* content, const char* details) {
    ShowErrorMessage(ZTr("Invalid Password"), ZTr("Press OK button to continue"), ZTr(content), ZTr(details));
}

const char* const kEmptyPassword = "Entered an empty password !";
const char* const kUsedPassword = "Entered an already used password !";
const char* const kLevelDetails =
    "A valid password must be a not empty string and not an already used password for other access levels !";
const char* const kMasterDetails =
    "A valid password must be a not an already used password for other access levels !";

} // namespace

void SetAccessLevelFactoryPasswords(const TAccessLevelFactoryPasswords& passwords) {
    std::lock_guard<std::mutex> guard(gFactoryLock);
    gFactory = passwords;
}

TAccessLevelFactoryPasswords GetAccessLevelFactoryPasswords() {
    std::lock_guard<std::mutex> guard(gFactoryLock);
    return gFactory;
}

// The factory passwords are copied now; a later SetAccessLevelFactoryPasswords reaches this
// manager only through ResetToDefaults or LoadFromMemento.
TAccessLevelManager::TAccessLevelManager() {
    const TAccessLevelFactoryPasswords factory = GetAccessLevelFactoryPasswords();
    FL2Password = factory.L2;
    FL3Password = factory.L3;
    FL4Password = factory.L4;
}

TAccessLevelManager::~TAccessLevelManager() {
    RemoveFeatures();
}

void TAccessLevelManager::AddFeatureInfo(int32_t id, TAccessLevel level, const QString& description) {
    auto info = std::make_unique<TAccessLevelFeatureInfo>();
    info->Init(id, level, description);
    FInfos.push_back(std::move(info));
}

void TAccessLevelManager::RemoveFeatures() {
    FInfos.clear();
}

void TAccessLevelManager::RegisterFeatures() {
    // Cleared first so a second call does not duplicate ids 1 to 8; every feature starts at the
    // end-user level.
    RemoveFeatures();
    // Descriptions stay English here; the screens translate them when shown.
    AddFeatureInfo(1, alvl_EndUser, QStringLiteral("Check for Updates"));
    AddFeatureInfo(2, alvl_EndUser, QStringLiteral("CNC Board Settings"));
    AddFeatureInfo(3, alvl_EndUser, QStringLiteral("Firmware Manager"));
    AddFeatureInfo(4, alvl_EndUser, QStringLiteral("Change CNC Board IP"));
    AddFeatureInfo(5, alvl_EndUser,
                   QStringLiteral("Changes in Parameters Library Protected Variables Section"));
    AddFeatureInfo(6, alvl_EndUser,
                   QStringLiteral("Force of Digitals and Analogs I/O Values in Board Monitor"));
    AddFeatureInfo(7, alvl_EndUser, QStringLiteral("Edit of G-Code in the Program Editor"));
    AddFeatureInfo(8, alvl_EndUser, QStringLiteral("Edit of API Server Settings"));
}

void TAccessLevelManager::Assign(const TAccessLevelManager& source) {
    // Without this guard RemoveFeatures would empty the very list being copied.
    if (&source == this)
        return;
    RemoveFeatures();
    // Each record is copied into a new one, so the two managers never share feature records.
    for (const auto& info : source.FInfos) {
        auto copy = std::make_unique<TAccessLevelFeatureInfo>();
        copy->Assign(*info);
        FInfos.push_back(std::move(copy));
    }
    FL2Password = source.FL2Password;
    FL3Password = source.FL3Password;
    FL4Password = source.FL4Password;
    FLevel = source.FLevel;
    FMasterPassword = source.FMasterPassword;
}

void TAccessLevelManager::ResetToDefaults() {
    for (auto& info : FInfos)
        info->Level = alvl_EndUser;
    const TAccessLevelFactoryPasswords factory = GetAccessLevelFactoryPasswords();
    FL2Password = factory.L2;
    FL3Password = factory.L3;
    FL4Password = factory.L4;
    FLevel = alvl_EndUser;
    FMasterPassword.clear();
}

void TAccessLevelManager::ChangeAccessLevel(const QString& value) {
    // With a master password set, the level passwords are tried in the order L2, L3, L4 and the
    // first match wins; without one, only the L4 password raises the level, straight to
    // alvl_VKTStaff. Any other value drops the level to alvl_EndUser.
    if (!FMasterPassword.isEmpty()) {
        if (SamePasswordIgnoringCase(value, FL2Password))
            FLevel = alvl_Technical;
        else if (SamePasswordIgnoringCase(value, FL3Password))
            FLevel = alvl_Installer;
        else if (SamePasswordIgnoringCase(value, FL4Password))
            FLevel = alvl_VKTStaff;
        else
            FLevel = alvl_EndUser;
    } else {
        FLevel = SamePasswordIgnoringCase(value, FL4Password) ? alvl_VKTStaff : alvl_EndUser;
    }
}

bool TAccessLevelManager::ChangeLevelPassword(QString& password, const QString& value, const QString& other1,
                                              const QString& other2) {
    // The trimmed value is what gets stored; the check against the master and the other two level
    // passwords compares it exactly, while ChangeAccessLevel later compares ignoring ASCII case.
    const QString trimmed = TrimControls(value);
    if (trimmed.isEmpty()) {
        ShowPasswordError(kEmptyPassword, kLevelDetails);
        return false;
    }
    if (trimmed == FMasterPassword || trimmed == other1 || trimmed == other2) {
        ShowPasswordError(kUsedPassword, kLevelDetails);
        return false;
    }
    password = trimmed;
    return true;
}

// The result is dropped: on rejection the error has already been shown and the old password stays.
void TAccessLevelManager::ChangeL2Password(const QString& value) {
    ChangeLevelPassword(FL2Password, value, FL3Password, FL4Password);
}

void TAccessLevelManager::ChangeL3Password(const QString& value) {
    ChangeLevelPassword(FL3Password, value, FL2Password, FL4Password);
}

void TAccessLevelManager::ChangeL4Password(const QString& value) {
    ChangeLevelPassword(FL4Password, value, FL2Password, FL3Password);
}

void TAccessLevelManager::ChangeMasterPassowrd(const QString& value) {
    const QString trimmed = TrimControls(value);
    // An empty value clears the master password, which turns the protection of the lower levels
    // off (see IsFeatureEnabled).
    if (trimmed.isEmpty()) {
        FMasterPassword.clear();
        return;
    }
    if (trimmed != FL2Password && trimmed != FL3Password && trimmed != FL4Password) {
        FMasterPassword = trimmed;
        return;
    }
    // A value equal to a level password is refused and the old master password stays.
    ShowPasswordError(kUsedPassword, kMasterDetails);
}

bool TAccessLevelManager::IsFeatureEnabled(int32_t id) const {
    const PAccessLevelFeatureInfo info = GetInfoFromID(id);
    if (!info)
        return false;
    // Below alvl_VKTStaff a feature is open to everyone while no master password is set; otherwise
    // the level must reach the feature's, so an alvl_Installer feature is refused at
    // alvl_Technical. alvl_VKTStaff features need that exact level even without a master password,
    // and any higher stored value is never enabled.
    if (info->Level < alvl_VKTStaff)
        return FMasterPassword.isEmpty() || FLevel >= info->Level;
    if (info->Level == alvl_VKTStaff)
        return FLevel == alvl_VKTStaff;
    return false;
}

PAccessLevelFeatureInfo TAccessLevelManager::GetInfo(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The pointer belongs to FInfos and stays valid until RemoveFeatures, RegisterFeatures or
    // Assign clears the list.
    return FInfos[static_cast<size_t>(index)].get();
}

PAccessLevelFeatureInfo TAccessLevelManager::GetInfoFromID(int32_t id) const {
    for (const auto& info : FInfos)
        if (info->ID == id)
            return info.get();
    return nullptr;
}

QString TAccessLevelManager::ScramblePassword(const QString& password) {
    const QByteArray bytes = password.toUtf8();
    QString result;
    result.reserve(bytes.size() * 2);
    uint16_t key = kPasswordSeed;
    for (char c : bytes) {
        // Each byte is XORed with the key's high byte, then the key advances from the output byte,
        // so equal input bytes scramble differently by position; each UTF-8 byte becomes two
        // upper-case hex digits, so three bytes give six characters.
        const uint8_t out = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ (key >> 8));
        key = static_cast<uint16_t>(kPasswordAddend - (key + out) * kPasswordMultiplier);
        result += QStringLiteral("%1").arg(out, 2, 16, QLatin1Char('0')).toUpper();
    }
    return result;
}

QString TAccessLevelManager::DescramblePassword(const QString& text) {
    const QString upper = text.toUpper();
    QByteArray bytes;
    uint16_t key = kPasswordSeed;
    // The key advances from the scrambled input byte, just as ScramblePassword advances it from
    // its output, so the two stay in step; a trailing odd character is ignored and any non-hex
    // digit empties the whole result.
    for (int i = 0; i + 1 < upper.size(); i += 2) {
        const int high = HexDigit(upper.at(i));
        const int low = HexDigit(upper.at(i + 1));
        if (high < 0 || low < 0)
            return QString();
        const uint32_t in = static_cast<uint32_t>(high * 16 + low);
        bytes += static_cast<char>(static_cast<uint8_t>(in ^ (key >> 8)));
        key = static_cast<uint16_t>(kPasswordAddend - (key + in) * kPasswordMultiplier);
    }
    return QString::fromUtf8(bytes);
}

bool TAccessLevelManager::SaveToMemento(const IMementoPtr& memento) const {
    try {
        if (!memento)
            return false;
        IMementoPtr element = memento->CreateChild(QStringLiteral("access_levels"));
        if (!element)
            return false;
        // Version 3 means scrambled passwords; the L4 password is never written, since it always
        // comes from the factory passwords.
        element->PutInteger(QStringLiteral("version"), 3);
        IMementoPtr general = element->CreateChild(QStringLiteral("general"));
        if (!general)
            return false;
        general->PutString(QStringLiteral("master_password"), ScramblePassword(FMasterPassword));
        general->PutString(QStringLiteral("l2_password"), ScramblePassword(FL2Password));
        general->PutString(QStringLiteral("l3_password"), ScramblePassword(FL3Password));
        for (const auto& info : FInfos) {
            IMementoPtr feature = general->CreateChild(QStringLiteral("feature"));
            if (!feature)
                return false;
            feature->PutInteger(QStringLiteral("id"), info->ID);
            feature->PutInteger(QStringLiteral("data"), static_cast<int32_t>(info->Level));
        }
        return true;
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TAccessLevelManager::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TAccessLevelManager::ReadFromMemento(const IMementoPtr& memento) {
    if (!memento || memento->GetName() != QLatin1String("access_levels"))
        return false;
    int32_t version = 0;
    if (!memento->GetInteger(QStringLiteral("version"), version))
        version = 0;
    // Version 2 holds the passwords as plain text; it is read but never written here, and any
    // other version is refused.
    if (version != 2 && version != 3)
        return false;
    IMementoPtr general = memento->GetChild(QStringLiteral("general"));
    if (!general)
        return false;
    // The fields are written in place, so a failure from here on leaves them changed;
    // LoadFromMemento resets to the defaults for that reason.
    if (!general->GetString(QStringLiteral("master_password"), FMasterPassword) ||
        !general->GetString(QStringLiteral("l2_password"), FL2Password) ||
        !general->GetString(QStringLiteral("l3_password"), FL3Password))
        return false;
    if (version == 3) {
        FMasterPassword = DescramblePassword(FMasterPassword);
        FL2Password = DescramblePassword(FL2Password);
        FL3Password = DescramblePassword(FL3Password);
    }
    // FL4Password is still the factory value set by ResetToDefaults, so while the factory
    // passwords are not installed it is empty and every load fails here. The exact comparisons
    // keep all four passwords distinct, though an empty master password passes.
    if (FL2Password.isEmpty() || FL3Password.isEmpty() || FL4Password.isEmpty())
        return false;
    if (FMasterPassword == FL2Password || FMasterPassword == FL3Password || FMasterPassword == FL4Password)
        return false;
    if (FL2Password == FL3Password || FL2Password == FL4Password || FL3Password == FL4Password)
        return false;
    for (const IMementoPtr& feature : general->GetChildren(QStringLiteral("feature"))) {
        int32_t id = 0;
        int32_t data = 0;
        if (!feature->GetInteger(QStringLiteral("id"), id) ||
            !feature->GetInteger(QStringLiteral("data"), data))
            return false;
        // Ids unknown to the registered list are skipped, and only the low byte of data becomes
        // the level, so 258 gives 2, alvl_Installer.
        if (PAccessLevelFeatureInfo info = GetInfoFromID(id))
            info->Level = static_cast<TAccessLevel>(static_cast<uint8_t>(data & 0xFF));
    }
    return true;
}

bool TAccessLevelManager::LoadFromMemento(const IMementoPtr& memento) {
    // Resetting first makes FL4Password and any fields the memento lacks start from the defaults.
    ResetToDefaults();
    bool ok = false;
    try {
        ok = ReadFromMemento(memento);
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TAccessLevelManager::LoadFromMemento:" << CurrentExceptionText();
        ok = false;
    }
    // A false result or an exception undoes any partial read.
    if (!ok)
        ResetToDefaults();
    return ok;
}
