#pragma once
// The "Change Board IP" dialog: lists the computer's IPv4 adapters, searches boards
// from the chosen one, shows the selected board's data and writes changed addresses
// back. Opened modally by the program settings screen, with the numeric keypad.

#include "osNetDiscovery.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QWidget;
class TNumericKeypad;

class TConfiguratorView : public QDialog {
    Q_OBJECT
public:
    // technicianDetails: the "/dt" switch (no question before a search; gateway and
    // sockets editable).
    explicit TConfiguratorView(bool technicianDetails, QWidget* parent = nullptr);
    ~TConfiguratorView() override;

    void SetTouchKeyboardVisible(bool visible);
    bool TouchKeyboardVisible() const { return FTouchKeyboardVisible; }

    // The search object, so a caller (or a test) can set its ports and destination.
    TKavroSearch& Search() { return FSearch; }

    void SearchClick(bool byOperator = true);
    void WriteClick();
    void FillAdapters();
    void Refresh();

protected:
    // With the touch keyboard wanted, the first show places it below the data.
    void showEvent(QShowEvent* event) override;

private:
    void EditExit(QLineEdit* edit);
    void SearchFinished();
    const TKavroInfo* Selected() const;
    TKavroInfo* Selected();
    void ShowTouchKeyboard();

    bool FTechnicianDetails = false;
    bool FInUpdate = false;
    TNetworkAdapterArray FNetworkAdapters;
    int32_t FSerialNumber = 0;
    int32_t FSerialNumberSelected = 0;
    bool FTouchKeyboardVisible = false;
    TKavroSearch FSearch;

    QTreeWidget* NetworkAdapters = nullptr;
    QListWidget* KavroList = nullptr;
    QWidget* DeviceDataPanel = nullptr;
    QLabel* MACValue = nullptr;
    QLabel* SerialNumberValue = nullptr;
    QLabel* FirmwareValue = nullptr;
    QLineEdit* IPAddressEdit = nullptr;
    QLineEdit* NetmaskEdit = nullptr;
    QLineEdit* GatewayEdit = nullptr;
    QLineEdit* SocketEdits[4] = {};
    QLabel* DirectSerialNumberSearchLabel = nullptr;
    QLineEdit* DirectSerialNumberSearch = nullptr;
    QPushButton* SearchButton = nullptr;
    QPushButton* WriteButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QWidget* TouchKeyboardArea = nullptr;
    TNumericKeypad* FTouchKeyboard = nullptr;
};
