#pragma once
// C interface of the G-code compiler (libcnccore). Every function may be called
// from one thread at a time, except ZelvaneCncCompilerAbortCompilation, which
// may be called from any thread while ZelvaneCncCompilerCompileFromFile runs,
// and GetMessage, GetMediaPath, GetGcodeParameter and GetLastTargetPosition,
// which answer from the last finished compile while another one runs (the two
// texts as a per-thread copy, valid until that thread's next call of the same
// export).
// No function lets an exception escape. Texts are NUL-terminated bytes: file
// names as the file system's bytes, everything else Windows-1252.

#include <stdint.h>

#if defined(__GNUC__)
#define ZC_CNCCORE_API __attribute__((visibility("default")))
#else
#define ZC_CNCCORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Results of Init and CompileFromFile.
enum {
    ZC_COMPILE_OK = 0,
    ZC_COMPILE_ERROR = 1,
    ZC_COMPILE_ABORTED = 2,
    ZC_COMPILE_DATA_REQUEST = 100,
    ZC_FAIL_GENERIC = -1,
    ZC_FAIL_MACROS_FOLDER = -2,
    ZC_FAIL_OPEN_PARAMETERS = -3,
    ZC_FAIL_OPEN_TOOLS = -4,
    ZC_FAIL_OPEN_CANON_LOG = -5,
    ZC_FAIL_OPEN_ERROR_LOG = -6,
    ZC_FAIL_LOAD_PARAMETERS = -8,
    ZC_FAIL_LOAD_TOOLS = -9,
    ZC_FAIL_OPEN_OUTPUT = -10,
    ZC_FAIL_SAVE_PARAMETERS = -11,
    ZC_FAIL_COMPULSORY_FILE = -12,
    ZC_FAIL_SAVE_TOOLS = -13
};

// Option kinds of SetParameter.
enum { ZC_KIND_BOOL = 1, ZC_KIND_INT = 7, ZC_KIND_REAL = 11 };

ZC_CNCCORE_API int32_t ZelvaneCncCompilerInit(const char* parametersFile, const char* toolsFile,
                                              const char* macrosFolder, const char* canonDumpFile,
                                              const char* errorFile, uint32_t axesMask);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerSetParameter(const char* name, int32_t kind, const char* value);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerSetGcodeNamedParameter(const char* name, uint32_t type,
                                                                double value);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerSetUserMacroDirectory(const char* folder);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerCompileFromFile(const char* fileName, uint32_t blockDelete,
                                                         uint32_t startLine);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerAbortCompilation(void);
ZC_CNCCORE_API const int32_t* ZelvaneCncCompilerGetCanonCmdBuffer(int32_t* count);
// Not part of the 22: empties the buffer and frees its memory, for a caller that keeps
// a copy of its own.
ZC_CNCCORE_API void ZelvaneCncCompilerReleaseCanonCmdBuffer(void);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerWriteCanonCmdBufferToFile(const char* fileName);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetErrorInfoEvo(int32_t* code, int32_t* line, int32_t* fileLine,
                                                         int32_t bufferLength, char* buffer);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetCanonLayerErrorCode(void);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetUserCompileTimeErrorMessage(int32_t bufferLength, char* buffer);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetEndLineNumber(int32_t* line);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetFirstCommandId(int32_t* id);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetExternalDataCmdCount(void);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetExternalDataRequestInfo(int32_t* id, int32_t* canonCode,
                                                                    int32_t* gcodeLine,
                                                                    int32_t* canonSegmentNum);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerAddRuntimeDataInfo(int32_t id, int32_t canonCode,
                                                            const double* data);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerSetAutoremoveRuntimeData(uint32_t enable);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetGcodeParameter(int32_t index, double* value);
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetLastTargetPosition(double* position /* six doubles X..C */);
ZC_CNCCORE_API const char* ZelvaneCncCompilerGetMessage(int32_t id);
ZC_CNCCORE_API const char* ZelvaneCncCompilerGetMediaPath(int32_t id);
ZC_CNCCORE_API const char* ZelvaneCncCompilerGetVersion(void);

// Not part of the 22: the decoded listing of the current buffer (as the tool
// prints it), copied into buffer; answers the full length needed (without NUL).
ZC_CNCCORE_API int32_t ZelvaneCncCompilerGetListing(int32_t bufferLength, char* buffer);

#ifdef __cplusplus
}
#endif

