#pragma once
// The board parameter set: a versioned copy of the board's machine configuration
// (several hundred named integer parameters plus a few arrays), read and written by
// name all over the program, stored in "settings.xml", compared with the board by
// a CRC-32. Versions 1 to 11 exist only as a step while an old file or an old board
// is read; Assign migrates them into the current layout.
//
// Threads: a set belongs to the thread that changes it (the live set to the main
// thread). Another thread never touches the rows; it reads the published snapshot
// (Published, GetValueByNameFromAnyThread), an immutable copy of the values that every
// change through this class replaces atomically. A rebuild therefore never frees what
// another thread is reading. Code that writes Value through GetInfo calls
// PublishValues when done (loads and Assign do it themselves).

#include "osControllerSettingsTypes.h"
#include "osIMemento.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string_view>
#include <vector>

namespace boardparams {
struct Table;
}

namespace controllersettings {
class TNameIndex;
}

// An immutable copy of a set's values, safe to read from any thread.
class TControllerSettingsSnapshot {
public:
    int Version() const { return FVersion; }
    int Count() const { return int(FValues.size()); }
    // 0 for an unknown name, like TControllerSettings::GetValueByName.
    int32_t GetValueByName(QStringView Name) const;
    int32_t GetValueByName(std::string_view Name) const;

private:
    friend class TControllerSettings;
    int FVersion = 0;
    const controllersettings::TNameIndex* FIndex = nullptr;
    std::vector<int32_t> FValues;
};
using TControllerSettingsSnapshotPtr = std::shared_ptr<const TControllerSettingsSnapshot>;

class TControllerSettings {
public:
    static constexpr int CurrentVersion = 12;

    // A full set of the current version with its defaults.
    TControllerSettings();
    ~TControllerSettings();
    TControllerSettings(const TControllerSettings&) = delete;
    TControllerSettings& operator=(const TControllerSettings&) = delete;

    // Replaces the whole content by the defaults of the version; a number outside
    // 1..12 changes nothing.
    void SetVersion(int AVersion);
    void LoadDefaults();
    // A new current-version set filled from this one by Assign.
    std::unique_ptr<TControllerSettings> Clone() const;
    // Resets to defaults, then copies Source (migrating an older version). A newer
    // Source leaves defaults. Never fails; on any internal failure defaults remain.
    void Assign(const TControllerSettings& Source);

    int Version() const { return FVersion; }
    int Count() const { return int(FInfos.size()); }
    uint32_t CRC32() const;

    const QString& BackupPath() const { return FBackupPath; }
    void SetBackupPath(const QString& Value) { FBackupPath = Value; }

    // Rows. Lookup by name is exact and case-sensitive and allocates nothing.
    int GetIndex(QStringView Name) const;
    int GetIndex(std::string_view Name) const;
    // First row whose Symbol is exactly Symbol; linear, used by the file reader.
    int GetIndexBySymbol(QStringView Symbol) const;
    // Null outside 0..Count-1. Writers through the pointer call PublishValues after.
    TControllerSettingsInfo* GetInfo(int Index);
    const TControllerSettingsInfo* GetInfo(int Index) const;
    int32_t GetValue(int Index) const;
    void SetValue(int Index, int32_t Value);
    int32_t GetValueByName(QStringView Name) const { return GetValue(GetIndex(Name)); }
    int32_t GetValueByName(std::string_view Name) const { return GetValue(GetIndex(Name)); }
    void SetValueByName(QStringView Name, int32_t Value) { SetValue(GetIndex(Name), Value); }
    void SetValueByName(std::string_view Name, int32_t Value) { SetValue(GetIndex(Name), Value); }

    // Display text of a row in the units mode; empty outside the range.
    QString GetValueAsText(int Index, TUnitsMode UnitsMode) const;
    // Checked entry: stores the value only when the entry check accepts it (the
    // check shows its own refusal dialog). False when refused or out of range.
    bool SetValueAsText(int Index, TUnitsMode UnitsMode, const QString& Text);
    QString GetValueAsTextByName(QStringView Name, TUnitsMode UnitsMode) const;
    bool SetValueAsTextByName(QStringView Name, TUnitsMode UnitsMode, const QString& Text);

    // The raw bounds of a row: its own texts, else the limits of its type letter. False
    // outside the range or for a bound text that does not read.
    bool GetBounds(int Index, int32_t& Min, int32_t& Max) const;
    // The bounds as GetValueAsText shows values.
    bool GetBoundsAsText(int Index, TUnitsMode UnitsMode, QString& Min, QString& Max) const;
    // Rows whose value lies outside their bounds, in table order. The board would clamp
    // or truncate them, so a set from outside is checked before it is taken.
    std::vector<int> OutOfBoundsRows() const;

