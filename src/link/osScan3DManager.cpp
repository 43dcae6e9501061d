#include "osScan3DManager.h"

#include "osAnsiText.h"
#include "osAtomicFile.h"
#include "osIScan3DView.h"
#include "osLinkLog.h"
#include "osMainThread.h"
#include "osMemoryHints.h"
#include "osTimeUtils.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringConverter>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// ---- filters and line heights ----------------------------------------------------------

// clang-format off
constexpr int SMAWindows[8] = {2, 4, 6, 8, 10, 12, 16, 20};
constexpr int CMAWindows[8] = {2, 3, 4, 5, 6, 7, 12, 20};
// clang-format on

bool IsTwoSided(TScannedFilterMode Mode) {
    return Mode >= scfm_CMA_Lowest && Mode <= scfm_CMA_Insane;
}

// The height for a target whose first sample at or beyond it is Index (Count when none).
int32_t HeightAtIndex(std::span<const int32_t> Coords, std::span<const int32_t> Heights, size_t Index,
                      int32_t Target) {
    if (Index >= Coords.size())
        return Heights.back();
    if (Coords[Index] == Target || Index == 0)
        return Heights[Index];
    const int64_t cp = Coords[Index - 1];
    const int64_t zp = Heights[Index - 1];
    const int64_t c = Coords[Index];
    const int64_t z = Heights[Index];
    if (zp == z)
        return int32_t(zp);
    // Sparse lines with tall steps overflow 32 bits in the product.
    return int32_t(zp + (z - zp) * (int64_t(Target) - cp) / (c - cp));
}

// ---- point file ------------------------------------------------------------------------

// Appends micrometres as millimetres with three decimals, without going through a double.
void AppendMillimetres(QByteArray& Out, int32_t Micrometres) {
    const int64_t v = Micrometres;
    const int64_t a = v < 0 ? -v : v;
    char text[24];
    char* end = text;
    if (v < 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, a / 1000).ptr;
    const int64_t f = a % 1000;
    *end++ = '.';
    *end++ = char('0' + f / 100);
    *end++ = char('0' + f / 10 % 10);
    *end++ = char('0' + f % 10);
    Out.append(text, end - text);
}

// A decimal number of millimetres ("." separator, optional sign, no exponent) to micrometres,
// rounded to nearest with a half to the even neighbour, exactly.
std::optional<int32_t> ParseMillimetres(const QString& Field) {
    const QString s = Field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int64_t whole = 0;
    int wholeDigits = 0;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        whole = whole * 10 + (s[i].unicode() - '0');
        if (whole > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        ++wholeDigits;
    }
    QString fraction;
    if (i < s.size() && s[i] == u'.') {
        for (++i; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i)
            fraction += s[i];
    }
    if (i != s.size() || wholeDigits + fraction.size() == 0)
        return std::nullopt;
    constexpr int Scale[3] = {100, 10, 1};
    int64_t micro = whole * 1000;
    for (qsizetype k = 0; k < 3 && k < fraction.size(); ++k)
        micro += (fraction[k].unicode() - '0') * Scale[k];
    // What lies beyond the micrometre decides the rounding.
    if (fraction.size() > 3) {
        const int first = fraction[3].unicode() - '0';
        bool restNonZero = false;
        for (qsizetype k = 4; k < fraction.size(); ++k)
            restNonZero = restNonZero || fraction[k] != u'0';
        if (first > 5 || (first == 5 && restNonZero) || (first == 5 && !restNonZero && micro % 2 == 1))
            ++micro;
    }
    if (negative)
        micro = -micro;
    if (micro < std::numeric_limits<int32_t>::min() || micro > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(micro);
}

QString ScanDateText(const QDateTime& When) {
    const QLocale locale = QLocale::system();
    // The long time format without the zone, as the operator's clock shows it.
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t')).remove(QLatin1Char('T'));
    return locale.toString(When.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           When.time().toString(time.trimmed());
}

// The text of a file, decoded by its byte-order mark, else as Windows-1252.
bool ReadPointFileText(const QString& FileName, QString& Text) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    const bool hasBom =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!hasBom) {
        Text = AnsiBytesToText(bytes);
        return true;
    }
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding)
        return false;
    QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
    Text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    return true;
}

