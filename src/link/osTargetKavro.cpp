/*
 * Implements one board connection on top of TKavroPC. Connect opens the link, checks the board's
 * status and reads its identity from the IB, IL and IG answers. LoadSymbols walks a small state
 * machine: the given file, then a checksum check, then the cache file or an upload from the board,
 * then the OnCheckSymbols validation. Every symbol read or write checks the connection state and
 * the argument shapes, runs the TKavroPC call through Retry, and ends in Finish, which stores the
 * error code and sets the state to Error or Connected. The typed overloads wrap or unwrap a
 * TJzwVariant and forward to the variant forms.
 */
#include "osTargetKavro.h"

#include "osLinkLog.h"
#include "osSignals.h"
#include "osSysUtils.h"
#include "osTranslate.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool IsText(const TSymbolArg& a) {
    return std::holds_alternative<QString>(a);
}
bool IsInt32(const TSymbolArg& a) {
    return std::holds_alternative<int32_t>(a);
}
const QString& Text(const TSymbolArg& a) {
    return std::get<QString>(a);
}
int32_t Int(const TSymbolArg& a) {
    if (const int32_t* v = std::get_if<int32_t>(&a))
        return *v;
    // An int64_t argument keeps only its low 32 bits, so 4294967301 (2^32 + 5) gives 5 and -1
    // stays -1. A QString argument makes std::get throw, so callers run ArgsFit first.
    return int32_t(uint32_t(uint64_t(std::get<int64_t>(a)))); // the low 32 bits
}

// Checks how many arguments a shape needs and of which kinds: a name, then an index, then a count.
// CountMay64 lets only the ArrayRange count be int64_t, and SetValues is the one caller that sets
// it. A type not in the switch gives false.
bool ArgsFit(TSymbolType Type, const TSymbolArgs& a, bool CountMay64 = false) {
    switch (Type) {
    case jsyt_Simple:
        return a.size() == 1 && IsText(a[0]);
    case jsyt_Array:
        return a.size() == 2 && IsText(a[0]) && IsInt32(a[1]);
    case jsyt_ArrayRange:
        return a.size() == 3 && IsText(a[0]) && IsInt32(a[1]) &&
               (IsInt32(a[2]) || (CountMay64 && std::holds_alternative<int64_t>(a[2])));
    case jsyt_Device:
        return a.size() == 2 && IsText(a[0]) && IsText(a[1]);
    }
    return false;
}

// Sets how many elements go into one WriteArrayRng piece for each type: 191 bytes, 95 words, 47
// longs or singles, or 23 doubles. Each piece therefore holds at most 191 bytes of data. Any other
// type gives 0.
int ChunkSize(TJzwSymbolType Type) {
    switch (Type) {
    case symtp_Byte:
        return 191;
    case symtp_Word:
        return 95;
    case symtp_Long:
    case symtp_Single:
        return 47;
    case symtp_Double:
        return 23;
    default:
        return 0;
    }
}

// Copies src[from, from+n) into dst. The caller must keep from+n within src.size(), because no
// range check is done here.
template <class T> void Slice(const std::vector<T>& src, size_t from, size_t n, std::vector<T>& dst) {
    dst.assign(src.begin() + qsizetype(from), src.begin() + qsizetype(from + n));
}

// Builds a system-group scalar with HasData set and only the field for Type filled, after a cast.
// A type not in the switch leaves every value field at its default.
template <class T> TJzwVariant WrapScalar(TJzwSymbolType Type, T Value) {
    TJzwVariant v;
    v.HasData = true;
    v.SymbolType = Type;
    v.SymbolGroup = symgr_System;
    switch (Type) {
    case symtp_Flag:
        v.F = bool(Value);
        break;
    case symtp_Byte:
        v.B = int8_t(Value);
        break;
    case symtp_Word:
        v.W = int16_t(Value);
        break;
    case symtp_Long:
        v.L = int32_t(Value);
        break;
    case symtp_Single:
        v.S = float(Value);
        break;
    case symtp_Double:
        v.D = double(Value);
        break;
    }
    return v;
}
} // namespace

