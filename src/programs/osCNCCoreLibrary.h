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
#include <vector>

struct TCNCCoreLibraryApi {
    int32_t (*CompilerInit)(const char*, const char*, const char*, const char*, const char*,
                            uint32_t) = nullptr;
    int32_t (*CompilerSetParameter)(const char*, int32_t, const char*) = nullptr;
    int32_t (*CompilerSetGcodeNamedParameter)(const char*, uint32_t, double) = nullptr;
    int32_t (*CompilerSetUserMacroDirectory)(const char*) = nullptr;
    int32_t (*CompilerCompileFromFile)(const char*, uint32_t, uint32_t) = nullptr;
    int32_t (*CompilerAbortCompilation)() = nullptr;
    const int32_t* (*CompilerGetCanonCmdBuffer)(int32_t*) = nullptr;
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