// The integer header values of a point file, by lower-case name; the first line counts.
class THeaderValues {
public:
    explicit THeaderValues(const QStringList& Lines) {
        for (const QString& line : Lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString name = line.left(eq).trimmed().toLower();
            if (!FValues.contains(name))
                FValues.insert(name, line.mid(eq + 1).trimmed());
        }
    }
    // The value of Name within Min .. Max; nothing when missing, not an integer or outside.
    template <class T>
    bool Get(const QString& Name, T& Value, int64_t Min = std::numeric_limits<T>::min(),
             int64_t Max = std::numeric_limits<T>::max()) const {
        const auto it = FValues.constFind(Name.toLower());
        if (it == FValues.constEnd())
            return false;
        bool ok = false;
        const qlonglong v = it->toLongLong(&ok);
        if (!ok || v < Min || v > Max)
            return false;
        Value = static_cast<T>(v);
        return true;
    }

private:
    QHash<QString, QString> FValues;
};

QString WithInfix(const QString& FileName, const QString& Infix) {
    const qsizetype slash =
        std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return FileName + Infix;
    return FileName.left(dot) + Infix + FileName.mid(dot);
}

} // namespace

// ---- free functions --------------------------------------------------------------------

int ScannedFilterWindow(TScannedFilterMode Mode) {
    if (Mode >= scfm_SMA_Lowest && Mode <= scfm_SMA_Insane)
        return SMAWindows[Mode - scfm_SMA_Lowest];
    if (IsTwoSided(Mode))
        return CMAWindows[Mode - scfm_CMA_Lowest];
    return 0;
}

void FilterLineHeights(std::span<int32_t> Heights, TScannedFilterMode Mode) {
    const int64_t w = ScannedFilterWindow(Mode);
    const int64_t n = int64_t(Heights.size());
    if (w == 0 || n == 0)
        return;
    // Prefix sums of the unfiltered heights: every output reads only those.
    std::vector<int64_t> sum(size_t(n) + 1, 0);
    for (int64_t i = 0; i < n; ++i)
        sum[size_t(i) + 1] = sum[size_t(i)] + Heights[size_t(i)];
    const bool twoSided = IsTwoSided(Mode);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t from = std::max<int64_t>(0, i - w + 1);
        const int64_t trailingSum = sum[size_t(i) + 1] - sum[size_t(from)];
        const int64_t trailingCount = i - from + 1;
        if (!twoSided) {
            Heights[size_t(i)] = int32_t(trailingSum / trailingCount);
            continue;
        }
        const int64_t a = std::min({i + 1, w, n - i});
        const int64_t leadingSum = sum[size_t(i + a)] - sum[size_t(i)];
        // (trailing mean + leading mean) / 2 exactly, truncated once.
        Heights[size_t(i)] =
            int32_t((trailingSum * a + leadingSum * trailingCount) / (2 * trailingCount * a));
    }
}

int32_t LineHeightAt(std::span<const int32_t> Coords, std::span<const int32_t> Heights, int32_t Target) {
    size_t i = 0;
    while (i < Coords.size() && Coords[i] < Target)
        ++i;
    return HeightAtIndex(Coords, Heights, i, Target);
}

// ---- TScan3DManager --------------------------------------------------------------------

TScan3DManager::TScan3DManager() : FScanData(std::make_unique<TScan3DBlockDataStorage>()) {}

TScan3DManager::~TScan3DManager() = default;

void TScan3DManager::Init() {
    ScanTime = 0;
    ScanMode = 1;
    ScanAxis = 0;
    ScanSizeX = ScanSizeY = ScanSizeZ = 7000;
    ScanResolutionX = ScanResolutionY = 500;
    ScanDataTop = 0;
    ScanOriginX = ScanOriginY = ScanOriginZ = 0;
    ScanAxisOffsetX = ScanAxisOffsetY = ScanAxisOffsetZ = 0;
    ScanProbeOffsetX = ScanProbeOffsetY = ScanProbeOffsetZ = 0;
    ScanProbeTipRadius = 0;
    ScanFeedInScanning = ScanFeedInRepositioning = 1000;
    ScanProbeAxis = 0;
    ScanProbeAccDecOverride = 50;
    ScanProbeApproachVelocity = ScanProbeDetachVelocity = 1000;
    ScanLaserAxis = 0;
    ScanLaserOffsetX = ScanLaserOffsetY = ScanLaserOffsetZ = 0;
    ScanLaserAccDecOverride = 50;
    ScanLaserMaxVelInScanning = ScanLaserMaxVelInRepositioning = 1000;
    ScanLaserAnalogFilterTime = 0;
    ScanLaserMeasureCenter = 100;
    ScanLaserMeasureAtUpper = 80000;
    ScanLaserMeasureAtLower = -80000;
    ScanLaserLinearizationPoints = 0;
    ScanLaserLinearizationPs.clear();
    ScanLaserLinearizationMs.clear();
}

