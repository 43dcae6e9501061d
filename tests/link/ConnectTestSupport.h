#pragma once
// Fixtures of the connect job and the connect window: the polling thread's connection
// pointed at the emulated board, the program's parameter set, and firmware packages
// for the newer-firmware hint.

#include "FirmwareTestSupport.h"
#include "LinkTestSupport.h"
#include "osConnectJob.h"
#include "osControllerSettings.h"
#include "osInstallationSettings.h"
#include "osTargetKavroAccess.h"
#include "ZcTestEnv.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace connecttest {

inline QString Centered(const QString& html) {
    return QStringLiteral("<P align=\"center\">") + html + QStringLiteral("</P>");
}
const QString AlignedLine = QStringLiteral("<B>Connected and aligned !</B>");
const QString QuestionTitle = QStringLiteral("Settings Data Not Aligned");
const QString InfoTitle = QStringLiteral("Info about settings check");

inline bool RecomputedByAssign(const TControllerSettingsInfo& info) {
    const QString name(info.Name);
    return name == QLatin1String("AAxisOriginMode") || name == QLatin1String("BAxisOriginMode") ||
           name == QLatin1String("CAxisOriginMode");
}

// A set the board keeps as written: every row within its bounds (a value set before would
// be clamped), one "L" row moved off its default.
// Answers that row's name.
inline QString MakeBoardSafeChangedSet(TControllerSettings& s) {
    QString changed;
    for (int i = 0; i < s.Count(); ++i) {
        TControllerSettingsInfo* info = s.GetInfo(i);
        if (RecomputedByAssign(*info))
            continue;
        const int64_t lo = ParameterBound(info->Min, info->Size, false),
                      hi = ParameterBound(info->Max, info->Size, true);
        info->Value = int32_t(std::clamp<int64_t>(info->Value, lo, hi));
        if (changed.isEmpty() && info->Size == 'L' && hi - lo > 10) {
            info->Value = int32_t(info->Value < hi ? info->Value + 1 : info->Value - 1);
            changed = QString(info->Name);
        }
    }
    s.PublishValues();
    return changed;
}

const QString PackagePassword = QStringLiteral("cv-Pack#Word-9");

// One encrypted firmware package for a CPU id and version.
inline void WritePackage(const QString& fileName, const char* cpuId, int version, int release, bool beta) {
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?>\n<firmware_update version=\"3\">"
                                             "<info interface_level=\"12\" version=\"") +
                           QByteArray::number(version) + "\" release=\"" + QByteArray::number(release) +
                           "\" beta=\"" + (beta ? "1" : "0") + "\" cpu_id=\"" + cpuId +
                           "\" customer_id=\"0\" serial_number=\"0\" project_id=\"ZelvaneCNC-1\" "
                           "product_name=\"Board\" update_rtf=\"update.rtf\">"
                           "<hardware id=\"1\" update_bin=\"app.bin\" update_frw=\"\" update_pld=\"\" "
                           "update_ebk=\"\" update_eni=\"\"/></info></firmware_update>";
    const TZipEntries entries{{"update.xml", xml},
                              {"app.bin", QByteArray(300, 'A')},
                              {"update.rtf", QByteArrayLiteral("{\\rtf1 x}")}};
    WriteZip(fileName, entries, PackagePassword);
}

// The polling thread's connection (its cache folder this test's own), the program's
// parameter set and a context pointing at the emulated board.
class ConnectTestBase : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        {
            TBoardLockGuard t(*access);
            t->SetCachePath(CacheFolder());
        }
        settings = std::make_unique<TControllerSettings>();
        context = TConnectContext(); // table rows start afresh
        context.TargetKavroAccess = access.get();
        context.ControllerSettings = settings.get();
        context.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        context.UserDataPath = zctest::MakeSubDir(QStringLiteral("data"));
    }
    void TearDown() override {
        if (firmwareFolderUsed) {
            SetCurrentInstallationSettings(installationBefore);
            firmwareFolderUsed = false;
        }
        access.reset();
        BoardTest::TearDown();
    }

    TConnectionState LinkState() { return access->ConnectionState(); }
    int Attempts() { return TBoardLockGuard(*access)->Attempts(); }
    int EditWrites() {
        int n = 0;
        for (const auto& e : Log())
            if (e.command == "W" && e.symbol.rfind("SYS_EDIT.", 0) == 0)
                ++n;
        return n;
    }

    // The firmware folder under the context's data path, with the packages' password
    // installed. Answers the folder.
    QString UseFirmwareFolder() {
        installationBefore = CurrentInstallationSettings();
        firmwareFolderUsed = true;
        TInstallationSettings installation;
        EXPECT_TRUE(
            installation.ParseText(QStringLiteral("[firmware]\npackage_password=") + PackagePassword + "\n"));
        SetCurrentInstallationSettings(installation);
        EXPECT_TRUE(QDir(context.UserDataPath).mkpath(QStringLiteral("firmware")));
        return QDir(context.UserDataPath).filePath(QStringLiteral("firmware"));
    }

    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<TControllerSettings> settings;
    TConnectContext context;
    TInstallationSettings installationBefore;
    bool firmwareFolderUsed = false;
};

} // namespace connecttest
