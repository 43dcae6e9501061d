/*
 * Finds boards on the local network over UDP and changes their network settings. It builds search
 * and address-write datagrams framed by kHead and kTail, and it reads the board's fixed-layout
 * answer into a TKavroInfo. It also converts dotted IPv4 text, with an optional port, to bytes and
 * back, and it derives adapter broadcast addresses. TKavroSearch binds its socket only when first
 * needed, and it arms a deadline that a 100 ms timer polls. Each valid answer replaces or appends
 * a board, keyed by serial number, and extends the deadline, and the search ends once with
 * SearchFinished.
 */
#include "osNetDiscovery.h"

#include "osClock.h"
#include "osInstallationSettings.h"
#include "osNumberFormat.h"
#include "osTranslate.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

// An answer is located by kHead anywhere in the datagram, and it must carry kTail at offset 61
// from there.
const QByteArray kHead = QByteArrayLiteral("VKTETH");
const QByteArray kTail = QByteArrayLiteral("END");

// Decimal digits only, at most maxValue (leading zeros allowed: "0080" is 80).
bool ParseDecimal(QStringView text, uint32_t maxValue, uint32_t& value) {
    if (text.isEmpty())
        return false;
    value = 0;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c.unicode() - '0');
        // The bound is checked after every digit, so the value never exceeds maxValue times ten
        // plus nine and cannot overflow 32 bits for the bounds used here.
        if (value > maxValue)
            return false;
    }
    return true;
}

// Reads big-endian, as AppendInt32 writes; the caller must leave four bytes from offset.
int32_t ReadInt32(const QByteArray& data, int offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                                uint32_t(p[3]));
}

int32_t ReadInt16(const QByteArray& data, int offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    // Sign-extends, so the bytes FF FE give -2.
    return static_cast<int16_t>((uint16_t(p[0]) << 8) | uint16_t(p[1]));
}

void AppendInt32(QByteArray& data, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    data.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

QString SignedByteText(const QByteArray& data, int offset) {
    return QString::number(static_cast<int8_t>(data.at(offset)));
}

bool IsBlankOrControl(char c) {
    // Bytes above 0x7F count as text, so only spaces, control bytes and DEL are stripped from the
    // firmware name.
    const auto u = static_cast<uint8_t>(c);
    return u <= 0x20 || u == 0x7F;
}

} // namespace

// ---------------------------------------------------------------------------- TNetURI

void TNetURI::Init() {
    *this = TNetURI();
}

bool TNetURI::InitFromString(const QString& uri) {
    // Init runs first, so a failed parse leaves every field cleared. Fields are set only after
    // both the address and the port have passed.
    Init();
    const QString text = uri.trimmed();
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString address = colon >= 0 ? text.left(colon) : text;
    const QStringList parts = address.split(QLatin1Char('.'));
    // "10.0.0" has three parts and fails, and so does an empty part in "10..0.1".
    if (parts.size() != 4)
        return false;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        if (!ParseDecimal(parts.at(i), 255, value))
            return false;
        bytes[i] = static_cast<uint8_t>(value);
    }
    uint32_t port = 0;
    const bool hasPort = colon >= 0;
    if (hasPort && !ParseDecimal(QStringView(text).mid(colon + 1), 65535, port))
        return false;
    HostA = bytes[0];
    HostB = bytes[1];
    HostC = bytes[2];
    HostD = bytes[3];
    HasIP = true;
    if (hasPort) {
        Port = static_cast<int32_t>(port);
        HasPort = true;
    }
    Host = QStringLiteral("%1.%2.%3.%4").arg(HostA).arg(HostB).arg(HostC).arg(HostD);
    URI = HasPort ? Host + QStringLiteral(":%1").arg(Port) : Host;
    return true;
}

// ------------------------------------------------------------------------- adapters

TNetworkAdapterArray GetLocalNetworkAdapters() {
    TNetworkAdapterArray result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        // Interfaces that are down are skipped. An up interface gives one entry for each IPv4
        // address it holds.
        if (!iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            result.append({entry.ip().toString(), entry.netmask().toString(), iface.humanReadableName()});
        }
    }
    return result;
}