// ---- Interpolator -----------------------------------------------------------
// Instances by handle; one thread drives an instance at a time. Positions in
// micrometres (rotary axes in thousandths of a degree), velocities in mm/min
// (deg/min), accelerations in micrometres/s^2. Results: 0 success (Update,
// UpdateCartesian, CanonGetNextCmd: 1 more follows, 0 last), negative codes
// -1 .. -23 on failure (GetErrorInfo describes the last one).
#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZcAxesData {
    double x, y, z, a, b, c;
} ZcAxesData;
typedef struct ZcCartesianData {
    double x, y, z;
} ZcCartesianData;
typedef struct ZcAxesTrespassed {
    int32_t x, y, z, a, b, c;
} ZcAxesTrespassed;
typedef struct ZcErrorInfo {
    int32_t f[10];
} ZcErrorInfo;

ZC_CNCCORE_API void* ZelvaneCncGetHandle(void);
ZC_CNCCORE_API int32_t ZelvaneCncFreeHandle(void* handle);
ZC_CNCCORE_API int32_t ZelvaneCncLinkCompilerAndInterpolator(void* handle);
ZC_CNCCORE_API int32_t ZelvaneCncAllParametersSet(void* handle, int32_t samplePeriodMs, int32_t lookAhead);
ZC_CNCCORE_API int32_t ZelvaneCncSetParam(void* handle, const char* name, double value);
ZC_CNCCORE_API int32_t ZelvaneCncGetParam(void* handle, const char* name, double* value);
ZC_CNCCORE_API int32_t ZelvaneCncSendCmd(void* handle, int32_t command, const int32_t* args);
ZC_CNCCORE_API int32_t ZelvaneCncLoadCanonArray(void* handle, const int32_t* data, int32_t count);
// As LoadCanonArray, but the instance reads the caller's words in place instead of a copy:
// they must stay alive and unchanged until the next load or until the handle is freed.
ZC_CNCCORE_API int32_t ZelvaneCncLoadCanonArrayInPlace(void* handle, const int32_t* data, int32_t count);
ZC_CNCCORE_API int32_t ZelvaneCncSetInitialPosition(void* handle, const ZcAxesData* position);
ZC_CNCCORE_API int32_t ZelvaneCncUpdate(void* handle, int32_t steps, int32_t* line, int32_t* code,
                                        int32_t* reserved, int32_t* timeMs, ZcAxesData* jointsPosition,
                                        ZcAxesData* jointsVelocity, ZcAxesData* jointsAcceleration,
                                        ZcCartesianData* tcpPosition, double* tcpVelocity);
ZC_CNCCORE_API int32_t ZelvaneCncUpdateCartesian(void* handle, int32_t points, int32_t* line, int32_t* code,
                                                 int32_t* reserved1, int32_t* reserved2,
                                                 ZcCartesianData* tcpPosition, double* tcpVelocity);
ZC_CNCCORE_API int32_t ZelvaneCncGetBlockArgs(void* handle, int32_t* count, int32_t* args /* 10 */);
ZC_CNCCORE_API int32_t ZelvaneCncCanonGetNextCmd(void* handle, int32_t* line, int32_t* code,
                                                 int32_t* commandId, int32_t* reserved,
                                                 double* args /* 20 */);
ZC_CNCCORE_API int32_t ZelvaneCncGetReachedMaximum(
    void* handle, ZcAxesData* maxJointsPositionFeed, ZcAxesData* minJointsPositionFeed,
    ZcAxesData* maxJointsVelocity, ZcAxesData* maxJointsAcceleration, ZcAxesData* maxJointsPositionFast,
    ZcAxesData* minJointsPositionFast, ZcCartesianData* maxTcpPositionFeed,
    ZcCartesianData* minTcpPositionFeed, double* maxTcpVelocityFeed, ZcCartesianData* maxTcpPositionFast,
    ZcCartesianData* minTcpPositionFast, double* maxTcpVelocityFast);
ZC_CNCCORE_API int32_t ZelvaneCncGetTrespassedBoundsInfo(void* handle, ZcAxesTrespassed* lineMaxFeed,
                                                         ZcAxesTrespassed* lineMinFeed,
                                                         ZcAxesTrespassed* lineMaxFast,
                                                         ZcAxesTrespassed* lineMinFast);
ZC_CNCCORE_API int32_t ZelvaneCncGetTrespassedDynamicsInfo(void* handle, ZcAxesTrespassed* lineSpeed,
                                                           ZcAxesData* reachedSpeed,
                                                           ZcAxesTrespassed* lineAcc, ZcAxesData* reachedAcc);
ZC_CNCCORE_API int32_t ZelvaneCncGetToolPathLength(void* handle, int32_t tool, double* feedLength,
                                                   double* fastLength);
ZC_CNCCORE_API int32_t ZelvaneCncGetErrorInfo(void* handle, ZcErrorInfo* info);

#ifdef __cplusplus
}
#endif