    // Arrays, index from 0: reads outside the range give 0, writes are ignored.
    int AdvancedParametersCount() const { return int(FAdvancedParameters.size()); }
    int AUXParametersCount() const { return int(FAUXParameters.size()); }
    int PLCParametersCount() const { return int(FPLCParameters.size()); }
    int RTCPParametersCount() const { return int(FRTCPParameters.size()); }
    int ScanLaserLinearizationMsCount() const { return int(FScanLaserLinearizationMs.size()); }
    int ScanLaserLinearizationPsCount() const { return int(FScanLaserLinearizationPs.size()); }
    double GetAdvancedParameters(int Index) const;
    void SetAdvancedParameters(int Index, double Value);
    int16_t GetAUXParameters(int Index) const;
    void SetAUXParameters(int Index, int16_t Value);
    double GetPLCParameters(int Index) const;
    void SetPLCParameters(int Index, double Value);
    double GetRTCPParameters(int Index) const;
    void SetRTCPParameters(int Index, double Value);
    int16_t GetScanLaserLinearizationMs(int Index) const;
    void SetScanLaserLinearizationMs(int Index, int16_t Value);
    int32_t GetScanLaserLinearizationPs(int Index) const;
    void SetScanLaserLinearizationPs(int Index, int32_t Value);
    // The RTCP parameters of each RTCP mode, from the version's table.
    const TRTCPParameterModeInfos& RTCPParametersModeInfos() const { return FRTCPParametersModeInfos; }

    // The settings file ("controller_settings_root" with one "controller_settings").
    // SaveToFile also writes the backup copy; LoadFromFile falls back to it and
    // repairs the damaged side. A failed load leaves defaults.
    bool SaveToFile(const QString& FileName);
    bool LoadFromFile(const QString& FileName);
    // Appends a "controller_settings" element to Memento.
    bool SaveToMemento(const IMementoPtr& Memento) const;
    // Memento is a "controller_settings" element or holds one as a child.
    bool LoadFromMemento(const IMementoPtr& Memento);
    // BackupPath + the file-name part of FileName; empty without an existing backup folder.
    QString GetBackupFileName(const QString& FileName) const;
    bool ReadSettingsFile(const QString& FileName);
    // Writes the set to FileName alone, in the settings file's form (no backup copy).
    bool WriteSettingsFile(const QString& FileName) const;

    // Cross-thread reading (see the top of this file). Never null.
    TControllerSettingsSnapshotPtr Published() const;
    int32_t GetValueByNameFromAnyThread(QStringView Name) const { return Published()->GetValueByName(Name); }
    int32_t GetValueByNameFromAnyThread(std::string_view Name) const {
        return Published()->GetValueByName(Name);
    }
    void PublishValues();

private:
    // Defers publication until the outermost change is complete.
    class TPublishBatch {
    public:
        explicit TPublishBatch(TControllerSettings& settings) : FSettings(settings) {
            ++FSettings.FBatchDepth;
        }
        ~TPublishBatch() {
            if (--FSettings.FBatchDepth == 0)
                FSettings.PublishValues();
        }
        TPublishBatch(const TPublishBatch&) = delete;
        TPublishBatch& operator=(const TPublishBatch&) = delete;

    private:
        TControllerSettings& FSettings;
    };

    void ResetToVersion(int AVersion);
    void AssignFrom(const TControllerSettings& Source);
    bool ReadMemento(const IMementoPtr& Memento);
    void Changed();

    std::vector<double> FAdvancedParameters;
    std::vector<uint16_t> FAUXParameters;
    QString FBackupPath;
    TControllerSettingsInfos FInfos;
    const controllersettings::TNameIndex* FInfosHash = nullptr; // shared, immutable, per version
    std::vector<double> FPLCParameters;
    std::vector<double> FRTCPParameters;
    TRTCPParameterModeInfos FRTCPParametersModeInfos;
    std::vector<uint16_t> FScanLaserLinearizationMs;
    std::vector<int32_t> FScanLaserLinearizationPs;
    int FVersion = CurrentVersion;

    int FBatchDepth = 0;
    // A plain lock, not std::atomic<shared_ptr>: the library's lock bit inside that one
    // does not order a reader's copy before the next swap, which ThreadSanitizer reports.
    mutable std::mutex FPublishedLock;
    TControllerSettingsSnapshotPtr FPublished;
};

namespace controllersettings {

// The two words a double contributes to the CRC-32: the integer part (clamped to
// 32 bits) and the fraction times 100000 rounded to 80-bit extended precision, both
// truncated toward zero; NaN and infinities give 0 and 0.
void DoubleCRCWords(double Value, int32_t& IntegerPart, int32_t& Fraction);

// The converter of a source version 1 to 11: maps renamed rows, recomputes values and
// copies arrays into Target, which already holds its defaults and the values copied by
// name. Target may be of any version above the source's.
void ConvertFromVersion(int SourceVersion, const TControllerSettings& Source, TControllerSettings& Target);
// The homing re-coding of one axis, on the target only.
void ConvertAxisHoming(TControllerSettings& Target, char Axis);

// What differs between two sets of one version, one line each in table order: rows as
// "Name: before -> after" (raw values), then array elements as "PLCParameters[3]: ...".
QStringList DifferingSettings(const TControllerSettings& Before, const TControllerSettings& After);

} // namespace controllersettings