// The cache path is taken from GetTempFolder as given, without the trailing-slash handling of
// SetCachePath.
TTargetKavro::TTargetKavro()
    : FCachePath(GetTempFolder()), FKavroPC(std::make_unique<TKavroPC>()),
      FTargetDeviceName(ZTr("Target Kavro")) {
    FApplicationInfo.Init();
}

// Disconnect must run before FKavroPC is released because it calls CloseCom on it. It may still
// fire OnConnectionStateChange during destruction.
TTargetKavro::~TTargetKavro() {
    Disconnect();
    FKavroPC.reset();
}

// Strips trailing slashes and then appends exactly one, so "/var/cache//" becomes "/var/cache/".
// An empty value stays empty, and GetSymbolsCacheFileName treats that as having no cache.
void TTargetKavro::SetCachePath(const QString& Value) {
    QString path = Value;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    FCachePath = path.isEmpty() ? QString() : path + QLatin1Char('/');
}

// The message is rebuilt only when the code changes. A repeated code keeps the earlier text, even
// if FTargetDeviceName has changed since.
void TTargetKavro::SetError(int Code) {
    if (Code != FErrorCode)
        FErrorMessage = ZTr(KavroCodeText(Code)).replace(QLatin1String("%s"), FTargetDeviceName);
    FErrorCode = Code;
}

// Listeners hear only real changes, so setting the same state twice fires the event once.
void TTargetKavro::SetConnectionState(TConnectionState State) {
    if (State == FConnectionState)
        return;
    FConnectionState = State;
    if (OnConnectionStateChange)
        OnConnectionStateChange(this, State);
}

// Translates Text and puts Argument in place of every "%s". Nothing is done when no handler is
// set.
void TTargetKavro::Log(TConnectionPhase Phase, const char* Text, const QString& Argument) {
    if (OnConnectionPhaseLog)
        OnConnectionPhaseLog(this, Phase, ZTr(Text).replace(QLatin1String("%s"), Argument));
}

void TTargetKavro::Log(TConnectionPhase Phase, const char* Text) {
    Log(Phase, Text, FTargetDeviceName);
}

// The error is reset before the FConnected check, so a second Connect call reports success and
// leaves the state alone.
void TTargetKavro::Connect() {
    SetError(kvr_Success);
    if (FConnected)
        return;
    SetConnectionState(cncs_Connecting);
    Log(cncp_Information, "Opening connection with %s...");
    if (FKavroPC->OpenConnection() != 0) {
        Log(cncp_Error, "Unable to get connection with %s...");
        SetError(kvr_NoConnection);
        SetConnectionState(cncs_Disconnected);
        return;
    }
    Log(cncp_Information, "Checking connection with %s...");
    if (FKavroPC->RefreshIS() != 0) {
        // The open succeeded, so it is closed again before the failure is reported.
        FKavroPC->CloseCom();
        Log(cncp_Error, "Unable to get connection with %s...");
        SetError(kvr_NoConnection);
        SetConnectionState(cncs_Disconnected);
        return;
    }
    // The identity is read before FConnected and the Connected state are set, so listeners that
    // see Connected find ApplicationInfo filled. A failed read leaves it at its defaults but does
    // not fail Connect.
    UpdateApplicationInfo();
    Log(cncp_Information, "Connection with %s accomplished.");
    FConnected = true;
    SetConnectionState(cncs_Connected);
}

// Also closes when the state is Error while FConnected is false, because Finish or ConnectionCheck
// can set Error without a Connect.
void TTargetKavro::Disconnect() {
    SetError(kvr_Success);
    if (FConnected || FConnectionState == cncs_Error) {
        Log(cncp_Information, "Closing connection with %s target...");
        FKavroPC->CloseCom();
        FConnected = false;
        SetConnectionState(cncs_Disconnected);
    }
}

// Any nonzero result, kvr_NotConnected included, sets the state to Error. Zero sets it to
// Connected.
int TTargetKavro::ConnectionCheck() {
    int r = IsOpen() ? FKavroPC->CommCheck() : int(kvr_NotConnected);
    SetError(r);
    SetConnectionState(r ? cncs_Error : cncs_Connected);
    return r;
}

