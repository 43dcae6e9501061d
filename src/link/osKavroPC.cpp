/*
 * Turns symbol reads and writes, information queries, reset and run into text commands sent
 * through the owned TTCPBin01, and parses the hex answers. Each symbol operation first resolves
 * the name through the symbols manager. It then builds arguments from the symbol's hex type and
 * address and, for arrays, a 1-based index and element count, and sends "R" or "W". Reads decode
 * the answer after its first character into a TJzwVariant. Decoding failures are thrown and caught
 * in each public method, which turns them into an error code and clears any read target through
 * Init. Names, as opposed to literal constants, resolve only after symbols are loaded from the
 * target or a file.
 */
#include "osKavroPC.h"

#include "osAtomicFile.h"
#include "osClock.h"
#include "osExceptionUtils.h"
#include "osLinkLog.h"
#include "osSignals.h"

#include <QFile>

namespace {
// Our programs never talk to a real network unless configured: the default board
// address before the first configuration is the loopback.
const char* const DefaultBoardHost = "127.0.0.1";
constexpr int DefaultBoardPort = 5001;

// Thrown on any malformed answer; the catch-all handlers of the public methods turn it into an
// error code, so it carries no text.
struct TDecodeError {};

// Parses Digits hex digits starting at At and throws TDecodeError when the text is too short or a
// digit is not hex; for example, At 2 with Digits 8 on a 9-character text throws.
uint64_t HexAt(QStringView Text, qsizetype At, int Digits) {
    uint64_t v;
    if (At + Digits > Text.size() || !TryHexToUInt64(Text.mid(At, Digits), v))
        throw TDecodeError();
    return v;
}

// One element of Type from exactly its digits.
void DecodeScalar(TJzwSymbolType Type, QStringView Hex, TJzwVariant& Data) {
    switch (Type) {
    case symtp_Flag:
        if (Hex.size() != 2)
            throw TDecodeError();
        // Parsed only to reject non-hex digits; the value itself is not used.
        HexAt(Hex, 0, 2);
        // Any valid pair other than exactly "30" reads as true.
        Data.F = Hex != QLatin1String("30");
        break;
    case symtp_Byte:
        if (Hex.size() != 2)
            throw TDecodeError();
        // Sign-extends through the unsigned cast: "FF" gives -1 and "7F" gives 127.
        Data.B = int8_t(uint8_t(HexAt(Hex, 0, 2)));
        break;
    case symtp_Word:
        if (Hex.size() != 4)
            throw TDecodeError();
        Data.W = int16_t(uint16_t(HexAt(Hex, 0, 4)));
        break;
    case symtp_Long:
        if (Hex.size() != 8)
            throw TDecodeError();
        Data.L = int32_t(uint32_t(HexAt(Hex, 0, 8)));
        break;
    case symtp_Single:
        // No length check here, so for Single and Double the digit count rests on the conversion
        // helper and on callers such as ReadArray.
        Data.S = HexToSingle(Hex);
        break;
    case symtp_Double:
        Data.D = HexToDouble(Hex);
        break;
    }
}

// The elements straight from the answer's digits: the monitor blocks are read this way
// several times on every polling round.
void DecodeArray(TJzwSymbolType Type, QStringView Hex, int32_t Count, TJzwVariant& Data) {
    // Two hex digits per byte of element. Count 3 with 4-digit elements needs exactly 12 digits,
    // and one more or one fewer throws.
    const int digits = 2 * SymbolTypeWidth(Type);
    if (Hex.size() != qsizetype(Count) * digits)
        throw TDecodeError();
    // Fills the type's vector member, one slice of digits per element in order. A bad slice throws
    // midway, and the callers then reset Data.
    auto decode = [&](auto& Values, auto Element) {
        Values.reserve(size_t(Count));
        for (int32_t i = 0; i < Count; ++i)
            Values.push_back(Element(Hex.mid(qsizetype(i) * digits, digits)));
    };
    switch (Type) {
    case symtp_Byte:
        decode(Data.A_B, [](QStringView h) { return int8_t(uint8_t(HexAt(h, 0, 2))); });
        break;
    case symtp_Word:
        decode(Data.A_W, [](QStringView h) { return int16_t(uint16_t(HexAt(h, 0, 4))); });
        break;
    case symtp_Long:
        decode(Data.A_L, [](QStringView h) { return int32_t(uint32_t(HexAt(h, 0, 8))); });
        break;
    case symtp_Single:
        decode(Data.A_S, [](QStringView h) { return HexToSingle(h); });
        break;
    case symtp_Double:
        decode(Data.A_D, [](QStringView h) { return HexToDouble(h); });
        break;
    // Flag blocks, and any type not listed, cannot be decoded as an array.
    default:
        throw TDecodeError();
    }
}

// The value of Data as the symbol's type, in hexadecimal; false when it cannot convert.
bool EncodeScalar(TJzwSymbolType Type, const TJzwVariant& Data, QString& Hex) {
    switch (Type) {
    case symtp_Flag: {
        bool v;
        if (!Data.Normalized(v))
            return false;
        Hex = BoolToHex(v);
        return true;
    }
    case symtp_Byte: {
        int8_t v;
        if (!Data.Normalized(v))
            return false;
        Hex = ByteToHex(uint8_t(v));
        return true;
    }
    case symtp_Word: {
        int16_t v;
        if (!Data.Normalized(v))
            return false;
        Hex = WordToHex(uint16_t(v));
        return true;
    }
    case symtp_Long: {
        int32_t v;
        if (!Data.Normalized(v))
            return false;
        Hex = LongToHex(uint32_t(v));
        return true;
    }
    case symtp_Single: {
        float v;
        if (!Data.Normalized(v))
            return false;
        Hex = SingleToHex(v);
        return true;
    }
    case symtp_Double: {
        double v;
        if (!Data.Normalized(v))
            return false;
        Hex = DoubleToHex(v);
        return true;
    }
    }
    // Reached only for a type outside the six handled cases, since each case returns.
    return false;
}

template <class T, class F>
bool EncodeArrayOf(const TJzwVariant& Data, int32_t Count, QString& Hex, F toHex) {
    // Takes Data as a vector of T. It fails without touching Hex when the conversion fails or the
    // length differs from Count.
    std::vector<T> values;
    if (!Data.Normalized(values) || values.size() != size_t(Count))
        return false;
    // Two digits per byte of T are added to the text already in Hex, which is the command header.
    Hex.reserve(Hex.size() + qsizetype(values.size()) * 2 * qsizetype(sizeof(T)));
    for (const T& v : values)
        Hex += toHex(v);
    return true;
}

// Appends, so callers pass the argument header as Hex; Flag has no array encoding and yields
// false.
bool EncodeArray(TJzwSymbolType Type, const TJzwVariant& Data, int32_t Count, QString& Hex) {
    switch (Type) {
    case symtp_Byte:
        return EncodeArrayOf<int8_t>(Data, Count, Hex, [](int8_t v) { return ByteToHex(uint8_t(v)); });
    case symtp_Word:
        return EncodeArrayOf<int16_t>(Data, Count, Hex, [](int16_t v) { return WordToHex(uint16_t(v)); });
    case symtp_Long:
        return EncodeArrayOf<int32_t>(Data, Count, Hex, [](int32_t v) { return LongToHex(uint32_t(v)); });
    case symtp_Single:
        return EncodeArrayOf<float>(Data, Count, Hex, [](float v) { return SingleToHex(v); });
    case symtp_Double:
        return EncodeArrayOf<double>(Data, Count, Hex, [](double v) { return DoubleToHex(v); });
    default:
        return false;
    }
}

bool ReadableArrayType(TJzwSymbolType Type) {
    // Accepts enum values from symtp_Byte to symtp_Double inclusive; the array paths accept
    // nothing else.
    return Type >= symtp_Byte && Type <= symtp_Double;
}

} // namespace