void TScan3DManager::Assign(TScan3DManager& Source) {
    if (&Source == this)
        return;
    FScanData->Assign(*Source.FScanData);
    FScanMeshColorMode = Source.FScanMeshColorMode;
    FScanMeshColor = Source.FScanMeshColor;
    FCNCSystemInfo = Source.FCNCSystemInfo;
    ScanTime = Source.ScanTime;
    ScanMode = Source.ScanMode;
    ScanAxis = Source.ScanAxis;
    ScanSizeX = Source.ScanSizeX;
    ScanSizeY = Source.ScanSizeY;
    ScanSizeZ = Source.ScanSizeZ;
    ScanResolutionX = Source.ScanResolutionX;
    ScanResolutionY = Source.ScanResolutionY;
    ScanDataTop = Source.ScanDataTop;
    ScanOriginX = Source.ScanOriginX;
    ScanOriginY = Source.ScanOriginY;
    ScanOriginZ = Source.ScanOriginZ;
    ScanAxisOffsetX = Source.ScanAxisOffsetX;
    ScanAxisOffsetY = Source.ScanAxisOffsetY;
    ScanAxisOffsetZ = Source.ScanAxisOffsetZ;
    ScanProbeOffsetX = Source.ScanProbeOffsetX;
    ScanProbeOffsetY = Source.ScanProbeOffsetY;
    ScanProbeOffsetZ = Source.ScanProbeOffsetZ;
    ScanProbeTipRadius = Source.ScanProbeTipRadius;
    ScanFeedInScanning = Source.ScanFeedInScanning;
    ScanFeedInRepositioning = Source.ScanFeedInRepositioning;
    ScanProbeAxis = Source.ScanProbeAxis;
    ScanProbeAccDecOverride = Source.ScanProbeAccDecOverride;
    ScanProbeApproachVelocity = Source.ScanProbeApproachVelocity;
    ScanProbeDetachVelocity = Source.ScanProbeDetachVelocity;
    ScanLaserAxis = Source.ScanLaserAxis;
    ScanLaserOffsetX = Source.ScanLaserOffsetX;
    ScanLaserOffsetY = Source.ScanLaserOffsetY;
    ScanLaserOffsetZ = Source.ScanLaserOffsetZ;
    ScanLaserAccDecOverride = Source.ScanLaserAccDecOverride;
    ScanLaserMaxVelInScanning = Source.ScanLaserMaxVelInScanning;
    ScanLaserMaxVelInRepositioning = Source.ScanLaserMaxVelInRepositioning;
    ScanLaserAnalogFilterTime = Source.ScanLaserAnalogFilterTime;
    ScanLaserMeasureCenter = Source.ScanLaserMeasureCenter;
    ScanLaserMeasureAtUpper = Source.ScanLaserMeasureAtUpper;
    ScanLaserMeasureAtLower = Source.ScanLaserMeasureAtLower;
    ScanLaserLinearizationPoints = Source.ScanLaserLinearizationPoints;
    const size_t points = size_t(std::max<int>(0, ScanLaserLinearizationPoints));
    ScanLaserLinearizationPs.assign(points, 0);
    ScanLaserLinearizationMs.assign(points, 0);
    std::copy_n(Source.ScanLaserLinearizationPs.begin(),
                std::min(points, Source.ScanLaserLinearizationPs.size()), ScanLaserLinearizationPs.begin());
    std::copy_n(Source.ScanLaserLinearizationMs.begin(),
                std::min(points, Source.ScanLaserLinearizationMs.size()), ScanLaserLinearizationMs.begin());
}

void TScan3DManager::SetScanMeshColorMode(TScanColorMode Value) {
    if (Value != FScanMeshColorMode && (Value == sccm_FixedColor || Value == sccm_FullSpectrum))
        FScanMeshColorMode = Value;
}

int32_t TScan3DManager::ScanAreaOriginX() const {
    return IsLaserMode() ? ScanOriginX + ScanLaserOffsetX : ScanOriginX - ScanProbeOffsetX;
}

int32_t TScan3DManager::ScanAreaOriginY() const {
    return IsLaserMode() ? ScanOriginY + ScanLaserOffsetY : ScanOriginY - ScanProbeOffsetY;
}

// ---- zig-zag removal -------------------------------------------------------------------

