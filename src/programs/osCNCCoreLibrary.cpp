/*
 * Wraps the CNC core library's compiler and interpolator calls for the rest of the program. Every
 * call goes through a table of function pointers that starts as the library's own exports and can
 * be replaced with SetCNCCoreLibraryApi. Each wrapper turns Qt strings into byte arrays that live
 * for the length of the call: program text goes through the ANSI codec and paths through Qt's
 * file-name encoding. Returned C strings are turned back into QString. Axis, cartesian and
 * trespass records are copied into the library's structs before a call and back afterwards. Two
 * table entries, buffer release and in-place load, are checked for null before use.
 */
#include "osCNCCoreLibrary.h"
#include "cnccore.h"
#include "osAnsiText.h"
#include "osMemoryHints.h"
#include "osNumberFormat.h"
#include "osProgramsLog.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <tuple>

namespace {

// A function-local static is built on first use, so the table holds the library's exports before
// any wrapper reads it, whatever order the program's statics start in.
TCNCCoreLibraryApi& CurrentApi() {
    static TCNCCoreLibraryApi api = CNCCoreLibraryDefaultApi();
    return api;
}

// The library reads a NUL-terminated text: never hand it a null pointer.
const char* Bytes(const QByteArray& data) {
    return data.constData();
}

// Our records and the library's hold the same numbers in the same order; copying
// them field by field keeps each side's type its own. Outputs start from the
// caller's values, so what the library leaves alone stays as it was.
ZcAxesData ToLibrary(const TCNCAxesData& d) {
    return {d.Data[0], d.Data[1], d.Data[2], d.Data[3], d.Data[4], d.Data[5]};
}
void FromLibrary(const ZcAxesData& z, TCNCAxesData& d) {
    d.Data = {z.x, z.y, z.z, z.a, z.b, z.c};
}
ZcCartesianData ToLibrary(const TCNCCartesianData& d) {
    return {d.Data[0], d.Data[1], d.Data[2]};
}
void FromLibrary(const ZcCartesianData& z, TCNCCartesianData& d) {
    d.Data = {z.x, z.y, z.z};
}
ZcAxesTrespassed ToLibrary(const TCNCAxesTrespassed& d) {
    return {d.Data[0], d.Data[1], d.Data[2], d.Data[3], d.Data[4], d.Data[5]};
}
void FromLibrary(const ZcAxesTrespassed& z, TCNCAxesTrespassed& d) {
    d.Data = {z.x, z.y, z.z, z.a, z.b, z.c};
}

} // namespace

