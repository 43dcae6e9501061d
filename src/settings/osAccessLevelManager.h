#pragma once
// Operator access levels: the current level, the passwords that raise it, the master
// password that switches the protection of the lower levels on, and the protected
// features with the lowest level allowed to use each.

#include "osIMemento.h"

#include <cstdint>
#include <memory>
#include <QString>
#include <vector>

enum TAccessLevel : uint8_t { alvl_EndUser, alvl_Technical, alvl_Installer, alvl_VKTStaff };

struct TAccessLevelFeatureInfo {
    int32_t ID = 0;
    TAccessLevel Level = alvl_EndUser;
    QString Description; // English; translated where it is shown

    void Init(int32_t id, TAccessLevel level, const QString& description) {
        ID = id;
        Level = level;
        Description = description;
    }
    void Assign(const TAccessLevelFeatureInfo& source) { *this = source; }
};
using PAccessLevelFeatureInfo = TAccessLevelFeatureInfo*;

// The factory passwords come from the installation settings file (read once at start),
// never from the program. Until they are installed they are empty, and an empty
// password never selects a level.
struct TAccessLevelFactoryPasswords {
    QString L2;
    QString L3;
    QString L4;
};
void SetAccessLevelFactoryPasswords(const TAccessLevelFactoryPasswords& passwords);
TAccessLevelFactoryPasswords GetAccessLevelFactoryPasswords();

class TAccessLevelManager {
public:
    TAccessLevelManager();
    ~TAccessLevelManager();
    TAccessLevelManager(const TAccessLevelManager&) = delete;
    TAccessLevelManager& operator=(const TAccessLevelManager&) = delete;

    void AddFeatureInfo(int32_t id, TAccessLevel level, const QString& description);
    void RemoveFeatures();
    void RegisterFeatures();
    void Assign(const TAccessLevelManager& source);
    void ResetToDefaults();

    void ChangeAccessLevel(const QString& value);
    void ChangeL2Password(const QString& value);
    void ChangeL3Password(const QString& value);
    void ChangeL4Password(const QString& value);
    void ChangeMasterPassowrd(const QString& value);

    bool IsFeatureEnabled(int32_t id) const;

    int32_t GetCount() const { return static_cast<int32_t>(FInfos.size()); }
    int32_t Count() const { return GetCount(); }
    // Null outside 0 .. Count - 1; callers may change the record in place.
    PAccessLevelFeatureInfo GetInfo(int32_t index) const;
    PAccessLevelFeatureInfo Info(int32_t index) const { return GetInfo(index); }
    PAccessLevelFeatureInfo GetInfoFromID(int32_t id) const;
    PAccessLevelFeatureInfo InfoFromID(int32_t id) const { return GetInfoFromID(id); }

    const QString& L2Password() const { return FL2Password; }
    const QString& L3Password() const { return FL3Password; }
    const QString& L4Password() const { return FL4Password; }
    const QString& MasterPassword() const { return FMasterPassword; }
    TAccessLevel Level() const { return FLevel; }

    // Reads an "access_levels" element (the memento is that element itself).
    bool LoadFromMemento(const IMementoPtr& memento);
    // Appends an "access_levels" element to the memento and writes it.
    bool SaveToMemento(const IMementoPtr& memento) const;

    static QString ScramblePassword(const QString& password);
    static QString DescramblePassword(const QString& text);

private:
    bool ChangeLevelPassword(QString& password, const QString& value, const QString& other1,
                             const QString& other2);
    bool ReadFromMemento(const IMementoPtr& memento);

    std::vector<std::unique_ptr<TAccessLevelFeatureInfo>> FInfos;
    QString FL2Password;
    QString FL3Password;
    QString FL4Password;
    TAccessLevel FLevel = alvl_EndUser;
    QString FMasterPassword;
};
