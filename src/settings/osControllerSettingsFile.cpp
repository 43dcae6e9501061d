// The board settings file "settings.xml" and the "controller_settings" element that
// the compile information embeds.

#include "osControllerSettings.h"

#include "boardparams/BoardParamTable.h"
#include "osBackupFiles.h"
#include "osIPersistable.h"
#include "osNumberFormat.h"
#include "osSettingsLog.h"
#include "osXMLMemento.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

// The file's root element. File reads are given both this name and kElement as accepted roots, and
// ReadMemento takes either the "controller_settings" node itself or a node that holds it as a
// child.
const QString kRoot = QStringLiteral("controller_settings_root");
const QString kElement = QStringLiteral("controller_settings");
// One attribute name used at three levels: the element's layout version (always written as 1), the
// infos' table version (FVersion) and the version stamped on each array group.
const QString kVersion = QStringLiteral("version");
const QString kId = QStringLiteral("id");
const QString kValue = QStringLiteral("value");
const QString kName = QStringLiteral("name");

// Absent counts as 1; present it must read as an integer.
bool ReadVersion(const IMementoPtr& memento, int32_t& version) {
    // GetString only tests whether the attribute is present. If it is absent, version stays 1 and
    // the read succeeds. If it is present but not an integer, GetInteger fails and so does the
    // caller.
    QString text;
    version = 1;
    if (!memento->GetString(kVersion, text))
        return true;
    return memento->GetInteger(kVersion, version);
}

// One array group: created for every array, also an empty one.
template <typename Put>
void WriteGroup(const IMementoPtr& parent, const QString& groupName, const QString& itemName, int version,
                int count, Put put) {
    // Every group is written even when count is 0. This lets ReadGroup treat a missing group as an
    // error whenever the reading version has elements for that array.
    IMementoPtr group = parent->CreateChild(groupName);
    if (!group)
        throw std::runtime_error("memento");
    group->PutInteger(kVersion, version);
    for (int i = 0; i < count; ++i) {
        IMementoPtr item = group->CreateChild(itemName);
        if (!item)
            throw std::runtime_error("memento");
        // Ids are 1-based. ReadGroup maps id back to id-1 and skips ids outside 1..count.
        item->PutInteger(kId, i + 1);
        put(item, i);
    }
}

// Doubles go out in the shortest text that reads back exactly: the CRC runs over
// the exact values, and a 15-digit form would change some of them.
void PutExactDouble(const IMementoPtr& item, double value) {
    item->PutString(kValue, FormatShortest(value));
}

// One array group of a file; a missing group fails, items out of range are skipped.
template <typename Store>
bool ReadGroup(const IMementoPtr& parent, const QString& groupName, const QString& itemName, int count,
               Store store) {
    // An array with no elements in this version needs no group. A file that lacks it still reads.
    if (count <= 0)
        return true;
    IMementoPtr group = parent->GetChild(groupName);
    if (!group)
        return false;
    // Items are applied in file order, so a repeated id overwrites the earlier one. An item
    // without an integer id fails the whole read. For example, 10 items read with count 8 store
    // ids 1 to 8 and skip 9 and 10. With 5 items, elements 5 to 7 keep the values ResetToVersion
    // gave them.
    for (const IMementoPtr& item : group->GetChildren(itemName)) {
        int32_t id = 0;
        if (!item->GetInteger(kId, id))
            return false;
        if (id < 1 || id > count)
            continue;
        if (!store(item, id - 1))
            return false;
    }
    return true;
}

} // namespace

