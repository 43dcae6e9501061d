#pragma once
// The program's one road to the core library (libcnccore). Every export has exactly
// one thin wrapper here; the wrappers convert texts and forward, nothing more, and
// reach the library only through the function table below so that tests can put a
// recording fake in its place.
// File and folder names pass as the file system's bytes; option names and values,
// named parameters, messages, user error texts and media paths as Windows-1252.
#include "osCNCTypes.h"
#include <cstdint>
#include <QString>
#include <span>
#include <vector>

// The library's records (cnccore.h); the wrappers copy them to and from ours.
struct ZcAxesData;
struct ZcCartesianData;
struct ZcAxesTrespassed;
struct ZcErrorInfo;

// One interpolator instance inside the library; nullptr is none.
using TCNCInterpolatorHandle = void*;

struct TCNCCoreLibraryApi {
    int32_t (*CompilerInit)(const char*, const char*, const char*, const char*, const char*,
                            uint32_t) = nullptr;
    int32_t (*CompilerSetParameter)(const char*, int32_t, const char*) = nullptr;
    int32_t (*CompilerSetGcodeNamedParameter)(const char*, uint32_t, double) = nullptr;
    int32_t (*CompilerSetUserMacroDirectory)(const char*) = nullptr;
    int32_t (*CompilerCompileFromFile)(const char*, uint32_t, uint32_t) = nullptr;
    int32_t (*CompilerAbortCompilation)() = nullptr;
    const int32_t* (*CompilerGetCanonCmdBuffer)(int32_t*) = nullptr;
    void (*CompilerReleaseCanonCmdBuffer)() = nullptr;
    int32_t (*CompilerWriteCanonCmdBufferToFile)(const char*) = nullptr;
    int32_t (*CompilerGetErrorInfoEvo)(int32_t*, int32_t*, int32_t*, int32_t, char*) = nullptr;
    int32_t (*CompilerGetCanonLayerErrorCode)() = nullptr;
    int32_t (*CompilerGetUserCompileTimeErrorMessage)(int32_t, char*) = nullptr;
    int32_t (*CompilerGetEndLineNumber)(int32_t*) = nullptr;
    int32_t (*CompilerGetFirstCommandId)(int32_t*) = nullptr;
    int32_t (*CompilerGetExternalDataCmdCount)() = nullptr;
    int32_t (*CompilerGetExternalDataRequestInfo)(int32_t*, int32_t*, int32_t*, int32_t*) = nullptr;
    int32_t (*CompilerAddRuntimeDataInfo)(int32_t, int32_t, const double*) = nullptr;
    int32_t (*CompilerSetAutoremoveRuntimeData)(uint32_t) = nullptr;
    int32_t (*CompilerGetGcodeParameter)(int32_t, double*) = nullptr;
    int32_t (*CompilerGetLastTargetPosition)(double*) = nullptr;
    const char* (*CompilerGetMessage)(int32_t) = nullptr;
    const char* (*CompilerGetMediaPath)(int32_t) = nullptr;
    const char* (*CompilerGetVersion)() = nullptr;

    void* (*InterpolatorGetHandle)() = nullptr;
    int32_t (*InterpolatorFreeHandle)(void*) = nullptr;
    int32_t (*LinkCompilerAndInterpolator)(void*) = nullptr;
    int32_t (*InterpolatorAllParametersSet)(void*, int32_t, int32_t) = nullptr;
    int32_t (*InterpolatorSetParam)(void*, const char*, double) = nullptr;
    int32_t (*InterpolatorGetParam)(void*, const char*, double*) = nullptr;
    int32_t (*InterpolatorSendCmd)(void*, int32_t, const int32_t*) = nullptr;
    int32_t (*InterpolatorLoadCanonArray)(void*, const int32_t*, int32_t) = nullptr;
    // Optional: without it a load in place copies.
    int32_t (*InterpolatorLoadCanonArrayInPlace)(void*, const int32_t*, int32_t) = nullptr;
    int32_t (*InterpolatorSetInitialPosition)(void*, const ZcAxesData*) = nullptr;
    int32_t (*InterpolatorUpdate)(void*, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, ZcAxesData*,
                                  ZcAxesData*, ZcAxesData*, ZcCartesianData*, double*) = nullptr;
    int32_t (*InterpolatorUpdateCartesian)(void*, int32_t, int32_t*, int32_t*, int32_t*, int32_t*,
                                           ZcCartesianData*, double*) = nullptr;
    int32_t (*InterpolatorGetBlockArgs)(void*, int32_t*, int32_t*) = nullptr;
    int32_t (*InterpolatorCanonGetNextCmd)(void*, int32_t*, int32_t*, int32_t*, int32_t*, double*) = nullptr;
    int32_t (*InterpolatorGetReachedMaximum)(void*, ZcAxesData*, ZcAxesData*, ZcAxesData*, ZcAxesData*,
                                             ZcAxesData*, ZcAxesData*, ZcCartesianData*, ZcCartesianData*,
                                             double*, ZcCartesianData*, ZcCartesianData*, double*) = nullptr;
    int32_t (*InterpolatorGetTrespassedBoundsInfo)(void*, ZcAxesTrespassed*, ZcAxesTrespassed*,
                                                   ZcAxesTrespassed*, ZcAxesTrespassed*) = nullptr;
    int32_t (*InterpolatorGetTrespassedDynamicsInfo)(void*, ZcAxesTrespassed*, ZcAxesData*, ZcAxesTrespassed*,
                                                     ZcAxesData*) = nullptr;
    int32_t (*InterpolatorGetToolPathLength)(void*, int32_t, double*, double*) = nullptr;
    int32_t (*InterpolatorGetErrorInfo)(void*, ZcErrorInfo*) = nullptr;
};