QString GetAdapterBroadcastAddress(const QString& ip, const QString& mask) {
    TNetURI a;
    TNetURI m;
    // Any unparsable text, or text with a port, falls back to the limited broadcast address.
    if (!a.InitFromString(ip) || a.HasPort || !m.InitFromString(mask) || m.HasPort)
        return QStringLiteral("255.255.255.255");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a.HostA | uint8_t(~m.HostA))
        .arg(a.HostB | uint8_t(~m.HostB))
        .arg(a.HostC | uint8_t(~m.HostC))
        .arg(a.HostD | uint8_t(~m.HostD));
}

// ---------------------------------------------------------------------- datagrams

QString IPv4BytesToText(const TIPv4Bytes& address) {
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

bool TextToIPv4Bytes(const QString& text, TIPv4Bytes& address) {
    TNetURI uri;
    // A port makes the text invalid here, and address is written only on success.
    if (!uri.InitFromString(text) || uri.HasPort)
        return false;
    address = {uri.HostA, uri.HostB, uri.HostC, uri.HostD};
    return true;
}

QString SocketValueText(int32_t value) {
    // The value is shown as an unsigned 16-bit number, so a socket read as -1 shows as 65535.
    return QString::number(static_cast<uint16_t>(value));
}

QString TKavroInfo::MACText() const {
    QStringList pairs;
    for (uint8_t b : MAC)
        pairs << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(' '));
}

QString TKavroInfo::ListText() const {
    return MACText().remove(QLatin1Char(' ')) + QStringLiteral(" :: ") + QString::number(SerialNumber);
}

QString TKavroInfo::FirmwareText() const {
    return FirmwareName + QLatin1Char('-') + FirmwareVersion + QLatin1Char('.') + FirmwareMajorRelease +
           QLatin1Char('.') + FirmwareMinorRelease;
}

QByteArray BuildSearchRequest() {
    return kHead + QByteArray("\x01\x46", 2);
}

QByteArray BuildDirectSearchRequest(int32_t serialNumber) {
    // The serial number is appended big-endian after the fixed request bytes.
    QByteArray data = kHead + QByteArray("\x01\x46\xE2\x40", 4);
    AppendInt32(data, serialNumber);
    return data;
}

