#pragma once
// What the screens ask of the board beyond the cycle's record: symbol subscriptions of
// their own, single reads and writes, block D, single forcing writes, the board's
// application record and one reading of the field bus. Every exchange takes the board
// lock inside; the screens never hold it. Declared here so that the UI kit's windows,
// below the manager, can take it from the machine control (IMachineControl::BoardDiagnostics).

#include "osEtherCATDiagnostics.h"
#include "osKavroDataMonitor.h"
#include "osKavroSymbolsTypes.h"
#include "osTargetKavro.h"

#include <QString>

#include <functional>

class ICNCManager;

// The monitor's readings with block D copied from the cache, and the texts of block D.
struct TBoardMonitorReadings {
    TKavroDataMonitorReadings Monitor;
    // Block B as the polling thread last read it.
    bool BlockBValid = false;
    QString HardwareVersion;
    QString OSName;
    QString OSChecksum;
};

class IBoardDiagnostics {
public:
    // Subscriptions of the polling thread (main thread). Adding a subscribed symbol keeps
    // the one subscription.
    virtual void AddSymbol(const QString& Symbol) = 0;
    virtual void RemoveSymbol(const QString& Symbol) = 0;
    // The cached values of a subscribed symbol; false (Values emptied) when not valid.
    virtual bool SymbolValues(const QString& Symbol, JZW_BYTE_DynArray& Values) = 0;
    virtual bool SymbolValues(const QString& Symbol, JZW_DOUBLE_DynArray& Values) = 0;
    virtual bool SymbolValues(const QString& Symbol, JZW_WORD_DynArray& Values) = 0;
    // The cached values with their state: svstSymbolNotAddedInList tells that nobody
    // subscribed the symbol yet. Values are left as read.
    virtual TSymbolValueState SymbolValuesState(const QString& Symbol, JZW_LONG_DynArray& Values) = 0;
    // One exchange with the board under the board lock, now; false when it failed or
    // there is no board access.
    virtual bool WriteValue(const QString& Symbol, int8_t Value) = 0;
    virtual bool WriteValue(const QString& Symbol, bool Value) = 0;
    virtual bool ReadValue(const QString& Symbol, bool& Value) = 0;
    // Count elements of an array from First (from 1); false also when fewer came.
    virtual bool ReadRange(const QString& Symbol, int First, int Count, JZW_LONG_DynArray& Values) = 0;
    // One element (from 1) of an array, written under the board lock in up to Retries
    // attempts; false when every attempt failed or not connected.
    virtual bool WriteElement(const QString& Symbol, int Element, int8_t Value, int Retries) = 0;
    virtual bool WriteElement(const QString& Symbol, int Element, double Value, int Retries) = 0;
    // Elements 1 to Count of an array, read under the board lock in up to Retries attempts;
    // false when not connected, every attempt failed or fewer came. Any thread (the API's
    // connections read the I/O arrays so).
    virtual bool ReadElements(const QString& Symbol, int Count, JZW_BYTE_DynArray& Values, int Retries) = 0;
    virtual bool ReadElements(const QString& Symbol, int Count, JZW_DOUBLE_DynArray& Values, int Retries) = 0;
    // Block D polled while set.
    virtual void SetEnabledBlockD(bool Value) = 0;
    virtual bool EnabledBlockD() const = 0;
    // Copies block D from the cache without waiting and answers the readings.
    virtual TBoardMonitorReadings ReadMonitor() = 0;
    // A copy of the board's application record, taken under the board lock.
    virtual TApplicationInfo ApplicationInfo() = 0;
    // One reading of the field bus (AcquireEtherCATDiagnostics). Any thread.
    virtual bool AcquireEtherCAT(TEtherCATDiagnisticData& Data,
                                 const std::function<bool()>& StopRequested) = 0;

protected:
    ~IBoardDiagnostics() = default;
};

// The diagnostics over the manager's board access and data monitor.
class TBoardDiagnostics final : public IBoardDiagnostics {
public:
    explicit TBoardDiagnostics(ICNCManager& Manager) : FManager(Manager) {}

    void AddSymbol(const QString& Symbol) override;
    void RemoveSymbol(const QString& Symbol) override;
    bool SymbolValues(const QString& Symbol, JZW_BYTE_DynArray& Values) override;
    bool SymbolValues(const QString& Symbol, JZW_DOUBLE_DynArray& Values) override;
    bool SymbolValues(const QString& Symbol, JZW_WORD_DynArray& Values) override;
    TSymbolValueState SymbolValuesState(const QString& Symbol, JZW_LONG_DynArray& Values) override;
    bool WriteValue(const QString& Symbol, int8_t Value) override;
    bool WriteValue(const QString& Symbol, bool Value) override;
    bool ReadValue(const QString& Symbol, bool& Value) override;
    bool ReadRange(const QString& Symbol, int First, int Count, JZW_LONG_DynArray& Values) override;
    bool WriteElement(const QString& Symbol, int Element, int8_t Value, int Retries) override;
    bool WriteElement(const QString& Symbol, int Element, double Value, int Retries) override;
    bool ReadElements(const QString& Symbol, int Count, JZW_BYTE_DynArray& Values, int Retries) override;
    bool ReadElements(const QString& Symbol, int Count, JZW_DOUBLE_DynArray& Values, int Retries) override;
    void SetEnabledBlockD(bool Value) override;
    bool EnabledBlockD() const override;
    TBoardMonitorReadings ReadMonitor() override;
    TApplicationInfo ApplicationInfo() override;
    bool AcquireEtherCAT(TEtherCATDiagnisticData& Data, const std::function<bool()>& StopRequested) override;

private:
    template <class Array> bool Values(const QString& Symbol, Array& Values);
    template <class Array> bool Write(const QString& Symbol, int Element, const Array& Values, int Retries);
    template <class Array> bool Read(const QString& Symbol, int Count, Array& Values, int Retries);
    // One call on the board under the board lock; true when it answered 0.
    template <class F> bool Exchange(F&& Call);

    ICNCManager& FManager;
};