// Each answer is a two-letter prefix followed by hex byte pairs. Any failure, including an
// exception thrown by SendString, resets the whole record to its defaults. FApplicationInfo is
// replaced in one step, so a partly read record is never seen.
void TTargetKavro::UpdateApplicationInfo() {
    TApplicationInfo info;
    auto byteAt = [](const QString& a, int k) {
        uint64_t v;
        // Byte k sits at characters 2+2k and 2+2k+1, so k=0 of "ib3F" gives 0x3F. The answer must
        // hold both characters, or the read fails.
        if (!TryHexToUInt64(QStringView(a).mid(2 + 2 * k, 2), v) || 2 + 2 * k + 2 > a.size())
            throw 1;
        return uint32_t(v);
    };
    try {
        if (FKavroPC->SendString(QStringLiteral("IB"), QString()) != 0)
            throw 1;
        QString a = FKavroPC->GetKvrAnsw();
        if (a.size() < 4 || !a.startsWith(QLatin1String("ib")))
            throw 1;
        info.KavroCPUID = int32_t(byteAt(a, 0));

        if (FKavroPC->SendString(QStringLiteral("IL"), QString()) != 0)
            throw 1;
        a = FKavroPC->GetKvrAnsw();
        if (a.size() != 236 || !a.startsWith(QLatin1String("il")))
            throw 1;
        // Bytes 9 to 12 are joined most significant first, so 00 01 02 03 gives 0x00010203. The
        // length of 236 is the prefix plus 117 bytes.
        info.SerialNumber =
            int32_t(byteAt(a, 9) << 24 | byteAt(a, 10) << 16 | byteAt(a, 11) << 8 | byteAt(a, 12));
        info.HardwareID = int32_t(byteAt(a, 52));

        if (FKavroPC->SendString(QStringLiteral("IG"), QString()) != 0)
            throw 1;
        a = FKavroPC->GetKvrAnsw();
        if (a.size() < 16 || !a.startsWith(QLatin1String("ig")))
            throw 1;
        info.Version = int32_t(byteAt(a, 0) << 8 | byteAt(a, 1));
        info.Release = int32_t(byteAt(a, 2) << 8 | byteAt(a, 3));
        info.InterfaceLevel = int32_t(byteAt(a, 4) << 8 | byteAt(a, 5));
        // Every byte from index 6 up to, but not including, the last one becomes one character. A
        // length of 20 gives 9 bytes, so indexes 6 and 7 are used and 8 is skipped. A length of 16
        // or 17 gives 7 bytes and no options.
        if (a.size() > 16) {
            const int bytes = int((a.size() - 2) / 2);
            for (int k = 6; k < bytes - 1; ++k)
                info.Options.append(QChar(ushort(byteAt(a, k))));
        }
        if (FKavroPC->RefreshII() != 0)
            throw 1;
        info.ProjectID = FKavroPC->AppTitle();
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTargetKavro::UpdateApplicationInfo: board information not read:"
                                    << CurrentExceptionText();
        info.Init();
    }
    FApplicationInfo = info;
}

// Works only in the Connected state, not in Error. A failed status refresh also gives -1.
int TTargetKavro::GetKavroMode() {
    if (FConnectionState == cncs_Connected && FKavroPC->RefreshIS() == 0)
        return FKavroPC->ISKvrMode();
    return -1;
}

// An exception from SendString is logged and returned as kvr_Failed. Neither the stored error nor
// the state is touched here.
int TTargetKavro::ExecuteCommand(const QString& Command, const QString& Arguments) {
    try {
        return FKavroPC->SendString(Command, Arguments);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTargetKavro::ExecuteCommand:" << CurrentExceptionText();
        return kvr_Failed;
    }
}

int TTargetKavro::ExtractInfoFromSymbol(const QString& Symbol, TJzwSymbolInfo& Info) const {
    return FKavroPC->SymbolsManager()->ExtractInfoFromSymbol(Symbol, Info);
}

int TTargetKavro::ExtractSymbolsFromReference(const QString& Reference, TJzwReferenceSymbols& Symbols) const {
    return FKavroPC->SymbolsManager()->ExtractSymbolsFromReference(Reference, Symbols);
}