bool ParseKavroAnswer(const QByteArray& datagram, TKavroInfo& info) {
    const int start = datagram.indexOf(kHead);
    // Bytes before kHead are skipped. The answer must hold KavroAnswerSize bytes from kHead on,
    // the tail at 61 to 63, and 1 at offset 6. Otherwise info is left untouched.
    if (start < 0 || datagram.size() - start < KavroAnswerSize)
        return false;
    const QByteArray a = datagram.mid(start, KavroAnswerSize);
    if (a.mid(61, 3) != kTail || a.at(6) != 1)
        return false;
    TKavroInfo r;
    r.Raw = a;
    r.ProtocolVersion = static_cast<uint8_t>(a.at(6));
    // Answer layout from kHead: MAC at 8 to 13, serial number at 14, name at 18 to 25, version
    // bytes at 26 to 28, hardware ID at 29, IP at 33, netmask at 37, gateway at 41, and eight
    // 16-bit sockets at 45 to 60.
    for (int i = 0; i < 6; ++i)
        r.MAC[i] = static_cast<uint8_t>(a.at(8 + i));
    r.SerialNumber = ReadInt32(a, 14);
    QByteArray name = a.mid(18, 8);
    while (!name.isEmpty() && IsBlankOrControl(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && IsBlankOrControl(name.back()))
        name.chop(1);
    // Latin-1 maps each byte to one character, so no byte is lost or rejected.
    r.FirmwareName = QString::fromLatin1(name);
    r.FirmwareVersion = SignedByteText(a, 26);
    r.FirmwareMajorRelease = SignedByteText(a, 27);
    r.FirmwareMinorRelease = SignedByteText(a, 28);
    r.HardwareID = ReadInt32(a, 29);
    for (int i = 0; i < 4; ++i) {
        r.IP[i] = static_cast<uint8_t>(a.at(33 + i));
        r.Netmask[i] = static_cast<uint8_t>(a.at(37 + i));
        r.Gateway[i] = static_cast<uint8_t>(a.at(41 + i));
    }
    for (int i = 0; i < 8; ++i)
        r.Sockets[i] = ReadInt16(a, 45 + 2 * i);
    info = r;
    return true;
}

// Unlike the answer, 'W' follows the version byte, and the name, firmware and hardware fields are
// left out. The MAC, serial number, addresses and sockets follow directly in that order, each
// number high byte first, and the sockets keep only their low 16 bits.
QByteArray BuildAddressWrite(const TKavroInfo& info) {
    QByteArray data = kHead;
    data.append(char(info.ProtocolVersion & 0xFF)).append('W');
    for (uint8_t b : info.MAC)
        data.append(char(b));
    AppendInt32(data, info.SerialNumber);
    for (const TIPv4Bytes* address : {&info.IP, &info.Netmask, &info.Gateway})
        for (uint8_t b : *address)
            data.append(char(b));
    for (int32_t value : info.Sockets)
        data.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
    data.append(kTail);
    return data;
}

bool ApplyKavroFieldText(TKavroInfo& info, TKavroField field, const QString& text) {
    const QString trimmed = text.trimmed();
    switch (field) {
    case TKavroField::IP:
        return TextToIPv4Bytes(trimmed, info.IP);
    case TKavroField::Netmask:
        return TextToIPv4Bytes(trimmed, info.Netmask);
    case TKavroField::Gateway:
        return TextToIPv4Bytes(trimmed, info.Gateway);
    default: {
        uint32_t value = 0;
        if (!ParseDecimal(trimmed, 65535, value))
            return false;
        // Socket1 maps to Sockets[1], and each later field maps by its offset from Socket1. A
        // failed parse leaves the field as it was.
        info.Sockets[1 + static_cast<int>(field) - static_cast<int>(TKavroField::Socket1)] =
            static_cast<int32_t>(value);
        return true;
    }
    }
}

QString KavroFieldText(const TKavroInfo& info, TKavroField field) {
    switch (field) {
    case TKavroField::IP:
        return IPv4BytesToText(info.IP);
    case TKavroField::Netmask:
        return IPv4BytesToText(info.Netmask);
    case TKavroField::Gateway:
        return IPv4BytesToText(info.Gateway);
    default:
        return SocketValueText(
            info.Sockets[1 + static_cast<int>(field) - static_cast<int>(TKavroField::Socket1)]);
    }
}

bool ParseDirectSearchSerial(const QString& text, int32_t& serial) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // An emptied edit takes back a pending direct search; otherwise it could
        // only be dropped by running it.
        serial = 0;
        return true;
    }
    // A nonzero serial makes StartSearch send a direct request instead of the broadcast search.
    return ParseInt32(trimmed, serial);
}

// --------------------------------------------------------------------- the search

TKavroSearch::TKavroSearch(QObject* parent) : QObject(parent), FSocket(new QUdpSocket(this)) {
    FDestination = QHostAddress(CurrentInstallationSettings().DiscoveryDestinationAddress());
    // An empty or unparsable setting gives a null address, whose protocol is not IPv4, so it also
    // falls back to the limited broadcast address.
    if (FDestination.protocol() != QAbstractSocket::IPv4Protocol)
        FDestination = QHostAddress(QStringLiteral("255.255.255.255"));
    connect(FSocket, &QUdpSocket::readyRead, this, &TKavroSearch::ReadPending);
    FPollTimer.setInterval(100);
    // The timer only polls the deadline; answers move the deadline itself, not the timer.
    connect(&FPollTimer, &QTimer::timeout, this, &TKavroSearch::CheckTimeout);
}

TKavroSearch::~TKavroSearch() = default;

void TKavroSearch::SetDestination(const QHostAddress& address, quint16 port) {
    FDestination = address;
    FDestinationPort = port;
}

quint16 TKavroSearch::BoundPort() const {
    return FSocket->state() == QAbstractSocket::BoundState ? FSocket->localPort() : 0;
}