TKavroPC::TKavroPC()
    : FDevice(std::make_unique<TTCPBin01>()), FSymbolsManager(std::make_unique<TKavroSymbolsManager>()) {
    // Wires the device's file callbacks. Reads raise EOSError when the file cannot be opened;
    // writes go through WriteFileAtomic and raise EOSError with its message.
    FDevice->OnReadFileData = [](TTCPBin01*, const QString& FileName, QByteArray& Stream) {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EOSError(QStringLiteral("Cannot open %1").arg(FileName));
        Stream = file.readAll();
    };
    FDevice->OnWriteFileData = [](TTCPBin01*, const QString& FileName, const QByteArray& Stream) {
        QString error;
        if (!WriteFileAtomic(FileName, Stream, &error))
            throw EOSError(error);
    };
    // Set before any OpenConnection, so an unconfigured instance connects to the loopback on port
    // 5001.
    FDevice->SetTCPHost(QString::fromLatin1(DefaultBoardHost));
    FDevice->SetTCPPort(DefaultBoardPort);
}

TKavroPC::~TKavroPC() {
    FSymbolsManager.reset();
    FDevice.reset();
}

int16_t TKavroPC::SendString(const QString& Command, const QString& Arguments) {
    return FDevice->SendString(Command, Arguments);
}

