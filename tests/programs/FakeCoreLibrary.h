#pragma once
// A recording stand-in for the core library, installed in the wrappers' function
// table for the life of one object.
#include "osCNCCoreLibrary.h"
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <QByteArray>
#include <QList>
#include <string>
#include <utility>
#include <vector>

struct TFakeCoreLibrary {
    // What the wrappers passed.
    struct TCall {
        std::string Name;
        std::vector<QByteArray> Texts; // each text argument; "<null>" for a null pointer
        std::vector<double> Numbers;
        std::vector<const void*> Pointers; // handles and argument addresses
    };
    std::vector<TCall> Calls;

    // What the fake answers.
    int32_t Result = 0;
    std::vector<int32_t> CanonBuffer;
    bool CanonBufferNull = false;
    int32_t CanonCount = INT32_MIN; // INT32_MIN: the buffer's size
    // Set by ReleaseCanonCmdBuffer (the buffer then reads as none), cleared by CompileFromFile.
    bool CanonReleased = false;
    int32_t ErrorResult = 1, ErrorCode = 0, ErrorLine = 0, ErrorFileLine = 0;
    QByteArray ErrorFile;
    int32_t UserTextResult = 1;
    QByteArray UserText;
    int32_t CanonLayerCode = 0;
    const char* Message = nullptr;
    const char* MediaPath = nullptr;
    const char* Version = nullptr;

    // Interpolator: GetHandle answers Handle; SendCmd reads SendCmdWords words from the
    // address it is given (the wrapper passes no count); GetBlockArgs answers BlockCount
    // and the ten values 100..109; CanonGetNextCmd fills all 20 doubles with 0.5..19.5.
    // Every other output k (counting from 1 in the export's order) gets k * 100 + index.
    void* Handle = reinterpret_cast<void*>(uintptr_t(0x5a5a0));
    int SendCmdWords = 0;
    int32_t BlockCount = 3;
    // The statistics exports (GetExternalDataCmdCount, GetReachedMaximum,
    // GetTrespassedBoundsInfo, GetTrespassedDynamicsInfo, GetToolPathLength),
    // GetErrorInfo, a scripted GetBlockArgs and SetParam (keyed "SetParam <name>")
    // answer the result named here, Result when their name is missing.
    std::map<std::string, int32_t> Results;
    // CompileFromFile answers these in turn while any are left, then
    // ResultFor("CompileFromFile").
    std::vector<int32_t> CompileResults;
    // Called as CompileFromFile begins, before it answers.
    std::function<void()> OnCompile;
    // GetExternalDataRequestInfo's id, canonical code, line and segment.
    int32_t RequestId = 1, RequestCanonCode = 2, RequestLine = 3, RequestSegment = 4;
    // When set, the trespassed exports answer these lines instead of the fill below:
    // bounds LineMaxFeed, LineMinFeed, LineMaxFast, LineMinFast; dynamics the speed
    // and acceleration lines (the reached values stay filled).
    bool TrespassedScripted = false;
    int32_t TrespassedBounds[4][6] = {};
    int32_t TrespassedDynamics[2][6] = {};
    // When not empty, GetErrorInfo answers these ten values instead of 100..109.
    std::vector<int32_t> ErrorInfo;
    // When set, GetToolPathLength answers through it instead of the fill above.
    std::function<int32_t(int32_t Tool, double& Feed, double& Fast)> ToolPathLength;

    // A scripted interpolation: while Samples is not empty, Update and UpdateCartesian
    // answer its samples in turn (the last one again once they run out) instead of the
    // fill above, and GetBlockArgs answers the arguments of the sample last answered
    // (their count as BlockCount). Joints and TCP positions are (X, Y, Z, 0, 0, 0),
    // velocities and accelerations zero but the TCP velocity V.
    struct TSample {
        TSample(int32_t AResult = 1, int32_t ALine = 0, int32_t ACode = 0, int32_t ATime = 0, double AX = 0,
                double AY = 0, double AZ = 0, double AV = 0, std::vector<int32_t> AArgs = {})
            : Result(AResult), Line(ALine), Code(ACode), Time(ATime), X(AX), Y(AY), Z(AZ), V(AV),
              Args(std::move(AArgs)) {}
        int32_t Result;
        int32_t Line;
        int32_t Code;
        int32_t Time;
        double X, Y, Z, V;
        std::vector<int32_t> Args;
    };
    std::vector<TSample> Samples;
    size_t SampleIndex = 0;
    // Called with the index of each scripted sample before it is answered.
    std::function<void(size_t Index)> OnSample;
    // CanonGetNextCmd answers 1 (a command read) CanonCommands times, then Result; each
    // read is counted in CanonCommandsRead and told to OnCanonCommand (its index) first.
    int32_t CanonCommands = 0;
    int32_t CanonCommandsRead = 0;
    std::function<void(int32_t Index)> OnCanonCommand;

    TFakeCoreLibrary();
    ~TFakeCoreLibrary();
    TFakeCoreLibrary(const TFakeCoreLibrary&) = delete;
    TFakeCoreLibrary& operator=(const TFakeCoreLibrary&) = delete;

    static TFakeCoreLibrary& Current();
    int CountCalls(const std::string& name) const;
    int32_t ResultFor(const std::string& name) const;

private:
    TCNCCoreLibraryApi FSaved;
};