// Needs an existing directory, a connected device and freshly read checksums. The name is
// "<path><source>-<symbols>-<configuration>-<code>.dat" with each checksum in hex, so any change
// on the board leads to another file.
QString TTargetKavro::GetSymbolsCacheFileName() {
    if (FCachePath.isEmpty() || !QFileInfo(FCachePath).isDir())
        return QString();
    if (FKavroPC->Device()->ConnectionState() != kvcs_Connected || FKavroPC->RefreshIA() != 0)
        return QString();
    return FCachePath + QStringLiteral("%1-%2-%3-%4.dat")
                            .arg(LongToHex(FKavroPC->CpuCksSource()), LongToHex(FKavroPC->CpuCksSymbol()),
                                 LongToHex(FKavroPC->CpuCksConfiguration()),
                                 LongToHex(FKavroPC->CpuCksCode()));
}

// With no cache name nothing is saved and no error is raised.
void TTargetKavro::SaveSymbolsCacheFile() {
    const QString name = GetSymbolsCacheFileName();
    if (!name.isEmpty())
        FKavroPC->SymbolsManager()->SaveSymbolsCachedFile(name);
}

// Steps run until Done, and the result is FErrorCode. For example, a file that cannot be read with
// TryLoadFromTarget set leads to CacheOrUpload, then to the cache file if it exists and loads, and
// then to Validate.
int TTargetKavro::LoadSymbols(const QString& FileName, bool TryLoadFromTarget) {
    enum { Start, CheckFile, CacheOrUpload, Validate, Done } step = Start;
    const QString shortName = QFileInfo(FileName.trimmed()).fileName();
    SetError(kvr_Success);
    while (step != Done) {
        switch (step) {
        case Start:
            if (!FileName.trimmed().isEmpty()) {
                Log(cncp_Information, "Loading symbols from file \"%s\" !", shortName);
                if (FKavroPC->LoadSymbolsFromFile(FileName.trimmed()) != 0) {
                    if (!TryLoadFromTarget) {
                        Log(cncp_Error, "Unable to load symbols from file \"%s\" !", shortName);
                        SetError(kvr_SymbolsFileUnreadable);
                        step = Done;
                    } else {
                        Log(cncp_Warning,
                            "Unable to read \"%s\" file so symbols will be uploaded from target !",
                            shortName);
                        step = CacheOrUpload;
                    }
                } else {
                    Log(cncp_Information, "Symbols file found and loaded !");
                    step = CheckFile;
                }
            } else if (!TryLoadFromTarget) {
                Log(cncp_Error, "Unable to load symbols !");
                SetError(kvr_NoSymbols);
                step = Done;
            } else {
                step = CacheOrUpload;
            }
            break;
        case CheckFile:
            Log(cncp_Information, "Checking checksums validity...");
            if (FKavroPC->RefreshIA() != 0) {
                Log(cncp_Error, "Unable to get checksums from %s !");
                SetError(kvr_NoChecksums);
                step = Done;
            } else if (KvrConfigChecksum() == PCConfigChecksum() &&
                       KvrSymbolsChecksum() == PCSymbolsChecksum()) {
                Log(cncp_Information, "Symbols loaded and checked !");
                step = Validate;
            } else if (!TryLoadFromTarget) {
                Log(cncp_Error, "Loaded symbols don't match symbols on %s !");
                SetError(kvr_SymbolsMismatch);
                step = Done;
            } else {
                Log(cncp_Warning,
                    "Checksums in \"%s\" file do not match target so symbols will be uploaded from target !",
                    shortName);
                step = CacheOrUpload;
            }
            break;
        case CacheOrUpload: {
            const QString cache = GetSymbolsCacheFileName();
            if (!cache.isEmpty() && QFileInfo::exists(cache)) {
                Log(cncp_Information, "Loading symbols from cached file !");
                // A cache file that fails to load falls through to the upload below instead of
                // ending with an error.
                if (FKavroPC->LoadSymbolsFromFile(cache) == 0) {
                    step = Validate;
                    break;
                }
            }
            Log(cncp_Information, "Uploading symbols from %s...");
            if (FKavroPC->LoadSymbolsFromTarget() != 0) {
                Log(cncp_Error, "Unable to get symbols from %s !");
                SetError(kvr_SymbolsUploadFailed);
                step = Done;
                break;
            }
            Log(cncp_Information, "Symbols uploaded from %s !");
            // The upload is saved under the board's current checksums, so the next load with the
            // same board can use the cache.
            SaveSymbolsCacheFile();
            step = Validate;
            break;
        }
        case Validate: {
            Log(cncp_Information, "Checking symbols validity...");
            bool valid = true;
            // The handler may clear valid. With no handler the symbols count as valid.
            if (OnCheckSymbols)
                OnCheckSymbols(this, valid);
            if (valid) {
                Log(cncp_Information, "Symbols checked and validated !");
            } else {
                Log(cncp_Error, "Found invalids symbols on %s !");
                SetError(kvr_InvalidSymbols);
            }
            step = Done;
            break;
        }
        case Done:
            break;
        }
    }
    return FErrorCode;
}