bool TScan3DManager::RemoveScanDataZigZagAfterAcquiring() {
    try {
        TScan3DBlockDataStorage& store = *FScanData;
        const std::lock_guard guard(store);
        if (store.CountCols() != 1 || store.CountRows(0) == 0 || (ScanAxis != 0 && ScanAxis != 1))
            return false;
        const bool alongX = ScanAxis == 0;
        const auto cross = [alongX](const TScan3DBlockData* s) {
            return alongX ? s->MachineCoordY : s->MachineCoordX;
        };
        const auto along = [alongX](const TScan3DBlockData* s) {
            return alongX ? s->MachineCoordX : s->MachineCoordY;
        };
        const std::span<const PScan3DBlockData> column = store.Column(0);
        const auto straighten = [&](size_t First, size_t Length) {
            if (Length > 1 && along(column[First + Length - 1]) < along(column[First]))
                store.ReverseRows(0, int32_t(First), int32_t(Length));
        };
        size_t first = 0;
        for (size_t i = 1; i < column.size(); ++i) {
            if (cross(column[i]) != cross(column[first])) {
                straighten(first, i - first);
                first = i;
            }
        }
        straighten(first, column.size() - first);
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan zig-zag removal:" << CurrentExceptionText();
        return false;
    }
}

// ---- point file ------------------------------------------------------------------------

bool TScan3DManager::AcquiredDataBytes(const QDateTime& When, QByteArray& Bytes) {
    try {
        QStringList l;
        const auto head = [&l](const char* Title) {
            l << QStringLiteral("#===") << QStringLiteral("#   ") + QLatin1String(Title)
              << QStringLiteral("#");
        };
        const auto value = [&l](const char* Name, int64_t V) {
            l << QStringLiteral("#%1=%2").arg(QLatin1String(Name)).arg(V);
        };
        const auto text = [&l](const char* Name, const QString& V) {
            l << QStringLiteral("#%1=%2").arg(QLatin1String(Name), V);
        };
        l << QStringLiteral("#===") << QStringLiteral("#   3D Cloud of Scanned Points") << QStringLiteral("#")
          << QStringLiteral("#   MeshLab compatible file") << QStringLiteral("#");
        value("version", 3);
        l << QString();

        const TCNCSystemInfo& si = FCNCSystemInfo;
        head("NC System Info");
        text("cnc_control_software", si.CNCControlSoftware);
        text("cnc_core_version", si.CNCCoreVersion);
        text("firmware_version", si.FirmwareVersion);
        text("firmware_version_tag", si.FirmwareVersionTag);
        text("firmware_interface_level", si.FirmwareInterfaceLevel);
        text("order_code", QString(si.OrderCode).remove(QLatin1Char(' ')));
        text("customer_id", si.CustomerID);
        text("serial_number", si.SerialNumber);
        text("part_number", si.PartNumber);
        text("customization_number", si.CustomizationNumber);
        text("hardware_version", si.HardwareVersion);
        text("operative_system", si.OperativeSystem);
        text("operative_system.crc", si.OperativeSystemCRC);
        text("pld_version", si.PLDVersion);
        l << QString();

        head("Scan Date/Time");
        text("scan_date", ScanDateText(When));
        text("scan_time", MillisecondsToHMS(std::max<int64_t>(0, ScanTime)) + QStringLiteral(" (HH:MM:SS)"));
        l << QString();

        head("Scan Settings");
        // clang-format off
        value("scan_mode", ScanMode);                   value("scan_axis", ScanAxis);
        value("scan_size_x", ScanSizeX);                value("scan_size_y", ScanSizeY);
        value("scan_size_z", ScanSizeZ);                value("scan_resolution_x", ScanResolutionX);
        value("scan_resolution_y", ScanResolutionY);    value("scan_data_top", ScanDataTop);
        value("scan_origin_x", ScanOriginX);            value("scan_origin_y", ScanOriginY);
        value("scan_origin_z", ScanOriginZ);            value("scan_axis_offset_x", ScanAxisOffsetX);
        value("scan_axis_offset_y", ScanAxisOffsetY);   value("scan_axis_offset_z", ScanAxisOffsetZ);
        value("scan_probe_offset_x", ScanProbeOffsetX); value("scan_probe_offset_y", ScanProbeOffsetY);
        value("scan_probe_offset_z", ScanProbeOffsetZ); value("scan_probe_tip_radius", ScanProbeTipRadius);
        value("scan_feed_in_scanning", ScanFeedInScanning);
        value("scan_feed_in_repositioning", ScanFeedInRepositioning);
        l << QString();

        head("Board NC Settings");
        value("scan_probe_axis", ScanProbeAxis);
        value("scan_probe_acc_dec_override", ScanProbeAccDecOverride);
        value("scan_probe_approach_velocity", ScanProbeApproachVelocity);
        value("scan_probe_detach_velocity", ScanProbeDetachVelocity);
        value("scan_laser_axis", ScanLaserAxis);
        value("scan_laser_offset_x", ScanLaserOffsetX);
        value("scan_laser_offset_y", ScanLaserOffsetY);
        value("scan_laser_offset_z", ScanLaserOffsetZ);
        value("scan_laser_acc_dec_override", ScanLaserAccDecOverride);
        value("scan_laser_max_vel_in_scanning", ScanLaserMaxVelInScanning);
        value("scan_laser_max_vel_in_repositioning", ScanLaserMaxVelInRepositioning);
        value("scan_laser_analog_filter_time", ScanLaserAnalogFilterTime);
        value("scan_laser_measure_center", ScanLaserMeasureCenter);
        value("scan_laser_measure_at_upper", ScanLaserMeasureAtUpper);
        value("scan_laser_measure_at_lower", ScanLaserMeasureAtLower);
        value("scan_laser_linearization_points", ScanLaserLinearizationPoints);
        // clang-format on
        // A table shorter than the count gives zeros for the missing entries.
        for (int n = 1; n <= ScanLaserLinearizationPoints; ++n)
            l << QString::asprintf(
                "#scan_laser_linearization_p[%.2d]=%d", n,
                size_t(n) <= ScanLaserLinearizationPs.size() ? ScanLaserLinearizationPs[size_t(n) - 1] : 0);
        for (int n = 1; n <= ScanLaserLinearizationPoints; ++n)
            l << QString::asprintf("#scan_laser_linearization_m[%.2d]=%d", n,
                                   size_t(n) <= ScanLaserLinearizationMs.size()
                                       ? int(ScanLaserLinearizationMs[size_t(n) - 1])
                                       : 0);
        l << QString();

        head("Scan Acquired Data as MCS.TCP XYZ");
        l << QStringLiteral("#scan_acquired_data[");
        // The header may hold any text of the board's; the samples are plain ASCII.
        if (!AnsiTextToBytes(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), Bytes)) {
            qCWarning(lcLink) << "Scan point file: a header text does not fit the code page";
            return false;
        }
        {
            TScan3DBlockDataStorage& store = *FScanData;
            const std::lock_guard guard(store);
            Bytes.reserve(Bytes.size() + qsizetype(store.Count()) * 28 + 4);
            for (int32_t c = 0; c < store.CountCols(); ++c)
                for (const PScan3DBlockData s : store.Column(c)) {
                    AppendMillimetres(Bytes, s->MachineCoordX);
                    Bytes.append(';');
                    AppendMillimetres(Bytes, s->MachineCoordY);
                    Bytes.append(';');
                    AppendMillimetres(Bytes, s->MachineCoordZ);
                    Bytes.append("\r\n", 2);
                }
        }
        Bytes.append("#]\r\n");
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan point file text:" << CurrentExceptionText();
        return false;
    }
}