bool TKavroSearch::EnsureBound() {
    // Binding happens once, and later calls reuse the bound socket and its port.
    if (FSocket->state() == QAbstractSocket::BoundState)
        return true;
    // Bound to any address: Linux hands broadcast answers only to such a socket.
    if (!FSocket->bind(QHostAddress::AnyIPv4, FLocalPort, QAbstractSocket::DefaultForPlatform)) {
        FLastError = ZTr("The UDP port %1 cannot be opened: %2").arg(FLocalPort).arg(FSocket->errorString());
        return false;
    }
    return true;
}

bool TKavroSearch::Send(const QByteArray& data) {
    if (!EnsureBound())
        return false;
    QNetworkDatagram datagram(data, FDestination, FDestinationPort);
    const QHostAddress adapter(FBindingIP);
    // The adapter is chosen only for a real IPv4 address other than the any-address. Without a
    // match, the system routes the datagram.
    if (!FBindingIP.isEmpty() && adapter.protocol() == QAbstractSocket::IPv4Protocol &&
        adapter != QHostAddress::AnyIPv4) {
        // Leave through the chosen adapter: its interface and its address as source.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& iface : interfaces)
            for (const QNetworkAddressEntry& entry : iface.addressEntries())
                if (entry.ip() == adapter) {
                    datagram.setInterfaceIndex(static_cast<uint>(iface.index()));
                    datagram.setSender(adapter);
                }
    }
    // writeDatagram returns -1 on error, so both an error and a short write count as failure.
    if (FSocket->writeDatagram(datagram) != data.size()) {
        FLastError = ZTr("The search message cannot be sent: %1").arg(FSocket->errorString());
        return false;
    }
    return true;
}

void TKavroSearch::Arm() {
    // HandleDatagram drops every datagram while reading is disabled, so reading is enabled before
    // the request goes out. Each call restarts the deadline.
    FUDPReadEnabled = true;
    FDeadline = MonotonicMilliseconds() + KavroSearchTimeoutMs;
    FPollTimer.start();
}

bool TKavroSearch::StartSearch(int32_t directSerialNumber) {
    // The list is emptied even when binding fails. BoardsChanged is emitted after a failed send
    // too, so views show the emptied list, and the armed search then ends by timeout.
    FKavroList.clear();
    if (!EnsureBound())
        return false;
    Arm();
    const bool sent =
        Send(directSerialNumber != 0 ? BuildDirectSearchRequest(directSerialNumber) : BuildSearchRequest());
    emit BoardsChanged();
    return sent;
}

bool TKavroSearch::SendAddressWrite(const TKavroInfo& info) {
    if (!EnsureBound())
        return false;
    Arm();
    return Send(BuildAddressWrite(info));
}

void TKavroSearch::CheckTimeout() {
    if (FUDPReadEnabled && MonotonicMilliseconds() >= FDeadline)
        EndSearch();
}

void TKavroSearch::EndSearch() {
    // The timer is stopped even when no search is armed. SearchFinished is emitted only once per
    // armed search.
    FPollTimer.stop();
    if (!FUDPReadEnabled)
        return;
    FUDPReadEnabled = false;
    emit SearchFinished();
}

void TKavroSearch::ReadPending() {
    while (FSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FSocket->receiveDatagram();
        // FReceived counts every datagram, including those dropped as malformed or outside a
        // search.
        ++FReceived;
        HandleDatagram(datagram.data());
    }
}

void TKavroSearch::HandleDatagram(const QByteArray& data) {
    if (!FUDPReadEnabled)
        return;
    TKavroInfo info;
    if (!ParseKavroAnswer(data, info))
        return;
    bool replaced = false;
    // An answer from a known serial number replaces that entry in place, so the list keeps its
    // order and holds each board once.
    for (TKavroInfo& known : FKavroList)
        if (known.SerialNumber == info.SerialNumber) {
            known = info;
            replaced = true;
            break;
        }
    if (!replaced)
        FKavroList.append(info);
    // Each valid answer extends the deadline, so the search ends KavroSearchTimeoutMs after the
    // last answer rather than after the request.
    FDeadline = MonotonicMilliseconds() + KavroSearchTimeoutMs;
    emit BoardsChanged();
}
