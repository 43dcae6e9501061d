/*
 * Loads, saves, copies and resets program settings by walking one descriptor table. Each
 * descriptor names a field through a pointer to member and gives its kind, section, key and first
 * file version. The copy, read and write helpers switch on the kind to reach the right member
 * type. The section table gives the element tree, which SaveToMemento builds and ReadVersion looks
 * up. The access levels object and the four scene camera views are handled by hand outside the
 * table. LoadFromMemento resets to defaults before reading and again after any failure.
 */
#include "osProgramSettings.h"

#include "osCameraPasswordProtection.h"
#include "osExceptionUtils.h"
#include "osProgramSettingsTable.h"
#include "osSettingsLog.h"

#include <array>

namespace {

// SaveToMemento writes this version, and it is the highest that VersionFault accepts.
constexpr int kCurrentVersion = 10;

// Enumerations go through the descriptor's GetEnum and SetEnum as integers, so no enum type needs
// its own case.
void CopyDescriptorValue(const TProgramSettingDescriptor& d, TProgramSettings& target,
                         const TProgramSettings& source) {
    switch (d.Kind) {
    case pskBoolean:
        target.*(d.Field.Boolean) = source.*(d.Field.Boolean);
        break;
    case pskInteger:
    case pskColor:
        target.*(d.Field.Integer) = source.*(d.Field.Integer);
        break;
    case pskEnumeration:
        d.Field.SetEnum(target, d.Field.GetEnum(source));
        break;
    case pskDouble:
        target.*(d.Field.Double) = source.*(d.Field.Double);
        break;
    case pskString:
    case pskPassword:
        target.*(d.Field.String) = source.*(d.Field.String);
        break;
    }
}

} // namespace

// Stores the attribute only when it is present and converts; otherwise the field
// keeps its value (the default of the load). A double stored as an integer count of
// 1/scaledDivisor when scaledDivisor > 0.
void ReadSettingField(const IMemento& element, const TProgramSettingDescriptor& d, const QString& key,
                      int scaledDivisor, TProgramSettings& s) {
    switch (d.Kind) {
    case pskBoolean: {
        bool value = false;
        if (element.GetBoolean(key, value))
            s.*(d.Field.Boolean) = value;
        break;
    }
    case pskInteger:
    case pskColor: {
        int32_t value = 0;
        if (element.GetInteger(key, value))
            s.*(d.Field.Integer) = value;
        break;
    }
    case pskEnumeration: {
        int32_t value = 0;
        if (element.GetInteger(key, value))
            d.Field.SetEnum(s, value);
        break;
    }
    case pskDouble: {
        // Example: with scaledDivisor 1000, a stored 2500 becomes 2.5. An attribute that is not an
        // integer leaves the field unchanged.
        if (scaledDivisor > 0) {
            int32_t scaled = 0;
            if (element.GetInteger(key, scaled))
                s.*(d.Field.Double) = static_cast<double>(scaled) / scaledDivisor;
        } else {
            double value = 0;
            if (element.GetDouble(key, value))
                s.*(d.Field.Double) = value;
        }
        break;
    }
    case pskString: {
        QString value;
        if (element.GetString(key, value))
            s.*(d.Field.String) = value;
        break;
    }
    case pskPassword: {
        QString value;
        if (element.GetString(key, value)) {
            // The field gets the opened text, while IPCameraPasswordStored keeps the attribute
            // exactly as read for WriteSettingField to fall back on.
            s.*(d.Field.String) = UnprotectCameraPassword(value);
            s.IPCameraPasswordStored = value;
        }
        break;
    }
    }
}

void WriteSettingField(IMemento& element, const TProgramSettingDescriptor& d, const QString& key,
                       const TProgramSettings& s) {
    switch (d.Kind) {
    case pskBoolean:
        element.PutBoolean(key, s.*(d.Field.Boolean));
        break;
    case pskInteger:
    case pskColor:
        element.PutInteger(key, s.*(d.Field.Integer));
        break;
    case pskEnumeration:
        element.PutInteger(key, d.Field.GetEnum(s));
        break;
    case pskDouble:
        element.PutDouble(key, s.*(d.Field.Double));
        break;
    case pskString:
        element.PutString(key, s.*(d.Field.String));
        break;
    case pskPassword: {
        // There are three outcomes. An empty password over a sealed value that cannot be opened
        // keeps that value. A successful seal writes the new sealed text and remembers it.
        // Otherwise the previously stored text is written if there is one, and
        // WarnCameraPasswordNotStored is called.
        const QString& password = s.*(d.Field.String);
        // This is a copy because a successful seal below replaces IPCameraPasswordStored.
        const QString previous = s.IPCameraPasswordStored;
        // A sealed password that this run cannot open read as empty: it is kept, not wiped.
        if (password.isEmpty() && IsProtectedCameraPassword(previous) &&
            UnprotectCameraPassword(previous).isEmpty()) {
            element.PutString(key, previous);
            break;
        }
        QString stored;
        if (ProtectCameraPassword(password, stored)) {
            element.PutString(key, stored);
            s.IPCameraPasswordStored = stored; // what the file holds from now on
            break;
        }
        // Never written in the clear; the rest of the settings is saved all the same, with
        // the password as the file held it.
        if (!previous.isEmpty())
            element.PutString(key, previous);
        WarnCameraPasswordNotStored();
        break;
    }
    }
}