// Runs Operation up to FAttempts times and stops at the first zero. It returns the last result, so
// with 3 attempts the codes 5, 5, 0 give 0.
int TTargetKavro::Retry(const std::function<int()>& Operation) {
    int r = 1;
    for (int i = 0; i < FAttempts; ++i) {
        r = Operation();
        if (r == 0)
            break;
    }
    return r;
}

// Every value access ends here. A zero result moves an Error state back to Connected, and a
// nonzero one sets Error.
int TTargetKavro::Finish(int Result) {
    SetError(Result);
    SetConnectionState(Result ? cncs_Error : cncs_Connected);
    return Result;
}

// The checks run in this order: connection, then shape, then arguments. Ranges belong to
// GetValues. The default branch serves jsyt_Device, the only shape left after these checks.
int TTargetKavro::GetValue(TSymbolType SymbolType, TJzwVariant& Value, const TSymbolArgs& Args) {
    if (!IsOpen())
        return Finish(kvr_NotConnected);
    if (SymbolType == jsyt_ArrayRange)
        return Finish(kvr_InvalidSymbolType);
    if (!ArgsFit(SymbolType, Args))
        return Finish(kvr_InvalidArguments);
    return Finish(Retry([&]() -> int {
        switch (SymbolType) {
        case jsyt_Simple:
            return FKavroPC->ReadSimple(Text(Args[0]), Value);
        case jsyt_Array:
            return FKavroPC->ReadArray(Text(Args[0]), Int(Args[1]), Value);
        default:
            return FKavroPC->ReadDevice(Text(Args[0]), Text(Args[1]), Value);
        }
    }));
}

int TTargetKavro::SetValue(TSymbolType SymbolType, const TJzwVariant& Value, const TSymbolArgs& Args) {
    if (!IsOpen())
        return Finish(kvr_NotConnected);
    if (SymbolType == jsyt_ArrayRange)
        return Finish(kvr_InvalidSymbolType);
    if (!ArgsFit(SymbolType, Args))
        return Finish(kvr_InvalidArguments);
    return Finish(Retry([&]() -> int {
        switch (SymbolType) {
        case jsyt_Simple:
            return FKavroPC->WriteSimple(Text(Args[0]), Value);
        case jsyt_Array:
            return FKavroPC->WriteArray(Text(Args[0]), Int(Args[1]), Value);
        default:
            return FKavroPC->WriteDevice(Text(Args[0]), Text(Args[1]), Value);
        }
    }));
}

// ArgsFit is called without CountMay64, so the count must be an int32_t here.
int TTargetKavro::GetValues(TSymbolType SymbolType, TJzwVariant& Values, const TSymbolArgs& Args) {
    if (!IsOpen())
        return Finish(kvr_NotConnected);
    if (SymbolType != jsyt_ArrayRange)
        return Finish(kvr_InvalidSymbolType);
    if (!ArgsFit(SymbolType, Args))
        return Finish(kvr_InvalidArguments);
    return Finish(Retry(
        [&]() -> int { return FKavroPC->ReadArrayRng(Text(Args[0]), Int(Args[1]), Int(Args[2]), Values); }));
}

