#pragma once
// Small value records shared by the program and the motion core bridge. Their memory
// layout is fixed (the core library reads and writes them), so each record keeps its
// values in one array `Data` with named accessors onto its elements.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The board connection's state, as the link reports it and the manager holds it.
enum TConnectionState { cncs_Disconnected, cncs_Connecting, cncs_Connected, cncs_Error };

// Who may command the machine from the screens.
enum TUserControlMode { ucmdDisabled, ucmdSafe, ucmdMachine };

// The letter of a board axis identifier: 1 X, 2 Y, 3 Z, 4 A, 5 B, 6 C, 7 U, 8 V, 9 W;
// any other identifier as its number.
QString AxisNameFromID(int AxisID);

#define ZC_CNC_FIELD(Type, Name, Index)                                                                      \
    Type& Name() {                                                                                           \
        return Data[Index];                                                                                  \
    }                                                                                                        \
    const Type& Name() const {                                                                               \
        return Data[Index];                                                                                  \
    }

// One value per axis in axis order X, Y, Z, A, B, C.
struct TCNCAxesData {
    std::array<double, 6> Data{};

    ZC_CNC_FIELD(double, X, 0)
    ZC_CNC_FIELD(double, Y, 1)
    ZC_CNC_FIELD(double, Z, 2)
    ZC_CNC_FIELD(double, A, 3)
    ZC_CNC_FIELD(double, B, 4)
    ZC_CNC_FIELD(double, C, 5)

    void Init() { Data.fill(0.0); }
    void Init(double AX, double AY, double AZ, double AA, double AB, double AC) {
        Data = {AX, AY, AZ, AA, AB, AC};
    }
};

// A tool-centre-point triple.
struct TCNCCartesianData {
    std::array<double, 3> Data{};

    ZC_CNC_FIELD(double, X, 0)
    ZC_CNC_FIELD(double, Y, 1)
    ZC_CNC_FIELD(double, Z, 2)

    void Init() { Data.fill(0.0); }
    void Init(double AX, double AY, double AZ) { Data = {AX, AY, AZ}; }
};

// One code per axis for a path that leaves the working area or the dynamic limits.
struct TCNCAxesTrespassed {
    std::array<int32_t, 6> Data{};

    ZC_CNC_FIELD(int32_t, X, 0)
    ZC_CNC_FIELD(int32_t, Y, 1)
    ZC_CNC_FIELD(int32_t, Z, 2)
    ZC_CNC_FIELD(int32_t, A, 3)
    ZC_CNC_FIELD(int32_t, B, 4)
    ZC_CNC_FIELD(int32_t, C, 5)

    void Init() { Data.fill(0); }
    void Init(int32_t AX, int32_t AY, int32_t AZ, int32_t AA, int32_t AB, int32_t AC) {
        Data = {AX, AY, AZ, AA, AB, AC};
    }
};

// The ten integers of the core library's last error.
struct TCNCErrorInfo {
    std::array<int32_t, 10> Data{};

    ZC_CNC_FIELD(int32_t, F01, 0)
    ZC_CNC_FIELD(int32_t, F02, 1)
    ZC_CNC_FIELD(int32_t, F03, 2)
    ZC_CNC_FIELD(int32_t, F04, 3)
    ZC_CNC_FIELD(int32_t, F05, 4)
    ZC_CNC_FIELD(int32_t, F06, 5)
    ZC_CNC_FIELD(int32_t, F07, 6)
    ZC_CNC_FIELD(int32_t, F08, 7)
    ZC_CNC_FIELD(int32_t, F09, 8)
    ZC_CNC_FIELD(int32_t, F10, 9)

    void Init() { Data.fill(0); }
};

// The answer to a run-time data request of a running program.
struct TCNCRuntimeData {
    uint32_t UserMediaMessageElements = 0;
    // The doubles start 8 bytes into the record; the gap is explicit so that copies
    // and comparisons of the raw record are deterministic.
    uint32_t Reserved = 0;
    std::array<double, 20> Data{};