// Fills each entry from the library's exported functions. Besides seeding the current table, this
// gives a caller the original entries back after a replacement table has been installed.
TCNCCoreLibraryApi CNCCoreLibraryDefaultApi() {
    TCNCCoreLibraryApi a;
    a.CompilerInit = ZelvaneCncCompilerInit;
    a.CompilerSetParameter = ZelvaneCncCompilerSetParameter;
    a.CompilerSetGcodeNamedParameter = ZelvaneCncCompilerSetGcodeNamedParameter;
    a.CompilerSetUserMacroDirectory = ZelvaneCncCompilerSetUserMacroDirectory;
    a.CompilerCompileFromFile = ZelvaneCncCompilerCompileFromFile;
    a.CompilerAbortCompilation = ZelvaneCncCompilerAbortCompilation;
    a.CompilerGetCanonCmdBuffer = ZelvaneCncCompilerGetCanonCmdBuffer;
    a.CompilerReleaseCanonCmdBuffer = ZelvaneCncCompilerReleaseCanonCmdBuffer;
    a.CompilerWriteCanonCmdBufferToFile = ZelvaneCncCompilerWriteCanonCmdBufferToFile;
    a.CompilerGetErrorInfoEvo = ZelvaneCncCompilerGetErrorInfoEvo;
    a.CompilerGetCanonLayerErrorCode = ZelvaneCncCompilerGetCanonLayerErrorCode;
    a.CompilerGetUserCompileTimeErrorMessage = ZelvaneCncCompilerGetUserCompileTimeErrorMessage;
    a.CompilerGetEndLineNumber = ZelvaneCncCompilerGetEndLineNumber;
    a.CompilerGetFirstCommandId = ZelvaneCncCompilerGetFirstCommandId;
    a.CompilerGetExternalDataCmdCount = ZelvaneCncCompilerGetExternalDataCmdCount;
    a.CompilerGetExternalDataRequestInfo = ZelvaneCncCompilerGetExternalDataRequestInfo;
    a.CompilerAddRuntimeDataInfo = ZelvaneCncCompilerAddRuntimeDataInfo;
    a.CompilerSetAutoremoveRuntimeData = ZelvaneCncCompilerSetAutoremoveRuntimeData;
    a.CompilerGetGcodeParameter = ZelvaneCncCompilerGetGcodeParameter;
    a.CompilerGetLastTargetPosition = ZelvaneCncCompilerGetLastTargetPosition;
    a.CompilerGetMessage = ZelvaneCncCompilerGetMessage;
    a.CompilerGetMediaPath = ZelvaneCncCompilerGetMediaPath;
    a.CompilerGetVersion = ZelvaneCncCompilerGetVersion;
    a.InterpolatorGetHandle = ZelvaneCncGetHandle;
    a.InterpolatorFreeHandle = ZelvaneCncFreeHandle;
    a.LinkCompilerAndInterpolator = ZelvaneCncLinkCompilerAndInterpolator;
    a.InterpolatorAllParametersSet = ZelvaneCncAllParametersSet;
    a.InterpolatorSetParam = ZelvaneCncSetParam;
    a.InterpolatorGetParam = ZelvaneCncGetParam;
    a.InterpolatorSendCmd = ZelvaneCncSendCmd;
    a.InterpolatorLoadCanonArray = ZelvaneCncLoadCanonArray;
    a.InterpolatorLoadCanonArrayInPlace = ZelvaneCncLoadCanonArrayInPlace;
    a.InterpolatorSetInitialPosition = ZelvaneCncSetInitialPosition;
    a.InterpolatorUpdate = ZelvaneCncUpdate;
    a.InterpolatorUpdateCartesian = ZelvaneCncUpdateCartesian;
    a.InterpolatorGetBlockArgs = ZelvaneCncGetBlockArgs;
    a.InterpolatorCanonGetNextCmd = ZelvaneCncCanonGetNextCmd;
    a.InterpolatorGetReachedMaximum = ZelvaneCncGetReachedMaximum;
    a.InterpolatorGetTrespassedBoundsInfo = ZelvaneCncGetTrespassedBoundsInfo;
    a.InterpolatorGetTrespassedDynamicsInfo = ZelvaneCncGetTrespassedDynamicsInfo;
    a.InterpolatorGetToolPathLength = ZelvaneCncGetToolPathLength;
    a.InterpolatorGetErrorInfo = ZelvaneCncGetErrorInfo;
    return a;
}

// Every wrapper below fetches the table through this on each call, so a table put in by
// SetCNCCoreLibraryApi takes effect from the next call onward.
const TCNCCoreLibraryApi& CNCCoreLibraryApi() {
    return CurrentApi();
}

// Copies the whole table in and returns the one it replaced, so the caller can restore it with a
// second call.
TCNCCoreLibraryApi SetCNCCoreLibraryApi(const TCNCCoreLibraryApi& Api) {
    TCNCCoreLibraryApi old = CurrentApi();
    CurrentApi() = Api;
    return old;
}