int16_t TKavroPC::LookUp(const QString& Name, TJzwSymbolInfo& Info) const {
    return int16_t(FSymbolsManager->ExtractInfoFromSymbol(Name, Info));
}

// Data is cleared first, so every failed path returns it empty; lookup and send errors pass
// through as their own codes. Flags add the symbol's bit mask after the type and address. The
// answer's first character is skipped and the rest decoded, so a Long needs exactly 8 digits after
// it.
int16_t TKavroPC::ReadSimple(const QString& Name, TJzwVariant& Data) {
    Data.Init();
    try {
        TJzwSymbolInfo info;
        if (int16_t r = LookUp(Name, info))
            return r;
        QString args = info.HexType + info.HexAddress;
        if (info.DataType == symtp_Flag)
            args += info.HexMask;
        if (int16_t r = SendString(QStringLiteral("R"), args))
            return r;
        DecodeScalar(info.DataType, GetKvrAnsw().mid(1), Data);
        Data.HasData = true;
        Data.SymbolType = info.DataType;
        Data.SymbolGroup = info.DataGroup;
        return 0;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::ReadSimple:" << CurrentExceptionText();
        Data.Init();
        return kvr_ConversionError;
    }
}

// Reads one element at the 1-based Index, with the count field fixed at "0001"; with DataItems 10,
// indexes 1 to 10 pass.
int16_t TKavroPC::ReadArray(const QString& Name, int32_t Index, TJzwVariant& Data) {
    Data.Init();
    try {
        TJzwSymbolInfo info;
        if (int16_t r = LookUp(Name, info))
            return r;
        if (!IsArrayGroup(info.DataGroup))
            return kvr_InvalidSymbolType;
        if (Index < 1 || uint32_t(Index) > info.DataItems)
            return kvr_InvalidIndex;
        if (!ReadableArrayType(info.DataType))
            return kvr_InvalidSymbolType;
        const QString args =
            info.HexType + info.HexAddress + WordToHex(uint16_t(Index)) + QStringLiteral("0001");
        if (int16_t r = SendString(QStringLiteral("R"), args))
            return r;
        const QString hex = GetKvrAnsw().mid(1);
        // The digit count is checked here because DecodeScalar does not check it for Single and
        // Double.
        if (hex.size() != 2 * SymbolTypeWidth(info.DataType))
            throw TDecodeError();
        DecodeScalar(info.DataType, hex, Data);
        Data.HasData = true;
        Data.SymbolType = info.DataType;
        Data.SymbolGroup = info.DataGroup;
        return 0;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::ReadArray:" << CurrentExceptionText();
        Data.Init();
        return kvr_ConversionError;
    }
}

int16_t TKavroPC::ReadArrayRng(const QString& Name, int32_t Index, int32_t Elements, TJzwVariant& Data) {
    Data.Init();
    try {
        TJzwSymbolInfo info;
        if (int16_t r = LookUp(Name, info))
            return r;
        if (!IsArrayGroup(info.DataGroup))
            return kvr_InvalidSymbolType;
        // The range end is computed in 64 bits so a huge Index plus Elements cannot wrap. With
        // DataItems 10, Index 9 and Elements 2 reach element 10 and pass; Elements 3 reaches 11
        // and gives kvr_InvalidIndex.
        if (Index < 1 || Elements < 1 || int64_t(Index) + Elements - 1 > int64_t(info.DataItems))
            return kvr_InvalidIndex;
        if (!ReadableArrayType(info.DataType))
            return kvr_InvalidSymbolType;
        const QString args =
            info.HexType + info.HexAddress + WordToHex(uint16_t(Index)) + WordToHex(uint16_t(Elements));
        if (int16_t r = SendString(QStringLiteral("R"), args))
            return r;
        const QString answer = GetKvrAnsw();
        DecodeArray(info.DataType, QStringView(answer).mid(1), Elements, Data);
        Data.HasData = true;
        Data.SymbolType = info.DataType;
        Data.SymbolGroup = info.DataGroup;
        return 0;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::ReadArrayRng:" << CurrentExceptionText();
        Data.Init();
        return kvr_ConversionError;
    }
}

// Sends the same header as ReadSimple with the encoded value appended, and returns the send result
// as is. A value that cannot be normalised to the symbol's type gives kvr_ConversionError without
// sending.
int16_t TKavroPC::WriteSimple(const QString& Name, const TJzwVariant& Data) {
    try {
        TJzwSymbolInfo info;
        if (int16_t r = LookUp(Name, info))
            return r;
        QString value;
        if (!EncodeScalar(info.DataType, Data, value))
            return kvr_ConversionError;
        QString args = info.HexType + info.HexAddress;
        if (info.DataType == symtp_Flag)
            args += info.HexMask;
        return SendString(QStringLiteral("W"), args + value);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::WriteSimple:" << CurrentExceptionText();
        return kvr_ConversionError;
    }
}