    ZC_CNC_FIELD(double, D01, 0)
    ZC_CNC_FIELD(double, D02, 1)
    ZC_CNC_FIELD(double, D03, 2)
    ZC_CNC_FIELD(double, D04, 3)
    ZC_CNC_FIELD(double, D05, 4)
    ZC_CNC_FIELD(double, D06, 5)
    ZC_CNC_FIELD(double, D07, 6)
    ZC_CNC_FIELD(double, D08, 7)
    ZC_CNC_FIELD(double, D09, 8)
    ZC_CNC_FIELD(double, D10, 9)
    ZC_CNC_FIELD(double, D11, 10)
    ZC_CNC_FIELD(double, D12, 11)
    ZC_CNC_FIELD(double, D13, 12)
    ZC_CNC_FIELD(double, D14, 13)
    ZC_CNC_FIELD(double, D15, 14)
    ZC_CNC_FIELD(double, D16, 15)
    ZC_CNC_FIELD(double, D17, 16)
    ZC_CNC_FIELD(double, D18, 17)
    ZC_CNC_FIELD(double, D19, 18)
    ZC_CNC_FIELD(double, D20, 19)

    void Init() {
        UserMediaMessageElements = 0;
        Reserved = 0;
        Data.fill(0.0);
    }
    // Copies the element count and the twenty values; a null source changes nothing.
    void Assign(const TCNCRuntimeData* Source) {
        if (Source && Source != this) {
            UserMediaMessageElements = Source->UserMediaMessageElements;
            Data = Source->Data;
        }
    }
    void Assign(const TCNCRuntimeData& Source) { Assign(&Source); }
};
using PCNCRuntimeData = TCNCRuntimeData*;

// The integer arguments of the current interpolator block: Count is the capacity on
// the way in and the number of values filled on the way out.
struct TCanonIntegerArgs {
    uint32_t Count = 0;
    std::array<int32_t, 10> Values{};
};

// Count = 10 (the capacity) and the ten values 0; done before every query.
void InitCanonIntegerArgs(TCanonIntegerArgs& Args);

#undef ZC_CNC_FIELD

static_assert(sizeof(TCNCAxesData) == 48 && std::is_standard_layout_v<TCNCAxesData>);
static_assert(sizeof(TCNCCartesianData) == 24 && std::is_standard_layout_v<TCNCCartesianData>);
static_assert(sizeof(TCNCAxesTrespassed) == 24 && std::is_standard_layout_v<TCNCAxesTrespassed>);
static_assert(sizeof(TCNCErrorInfo) == 40 && std::is_standard_layout_v<TCNCErrorInfo>);
static_assert(sizeof(TCNCRuntimeData) == 168 && std::is_standard_layout_v<TCNCRuntimeData>);
static_assert(offsetof(TCNCRuntimeData, Data) == 8);
static_assert(sizeof(TCanonIntegerArgs) == 44 && std::is_standard_layout_v<TCanonIntegerArgs>);
static_assert(offsetof(TCanonIntegerArgs, Values) == 4);
static_assert(std::is_trivially_copyable_v<TCNCAxesData> && std::is_trivially_copyable_v<TCNCRuntimeData> &&
              std::is_trivially_copyable_v<TCanonIntegerArgs>);

// A four-part version number with the text it was read from.
struct TCNCVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Release = 0;
    uint32_t Build = 0;
    QString Version;

    void Init();
    // Parses "major.minor.release.build"; any error clears the whole record.
    void Init(const QString& AVersion);
};

// Texts that describe the control software, the core library and the board.
struct TCNCSystemInfo {
    QString CNCControlSoftware;
    QString CNCCoreVersion;
    QString FirmwareVersion;
    QString FirmwareVersionTag;
    QString FirmwareInterfaceLevel;
    QString OrderCode;
    QString CustomerID;
    QString SerialNumber;
    QString PartNumber;
    QString CustomizationNumber;
    QString HardwareVersion;
    QString OperativeSystem;
    QString OperativeSystemCRC;
    QString PLDVersion;

    void Init() { *this = TCNCSystemInfo(); }
    void Clear() { Init(); }
};
