#pragma once
// Finding boards on the network and setting their addresses, before any TCP link
// exists: the address-and-port record, the computer's IPv4 adapters, the search and
// address-write datagrams and the search itself over one UDP socket.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>

class QUdpSocket;

// An IPv4 address with an optional port, as the operator types it.
struct TNetURI {
    bool HasIP = false;
    bool HasPort = false;
    QString Host;
    uint8_t HostA = 0;
    uint8_t HostB = 0;
    uint8_t HostC = 0;
    uint8_t HostD = 0;
    int32_t Port = 0;
    QString URI;

    void Init();
    // "a.b.c.d" or "a.b.c.d:port"; on any error the record is Init and false.
    bool InitFromString(const QString& uri);
};

struct TNetworkAdapter {
    QString IP;
    QString Mask;
    QString Name;
};
using TNetworkAdapterArray = QList<TNetworkAdapter>;

// Every IPv4 address of every interface that is up, with its mask and the interface's
// readable name; IPv6 entries are skipped.
TNetworkAdapterArray GetLocalNetworkAdapters();
// Each part of the IP or-ed with the inverted part of the mask; "255.255.255.255" when
// either text is not a plain address.
QString GetAdapterBroadcastAddress(const QString& ip, const QString& mask);

using TIPv4Bytes = std::array<uint8_t, 4>;

// One board that answered a search.
struct TKavroInfo {
    QByteArray Raw; // the 64 bytes from "VKTETH" to "END"
    int32_t ProtocolVersion = 0;
    std::array<uint8_t, 6> MAC{};
    int32_t SerialNumber = 0;
    QString FirmwareName;
    QString FirmwareVersion;
    QString FirmwareMajorRelease;
    QString FirmwareMinorRelease;
    int32_t HardwareID = 0;
    TIPv4Bytes IP{};
    TIPv4Bytes Netmask{};
    TIPv4Bytes Gateway{};
    std::array<int32_t, 8> Sockets{};

    // Six upper-case hexadecimal pairs separated by blanks.
    QString MACText() const;
    // The board list's line: "MAC :: serial number", the MAC as twelve digits.
    QString ListText() const;
    // "name-version.major.minor".
    QString FirmwareText() const;
};

constexpr int KavroAnswerSize = 64;
constexpr int KavroAddressWriteSize = 49;
constexpr quint16 KavroDiscoveryPort = 1460;
constexpr quint16 KavroDiscoveryLocalPort = 5001;
constexpr int KavroSearchTimeoutMs = 5000;

QByteArray BuildSearchRequest();
QByteArray BuildDirectSearchRequest(int32_t serialNumber);
// Decodes one answer datagram. The answer starts at the first "VKTETH"; the full 64
// bytes must follow and "END" must stand at its fixed place (the binary fields may
// hold those bytes themselves), and the protocol version must be 1.
bool ParseKavroAnswer(const QByteArray& datagram, TKavroInfo& info);
QByteArray BuildAddressWrite(const TKavroInfo& info);

QString IPv4BytesToText(const TIPv4Bytes& address);
// A plain dotted address without port.
bool TextToIPv4Bytes(const QString& text, TIPv4Bytes& address);
// A socket value as shown: its low 16 bits unsigned.
QString SocketValueText(int32_t value);

// What leaving an edit of the board's data stores in the record: an address field
// takes a plain dotted address, a socket field (1 to 4, socket values 2 to 5) a
// decimal number 0 to 65535. Anything else changes nothing and answers false.
enum class TKavroField { IP, Netmask, Gateway, Socket1, Socket2, Socket3, Socket4 };
bool ApplyKavroFieldText(TKavroInfo& info, TKavroField field, const QString& text);
// The text a field shows for the record.
QString KavroFieldText(const TKavroInfo& info, TKavroField field);
// The direct-search edit: a decimal serial number (leading sign allowed); an empty
// text is 0 (no direct search); anything else false.
bool ParseDirectSearchSerial(const QString& text, int32_t& serial);

// The search: one UDP socket bound to any address on the local port; each datagram
// leaves through the chosen adapter. Answers count only while a search runs; each one
// restarts the search's time, which ends KavroSearchTimeoutMs after the last event.
// Lives on the thread that owns it (the main thread for the dialog).
class TKavroSearch : public QObject {
    Q_OBJECT
public:
    explicit TKavroSearch(QObject* parent = nullptr);
    ~TKavroSearch() override;

    // Defaults: local port 5001, the destination of the installation settings, port 1460.
    void SetLocalPort(quint16 port) { FLocalPort = port; }
    void SetDestination(const QHostAddress& address, quint16 port = KavroDiscoveryPort);
    QHostAddress Destination() const { return FDestination; }
    quint16 DestinationPort() const { return FDestinationPort; }
    // The adapter address that datagrams leave from; empty or "0.0.0.0" lets the
    // system choose.
    void SetAdapterIP(const QString& ip) { FBindingIP = ip; }
    QString AdapterIP() const { return FBindingIP; }
    // The port actually bound (after the first send), 0 before.
    quint16 BoundPort() const;

    // Empties the board list and sends a search (direct with a serial other than 0).
    bool StartSearch(int32_t directSerialNumber = 0);
    // Sends the address write of the record and accepts answers again.
    bool SendAddressWrite(const TKavroInfo& info);
    // Ends the search when its time has run out; called by a timer of its own.
    void CheckTimeout();
    void EndSearch();

    bool Searching() const { return FUDPReadEnabled; }
    const QList<TKavroInfo>& Boards() const { return FKavroList; }
    QList<TKavroInfo>& Boards() { return FKavroList; }
    QString LastError() const { return FLastError; }
    // Datagrams read from the socket so far, accepted or not.
    int DatagramsReceived() const { return FReceived; }

    // Handles one received datagram (also used by the socket's read handler).
    void HandleDatagram(const QByteArray& data);

signals:
    void BoardsChanged();
    void SearchFinished();

private:
    bool EnsureBound();
    bool Send(const QByteArray& data);
    void ReadPending();
    void Arm();

    QUdpSocket* FSocket = nullptr;
    QTimer FPollTimer;
    QString FBindingIP;
    quint16 FLocalPort = KavroDiscoveryLocalPort;
    QHostAddress FDestination;
    quint16 FDestinationPort = KavroDiscoveryPort;
    bool FUDPReadEnabled = false;
    int64_t FDeadline = 0;
    QList<TKavroInfo> FKavroList;
    QString FLastError;
    int FReceived = 0;
};