namespace {

// The keys are in the same order as the pointers from ViewCoordinates, so index i pairs a key with
// its coordinate.
const char* const kViewCoordinateKeys[6] = {"cx", "cy", "cz", "tx", "ty", "tz"};

std::array<float*, 6> ViewCoordinates(TGLSceneCameraViewInfo& v) {
    return {&v.CameraX, &v.CameraY, &v.CameraZ, &v.TargetX, &v.TargetY, &v.TargetZ};
}

// A gap deactivates a view instead of failing the load. Without a views element all four become
// inactive, and a view lacking its element or "active" attribute becomes inactive. A missing
// coordinate keeps those read before it, and the later coordinates keep their earlier values.
void ReadCameraViews(const IMemento& element, TProgramSettings& s) {
    IMementoPtr views = element.GetChild(QStringLiteral("scene_camera_views_info"));
    for (int n = 0; n < 4; ++n) {
        TGLSceneCameraViewInfo& info = *s.CameraView(n);
        IMementoPtr view = views ? views->GetChild(QStringLiteral("view_%1").arg(n + 1)) : nullptr;
        if (!view) {
            info.Active = false;
            continue;
        }
        bool active = false;
        if (!view->GetBoolean(QStringLiteral("active"), active)) {
            info.Active = false;
            continue;
        }
        info.Active = active;
        const auto coordinates = ViewCoordinates(info);
        for (int i = 0; i < 6; ++i) {
            double value = 0;
            if (!view->GetDouble(QString::fromLatin1(kViewCoordinateKeys[i]), value)) {
                info.Active = false; // the values read before the gap stay
                break;
            }
            *coordinates[static_cast<size_t>(i)] = static_cast<float>(value);
        }
    }
}

// Empty when the element's version has a reader here; else what is wrong with it.
QString VersionFault(const IMemento& element, int32_t& version) {
    // Example: version 11 or 0 gives the range message, the text "x" gives the not-a-number
    // message, and 10 gives an empty text with version set to 10.
    QString text;
    if (!element.GetInteger(QStringLiteral("version"), version))
        return element.GetString(QStringLiteral("version"), text)
                   ? QStringLiteral("its \"program_settings\" version \"%1\" is not a number").arg(text)
                   : QStringLiteral("its \"program_settings\" element has no version");
    // A newer program's file: none of it can be taken for what this one means.
    if (version < 1 || version > kCurrentVersion)
        return QStringLiteral("its \"program_settings\" element has version %1; this program reads versions "
                              "1 to %2")
            .arg(version)
            .arg(kCurrentVersion);
    return QString();
}

// One reader for every version: the table says which attributes a version holds,
// under which section and key names, and how version 1 scaled them.
void ReadVersion(const IMementoPtr& element, int version, TProgramSettings& s) {
    if (!element)
        RaiseAbort();
    // There is one slot per section value, with the root last; the slots start null. Each section
    // is looked up under its parent's slot, so the section table must list parents before
    // children, or a child reads as absent.
    std::array<IMementoPtr, pss_Root + 1> sections;
    sections[pss_Root] = element;
    for (const TProgramSettingsSectionInfo& info : ProgramSettingsSections()) {
        const IMementoPtr& parent = sections[info.Parent];
        // Files before version 8 use the older section name when the table gives one.
        const char* name = version < 8 && info.NameBeforeVersion8 ? info.NameBeforeVersion8 : info.Name;
        sections[info.Section] = parent ? parent->GetChild(QString::fromLatin1(name)) : nullptr;
    }
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        // Fields newer than the file, or whose section is absent, keep their defaults.
        if (d.FirstVersion > version || !sections[d.Section])
            continue;
        // Only version 1 passes the descriptor's divisor, so only version-1 doubles are read as
        // scaled integers.
        ReadSettingField(*sections[d.Section], d, QString::fromLatin1(d.KeyForVersion(version)),
                         version == 1 ? d.Version1Divisor : 0, s);
    }
    // A broken element leaves the access levels in their factory state; the rest loads on.
    if (IMementoPtr levels = element->GetChild(QStringLiteral("access_levels")))
        s.AccessLevelManager->LoadFromMemento(levels);
    ReadCameraViews(*element, s);
}

} // namespace

TProgramSettings::TProgramSettings() {
    SetDefaults();
}

TProgramSettings::~TProgramSettings() = default;

// Maps 0 to 3 onto the four view fields; any other index gives nullptr.
TGLSceneCameraViewInfo* TProgramSettings::CameraView(int index) {
    switch (index) {
    case 0:
        return &SceneCameraViewInfo01;
    case 1:
        return &SceneCameraViewInfo02;
    case 2:
        return &SceneCameraViewInfo03;
    case 3:
        return &SceneCameraViewInfo04;
    default:
        return nullptr;
    }
}

