#include "osSmartXTQManager.h"

#include "osExceptionUtils.h"
#include "osLinkLog.h"
#include "osMainThread.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"

#include <QTimer>

#include <hidapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>

namespace {

constexpr uint16_t SmartXTQVendorID = 0x04D8;
constexpr uint16_t SmartXTQProductID = 0xF468;
constexpr int32_t SmartXTQInterface = 0;

// Long enough for any report of a full-speed device plus its identifier.
constexpr int32_t ReadBufferSize = 65;
// How long one read waits, which bounds how late the reader sees a stop request.
constexpr int32_t ReadTimeoutMs = 50;

uint16_t Word(const TSmartXTQInputDataRaw& d, int i) {
    return uint16_t((uint16_t(d[i]) << 8) | d[i + 1]);
}

bool Bit(uint8_t b, int bit) {
    return (b >> bit) & 1;
}

// ---------------------------------------------------------------------------
// hidapi backend.

QString FromWide(const wchar_t* s) {
    return s ? QString::fromWCharArray(s) : QString();
}

class THidapiDevice final : public ISmartXTQHidDevice {
public:
    explicit THidapiDevice(hid_device* Handle) : FHandle(Handle) {}
    ~THidapiDevice() override { hid_close(FHandle); }

    int32_t ReadReport(uint8_t& ReportID, uint8_t* Data, int32_t Size, int32_t TimeoutMs) override {
        uint8_t buf[ReadBufferSize];
        errno = 0;
        const int n = hid_read_timeout(FHandle, buf, sizeof(buf), TimeoutMs);
        if (n < 0 && errno == EINTR)
            return 0; // a signal is no device failure
        if (n <= 0)
            return n < 0 ? -1 : 0;
        // hidraw puts the report identifier first only for devices that number their
        // reports: the panel's report is 28 bytes, so one byte more is the identifier.
        int first = 0;
        ReportID = 0;
        if (n == SmartXTQInputReportSize + 1) {
            ReportID = buf[0];
            first = 1;
        }
        const int count = std::min(n - first, int(Size));
        std::copy(buf + first, buf + first + count, Data);
        return count;
    }

private:
    hid_device* FHandle;
};

class THidapiBackend final : public ISmartXTQHidBackend {
public:
    THidapiBackend() {
        if (hid_init() != 0)
            throw EException(ZTr("The USB HID library could not be initialised."));
    }

    std::vector<TSmartXTQHidDeviceInfo> Enumerate() override {
        std::vector<TSmartXTQHidDeviceInfo> list;
        // Only the panel's vendor and product: no other device can ever match.
        hid_device_info* all = hid_enumerate(SmartXTQVendorID, SmartXTQProductID);
        for (hid_device_info* d = all; d; d = d->next) {
            TSmartXTQHidDeviceInfo info;
            info.Path = QString::fromLocal8Bit(d->path ? d->path : "");
            info.VendorID = d->vendor_id;
            info.ProductID = d->product_id;
            info.InterfaceNumber = d->interface_number;
            info.SerialNumber = FromWide(d->serial_number);
            list.push_back(std::move(info));
        }
        hid_free_enumeration(all);
        return list;
    }