// The library takes compiler parameters as text, so a flag is sent as the digit 1 or 0.
QString CompilerParameterBooleanText(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

QString CompilerParameterIntegerText(int32_t Value) {
    return QString::number(Value);
}

// Infinities become INF or -INF. Finite values are written with six decimals and then trimmed:
// 2.500000 becomes 2.5, and 3.000000 becomes 3 once the bare dot goes too.
QString CompilerParameterRealText(double Value) {
    if (std::isinf(Value))
        return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = FormatFixed(Value, 6);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype end = text.size();
        // Strips trailing zeros but stops at the first digit after the dot; the next step decides
        // whether that last place goes as well.
        while (end > dot + 1 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        // Only the dot is left after the zeros, so the value is whole and the dot is dropped with
        // them.
        if (end == dot + 1)
            --end;
        text.truncate(end);
    }
    // A value that rounds to zero keeps no sign.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QByteArray CNCCoreAnsiText(const QString& Text) {
    // The program files' codec, so a text read from a program reaches the library as
    // the same bytes.
    return AnsiTextToBytesReplacing(Text);
}

// A null pointer yields an empty string. Otherwise the text runs up to its first NUL and is
// decoded with the same codec CNCCoreAnsiText encodes with.
QString CNCCoreAnsiToString(const char* Text) {
    if (!Text)
        return QString();
    return AnsiBytesToText(QByteArray(Text, qsizetype(std::strlen(Text))));
}

// Paths use Qt's file-name encoding rather than the program codec, so the library is given the
// same bytes Qt would use to open the file.
QByteArray CNCCoreFileName(const QString& FileName) {
    return QFile::encodeName(FileName);
}

// The inverse of CNCCoreFileName; a null pointer gives an empty string.
QString CNCCoreFileNameToString(const char* Text) {
    return Text ? QFile::decodeName(Text) : QString();
}

int32_t CompilerInit(const QString& ParametersFile, const QString& ToolsFile, const QString& MacrosFolder,
                     const QString& CanonDumpFile, const QString& ErrorFile, uint32_t AxesMask) {
    // The five encoded names are held in named locals because Bytes hands out pointers into them;
    // they must outlive the library call.
    const QByteArray p = CNCCoreFileName(ParametersFile), t = CNCCoreFileName(ToolsFile),
                     m = CNCCoreFileName(MacrosFolder), c = CNCCoreFileName(CanonDumpFile),
                     e = CNCCoreFileName(ErrorFile);
    return CNCCoreLibraryApi().CompilerInit(Bytes(p), Bytes(t), Bytes(m), Bytes(c), Bytes(e), AxesMask);
}

int32_t CompilerSetParameter(const QString& Name, int32_t Kind, const QString& Value) {
    // Name and value both go through the program codec, so a parameter text taken from a program
    // reaches the library byte for byte.
    const QByteArray n = CNCCoreAnsiText(Name), v = CNCCoreAnsiText(Value);
    return CNCCoreLibraryApi().CompilerSetParameter(Bytes(n), Kind, Bytes(v));
}

int32_t CompilerSetGcodeNamedParameter(const QString& Name, uint8_t Type, double Value) {
    const QByteArray n = CNCCoreAnsiText(Name);
    return CNCCoreLibraryApi().CompilerSetGcodeNamedParameter(Bytes(n), Type, Value);
}

int32_t CompilerSetUserMacroDirectory(const QString& Folder) {
    const QByteArray f = CNCCoreFileName(Folder);
    return CNCCoreLibraryApi().CompilerSetUserMacroDirectory(Bytes(f));
}

int32_t CompilerCompileFromFile(const QString& FileName, bool BlockDelete, uint32_t StartLine) {
    const QByteArray f = CNCCoreFileName(FileName);
    return CNCCoreLibraryApi().CompilerCompileFromFile(Bytes(f), BlockDelete ? 1u : 0u, StartLine);
}

int32_t CompilerAbortCompilation() {
    return CNCCoreLibraryApi().CompilerAbortCompilation();
}

bool CompilerGetCanonCmdBuffer(std::vector<int32_t>& Buffer) {
    // Cleared first, so a false result always leaves the caller with an empty buffer.
    Buffer.clear();
    int32_t count = 0;
    const int32_t* data = CNCCoreLibraryApi().CompilerGetCanonCmdBuffer(&count);
    // A null pointer or a count of zero or less means there is no buffer to copy.
    if (!data || count <= 0)
        return false;
    // A large program's copy lands in memory never touched: huge pages fault far less.
    Buffer.reserve(size_t(count));
    // The advice is given after reserve has allocated but before assign writes the data, so the
    // pages are first touched under the new advice.
    AdviseHugePages(Buffer.data(), Buffer.capacity() * sizeof(int32_t));
    Buffer.assign(data, data + count);
    return true;
}

// Returns a span into memory the library holds, with no copy. An empty span stands for the same
// no-buffer cases CompilerGetCanonCmdBuffer reports as false.
std::span<const int32_t> CompilerCanonCmdBufferView() {
    int32_t count = 0;
    const int32_t* data = CNCCoreLibraryApi().CompilerGetCanonCmdBuffer(&count);
    if (!data || count <= 0)
        return {};
    return {data, size_t(count)};
}

void CompilerReleaseCanonCmdBuffer() {
    // The release entry may be null in the table, and then nothing is called.
    if (const auto release = CNCCoreLibraryApi().CompilerReleaseCanonCmdBuffer)
        release();
}

int32_t CompilerWriteCanonCmdBufferToFile(const QString& FileName) {
    const QByteArray f = CNCCoreFileName(FileName);
    return CNCCoreLibraryApi().CompilerWriteCanonCmdBufferToFile(Bytes(f));
}

int32_t CompilerGetErrorInfoEvo(int32_t& Code, int32_t& Line, int32_t& FileLine, int32_t BufferLength,
                                QString& FileName) {
    // One spare NUL so that a library filling every byte still ends the text.
    QByteArray buffer(qMax<int32_t>(BufferLength, 0) + 1, '\0');
    const int32_t result =
        CNCCoreLibraryApi().CompilerGetErrorInfoEvo(&Code, &Line, &FileLine, BufferLength, buffer.data());
    // With a zero length no name was asked for, so FileName keeps the caller's value. Any other
    // length replaces it, with an empty name if the library wrote nothing.
    if (BufferLength != 0)
        FileName = CNCCoreFileNameToString(buffer.constData());
    return result;
}

int32_t CompilerGetCanonLayerErrorCode() {
    return CNCCoreLibraryApi().CompilerGetCanonLayerErrorCode();
}

int32_t CompilerGetUserCompileTimeErrorMessage(QString& Text) {
    constexpr int32_t length = 256;
    // 256 bytes are offered to the library plus one zeroed spare, so the text ends even when every
    // offered byte is filled.
    QByteArray buffer(length + 1, '\0');
    const int32_t result = CNCCoreLibraryApi().CompilerGetUserCompileTimeErrorMessage(length, buffer.data());
    // Text is replaced on every call, failure included; a library that writes nothing leaves the
    // zeroed buffer, which gives an empty string.
    Text = CNCCoreAnsiToString(buffer.constData());
    return result;
}

int32_t CompilerGetEndLineNumber(int32_t& Line) {
    return CNCCoreLibraryApi().CompilerGetEndLineNumber(&Line);
}

int32_t CompilerGetFirstCommandId(int32_t& Id) {
    return CNCCoreLibraryApi().CompilerGetFirstCommandId(&Id);
}

int32_t CompilerGetExternalDataCmdCount() {
    return CNCCoreLibraryApi().CompilerGetExternalDataCmdCount();
}

int32_t CompilerGetExternalDataRequestInfo(int32_t& Id, int32_t& CanonCode, int32_t& GCodeLine,
                                           int32_t& CanonSegmentNum) {
    return CNCCoreLibraryApi().CompilerGetExternalDataRequestInfo(&Id, &CanonCode, &GCodeLine,
                                                                  &CanonSegmentNum);
}

int32_t CompilerAddRuntimeDataInfo(int32_t Id, int32_t CanonCode, const TCNCRuntimeData& Data) {
    return CNCCoreLibraryApi().CompilerAddRuntimeDataInfo(Id, CanonCode, Data.Data.data());
}

int32_t CompilerSetAutoremoveRuntimeData(bool Enable) {
    return CNCCoreLibraryApi().CompilerSetAutoremoveRuntimeData(Enable ? 1u : 0u);
}

int32_t CompilerGetGcodeParameter(int32_t Index, double& Value) {
    return CNCCoreLibraryApi().CompilerGetGcodeParameter(Index, &Value);
}

int32_t CompilerGetLastTargetPosition(TCNCAxesData& Position) {
    return CNCCoreLibraryApi().CompilerGetLastTargetPosition(Position.Data.data());
}

// On a null pointer the result is false and Text keeps its old value.
bool CompilerGetMessage(int32_t Id, QString& Text) {
    const char* text = CNCCoreLibraryApi().CompilerGetMessage(Id);
    if (!text)
        return false;
    Text = CNCCoreAnsiToString(text);
    return true;
}

bool CompilerGetMediaPath(int32_t Id, QString& Path) {
    const char* text = CNCCoreLibraryApi().CompilerGetMediaPath(Id);
    if (!text)
        return false;
    Path = CNCCoreAnsiToString(text);
    return true;
}

TCNCVersion CompilerGetVersion() {
    TCNCVersion version;
    const char* text = CNCCoreLibraryApi().CompilerGetVersion();
    // Init may throw on a version text it cannot take. The failure is logged and the version falls
    // back to the default Init, so callers always get a usable value.
    try {
        if (text)
            version.Init(CNCCoreAnsiToString(text));
        else
            version.Init();
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "CompilerGetVersion:" << CurrentExceptionText();
        version.Init();
    }
    return version;
}

int32_t TCompilerErrorInfoEvo::Update() {
    // The fields are zeroed before the call, so any the library does not write read as zero.
    Code = 0;
    Line = 0;
    FileName.clear();
    FileLine = 0;
    const int32_t result = CompilerGetErrorInfoEvo(Code, Line, FileLine, 256, FileName);
    // Any result other than 1 clears every field again, so after a failed query a caller never
    // sees a partial mix of old and new values.
    if (result != 1) {
        Code = 0;
        Line = 0;
        FileName.clear();
        FileLine = 0;
    }
    return result;
}

TCNCInterpolatorHandle InterpolatorGetHandle() {
    return CNCCoreLibraryApi().InterpolatorGetHandle();
}

int32_t InterpolatorFreeHandle(TCNCInterpolatorHandle Handle) {
    return CNCCoreLibraryApi().InterpolatorFreeHandle(Handle);
}

int32_t LinkCompilerAndInterpolator(TCNCInterpolatorHandle Handle) {
    return CNCCoreLibraryApi().LinkCompilerAndInterpolator(Handle);
}

int32_t InterpolatorAllParametersSet(TCNCInterpolatorHandle Handle) {
    // The sample period and look-ahead are fixed constants, not values chosen by the caller.
    return CNCCoreLibraryApi().InterpolatorAllParametersSet(Handle, InterpolatorSamplePeriodMs,
                                                            InterpolatorLookAhead);
}

int32_t InterpolatorSetParam(TCNCInterpolatorHandle Handle, const QString& Name, double Value) {
    // An empty name is answered with 1 without calling the library, and Value is left as it was.
    if (Name.isEmpty())
        return 1;
    const QByteArray n = CNCCoreAnsiText(Name);
    return CNCCoreLibraryApi().InterpolatorSetParam(Handle, Bytes(n), Value);
}

int32_t InterpolatorGetParam(TCNCInterpolatorHandle Handle, const QString& Name, double& Value) {
    if (Name.isEmpty())
        return 1;
    const QByteArray n = CNCCoreAnsiText(Name);
    return CNCCoreLibraryApi().InterpolatorGetParam(Handle, Bytes(n), &Value);
}

int32_t InterpolatorSendCmd(TCNCInterpolatorHandle Handle, int32_t Command,
                            const std::vector<int32_t>& Args) {
    // The library learns the count from the command alone; one spare zero word keeps
    // a command sent without arguments pointing at memory that is ours.
    std::vector<int32_t> copy(Args.size() + 1, 0);
    // Args {5, 7} is sent as {5, 7, 0}, and no arguments are sent as {0}.
    std::copy(Args.begin(), Args.end(), copy.begin());
    return CNCCoreLibraryApi().InterpolatorSendCmd(Handle, Command, copy.data());
}

int32_t InterpolatorLoadCanonArray(TCNCInterpolatorHandle Handle, std::span<const int32_t> Data,
                                   bool InPlace) {
    // A static zero gives an empty span a pointer that stays valid, sent together with a count of
    // 0.
    static const int32_t none = 0;
    const TCNCCoreLibraryApi& api = CNCCoreLibraryApi();
    // In-place loading is used only when both asked for and present in the table; otherwise the
    // copying load runs.
    const auto load = InPlace && api.InterpolatorLoadCanonArrayInPlace ? api.InterpolatorLoadCanonArrayInPlace
                                                                       : api.InterpolatorLoadCanonArray;
    return load(Handle, Data.empty() ? &none : Data.data(), int32_t(Data.size()));
}

int32_t InterpolatorSetInitialPosition(TCNCInterpolatorHandle Handle, const TCNCAxesData& Position) {
    const ZcAxesData p = ToLibrary(Position);
    return CNCCoreLibraryApi().InterpolatorSetInitialPosition(Handle, &p);
}

int32_t InterpolatorUpdate(TCNCInterpolatorHandle Handle, int32_t Steps, int32_t& Line, int32_t& Code,
                           int32_t& Reserved, int32_t& Time, TCNCAxesData& JointsPosition,
                           TCNCAxesData& JointsVelocity, TCNCAxesData& JointsAcceleration,
                           TCNCCartesianData& TCPPosition, double& TCPVelocity) {
    // The joint and TCP records go in as the caller's current values; the library's results are
    // then copied back into the same references, all four after the call.
    ZcAxesData p = ToLibrary(JointsPosition), v = ToLibrary(JointsVelocity),
               a = ToLibrary(JointsAcceleration);
    ZcCartesianData t = ToLibrary(TCPPosition);
    const int32_t result = CNCCoreLibraryApi().InterpolatorUpdate(Handle, Steps, &Line, &Code, &Reserved,
                                                                  &Time, &p, &v, &a, &t, &TCPVelocity);
    FromLibrary(p, JointsPosition);
    FromLibrary(v, JointsVelocity);
    FromLibrary(a, JointsAcceleration);
    FromLibrary(t, TCPPosition);
    return result;
}

int32_t InterpolatorUpdateCartesian(TCNCInterpolatorHandle Handle, int32_t Points, int32_t& Line,
                                    int32_t& Code, int32_t& Reserved1, int32_t& Reserved2,
                                    TCNCCartesianData& TCPPosition, double& TCPVelocity) {
    ZcCartesianData t = ToLibrary(TCPPosition);
    const int32_t result = CNCCoreLibraryApi().InterpolatorUpdateCartesian(
        Handle, Points, &Line, &Code, &Reserved1, &Reserved2, &t, &TCPVelocity);
    FromLibrary(t, TCPPosition);
    return result;
}

int32_t InterpolatorGetBlockArgs(TCNCInterpolatorHandle Handle, TCanonIntegerArgs& Args) {
    // The library fills up to InterpolatorBlockArgsSize values, so the array must be exactly that
    // long; a size mismatch stops the build.
    static_assert(std::tuple_size_v<decltype(Args.Values)> == InterpolatorBlockArgsSize);
    // Count goes in as the caller's value and comes back as the number the library reports,
    // converted between unsigned and signed at each end.
    int32_t count = int32_t(Args.Count);
    const int32_t result = CNCCoreLibraryApi().InterpolatorGetBlockArgs(Handle, &count, Args.Values.data());
    Args.Count = uint32_t(count);
    return result;
}

int32_t InterpolatorCanonGetNextCmd(TCNCInterpolatorHandle Handle, int32_t& Line, int32_t& Code,
                                    int32_t& CommandId, int32_t& Reserved, std::vector<double>& Args) {
    // Resized and zeroed on every call, so the library always has room for
    // InterpolatorCommandArgsSize values. Slots a command does not use read 0, not values left
    // from an earlier command.
    Args.assign(InterpolatorCommandArgsSize, 0.0);
    return CNCCoreLibraryApi().InterpolatorCanonGetNextCmd(Handle, &Line, &Code, &CommandId, &Reserved,
                                                           Args.data());
}

int32_t InterpolatorGetReachedMaximum(
    TCNCInterpolatorHandle Handle, TCNCAxesData& MaxJointsPositionFeed, TCNCAxesData& MinJointsPositionFeed,
    TCNCAxesData& MaxJointsVelocity, TCNCAxesData& MaxJointsAcceleration, TCNCAxesData& MaxJointsPositionFast,
    TCNCAxesData& MinJointsPositionFast, TCNCCartesianData& MaxTCPPositionFeed,
    TCNCCartesianData& MinTCPPositionFeed, double& MaxTCPVelocityFeed, TCNCCartesianData& MaxTCPPositionFast,
    TCNCCartesianData& MinTCPPositionFast, double& MaxTCPVelocityFast) {
    // The ten records start from the caller's values. A bound the library does not move stays as
    // the caller left it, which lets running extremes carry over from call to call.
    ZcAxesData maxFeed = ToLibrary(MaxJointsPositionFeed), minFeed = ToLibrary(MinJointsPositionFeed),
               velocity = ToLibrary(MaxJointsVelocity), acceleration = ToLibrary(MaxJointsAcceleration),
               maxFast = ToLibrary(MaxJointsPositionFast), minFast = ToLibrary(MinJointsPositionFast);
    ZcCartesianData tcpMaxFeed = ToLibrary(MaxTCPPositionFeed), tcpMinFeed = ToLibrary(MinTCPPositionFeed),
                    tcpMaxFast = ToLibrary(MaxTCPPositionFast), tcpMinFast = ToLibrary(MinTCPPositionFast);
    const int32_t result = CNCCoreLibraryApi().InterpolatorGetReachedMaximum(
        Handle, &maxFeed, &minFeed, &velocity, &acceleration, &maxFast, &minFast, &tcpMaxFeed, &tcpMinFeed,
        &MaxTCPVelocityFeed, &tcpMaxFast, &tcpMinFast, &MaxTCPVelocityFast);
    FromLibrary(maxFeed, MaxJointsPositionFeed);
    FromLibrary(minFeed, MinJointsPositionFeed);
    FromLibrary(velocity, MaxJointsVelocity);
    FromLibrary(acceleration, MaxJointsAcceleration);
    FromLibrary(maxFast, MaxJointsPositionFast);
    FromLibrary(minFast, MinJointsPositionFast);
    FromLibrary(tcpMaxFeed, MaxTCPPositionFeed);
    FromLibrary(tcpMinFeed, MinTCPPositionFeed);
    FromLibrary(tcpMaxFast, MaxTCPPositionFast);
    FromLibrary(tcpMinFast, MinTCPPositionFast);
    return result;
}

int32_t InterpolatorGetTrespassedBoundsInfo(TCNCInterpolatorHandle Handle,
                                            TCNCAxesTrespassed& LineMaxTrespassedFeed,
                                            TCNCAxesTrespassed& LineMinTrespassedFeed,
                                            TCNCAxesTrespassed& LineMaxTrespassedFast,
                                            TCNCAxesTrespassed& LineMinTrespassedFast) {
    ZcAxesTrespassed maxFeed = ToLibrary(LineMaxTrespassedFeed), minFeed = ToLibrary(LineMinTrespassedFeed),
                     maxFast = ToLibrary(LineMaxTrespassedFast), minFast = ToLibrary(LineMinTrespassedFast);
    const int32_t result = CNCCoreLibraryApi().InterpolatorGetTrespassedBoundsInfo(Handle, &maxFeed, &minFeed,
                                                                                   &maxFast, &minFast);
    FromLibrary(maxFeed, LineMaxTrespassedFeed);
    FromLibrary(minFeed, LineMinTrespassedFeed);
    FromLibrary(maxFast, LineMaxTrespassedFast);
    FromLibrary(minFast, LineMinTrespassedFast);
    return result;
}

int32_t InterpolatorGetTrespassedDynamicsInfo(TCNCInterpolatorHandle Handle,
                                              TCNCAxesTrespassed& LineSpeedTrespassed,
                                              TCNCAxesData& ReachedSpeed,
                                              TCNCAxesTrespassed& LineAccTrespassed,
                                              TCNCAxesData& ReachedAcc) {
    ZcAxesTrespassed lineSpeed = ToLibrary(LineSpeedTrespassed), lineAcc = ToLibrary(LineAccTrespassed);
    ZcAxesData speed = ToLibrary(ReachedSpeed), acc = ToLibrary(ReachedAcc);
    const int32_t result =
        CNCCoreLibraryApi().InterpolatorGetTrespassedDynamicsInfo(Handle, &lineSpeed, &speed, &lineAcc, &acc);
    FromLibrary(lineSpeed, LineSpeedTrespassed);
    FromLibrary(speed, ReachedSpeed);
    FromLibrary(lineAcc, LineAccTrespassed);
    FromLibrary(acc, ReachedAcc);
    return result;
}

int32_t InterpolatorGetToolPathLength(TCNCInterpolatorHandle Handle, int32_t Tool, double& FeedLength,
                                      double& FastLength) {
    return CNCCoreLibraryApi().InterpolatorGetToolPathLength(Handle, Tool, &FeedLength, &FastLength);
}

int32_t InterpolatorGetErrorInfo(TCNCInterpolatorHandle Handle, TCNCErrorInfo& ErrorInfo) {
    ZcErrorInfo info;
    // The caller's values are copied into the library's record and back after the call. Fields the
    // library leaves alone therefore keep what the caller passed in.
    std::copy(ErrorInfo.Data.begin(), ErrorInfo.Data.end(), info.f);
    const int32_t result = CNCCoreLibraryApi().InterpolatorGetErrorInfo(Handle, &info);
    std::copy(std::begin(info.f), std::end(info.f), ErrorInfo.Data.begin());
    return result;
}