bool TScan3DManager::SaveAcquiredData(const QString& FileName) {
    try {
        QByteArray bytes;
        if (!AcquiredDataBytes(QDateTime::currentDateTime(), bytes))
            return false;
        QString error;
        if (!WriteFileAtomic(FileName, bytes, &error)) {
            qCWarning(lcLink).noquote() << "Scan point file" << FileName << "not written:" << error;
            return false;
        }
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan point file" << FileName << CurrentExceptionText();
        return false;
    }
}

bool TScan3DManager::LoadAcquiredData(const QString& FileName) {
    QString text;
    if (!ReadPointFileText(FileName, text)) {
        Init();
        FScanData->Clear();
        return false;
    }
    return ParseAcquiredDataText(text);
}

bool TScan3DManager::ParseAcquiredDataText(const QString& Text) {
    Init();
    FScanData->Clear();
    const auto fail = [this] {
        Init();
        FScanData->Clear();
        return false;
    };
    try {
        QStringList lines = Text.split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        const THeaderValues h(lines);
        int32_t version = 0;
        if (!h.Get("#version", version) || version != 3)
            return fail();
        // clang-format off
        const bool ok =
            h.Get("#scan_mode", ScanMode) && h.Get("#scan_axis", ScanAxis) &&
            h.Get("#scan_size_x", ScanSizeX) && h.Get("#scan_size_y", ScanSizeY) &&
            h.Get("#scan_size_z", ScanSizeZ) && h.Get("#scan_resolution_x", ScanResolutionX) &&
            h.Get("#scan_resolution_y", ScanResolutionY) && h.Get("#scan_data_top", ScanDataTop) &&
            h.Get("#scan_origin_x", ScanOriginX) && h.Get("#scan_origin_y", ScanOriginY) &&
            h.Get("#scan_origin_z", ScanOriginZ) && h.Get("#scan_axis_offset_x", ScanAxisOffsetX) &&
            h.Get("#scan_axis_offset_y", ScanAxisOffsetY) && h.Get("#scan_axis_offset_z", ScanAxisOffsetZ) &&
            h.Get("#scan_probe_offset_x", ScanProbeOffsetX) && h.Get("#scan_probe_offset_y", ScanProbeOffsetY) &&
            h.Get("#scan_probe_offset_z", ScanProbeOffsetZ) && h.Get("#scan_probe_tip_radius", ScanProbeTipRadius) &&
            h.Get("#scan_feed_in_scanning", ScanFeedInScanning) &&
            h.Get("#scan_feed_in_repositioning", ScanFeedInRepositioning) &&
            h.Get("#scan_probe_axis", ScanProbeAxis) &&
            h.Get("#scan_probe_acc_dec_override", ScanProbeAccDecOverride) &&
            h.Get("#scan_probe_approach_velocity", ScanProbeApproachVelocity) &&
            h.Get("#scan_probe_detach_velocity", ScanProbeDetachVelocity) &&
            h.Get("#scan_laser_axis", ScanLaserAxis) &&
            h.Get("#scan_laser_offset_x", ScanLaserOffsetX) && h.Get("#scan_laser_offset_y", ScanLaserOffsetY) &&
            h.Get("#scan_laser_offset_z", ScanLaserOffsetZ) &&
            h.Get("#scan_laser_acc_dec_override", ScanLaserAccDecOverride) &&
            h.Get("#scan_laser_max_vel_in_scanning", ScanLaserMaxVelInScanning) &&
            h.Get("#scan_laser_max_vel_in_repositioning", ScanLaserMaxVelInRepositioning) &&
            h.Get("#scan_laser_analog_filter_time", ScanLaserAnalogFilterTime) &&
            h.Get("#scan_laser_measure_center", ScanLaserMeasureCenter) &&
            h.Get("#scan_laser_measure_at_upper", ScanLaserMeasureAtUpper) &&
            h.Get("#scan_laser_measure_at_lower", ScanLaserMeasureAtLower) &&
            h.Get("#scan_laser_linearization_points", ScanLaserLinearizationPoints, 0, 127);
        // clang-format on
        if (!ok)
            return fail();
        const size_t points = size_t(ScanLaserLinearizationPoints);
        ScanLaserLinearizationPs.assign(points, 0);
        ScanLaserLinearizationMs.assign(points, 0);
        for (size_t n = 1; n <= points; ++n) {
            // M values are 16-bit unsigned; a signed writing of the same bits reads too.
            int32_t m = 0;
            if (!h.Get(QString::asprintf("#scan_laser_linearization_p[%.2d]", int(n)),
                       ScanLaserLinearizationPs[n - 1]) ||
                !h.Get(QString::asprintf("#scan_laser_linearization_m[%.2d]", int(n)), m, -32768, 65535))
                return fail();
            ScanLaserLinearizationMs[n - 1] = uint16_t(m);
        }

        const qsizetype start = lines.indexOf(QStringLiteral("#scan_acquired_data["));
        if (start < 0)
            return fail();
        for (qsizetype i = start + 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.isEmpty() || line.contains(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char(';'));
            if (fields.size() != 3)
                return fail();
            const std::optional<int32_t> x = ParseMillimetres(fields[0]);
            const std::optional<int32_t> y = ParseMillimetres(fields[1]);
            const std::optional<int32_t> z = ParseMillimetres(fields[2]);
            if (!x || !y || !z)
                return fail();
            FScanData->AddData(0, TScan3DBlockData{*x, *y, *z});
        }
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan point file read:" << CurrentExceptionText();
        return fail();
    }
}