// Writes one "controller_settings" node under Memento: layout version 1, then an "infos" child
// holding one "info" per row, then six array groups. WriteGroup throws when a child cannot be
// created. That exception is caught, logged and returned as false, like the null checks here.
bool TControllerSettings::SaveToMemento(const IMementoPtr& Memento) const {
    if (!Memento)
        return false;
    try {
        IMementoPtr node = Memento->CreateChild(kElement);
        if (!node)
            return false;
        node->PutInteger(kVersion, 1);
        IMementoPtr infos = node->CreateChild(QStringLiteral("infos"));
        if (!infos)
            return false;
        infos->PutInteger(kVersion, FVersion);
        for (const TControllerSettingsInfo& row : FInfos) {
            IMementoPtr info = infos->CreateChild(QStringLiteral("info"));
            if (!info)
                return false;
            // A row is written under its Symbol when it has one, otherwise under its Name.
            // ReadMemento looks each name up by Name first and then by Symbol, so both forms read
            // back.
            info->PutString(kName, QString(row.Symbol.isEmpty() ? row.Name : row.Symbol));
            info->PutInteger(kValue, row.Value);
        }
        // Advanced, PLC and RTCP arrays are doubles written through PutExactDouble. AUX and both
        // linearization arrays are written as integers.
        WriteGroup(node, QStringLiteral("advanced_parameters"), QStringLiteral("advanced_parameter"),
                   FVersion, AdvancedParametersCount(), [this](const IMementoPtr& item, int i) {
                       PutExactDouble(item, FAdvancedParameters[std::size_t(i)]);
                   });
        WriteGroup(node, QStringLiteral("aux_parameters"), QStringLiteral("aux_parameter"), FVersion,
                   AUXParametersCount(),
                   [this](const IMementoPtr& item, int i) { item->PutInteger(kValue, GetAUXParameters(i)); });
        WriteGroup(node, QStringLiteral("plc_parameters"), QStringLiteral("plc_parameter"), FVersion,
                   PLCParametersCount(), [this](const IMementoPtr& item, int i) {
                       PutExactDouble(item, FPLCParameters[std::size_t(i)]);
                   });
        WriteGroup(node, QStringLiteral("rtcp_parameters"), QStringLiteral("rtcp_parameter"), FVersion,
                   RTCPParametersCount(), [this](const IMementoPtr& item, int i) {
                       PutExactDouble(item, FRTCPParameters[std::size_t(i)]);
                   });
        WriteGroup(node, QStringLiteral("scan_laser_linearization_ps"),
                   QStringLiteral("scan_laser_linearization_p"), FVersion, ScanLaserLinearizationPsCount(),
                   [this](const IMementoPtr& item, int i) {
                       item->PutInteger(kValue, GetScanLaserLinearizationPs(i));
                   });
        WriteGroup(node, QStringLiteral("scan_laser_linearization_ms"),
                   QStringLiteral("scan_laser_linearization_m"), FVersion, ScanLaserLinearizationMsCount(),
                   [this](const IMementoPtr& item, int i) {
                       item->PutInteger(kValue, GetScanLaserLinearizationMs(i));
                   });
        return true;
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TControllerSettings::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TControllerSettings::LoadFromMemento(const IMementoPtr& Memento) {
    TPublishBatch batch(*this);
    // The set is reset before reading and again after a failed read. A failed load therefore
    // leaves the defaults of the current version, not the previous values.
    ResetToVersion(FVersion);
    bool ok = false;
    try {
        ok = ReadMemento(Memento);
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TControllerSettings::LoadFromMemento:" << CurrentExceptionText();
        ok = false;
    }
    if (!ok)
        ResetToVersion(FVersion);
    return ok;
}

// Everything is read into temp. This object changes only through the final Assign, so any early
// return leaves it untouched.
bool TControllerSettings::ReadMemento(const IMementoPtr& Memento) {
    if (!Memento)
        return false;
    IMementoPtr node = Memento;
    if (node->GetName() != kElement) {
        node = node->GetChild(kElement);
        if (!node)
            return false;
    }
    int32_t layout = 1;
    // Only layout 1 is understood. A missing attribute counts as 1, and any other number fails.
    if (!ReadVersion(node, layout) || layout != 1)
        return false;

    IMementoPtr infos = node->GetChild(QStringLiteral("infos"));
    if (!infos)
        return false;
    int32_t version = 1;
    // The infos version must have a table in boardparams. temp is laid out for the file's version,
    // not for FVersion, so the file decides which rows and array lengths are read.
    if (!ReadVersion(infos, version) || !boardparams::TableForVersion(version))
        return false;
    TControllerSettings temp;
    temp.ResetToVersion(version);
    // The set keeps its own backup folder: the file does not carry one.
    temp.FBackupPath = FBackupPath;

    const IMementoArray items = infos->GetChildren(QStringLiteral("info"));
    // An infos node with no rows fails the read rather than yielding an all-default set.
    if (items.empty())
        return false;
    QString name;
    for (const IMementoPtr& item : items) {
        if (!item->GetString(kName, name))
            return false;
        // Names that match neither a Name nor a Symbol are skipped. Rows the file does not mention
        // keep their ResetToVersion defaults.
        int index = temp.GetIndex(name);
        if (index < 0)
            index = temp.GetIndexBySymbol(name);
        if (index < 0)
            continue;
        int32_t value = 0;
        // The value is read only for a known row. A known row whose value is not an integer fails
        // the whole read.
        if (!item->GetInteger(kValue, value))
            return false;
        temp.FInfos[std::size_t(index)].Value = value;
    }

    // Each factory returns a storer that holds a reference to one of temp's vectors. temp outlives
    // the ReadGroup calls below, and the index is already range-checked there.
    auto doubleInto = [](std::vector<double>& array) {
        return [&array](const IMementoPtr& item, int i) {
            return item->GetDouble(kValue, array[std::size_t(i)]);
        };
    };
    auto wordInto = [](std::vector<uint16_t>& array) {
        return [&array](const IMementoPtr& item, int i) {
            int32_t value = 0;
            if (!item->GetInteger(kValue, value))
                return false;
            // Keeps the low 16 bits: -1 becomes 65535, and 70000 becomes 70000 - 65536 = 4464.
            array[std::size_t(i)] = uint16_t(uint32_t(value) & 0xFFFFu);
            return true;
        };
    };
    // Groups are read in this order and the first failure stops the chain. Each count comes from
    // temp, that is, from the file's version table.
    if (!ReadGroup(node, QStringLiteral("advanced_parameters"), QStringLiteral("advanced_parameter"),
                   temp.AdvancedParametersCount(), doubleInto(temp.FAdvancedParameters)) ||
        !ReadGroup(node, QStringLiteral("aux_parameters"), QStringLiteral("aux_parameter"),
                   temp.AUXParametersCount(), wordInto(temp.FAUXParameters)) ||
        !ReadGroup(node, QStringLiteral("plc_parameters"), QStringLiteral("plc_parameter"),
                   temp.PLCParametersCount(), doubleInto(temp.FPLCParameters)) ||
        !ReadGroup(node, QStringLiteral("rtcp_parameters"), QStringLiteral("rtcp_parameter"),
                   temp.RTCPParametersCount(), doubleInto(temp.FRTCPParameters)) ||
        !ReadGroup(node, QStringLiteral("scan_laser_linearization_ps"),
                   QStringLiteral("scan_laser_linearization_p"), temp.ScanLaserLinearizationPsCount(),
                   [&temp](const IMementoPtr& item, int i) {
                       // Ps elements are stored as read, with no 16-bit masking; Ms elements go
                       // through wordInto.
                       return item->GetInteger(kValue, temp.FScanLaserLinearizationPs[std::size_t(i)]);
                   }) ||
        !ReadGroup(node, QStringLiteral("scan_laser_linearization_ms"),
                   QStringLiteral("scan_laser_linearization_m"), temp.ScanLaserLinearizationMsCount(),
                   wordInto(temp.FScanLaserLinearizationMs)))
        return false;

    // Reached only after every row and group has been read.
    Assign(temp);
    return true;
}

QString TControllerSettings::GetBackupFileName(const QString& FileName) const {
    return BackupFileNameIn(FBackupPath, FileName);
}

bool TControllerSettings::ReadSettingsFile(const QString& FileName) {
    // LoadFromMemento performs its own reset, so a failed read here also leaves current-version
    // defaults.
    return ReadMementoFile(FileName, {kRoot, kElement},
                           [this](const IMementoPtr& root) { return LoadFromMemento(root); });
}

bool TControllerSettings::WriteSettingsFile(const QString& FileName) const {
    return WriteMementoFile(FileName, kRoot, [this](const IMementoPtr& root) { return SaveToMemento(root); });
}

bool TControllerSettings::SaveToFile(const QString& FileName) {
    // Unlike WriteSettingsFile, this passes the set's backup folder to the writer.
    return SaveMementoFileWithBackup(FileName, FBackupPath, kRoot,
                                     [this](const IMementoPtr& root) { return SaveToMemento(root); });
}

bool TControllerSettings::LoadFromFile(const QString& FileName) {
    TPublishBatch batch(*this);
    ResetToVersion(FVersion);
    // The loader helper is given the saver callback as well as the loader, together with the
    // backup folder.
    if (LoadMementoFileWithBackup(
            FileName, FBackupPath, {kRoot, kElement},
            [this](const IMementoPtr& root) { return LoadFromMemento(root); },
            [this](const IMementoPtr& root) { return SaveToMemento(root); }))
        return true;
    // Every failure path leaves the defaults of FVersion, matching LoadFromMemento.
    ResetToVersion(FVersion);
    return false;
}