// Unlike GetValues, this splits the range into pieces of ChunkSize elements and writes each piece
// with its own retries.
int TTargetKavro::SetValues(TSymbolType SymbolType, const TJzwVariant& Values, const TSymbolArgs& Args) {
    if (!IsOpen())
        return Finish(kvr_NotConnected);
    if (SymbolType != jsyt_ArrayRange)
        return Finish(kvr_InvalidSymbolType);
    if (!Values.HasData || Values.SymbolType == symtp_Flag || !ArgsFit(SymbolType, Args, true))
        return Finish(kvr_InvalidArguments);
    // The count may arrive as int64_t, but Int keeps its low 32 bits.
    const QString name = Text(Args[0]);
    const int32_t firstGiven = Int(Args[1]);
    int32_t first = firstGiven;
    int64_t count = Int(Args[2]);
    // A count beyond the values given would send what is not there.
    if (count < 0 || uint64_t(count) > Values.ArrayLength())
        return Finish(kvr_InvalidArguments);
    TJzwSymbolInfo info;
    if (ExtractInfoFromSymbol(name, info) != 0 || !IsArrayGroup(info.DataGroup) ||
        info.DataType == symtp_Flag)
        return Finish(kvr_Failed);
    // The piece size follows the symbol's own type, not the type of the values given.
    const int chunk = ChunkSize(info.DataType);
    int r = 0;
    // For 100 longs starting at index 10, the pieces are (10,47), (57,47) and (104,6), taken from
    // offsets 0, 47 and 94. The loop stops at the first piece that still fails after its retries,
    // and the pieces already written stay written.
    while (count > 0 && r == 0) {
        const int32_t n = int32_t(qMin<int64_t>(chunk, count));
        const size_t from = size_t(first - firstGiven);
        TJzwVariant part;
        part.HasData = true;
        part.SymbolType = Values.SymbolType;
        part.SymbolGroup = Values.SymbolGroup;
        // Only the vector that matches Values.SymbolType is sliced. Any other type sends an empty
        // piece.
        switch (Values.SymbolType) {
        case symtp_Byte:
            Slice(Values.A_B, from, size_t(n), part.A_B);
            break;
        case symtp_Word:
            Slice(Values.A_W, from, size_t(n), part.A_W);
            break;
        case symtp_Long:
            Slice(Values.A_L, from, size_t(n), part.A_L);
            break;
        case symtp_Single:
            Slice(Values.A_S, from, size_t(n), part.A_S);
            break;
        case symtp_Double:
            Slice(Values.A_D, from, size_t(n), part.A_D);
            break;
        default:
            break;
        }
        r = Retry([&]() -> int { return FKavroPC->WriteArrayRng(name, first, n, part); });
        first += n;
        count -= n;
    }
    return Finish(r);
}

namespace {
// The read goes through GetValue, so its Finish has already run. A conversion failure returns
// kvr_ConversionError while ErrorCode stays at success.
template <class T> int ReadTyped(TTargetKavro& t, TSymbolType st, T& out, const TSymbolArgs& a) {
    TJzwVariant v;
    int r = t.GetValue(st, v, a);
    if (r == 0 && !v.Normalized(out))
        return kvr_ConversionError;
    return r;
}
template <class T> int ReadTypedArray(TTargetKavro& t, TSymbolType st, T& out, const TSymbolArgs& a) {
    TJzwVariant v;
    int r = t.GetValues(st, v, a);
    if (r == 0 && !v.Normalized(out))
        return kvr_ConversionError;
    return r;
}
// The vector is chosen by element type at compile time. Every type other than the three integer
// types goes into A_D.
template <class T> TJzwVariant WrapArray(TJzwSymbolType Type, const std::vector<T>& Values) {
    TJzwVariant v;
    v.HasData = true;
    v.SymbolType = Type;
    v.SymbolGroup = symgr_ArrSys;
    if constexpr (std::is_same_v<T, int8_t>)
        v.A_B = Values;
    else if constexpr (std::is_same_v<T, int16_t>)
        v.A_W = Values;
    else if constexpr (std::is_same_v<T, int32_t>)
        v.A_L = Values;
    else
        v.A_D = Values;
    return v;
}
} // namespace