// ---- mesh ------------------------------------------------------------------------------

bool TScan3DManager::MeshGrid(int32_t& CellsX, int32_t& CellsY) const {
    if (ScanResolutionX < 1 || ScanResolutionY < 1)
        return false;
    CellsX = std::max(1, ScanSizeX / ScanResolutionX);
    CellsY = std::max(1, ScanSizeY / ScanResolutionY);
    return int64_t(CellsX) * CellsY <= Scan3DPointsBudget;
}

bool TScan3DManager::RegroupByLines(TScan3DBlockDataStorage& Result) {
    Result.Clear();
    try {
        int32_t nx = 0, ny = 0;
        if (!MeshGrid(nx, ny) || (ScanAxis != 0 && ScanAxis != 1))
            return false;
        TScan3DBlockDataStorage& store = *FScanData;
        const std::lock_guard guard(store);
        if (store.CountCols() != 1 || store.CountRows(0) == 0)
            return false;
        const bool alongX = ScanAxis == 0;
        const int64_t origin = alongX ? ScanAreaOriginY() : ScanAreaOriginX();
        const int64_t step = alongX ? ScanResolutionY : ScanResolutionX;
        const int64_t lastLine = alongX ? ny : nx;
        const auto cross = [alongX](const TScan3DBlockData* s) {
            return alongX ? s->MachineCoordY : s->MachineCoordX;
        };
        const std::span<const PScan3DBlockData> column = store.Column(0);
        size_t first = 0;
        while (first < column.size()) {
            size_t end = first + 1;
            while (end < column.size() && cross(column[end]) == cross(column[first]))
                ++end;
            const int64_t delta = int64_t(cross(column[first])) - origin;
            if (delta % step != 0) {
                Result.Clear();
                return false;
            }
            // Lines outside the grid are never meshed: they are left out.
            const int64_t line = delta / step;
            if (line >= 0 && line <= lastLine) {
                const int32_t col = int32_t(line);
                Result.SetCapacity(col, Result.CountRows(col) + int32_t(end - first));
                for (size_t i = first; i < end; ++i)
                    Result.AddData(col, *column[i]);
            }
            first = end;
        }
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan regrouping:" << CurrentExceptionText();
        Result.Clear();
        return false;
    }
}