int16_t TKavroPC::WriteArray(const QString& Name, int32_t Index, const TJzwVariant& Data) {
    try {
        TJzwSymbolInfo info;
        if (int16_t r = LookUp(Name, info))
            return r;
        if (!IsArrayGroup(info.DataGroup))
            return kvr_InvalidSymbolType;
        if (Index < 1 || uint32_t(Index) > info.DataItems)
            return kvr_InvalidIndex;
        if (!ReadableArrayType(info.DataType))
            return kvr_InvalidSymbolType;
        QString value;
        if (!EncodeScalar(info.DataType, Data, value))
            return kvr_ConversionError;
        // Uses HexTypeMultiple, the record's array type code, rather than HexType, followed by the
        // index, the count "0001" and one encoded element.
        return SendString(QStringLiteral("W"), info.HexTypeMultiple + info.HexAddress +
                                                   WordToHex(uint16_t(Index)) + QStringLiteral("0001") +
                                                   value);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::WriteArray:" << CurrentExceptionText();
        return kvr_ConversionError;
    }
}

int16_t TKavroPC::WriteArrayRng(const QString& Name, int32_t Index, int32_t Elements,
                                const TJzwVariant& Data) {
    try {
        TJzwSymbolInfo info;
        if (int16_t r = LookUp(Name, info))
            return r;
        if (!IsArrayGroup(info.DataGroup))
            return kvr_InvalidSymbolType;
        if (Index < 1 || Elements < 1 || int64_t(Index) + Elements - 1 > int64_t(info.DataItems))
            return kvr_InvalidIndex;
        if (!ReadableArrayType(info.DataType))
            return kvr_InvalidSymbolType;
        QString args = info.HexTypeMultiple + info.HexAddress + WordToHex(uint16_t(Index)) +
                       WordToHex(uint16_t(Elements));
        // EncodeArray appends the element digits straight onto the header, so args is the full
        // command only when it returns true; Data must hold exactly Elements values.
        if (!EncodeArray(info.DataType, Data, Elements, args))
            return kvr_ConversionError;
        return SendString(QStringLiteral("W"), args);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::WriteArrayRng:" << CurrentExceptionText();
        return kvr_ConversionError;
    }
}

// Always fails, with Data left cleared.
int16_t TKavroPC::ReadDevice(const QString&, const QString&, TJzwVariant& Data) {
    Data.Init();
    return kvr_Failed;
}

int16_t TKavroPC::WriteDevice(const QString&, const QString&, const TJzwVariant&) {
    return kvr_Failed;
}

int16_t TKavroPC::RefreshIA() {
    if (int16_t r = SendString(QStringLiteral("IA"), QString()))
        return r;
    const QString a = GetKvrAnsw();
    // The answer must be "ia" plus four 8-digit fields: 2 + 4 * 8 = 34 characters.
    if (a.size() != 34 || !a.startsWith(QLatin1String("ia")))
        return kvr_BadInformationAnswer;
    try {
        // All four fields are parsed before any is stored, so a bad digit leaves the previous
        // checksums in place.
        const uint32_t configuration = uint32_t(HexAt(a, 2, 8));
        const uint32_t code = uint32_t(HexAt(a, 10, 8));
        const uint32_t symbols = uint32_t(HexAt(a, 18, 8));
        const uint32_t source = uint32_t(HexAt(a, 26, 8));
        FCpuCksConfiguration = configuration;
        FCpuCksCode = code;
        FCpuCksSymbol = symbols;
        FCpuCksSource = source;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::RefreshIA:" << CurrentExceptionText();
        return kvr_BadInformationAnswer;
    }
    return 0;
}

int16_t TKavroPC::RefreshII() {
    if (int16_t r = SendString(QStringLiteral("II"), QString()))
        return r;
    const QString a = GetKvrAnsw();
    try {
        QString title;
        // Each two hex digits from position 2 become one character; the first two characters are
        // not checked.
        for (qsizetype i = 2; i + 1 < a.size(); i += 2)
            title.append(QChar(ushort(HexAt(a, i, 2))));
        // An odd digit count past the prefix, for example 7 characters in all, is rejected here,
        // and FAppTitle changes only on success.
        if ((a.size() - 2) % 2 != 0 && a.size() > 2)
            return kvr_BadInformationAnswer;
        FAppTitle = title;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::RefreshII:" << CurrentExceptionText();
        return kvr_BadInformationAnswer;
    }
    return 0;
}