// The table filled from the real library.
TCNCCoreLibraryApi CNCCoreLibraryDefaultApi();
// The table the wrappers call through now.
const TCNCCoreLibraryApi& CNCCoreLibraryApi();
// Replaces the table (tests); answers the one it replaces.
TCNCCoreLibraryApi SetCNCCoreLibraryApi(const TCNCCoreLibraryApi& Api);

// Option kinds of CompilerSetParameter.
constexpr int32_t CompilerParameterKindBoolean = 1;
constexpr int32_t CompilerParameterKindInteger = 7;
constexpr int32_t CompilerParameterKindReal = 11;

// Option value texts: "1"/"0"; decimal; "%.6f" without trailing zeros and dangling
// "." ("INF" and "-INF" for the infinities).
QString CompilerParameterBooleanText(bool Value);
QString CompilerParameterIntegerText(int32_t Value);
QString CompilerParameterRealText(double Value);

// Text conversions of the library's byte strings.
QByteArray CNCCoreAnsiText(const QString& Text);
QString CNCCoreAnsiToString(const char* Text);
QByteArray CNCCoreFileName(const QString& FileName);
QString CNCCoreFileNameToString(const char* Text);

int32_t CompilerInit(const QString& ParametersFile, const QString& ToolsFile, const QString& MacrosFolder,
                     const QString& CanonDumpFile, const QString& ErrorFile, uint32_t AxesMask);
int32_t CompilerSetParameter(const QString& Name, int32_t Kind, const QString& Value);
int32_t CompilerSetGcodeNamedParameter(const QString& Name, uint8_t Type, double Value);
int32_t CompilerSetUserMacroDirectory(const QString& Folder);
int32_t CompilerCompileFromFile(const QString& FileName, bool BlockDelete, uint32_t StartLine);
int32_t CompilerAbortCompilation();
// Copies the buffer at once; False (Buffer emptied) for no buffer or a count below 1.
bool CompilerGetCanonCmdBuffer(std::vector<int32_t>& Buffer);
// The compiler's own buffer, read in place: valid until the next init or compile; empty
// for no buffer or a count below 1.
std::span<const int32_t> CompilerCanonCmdBufferView();
// Frees the compiler's buffer (views of it become invalid); nothing without the call.
void CompilerReleaseCanonCmdBuffer();
int32_t CompilerWriteCanonCmdBufferToFile(const QString& FileName);
// FileName receives the buffer's text up to its first NUL, converted only when
// BufferLength is not 0.
int32_t CompilerGetErrorInfoEvo(int32_t& Code, int32_t& Line, int32_t& FileLine, int32_t BufferLength,
                                QString& FileName);
int32_t CompilerGetCanonLayerErrorCode();
int32_t CompilerGetUserCompileTimeErrorMessage(QString& Text);
int32_t CompilerGetEndLineNumber(int32_t& Line);
int32_t CompilerGetFirstCommandId(int32_t& Id);
int32_t CompilerGetExternalDataCmdCount();
int32_t CompilerGetExternalDataRequestInfo(int32_t& Id, int32_t& CanonCode, int32_t& GCodeLine,
                                           int32_t& CanonSegmentNum);
int32_t CompilerAddRuntimeDataInfo(int32_t Id, int32_t CanonCode, const TCNCRuntimeData& Data);
int32_t CompilerSetAutoremoveRuntimeData(bool Enable);
int32_t CompilerGetGcodeParameter(int32_t Index, double& Value);
int32_t CompilerGetLastTargetPosition(TCNCAxesData& Position);
// False, Text untouched, when the library has no text.
bool CompilerGetMessage(int32_t Id, QString& Text);
bool CompilerGetMediaPath(int32_t Id, QString& Path);
// A zero version when the library gives none or its text does not read.
TCNCVersion CompilerGetVersion();

// ---- Interpolator ----
// Positions in micrometres; results 0 for success unless said otherwise.

// Room the library fills for CanonGetNextCmd's arguments and GetBlockArgs' values.
constexpr int InterpolatorCommandArgsSize = 20;
constexpr int InterpolatorBlockArgsSize = 10;
// AllParametersSet's sample period (ms) and look-ahead, the same on every call.
constexpr int32_t InterpolatorSamplePeriodMs = 4;
constexpr int32_t InterpolatorLookAhead = 2000;