bool TScan3DManager::BuildMesh(TScannedFilterMode FilterMode, TScanMeshBuild& Result) {
    Result = TScanMeshBuild();
    try {
        TScan3DBlockDataStorage lines;
        if (!RegroupByLines(lines) || lines.Count() == 0)
            return false;
        int32_t nx = 0, ny = 0;
        MeshGrid(nx, ny);
        const int64_t ox = ScanAreaOriginX();
        const int64_t oy = ScanAreaOriginY();
        const double zmin = FScanData->DataMinZ() / 1000.0;
        double range = (double(FScanData->DataMaxZ()) - FScanData->DataMinZ()) / 1000.0;
        if (range == 0)
            range = 1;

        const bool spectrum = FScanMeshColorMode == sccm_FullSpectrum;
        TGLMeshObject& mesh = Result.Mesh;
        const size_t cells = size_t(nx) * size_t(ny);
        // A million-cell mesh writes well over a hundred megabytes of fresh memory once:
        // reserved and advised first, then written once (no zero fill before the values).
        const auto reserve = [](auto& Vector, size_t Count) {
            Vector.reserve(Count);
            AdviseHugePages(Vector.data(), Count * sizeof(Vector[0]));
        };
        reserve(mesh.Vertices, cells * 6);
        reserve(mesh.FaceNormals, cells * 2);
        if (spectrum) {
            reserve(mesh.Colors, cells * 6);
            mesh.Colors.assign(cells * 6, ColorToRGBA(SpectrumValueToColor(0), 1));
        } else {
            Result.MaterialColour = FScanMeshColor;
        }
        const float top = float(ScanDataTop / 1000.0);
        const double rx = ScanResolutionX / 1000.0;
        const double ry = ScanResolutionY / 1000.0;
        for (int32_t i = 0; i < ny; ++i) {
            const float y0 = float((oy + int64_t(i) * ScanResolutionY) / 1000.0);
            const float y1 = float(y0 + ry);
            for (int32_t j = 0; j < nx; ++j) {
                const float x0 = float((ox + int64_t(j) * ScanResolutionX) / 1000.0);
                const float x1 = float(x0 + rx);
                mesh.Vertices.emplace_back(x0, y0, top);
                mesh.Vertices.emplace_back(x1, y0, top);
                mesh.Vertices.emplace_back(x1, y1, top);
                mesh.Vertices.emplace_back(x1, y1, top);
                mesh.Vertices.emplace_back(x0, y1, top);
                mesh.Vertices.emplace_back(x0, y0, top);
            }
        }

        const auto setNode = [&](int32_t a, int32_t b, int32_t Height) {
            if (a < 0 || a > nx || b < 0 || b > ny)
                return;
            const float h = float(Height / 1000.0);
            TRGBA colour{};
            if (spectrum) {
                double value = (Height / 1000.0 - zmin) / range;
                if (!(value <= 1))
                    value = 1;
                if (value < 0)
                    value = 0;
                colour = ColorToRGBA(SpectrumValueToColor(value), 1);
            }
            const auto put = [&](int32_t j, int32_t i, std::initializer_list<int> Corners) {
                if (j < 0 || j >= nx || i < 0 || i >= ny)
                    return;
                const size_t base = (size_t(i) * size_t(nx) + size_t(j)) * 6;
                for (const int k : Corners) {
                    mesh.Vertices[base + size_t(k)].setZ(h);
                    if (spectrum)
                        mesh.Colors[base + size_t(k)] = colour;
                }
            };
            put(a, b, {0, 5});
            put(a - 1, b, {1});
            put(a - 1, b - 1, {2, 3});
            put(a, b - 1, {4});
        };

        const bool alongX = ScanAxis == 0;
        const int32_t lastLine = alongX ? ny : nx;
        const int32_t lastNode = alongX ? nx : ny;
        const int64_t alongOrigin = alongX ? ox : oy;
        const int64_t alongStep = alongX ? ScanResolutionX : ScanResolutionY;
        std::vector<int32_t> coords, heights, reach;
        const std::lock_guard guard(lines);
        for (int32_t line = 0; line <= lastLine; ++line) {
            const std::span<const PScan3DBlockData> samples = lines.Column(line);
            if (samples.empty())
                continue;
            coords.clear();
            heights.clear();
            for (const PScan3DBlockData s : samples) {
                coords.push_back(alongX ? s->MachineCoordX : s->MachineCoordY);
                heights.push_back(s->MachineCoordZ);
            }
            FilterLineHeights(heights, FilterMode);
            // The first sample at or beyond a target is the first whose running maximum
            // reaches it; the targets grow, so one cursor walks the line once.
            reach.resize(coords.size());
            int32_t best = std::numeric_limits<int32_t>::min();
            for (size_t k = 0; k < coords.size(); ++k)
                reach[k] = best = std::max(best, coords[k]);
            size_t cursor = 0;
            for (int32_t k = 0; k <= lastNode; ++k) {
                const int64_t target64 = alongOrigin + int64_t(k) * alongStep;
                const int32_t target = int32_t(std::clamp<int64_t>(
                    target64, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
                while (cursor < reach.size() && reach[cursor] < target)
                    ++cursor;
                const int32_t h = HeightAtIndex(coords, heights, cursor, target);
                if (alongX)
                    setNode(k, line, h);
                else
                    setNode(line, k, h);
            }
        }

        for (size_t t = 0; t < mesh.Vertices.size() / 3; ++t) {
            const QVector3D* v = &mesh.Vertices[t * 3];
            mesh.FaceNormals.push_back(TriangleNormal(v[0], v[1], v[2], QVector3D()));
        }
        Result.CellsX = nx;
        Result.CellsY = ny;
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan mesh:" << CurrentExceptionText();
        Result = TScanMeshBuild();
        return false;
    }
}

bool TScan3DManager::CreateMesh(IScan3DView* View, bool SetMaterialColour, TScannedFilterMode FilterMode) {
    if (!View)
        return false;
    const auto clearAndHide = [View] { RunOnMainThread([View] { View->ClearAndHideMesh(); }); };
    try {
        clearAndHide();
        auto build = std::make_unique<TScanMeshBuild>();
        if (!BuildMesh(FilterMode, *build))
            return false;
        RunOnMainThread([&] {
            View->ShowMesh(std::move(build->Mesh),
                           SetMaterialColour ? std::optional<TColor>(build->MaterialColour) : std::nullopt);
        });
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan mesh not shown:" << CurrentExceptionText();
        try {
            clearAndHide();
        } catch (...) {
            qCWarning(lcLink).noquote() << "Scan mesh not cleared:" << CurrentExceptionText();
        }
        return false;
    }
}

std::array<TScanMeshFile, 3> TScan3DManager::MeshFiles(const QString& FileName) const {
    std::array<TScanMeshFile, 3> files;
    files[0].FileName = WithInfix(FileName, QStringLiteral(".mcs"));
    files[1].FileName = WithInfix(FileName, QStringLiteral(".wcs"));
    files[2].FileName = FileName;
    if (IsLaserMode()) {
        const auto mm = [](int64_t Micrometres) { return float(double(Micrometres) / 1000.0); };
        files[1].Offset = QVector3D(mm(-int64_t(ScanAxisOffsetX)), mm(-int64_t(ScanAxisOffsetY)),
                                    mm(-int64_t(ScanAxisOffsetZ)));
        files[2].Offset = QVector3D(mm(-(int64_t(ScanOriginX) + ScanLaserOffsetX)),
                                    mm(-(int64_t(ScanOriginY) + ScanLaserOffsetY)),
                                    mm(-(int64_t(ScanOriginZ) + ScanLaserOffsetZ - ScanLaserMeasureCenter)));
    }
    return files;
}

bool TScan3DManager::SaveAcquiredMesh(std::span<const TGLMeshObject> Mesh, const QString& FileName) const {
    try {
        for (const TScanMeshFile& file : MeshFiles(FileName)) {
            QString error;
            if (!WriteSTLFile(file.FileName, Mesh, file.Offset, &error)) {
                qCWarning(lcLink).noquote() << "Scan mesh file" << file.FileName << "not written:" << error;
                return false;
            }
        }
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "Scan mesh files:" << CurrentExceptionText();
        return false;
    }
}
