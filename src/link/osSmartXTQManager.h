#pragma once
// The USB hand panel: a HID device (vendor 04D8, product F468, interface 0 of a
// composite device) with eight analog inputs, 24 digital inputs and four quadrature
// encoders. The manager finds it by polling the plugged HID devices, reads its input
// reports on a thread of its own, decodes them on the main thread and hands each
// record to its owner.
//
// The HID access goes through a backend (hidapi by default) so that tests can play
// the device.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// One input report without its report identifier.
constexpr int32_t SmartXTQInputReportSize = 28;
using TSmartXTQInputDataRaw = std::array<uint8_t, SmartXTQInputReportSize>;

// One decoded input report.
struct TSmartXTQInputData {
    QString SerialNumber; // the device's USB serial number
    int16_t A1 = 0, A2 = 0, A3 = 0, A4 = 0, A5 = 0, A6 = 0, A7 = 0, A8 = 0;
    bool D01 = false, D02 = false, D03 = false, D04 = false, D05 = false, D06 = false;
    bool D07 = false, D08 = false, D09 = false, D10 = false, D11 = false, D12 = false;
    bool D13 = false, D14 = false, D15 = false, D16 = false, D17 = false, D18 = false;
    bool D19 = false, D20 = false, D21 = false, D22 = false, D23 = false, D24 = false;
    // Phases A and B of encoders 1 to 4.
    bool E1A = false, E1B = false, E2A = false, E2B = false;
    bool E3A = false, E3B = false, E4A = false, E4B = false;
    uint16_t ENC1 = 0, ENC2 = 0, ENC3 = 0, ENC4 = 0;

    // Empty serial number, every other field 0 or false.
    void Init();
    void Assign(const TSmartXTQInputData& Source);
    // Stores the serial number and decodes the report: 16-bit values big-endian
    // (signed for A1..A8, unsigned for ENC1..ENC4), flags by bit (see the .cpp table).
    void SetData(const QString& ASerialNumber, const TSmartXTQInputDataRaw& AData);

    // Digital input 1..24 (false outside that range).
    bool Digital(int32_t Index) const;

    bool operator==(const TSmartXTQInputData& Other) const = default;
};

enum TSmartXTQDeviceState {
    sasdds_Disconnected,
    saddss_ConnectedNoData,
    sasdds_ConnectedData,
    sasdds_Error // never answered; kept for the ordinal values
};

// Called on the main thread after each decoded report.
using TSmartXTQOnDeviceInputData = std::function<void(uint8_t ReportID, const TSmartXTQInputData& Data)>;

// ---------------------------------------------------------------------------
// HID backend.

// One plugged HID device as the enumeration gives it.
struct TSmartXTQHidDeviceInfo {
    QString Path; // the platform's device path (a hidraw node here)
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
    int32_t InterfaceNumber = -1; // USB interface of a composite device; -1 when unknown
    QString SerialNumber;
};

// A device opened for reading. Used by one thread at a time: the reader thread while
// it runs, the main thread to free it after the reader has ended.
class ISmartXTQHidDevice {
public:
    virtual ~ISmartXTQHidDevice() = default;
    // Waits at most TimeoutMs for one input report. Answers the number of data bytes
    // stored in Data (without the report identifier, which goes to ReportID; 0 when
    // the device does not number its reports), 0 when no report came, -1 on a read
    // error (the device is gone or broken).
    virtual int32_t ReadReport(uint8_t& ReportID, uint8_t* Data, int32_t Size, int32_t TimeoutMs) = 0;
};

class ISmartXTQHidBackend {
public:
    virtual ~ISmartXTQHidBackend() = default;
    // The HID devices plugged now (a backend may leave out devices that can never
    // match). Called on the main thread.
    virtual std::vector<TSmartXTQHidDeviceInfo> Enumerate() = 0;
    // Opens the device for exclusive reading; null when it cannot be opened.
    virtual std::unique_ptr<ISmartXTQHidDevice> Open(const TSmartXTQHidDeviceInfo& Info) = 0;
};

// The real backend over hidapi (hidraw). Raises EException when hidapi cannot start.
std::unique_ptr<ISmartXTQHidBackend> CreateHidapiSmartXTQBackend();

// ---------------------------------------------------------------------------

// Lives on the main thread: create, use and free it there.
class TSmartXTQManager {
public:
    // Without a backend the hidapi one is used. Raises EException when the backend
    // cannot be created. The plugged devices are looked at on the first turn of the
    // event loop and then every DevicePollingInterval milliseconds.
    explicit TSmartXTQManager(std::unique_ptr<ISmartXTQHidBackend> Backend = nullptr);
    // Stops the reader thread and releases the device.
    ~TSmartXTQManager();

    TSmartXTQManager(const TSmartXTQManager&) = delete;
    TSmartXTQManager& operator=(const TSmartXTQManager&) = delete;

    // Disconnected without a device, ConnectedNoData until its first report since it
    // was taken, ConnectedData after. Main thread.
    TSmartXTQDeviceState DeviceState() const;
    // A copy of the last decoded report (all zero without a device). Main thread.
    TSmartXTQInputData DeviceInputData() const;

    const TSmartXTQOnDeviceInputData& OnDeviceInputData() const { return FOnDeviceInputData; }
    void SetOnDeviceInputData(TSmartXTQOnDeviceInputData Handler);

    // One look at the plugged devices: a matching device that went away is released
    // (inputs zeroed), and when none is held the first matching one is taken. The
    // polling timer calls it; tests may call it directly. Main thread.
    void PollDevices();

    // Milliseconds between two looks (default 1000); 0 or less stops the polling.
    int32_t DevicePollingInterval() const { return FDevicePollingInterval; }
    void SetDevicePollingInterval(int32_t Milliseconds);

    // The path of the held device; empty without one.
    QString DevicePath() const;

    // The hand panel's vendor and product, interface 0.
    static bool IsSmartXTQDevice(const TSmartXTQHidDeviceInfo& Info);

private:
    struct THeldDevice;

    void Enumerate(const std::vector<TSmartXTQHidDeviceInfo>& Devices);
    void CheckOut(const TSmartXTQHidDeviceInfo& Info);
    void Release();
    void DeviceData(THeldDevice* Device, uint8_t ReportID, const uint8_t* Bytes, int32_t Count);

    std::unique_ptr<THeldDevice> FDevice;
    TSmartXTQInputData FDeviceInputData;
    bool FDeviceInputDataReceived = false;
    std::unique_ptr<ISmartXTQHidBackend> FHidCtl;
    TSmartXTQOnDeviceInputData FOnDeviceInputData;

    int32_t FDevicePollingInterval = 1000;
    std::unique_ptr<QTimer> FPollTimer;
    // Paths of the matching devices seen by the previous look.
    std::vector<QString> FKnownPaths;
};