int TTargetKavro::GetValue(TSymbolType t, int8_t& v, const TSymbolArgs& a) {
    return ReadTyped(*this, t, v, a);
}
int TTargetKavro::GetValue(TSymbolType t, double& v, const TSymbolArgs& a) {
    return ReadTyped(*this, t, v, a);
}
int TTargetKavro::GetValue(TSymbolType t, bool& v, const TSymbolArgs& a) {
    return ReadTyped(*this, t, v, a);
}
int TTargetKavro::GetValue(TSymbolType t, int32_t& v, const TSymbolArgs& a) {
    return ReadTyped(*this, t, v, a);
}
int TTargetKavro::GetValue(TSymbolType t, float& v, const TSymbolArgs& a) {
    return ReadTyped(*this, t, v, a);
}
int TTargetKavro::GetValue(TSymbolType t, int16_t& v, const TSymbolArgs& a) {
    return ReadTyped(*this, t, v, a);
}
int TTargetKavro::GetValues(TSymbolType t, JZW_BYTE_DynArray& v, const TSymbolArgs& a) {
    return ReadTypedArray(*this, t, v, a);
}
int TTargetKavro::GetValues(TSymbolType t, JZW_WORD_DynArray& v, const TSymbolArgs& a) {
    return ReadTypedArray(*this, t, v, a);
}
int TTargetKavro::GetValues(TSymbolType t, JZW_LONG_DynArray& v, const TSymbolArgs& a) {
    return ReadTypedArray(*this, t, v, a);
}
int TTargetKavro::GetValues(TSymbolType t, JZW_DOUBLE_DynArray& v, const TSymbolArgs& a) {
    return ReadTypedArray(*this, t, v, a);
}
// Each C++ type maps to one symbol type: int8_t to Byte, int16_t to Word, int32_t to Long, float
// to Single, double to Double and bool to Flag.
int TTargetKavro::SetValue(TSymbolType t, int8_t v, const TSymbolArgs& a) {
    return SetValue(t, WrapScalar(symtp_Byte, v), a);
}
int TTargetKavro::SetValue(TSymbolType t, bool v, const TSymbolArgs& a) {
    return SetValue(t, WrapScalar(symtp_Flag, v), a);
}
int TTargetKavro::SetValue(TSymbolType t, double v, const TSymbolArgs& a) {
    return SetValue(t, WrapScalar(symtp_Double, v), a);
}
int TTargetKavro::SetValue(TSymbolType t, int32_t v, const TSymbolArgs& a) {
    return SetValue(t, WrapScalar(symtp_Long, v), a);
}
int TTargetKavro::SetValue(TSymbolType t, float v, const TSymbolArgs& a) {
    return SetValue(t, WrapScalar(symtp_Single, v), a);
}
int TTargetKavro::SetValue(TSymbolType t, int16_t v, const TSymbolArgs& a) {
    return SetValue(t, WrapScalar(symtp_Word, v), a);
}
// Arrays have byte, word, long and double forms only. A bool array cannot be built, and SetValues
// refuses Flag.
int TTargetKavro::SetValues(TSymbolType t, const JZW_BYTE_DynArray& v, const TSymbolArgs& a) {
    return SetValues(t, WrapArray(symtp_Byte, v), a);
}
int TTargetKavro::SetValues(TSymbolType t, const JZW_DOUBLE_DynArray& v, const TSymbolArgs& a) {
    return SetValues(t, WrapArray(symtp_Double, v), a);
}
int TTargetKavro::SetValues(TSymbolType t, const JZW_LONG_DynArray& v, const TSymbolArgs& a) {
    return SetValues(t, WrapArray(symtp_Long, v), a);
}
int TTargetKavro::SetValues(TSymbolType t, const JZW_WORD_DynArray& v, const TSymbolArgs& a) {
    return SetValues(t, WrapArray(symtp_Word, v), a);
}