int16_t TKavroPC::RefreshIS() {
    if (int16_t r = SendString(QStringLiteral("IS"), QString()))
        return r;
    const QString a = GetKvrAnsw();
    // The answer is "is" plus 18 or 19 bytes as hex pairs (38 or 40 characters). Byte k sits at
    // position 2 + 2k, and bytes 8 to 11 are not read.
    if ((a.size() != 38 && a.size() != 40) || !a.startsWith(QLatin1String("is")))
        return kvr_BadInformationAnswer;
    try {
        auto byte = [&a](int k) { return uint8_t(HexAt(a, 2 + 2 * k, 2)); };
        FISKvrMode = byte(0);
        const uint8_t err = byte(1);
        // Raw codes above kver_FlashError fall back to kver_None rather than a value outside
        // TKavroError.
        FISKvrErr = err <= kver_FlashError ? TKavroError(err) : kver_None;
        FISKvrWarn = byte(2);
        // Big-endian pairs: bytes 0x01 and 0x2C give 300.
        FISTasksTime = uint16_t(byte(3) << 8 | byte(4));
        FISActiveTask = uint16_t(byte(5) << 8 | byte(6));
        FISFlagActiveTask = byte(7);
        FISKvrTime = uint32_t(byte(12)) << 24 | uint32_t(byte(13)) << 16 | uint32_t(byte(14)) << 8 | byte(15);
        FISUsedDataMem = int8_t(byte(16));
        FISUsedCodeMem = int8_t(byte(17));
        // Only the 40-character answer carries byte 18; -1 marks it absent.
        FISUsedRetentiveDataMem = a.size() == 40 ? int8_t(byte(18)) : int8_t(-1);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::RefreshIS:" << CurrentExceptionText();
        return kvr_BadInformationAnswer;
    }
    return 0;
}

// Needs an open connection. After "GZ" it sleeps FResetWaitTime, then closes and reopens until
// OpenConnection returns 0 or FResetReopenTime has passed since the first try, pausing 20 ms
// between tries. Three CheckConnection calls follow, and the device's ErrorCode is the result.
int16_t TKavroPC::Reset() {
    if (FDevice->ConnectionState() != kvcs_Connected)
        return kvr_Failed;
    try {
        if (int16_t r = SendString(QStringLiteral("GZ"), QString()))
            return r;
        SleepMilliseconds(FResetWaitTime);
        const int64_t start = MonotonicMilliseconds();
        for (;;) {
            FDevice->CloseConnection();
            if (FDevice->OpenConnection() == 0)
                break;
            if (MonotonicMilliseconds() - start >= FResetReopenTime)
                break;
            SleepMilliseconds(20); // a refused connect returns at once
        }
        if (FDevice->ConnectionState() != kvcs_Connected)
            return FDevice->ErrorCode();
        for (int i = 0; i < 3; ++i)
            FDevice->CheckConnection();
        return FDevice->ErrorCode();
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::Reset:" << CurrentExceptionText();
        return kvr_Failed;
    }
}

// Sends "GR" only when connected; otherwise it returns kvr_Failed without sending.
int16_t TKavroPC::Run() {
    if (FDevice->ConnectionState() != kvcs_Connected)
        return kvr_Failed;
    try {
        return SendString(QStringLiteral("GR"), QString());
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::Run:" << CurrentExceptionText();
        return kvr_Failed;
    }
}

int16_t TKavroPC::LoadSymbolsFromTarget() {
    bool ok = false;
    try {
        // Parsing is tried only when "UA" succeeded. A failure records kvr_SymbolsUploadFailed in
        // FErrCode and FErrMsg; success leaves them as they were.
        ok =
            SendString(QStringLiteral("UA"), QString()) == 0 && FSymbolsManager->LoadFromString(GetKvrAnsw());
    } catch (...) {
        qCWarning(lcLink).noquote() << "TKavroPC::LoadSymbolsFromTarget:" << CurrentExceptionText();
        ok = false;
    }
    if (!ok) {
        FErrCode = kvr_SymbolsUploadFailed;
        FErrMsg = QStringLiteral("Unable to get symbols from target");
        return kvr_SymbolsUploadFailed;
    }
    return 0;
}

int16_t TKavroPC::LoadSymbolsFromFile(const QString& FileName) {
    // Maps the manager's bool to kvr_Success or kvr_Failed; the manager is cleared even when the
    // file cannot be read.
    return FSymbolsManager->LoadFromFile(FileName) ? kvr_Success : kvr_Failed;
}