// A fresh instance with default parameters, nullptr on failure.
TCNCInterpolatorHandle InterpolatorGetHandle();
int32_t InterpolatorFreeHandle(TCNCInterpolatorHandle Handle);
// nullptr unlinks the compiler.
int32_t LinkCompilerAndInterpolator(TCNCInterpolatorHandle Handle);
int32_t InterpolatorAllParametersSet(TCNCInterpolatorHandle Handle);
// An empty Name answers 1 without calling the library.
int32_t InterpolatorSetParam(TCNCInterpolatorHandle Handle, const QString& Name, double Value);
int32_t InterpolatorGetParam(TCNCInterpolatorHandle Handle, const QString& Name, double& Value);
// The library gets a copy of Args and no length: the command tells it how many to read.
int32_t InterpolatorSendCmd(TCNCInterpolatorHandle Handle, int32_t Command,
                            const std::vector<int32_t>& Args = {});
// InPlace: the instance reads Data where it is (Data outlives the runs up to the next load).
int32_t InterpolatorLoadCanonArray(TCNCInterpolatorHandle Handle, std::span<const int32_t> Data,
                                   bool InPlace = false);
int32_t InterpolatorSetInitialPosition(TCNCInterpolatorHandle Handle, const TCNCAxesData& Position);
// 1: a sample and more follow; 0: the last sample; anything else fails.
int32_t InterpolatorUpdate(TCNCInterpolatorHandle Handle, int32_t Steps, int32_t& Line, int32_t& Code,
                           int32_t& Reserved, int32_t& Time, TCNCAxesData& JointsPosition,
                           TCNCAxesData& JointsVelocity, TCNCAxesData& JointsAcceleration,
                           TCNCCartesianData& TCPPosition, double& TCPVelocity);
int32_t InterpolatorUpdateCartesian(TCNCInterpolatorHandle Handle, int32_t Points, int32_t& Line,
                                    int32_t& Code, int32_t& Reserved1, int32_t& Reserved2,
                                    TCNCCartesianData& TCPPosition, double& TCPVelocity);
// The integer arguments of the command last returned; the library fills room for ten.
int32_t InterpolatorGetBlockArgs(TCNCInterpolatorHandle Handle, TCanonIntegerArgs& Args);
// 1: a command, 0: no more. Args is sized to 20 doubles (zeros) before the library fills it.
int32_t InterpolatorCanonGetNextCmd(TCNCInterpolatorHandle Handle, int32_t& Line, int32_t& Code,
                                    int32_t& CommandId, int32_t& Reserved, std::vector<double>& Args);
int32_t InterpolatorGetReachedMaximum(
    TCNCInterpolatorHandle Handle, TCNCAxesData& MaxJointsPositionFeed, TCNCAxesData& MinJointsPositionFeed,
    TCNCAxesData& MaxJointsVelocity, TCNCAxesData& MaxJointsAcceleration, TCNCAxesData& MaxJointsPositionFast,
    TCNCAxesData& MinJointsPositionFast, TCNCCartesianData& MaxTCPPositionFeed,
    TCNCCartesianData& MinTCPPositionFeed, double& MaxTCPVelocityFeed, TCNCCartesianData& MaxTCPPositionFast,
    TCNCCartesianData& MinTCPPositionFast, double& MaxTCPVelocityFast);
int32_t InterpolatorGetTrespassedBoundsInfo(TCNCInterpolatorHandle Handle,
                                            TCNCAxesTrespassed& LineMaxTrespassedFeed,
                                            TCNCAxesTrespassed& LineMinTrespassedFeed,
                                            TCNCAxesTrespassed& LineMaxTrespassedFast,
                                            TCNCAxesTrespassed& LineMinTrespassedFast);
int32_t InterpolatorGetTrespassedDynamicsInfo(TCNCInterpolatorHandle Handle,
                                              TCNCAxesTrespassed& LineSpeedTrespassed,
                                              TCNCAxesData& ReachedSpeed,
                                              TCNCAxesTrespassed& LineAccTrespassed,
                                              TCNCAxesData& ReachedAcc);
// 0 when the tool was used; lengths in micrometres.
int32_t InterpolatorGetToolPathLength(TCNCInterpolatorHandle Handle, int32_t Tool, double& FeedLength,
                                      double& FastLength);
// The code of the last failure, 0 for none.
int32_t InterpolatorGetErrorInfo(TCNCInterpolatorHandle Handle, TCNCErrorInfo& ErrorInfo);

// The error record of the last compile error.
struct TCompilerErrorInfoEvo {
    int32_t Code = 0;
    int32_t Line = 0;
    QString FileName;
    int32_t FileLine = 0;

    // Reads the record; answers the export's result. Any result but 1 leaves the
    // record cleared: the library filled nothing we may rely on.
    int32_t Update();
};