    std::unique_ptr<ISmartXTQHidDevice> Open(const TSmartXTQHidDeviceInfo& Info) override {
        hid_device* handle = hid_open_path(Info.Path.toLocal8Bit().constData());
        if (!handle)
            return nullptr;
        return std::make_unique<THidapiDevice>(handle);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// TSmartXTQInputData

void TSmartXTQInputData::Init() {
    *this = TSmartXTQInputData();
}

void TSmartXTQInputData::Assign(const TSmartXTQInputData& Source) {
    *this = Source;
}

void TSmartXTQInputData::SetData(const QString& ASerialNumber, const TSmartXTQInputDataRaw& AData) {
    SerialNumber = ASerialNumber;

    // Byte 0: E1A E1B E2A E2B D01..D04, byte 1: D05..D12,
    // byte 2: E3A E3B E4A E4B D13..D16, byte 3: D17..D24 (bit 0 first).
    const uint8_t b0 = AData[0], b1 = AData[1], b2 = AData[2], b3 = AData[3];
    E1A = Bit(b0, 0), E1B = Bit(b0, 1), E2A = Bit(b0, 2), E2B = Bit(b0, 3);
    D01 = Bit(b0, 4), D02 = Bit(b0, 5), D03 = Bit(b0, 6), D04 = Bit(b0, 7);
    bool* const d05to12[] = {&D05, &D06, &D07, &D08, &D09, &D10, &D11, &D12};
    for (int i = 0; i < 8; ++i)
        *d05to12[i] = Bit(b1, i);
    E3A = Bit(b2, 0), E3B = Bit(b2, 1), E4A = Bit(b2, 2), E4B = Bit(b2, 3);
    D13 = Bit(b2, 4), D14 = Bit(b2, 5), D15 = Bit(b2, 6), D16 = Bit(b2, 7);
    bool* const d17to24[] = {&D17, &D18, &D19, &D20, &D21, &D22, &D23, &D24};
    for (int i = 0; i < 8; ++i)
        *d17to24[i] = Bit(b3, i);

    // Bytes 4..11: ENC1..ENC4, bytes 12..27: A1..A8, high byte first.
    uint16_t* const enc[] = {&ENC1, &ENC2, &ENC3, &ENC4};
    for (int i = 0; i < 4; ++i)
        *enc[i] = Word(AData, 4 + 2 * i);
    int16_t* const analog[] = {&A1, &A2, &A3, &A4, &A5, &A6, &A7, &A8};
    for (int i = 0; i < 8; ++i)
        *analog[i] = int16_t(Word(AData, 12 + 2 * i));
}

bool TSmartXTQInputData::Digital(int32_t Index) const {
    const bool* const d[] = {&D01, &D02, &D03, &D04, &D05, &D06, &D07, &D08, &D09, &D10, &D11, &D12,
                             &D13, &D14, &D15, &D16, &D17, &D18, &D19, &D20, &D21, &D22, &D23, &D24};
    return Index >= 1 && Index <= 24 ? *d[Index - 1] : false;
}

std::unique_ptr<ISmartXTQHidBackend> CreateHidapiSmartXTQBackend() {
    return std::make_unique<THidapiBackend>();
}

// ---------------------------------------------------------------------------
// TSmartXTQManager

// The held device with its reader thread.
struct TSmartXTQManager::THeldDevice {
    TSmartXTQHidDeviceInfo Info;
    std::unique_ptr<ISmartXTQHidDevice> Handle;
    std::unique_ptr<TThreadWrapper> Reader;
    // Set by the reader when a read failed: the device is taken as removed at the next
    // look, since a replug between two looks would otherwise leave a dead handle held.
    std::atomic<bool> ReadFailed{false};
    // Set on the main thread before the reader is stopped: reports still on their way
    // are dropped.
    bool Releasing = false;
};

TSmartXTQManager::TSmartXTQManager(std::unique_ptr<ISmartXTQHidBackend> Backend)
    : FHidCtl(Backend ? std::move(Backend) : CreateHidapiSmartXTQBackend()) {
    FDeviceInputData.Init();
    FPollTimer = std::make_unique<QTimer>();
    FPollTimer->setTimerType(Qt::CoarseTimer);
    QObject::connect(FPollTimer.get(), &QTimer::timeout, [this] {
        try {
            PollDevices();
        } catch (...) {
            qCWarning(lcLink).noquote() << "TSmartXTQManager poll timer:" << CurrentExceptionText();
            // A failing look is retried at the next tick.
        }
    });
    // The first look comes on the first turn of the event loop, so the owner can
    // install its handler before any report arrives.
    FPollTimer->start(0);
}

TSmartXTQManager::~TSmartXTQManager() {
    FPollTimer.reset();
    try {
        Release();
    } catch (...) {
        qCWarning(lcLink).noquote() << "TSmartXTQManager::~TSmartXTQManager:" << CurrentExceptionText();
    }
}

TSmartXTQDeviceState TSmartXTQManager::DeviceState() const {
    if (!FDevice)
        return sasdds_Disconnected;
    return FDeviceInputDataReceived ? sasdds_ConnectedData : saddss_ConnectedNoData;
}

TSmartXTQInputData TSmartXTQManager::DeviceInputData() const {
    return FDeviceInputData;
}

void TSmartXTQManager::SetOnDeviceInputData(TSmartXTQOnDeviceInputData Handler) {
    FOnDeviceInputData = std::move(Handler);
}

void TSmartXTQManager::SetDevicePollingInterval(int32_t Milliseconds) {
    FDevicePollingInterval = Milliseconds;
    if (!FPollTimer)
        return;
    if (Milliseconds > 0)
        FPollTimer->start(Milliseconds);
    else
        FPollTimer->stop();
}

QString TSmartXTQManager::DevicePath() const {
    return FDevice ? FDevice->Info.Path : QString();
}

bool TSmartXTQManager::IsSmartXTQDevice(const TSmartXTQHidDeviceInfo& Info) {
    return Info.VendorID == SmartXTQVendorID && Info.ProductID == SmartXTQProductID &&
           Info.InterfaceNumber == SmartXTQInterface;
}

void TSmartXTQManager::PollDevices() {
    // After the zero-delay first look the timer settles on the polling interval.
    if (FPollTimer && FPollTimer->interval() != FDevicePollingInterval) {
        if (FDevicePollingInterval > 0)
            FPollTimer->start(FDevicePollingInterval);
        else
            FPollTimer->stop();
    }

    const std::vector<TSmartXTQHidDeviceInfo> devices = FHidCtl->Enumerate();
    std::vector<QString> paths;
    for (const auto& d : devices)
        if (IsSmartXTQDevice(d))
            paths.push_back(d.Path);

    // Removal: any matching device that went away releases the held one (the next
    // enumeration takes a remaining one again).
    bool removed = false;
    for (const QString& p : FKnownPaths)
        if (std::find(paths.begin(), paths.end(), p) == paths.end())
            removed = true;
    if (FDevice && FDevice->ReadFailed.load())
        removed = true;
    FKnownPaths = std::move(paths);
    if (removed && FDevice)
        Release();

    Enumerate(devices);
}

void TSmartXTQManager::Enumerate(const std::vector<TSmartXTQHidDeviceInfo>& Devices) {
    for (const auto& d : Devices) {
        if (FDevice)
            return; // only the first matching device is taken
        if (IsSmartXTQDevice(d))
            CheckOut(d);
    }
}

void TSmartXTQManager::CheckOut(const TSmartXTQHidDeviceInfo& Info) {
    std::unique_ptr<ISmartXTQHidDevice> handle = FHidCtl->Open(Info);
    if (!handle)
        return; // busy or not permitted: tried again at the next look

    auto held = std::make_unique<THeldDevice>();
    held->Info = Info;
    held->Handle = std::move(handle);
    THeldDevice* const dev = held.get();

    FDeviceInputDataReceived = false;
    FDeviceInputData.Init();
    FDevice = std::move(held);

    dev->Reader = std::make_unique<TThreadWrapper>(true);
    dev->Reader->MainEntryPoint = [this, dev](TThreadWrapper* thread) {
        uint8_t buf[ReadBufferSize];
        while (!thread->Terminated()) {
            uint8_t reportID = 0;
            const int32_t n = dev->Handle->ReadReport(reportID, buf, ReadBufferSize, ReadTimeoutMs);
            if (n < 0) {
                dev->ReadFailed = true;
                return;
            }
            if (n == 0)
                continue;
            // Handed over synchronously: the panel's pace follows the main thread's and
            // the buffer stays valid while the main thread decodes it.
            try {
                RunOnMainThread([&] { DeviceData(dev, reportID, buf, n); });
            } catch (...) {
                qCWarning(lcLink).noquote()
                    << "TSmartXTQManager::CheckOut (reader):" << CurrentExceptionText();
                return; // the application is going away
            }
        }
    };
    dev->Reader->Start();
}

void TSmartXTQManager::Release() {
    FDeviceInputDataReceived = false;
    FDeviceInputData.Init();
    if (!FDevice)
        return;
    std::unique_ptr<THeldDevice> dev = std::move(FDevice);
    dev->Releasing = true;
    // Serves the reader's pending hand-over meanwhile (it is dropped as stale).
    if (dev->Reader)
        dev->Reader->TerminateAndWait();
    dev->Reader.reset();
    dev->Handle.reset();
}

void TSmartXTQManager::DeviceData(THeldDevice* Device, uint8_t ReportID, const uint8_t* Bytes,
                                  int32_t Count) {
    if (Device != FDevice.get() || Device->Releasing)
        return;
    // A short report would turn missing analog values into zeros: it is dropped.
    if (Count < SmartXTQInputReportSize)
        return;
    TSmartXTQInputDataRaw raw;
    std::copy(Bytes, Bytes + SmartXTQInputReportSize, raw.begin());
    TSmartXTQInputData data;
    data.SetData(Device->Info.SerialNumber, raw);
    FDeviceInputData.Assign(data);
    FDeviceInputDataReceived = true;
    // A copy: the handler may replace itself.
    if (const TSmartXTQOnDeviceInputData handler = FOnDeviceInputData) {
        try {
            handler(ReportID, data);
        } catch (...) {
            qCWarning(lcLink).noquote() << "TSmartXTQManager::DeviceData:" << CurrentExceptionText();
            // The owner's handler must not stop the reader.
        }
    }
}