const TGLSceneCameraViewInfo* TProgramSettings::CameraView(int index) const {
    // Reuses the non-const switch; nothing is modified through the result.
    return const_cast<TProgramSettings*>(this)->CameraView(index);
}

// A fresh access levels object gets its features registered and ChangeAccessLevel called with an
// empty string before it replaces the old one, so any pointer to the previous object dangles
// afterwards.
void TProgramSettings::SetDefaults() {
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors())
        SetDescriptorDefault(d, *this);
    IPCameraPasswordStored.clear();
    auto levels = std::make_unique<TAccessLevelManager>();
    levels->RegisterFeatures();
    levels->ChangeAccessLevel(QString());
    AccessLevelManager = std::move(levels);
    // Views 2 to 4 are cleared only by construction; a load reads or deactivates them.
    SceneCameraViewInfo01.Init();
}

// The access levels instance of this object is kept and its state is copied in, so pointers to it
// stay valid; self-assignment returns at once.
void TProgramSettings::Assign(const TProgramSettings& source) {
    if (&source == this)
        return;
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors())
        CopyDescriptorValue(d, *this, source);
    IPCameraPasswordStored = source.IPCameraPasswordStored;
    AccessLevelManager->Assign(*source.AccessLevelManager);
    for (int n = 0; n < 4; ++n)
        CameraView(n)->Assign(*source.CameraView(n));
}

std::unique_ptr<TProgramSettings> TProgramSettings::Clone() const {
    // Construction gives defaults and a new access levels object, and Assign then overwrites every
    // value.
    auto copy = std::make_unique<TProgramSettings>();
    copy->Assign(*this);
    return copy;
}

bool TProgramSettings::SaveToMemento(const IMementoPtr& memento) const {
    try {
        if (!memento)
            return false;
        IMementoPtr root = memento->CreateChild(QStringLiteral("program_settings"));
        if (!root)
            return false;
        root->PutInteger(QStringLiteral("version"), kCurrentVersion);
        std::array<IMementoPtr, pss_Root + 1> sections;
        sections[pss_Root] = root;
        // Sections are created in table order, each under its parent's element, and filled with
        // their fields under d.Key, the names this version writes.
        for (const TProgramSettingsSectionInfo& info : ProgramSettingsSections()) {
            IMementoPtr element = sections[info.Parent]->CreateChild(QString::fromLatin1(info.Name));
            if (!element)
                return false;
            sections[info.Section] = element;
            for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors())
                if (d.Section == info.Section)
                    WriteSettingField(*element, d, QString::fromLatin1(d.Key), *this);
            // The access levels stand between the camera and the custom values.
            if (info.Section == pss_CameraViewIP && !AccessLevelManager->SaveToMemento(root))
                return false;
        }
        IMementoPtr views = root->CreateChild(QStringLiteral("scene_camera_views_info"));
        if (!views)
            return false;
        for (int n = 0; n < 4; ++n) {
            IMementoPtr view = views->CreateChild(QStringLiteral("view_%1").arg(n + 1));
            if (!view)
                return false;
            // This is a copy because ViewCoordinates needs a non-const view and this method is
            // const.
            TGLSceneCameraViewInfo info = *CameraView(n);
            view->PutBoolean(QStringLiteral("active"), info.Active);
            const auto coordinates = ViewCoordinates(info);
            for (int i = 0; i < 6; ++i)
                view->PutDouble(QString::fromLatin1(kViewCoordinateKeys[i]),
                                static_cast<double>(*coordinates[static_cast<size_t>(i)]));
        }
        return true;
    } catch (const EAbort&) {
        // A password that cannot be protected: the caller sees the failed save.
        return false;
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TProgramSettings::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TProgramSettings::LoadFromMemento(const IMementoPtr& memento, QString* ErrorText) {
    // Defaults come first, so attributes absent from the file keep their defaults.
    SetDefaults();
    QString error = QStringLiteral("no settings element");
    try {
        if (memento) {
            IMementoPtr element = memento->GetChild(QStringLiteral("program_settings"));
            int32_t version = 1;
            // Without a program_settings child, version stays 1 and the memento itself is read as
            // that element. With one, its version must pass VersionFault.
            error = element ? VersionFault(*element, version) : QString();
            if (error.isEmpty()) {
                ReadVersion(element ? element : memento, version, *this); // no child: the layout of version 1
                return true;
            }
        }
    } catch (const EAbort&) {
        error = QStringLiteral("no settings element");
    } catch (...) {
        error = CurrentExceptionText();
        qCWarning(lcSettings).noquote() << "TProgramSettings::LoadFromMemento:" << error;
    }
    // Any failure resets again, so fields read before the fault do not survive; a null memento
    // leaves the initial "no settings element" text.
    SetDefaults();
    if (ErrorText)
        *ErrorText = error;
    return false;
}
