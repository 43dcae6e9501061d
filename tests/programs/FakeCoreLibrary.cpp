#include "FakeCoreLibrary.h"
#include "cnccore.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
// Captureless lambdas cannot hold state, so every entry reaches the fake through this pointer.
// Current and Record need it to be set.
TFakeCoreLibrary* gFake = nullptr;

// Turns a null C string into the text "<null>" for the call log, so a null argument is never read
// and stays visible as such.
QByteArray Text(const char* t) {
    return t ? QByteArray(t) : QByteArray("<null>");
}

// Appends one call to the log. The parameter vectors are moved in, so the log keeps the order in
// which the entries ran.
void Record(const char* name, std::vector<QByteArray> texts = {}, std::vector<double> numbers = {},
            std::vector<const void*> pointers = {}) {
    gFake->Calls.push_back({name, std::move(texts), std::move(numbers), std::move(pointers)});
}

// Output k of an export: k * 100 + index.
void Fill(ZcAxesData* d, int k) {
    *d = {k * 100.0, k * 100.0 + 1, k * 100.0 + 2, k * 100.0 + 3, k * 100.0 + 4, k * 100.0 + 5};
}
// For example, k = 8 gives 800, 801 and 802.
void Fill(ZcCartesianData* d, int k) {
    *d = {k * 100.0, k * 100.0 + 1, k * 100.0 + 2};
}
// The same pattern as integers, for the six axes: k = 2 gives 200 to 205.
void Fill(ZcAxesTrespassed* d, int k) {
    *d = {k * 100, k * 100 + 1, k * 100 + 2, k * 100 + 3, k * 100 + 4, k * 100 + 5};
}
// A single value gets k * 100. For example, the tcp velocity filled with k = 9 reads 900.
void Fill(double* d, int k) {
    *d = k * 100.0;
}
void Fill(int32_t* d, int k) {
    *d = k * 100;
}

// The next scripted sample, or null when there is no script.
const TFakeCoreLibrary::TSample* NextSample() {
    // With no script, the Update entries fall back to the fill patterns.
    if (gFake->Samples.empty())
        return nullptr;
    // The index is clamped to the last sample, so once the script is used up the last sample
    // repeats. For example, with three samples and SampleIndex 5, sample 2 is answered.
    const size_t i = std::min(gFake->SampleIndex, gFake->Samples.size() - 1);
    // The hook sees the index of the sample about to be answered before the counter moves on.
    if (gFake->OnSample)
        gFake->OnSample(i);
    // Keeps counting past the end of the script. LastSample clamps it the same way.
    ++gFake->SampleIndex;
    return &gFake->Samples[i];
}

// The sample last answered.
const TFakeCoreLibrary::TSample* LastSample() {
    // Null until an Update or UpdateCartesian call has consumed a sample.
    if (gFake->Samples.empty() || gFake->SampleIndex == 0)
        return nullptr;
    // SampleIndex - 1 is the sample answered last, clamped like in NextSample. With three samples
    // and SampleIndex 7, sample 2 is returned.
    return &gFake->Samples[std::min(gFake->SampleIndex - 1, gFake->Samples.size() - 1)];
}
} // namespace

// Throws std::logic_error when no fake is installed, so a test that forgot to construct one fails
// loudly.
TFakeCoreLibrary& TFakeCoreLibrary::Current() {
    if (!gFake)
        throw std::logic_error("no fake core library installed");
    return *gFake;
}

// Counts logged calls whose name matches exactly. A name never called gives 0.
int TFakeCoreLibrary::CountCalls(const std::string& name) const {
    int n = 0;
    for (const TCall& c : Calls)
        n += c.Name == name;
    return n;
}

// A per-name entry in Results overrides the shared Result. Only the entries that ask ResultFor use
// it.
int32_t TFakeCoreLibrary::ResultFor(const std::string& name) const {
    const auto it = Results.find(name);
    return it == Results.end() ? Result : it->second;
}

TFakeCoreLibrary::TFakeCoreLibrary() {
    // Set before the table is installed, so any entry that runs afterwards finds the fake.
    gFake = this;
    TCNCCoreLibraryApi a;
    a.CompilerInit = [](const char* p, const char* t, const char* m, const char* c, const char* e,
                        uint32_t mask) {
        // The axes mask is logged as the only number, after the five path and name texts.
        Record("Init", {Text(p), Text(t), Text(m), Text(c), Text(e)}, {double(mask)});
        return gFake->Result;
    };
    a.CompilerSetParameter = [](const char* n, int32_t k, const char* v) {
        Record("SetParameter", {Text(n), Text(v)}, {double(k)});
        return gFake->Result;
    };
    a.CompilerSetGcodeNamedParameter = [](const char* n, uint32_t t, double v) {
        Record("SetGcodeNamedParameter", {Text(n)}, {double(t), v});
        return gFake->Result;
    };
    a.CompilerSetUserMacroDirectory = [](const char* f) {
        Record("SetUserMacroDirectory", {Text(f)});
        return gFake->Result;
    };
    a.CompilerCompileFromFile = [](const char* f, uint32_t b, uint32_t s) {
        Record("CompileFromFile", {Text(f)}, {double(b), double(s)});
        // Every compile makes the canon buffer available again, even after an earlier release.
        gFake->CanonReleased = false;
        // The hook runs before the result is chosen, so it can still change the queue or Results.
        if (gFake->OnCompile)
            gFake->OnCompile();
        // Results queued in CompileResults are used front first. For example, {1, 0} answers 1 and
        // then 0, and later compiles fall back to ResultFor("CompileFromFile").
        if (!gFake->CompileResults.empty()) {
            const int32_t result = gFake->CompileResults.front();
            gFake->CompileResults.erase(gFake->CompileResults.begin());
            return result;
        }
        return gFake->ResultFor("CompileFromFile");
    };
    a.CompilerAbortCompilation = [] {
        Record("AbortCompilation");
        return gFake->Result;
    };
    a.CompilerGetCanonCmdBuffer = [](int32_t* count) -> const int32_t* {
        Record("GetCanonCmdBuffer");
        // After a release the buffer reads as empty: the count is 0 and the pointer is null.
        if (gFake->CanonReleased) {
            *count = 0;
            return nullptr;
        }
        *count = gFake->CanonCount == INT32_MIN ? int32_t(gFake->CanonBuffer.size()) : gFake->CanonCount;
        // CanonBufferNull returns a null buffer while still reporting a count.
        return gFake->CanonBufferNull ? nullptr : gFake->CanonBuffer.data();
    };
    a.CompilerReleaseCanonCmdBuffer = [] {
        Record("ReleaseCanonCmdBuffer");
        gFake->CanonReleased = true;
    };
    a.CompilerWriteCanonCmdBufferToFile = [](const char* f) {
        Record("WriteCanonCmdBufferToFile", {Text(f)});
        return gFake->Result;
    };
    a.CompilerGetErrorInfoEvo = [](int32_t* code, int32_t* line, int32_t* fileLine, int32_t length,
                                   char* buffer) {
        Record("GetErrorInfoEvo", {}, {double(length)});
        *code = gFake->ErrorCode;
        *line = gFake->ErrorLine;
        *fileLine = gFake->ErrorFileLine;
        // Copies at most length - 1 bytes and always terminates. For example, length 4 and file
        // "abcdef" give "abc". With a length of 0 or less, nothing is written.
        if (length > 0) {
            const int32_t n = std::min<int32_t>(length - 1, int32_t(gFake->ErrorFile.size()));
            std::memcpy(buffer, gFake->ErrorFile.constData(), size_t(n));
            buffer[n] = '\0';
        }
        return gFake->ErrorResult;
    };
    a.CompilerGetCanonLayerErrorCode = [] {
        Record("GetCanonLayerErrorCode");
        return gFake->CanonLayerCode;
    };
    a.CompilerGetUserCompileTimeErrorMessage = [](int32_t length, char* buffer) {
        Record("GetUserCompileTimeErrorMessage", {}, {double(length)});
        // The buffer is written only when the scripted result is 0. Any other result leaves the
        // caller's buffer untouched.
        if (gFake->UserTextResult == 0) {
            const int32_t n = std::min<int32_t>(length - 1, int32_t(gFake->UserText.size()));
            std::memcpy(buffer, gFake->UserText.constData(), size_t(n));
            buffer[n] = '\0';
        }
        return gFake->UserTextResult;
    };
    a.CompilerGetEndLineNumber = [](int32_t* line) {
        Record("GetEndLineNumber");
        *line = 77;
        return gFake->Result;
    };
    a.CompilerGetFirstCommandId = [](int32_t* id) {
        Record("GetFirstCommandId");
        *id = 5;
        return gFake->Result;
    };
    a.CompilerGetExternalDataCmdCount = [] {
        Record("GetExternalDataCmdCount");
        return gFake->ResultFor("GetExternalDataCmdCount");
    };
    a.CompilerGetExternalDataRequestInfo = [](int32_t* id, int32_t* code, int32_t* line, int32_t* seg) {
        Record("GetExternalDataRequestInfo");
        *id = gFake->RequestId, *code = gFake->RequestCanonCode, *line = gFake->RequestLine,
        *seg = gFake->RequestSegment;
        return gFake->Result;
    };
    a.CompilerAddRuntimeDataInfo = [](int32_t id, int32_t code, const double* data) {
        // Logs only the first and twentieth data values, so data must hold at least 20 doubles.
        Record("AddRuntimeDataInfo", {}, {double(id), double(code), data[0], data[19]});
        return gFake->Result;
    };
    a.CompilerSetAutoremoveRuntimeData = [](uint32_t enable) {
        Record("SetAutoremoveRuntimeData", {}, {double(enable)});
        return gFake->Result;
    };
    a.CompilerGetGcodeParameter = [](int32_t index, double* value) {
        Record("GetGcodeParameter", {}, {double(index)});
        *value = 12.5;
        return gFake->Result;
    };
    a.CompilerGetLastTargetPosition = [](double* position) {
        Record("GetLastTargetPosition");
        // Answers the positions 1 to 6 for the six axes.
        for (int i = 0; i < 6; ++i)
            position[i] = i + 1;
        return gFake->Result;
    };
    a.CompilerGetMessage = [](int32_t id) {
        Record("GetMessage", {}, {double(id)});
        return gFake->Message;
    };
    a.CompilerGetMediaPath = [](int32_t id) {
        Record("GetMediaPath", {}, {double(id)});
        return gFake->MediaPath;
    };
    a.CompilerGetVersion = [] {
        Record("GetVersion");
        return gFake->Version;
    };
    a.InterpolatorGetHandle = [] {
        Record("GetHandle");
        return gFake->Handle;
    };
    a.InterpolatorFreeHandle = [](void* h) {
        Record("FreeHandle", {}, {}, {h});
        return gFake->Result;
    };
    a.LinkCompilerAndInterpolator = [](void* h) {
        Record("LinkCompilerAndInterpolator", {}, {}, {h});
        return gFake->Result;
    };
    a.InterpolatorAllParametersSet = [](void* h, int32_t period, int32_t lookAhead) {
        Record("AllParametersSet", {}, {double(period), double(lookAhead)}, {h});
        return gFake->Result;
    };
    a.InterpolatorSetParam = [](void* h, const char* name, double value) {
        Record("SetParam", {Text(name)}, {value}, {h});
        // The result is looked up under "SetParam " followed by the parameter name, so a test can
        // fail one parameter while the others succeed.
        return gFake->ResultFor(std::string("SetParam ") + name);
    };
    a.InterpolatorGetParam = [](void* h, const char* name, double* value) {
        Record("GetParam", {Text(name)}, {}, {h});
        *value = 2.75;
        return gFake->Result;
    };
    a.InterpolatorSendCmd = [](void* h, int32_t command, const int32_t* args) {
        std::vector<double> numbers{double(command)};
        // SendCmdWords decides how many argument words are logged. The args pointer itself is also
        // logged.
        for (int i = 0; i < gFake->SendCmdWords; ++i)
            numbers.push_back(args[i]);
        Record("SendCmd", {}, std::move(numbers), {h, args});
        return gFake->Result;
    };
    a.InterpolatorLoadCanonArray = [](void* h, const int32_t* data, int32_t count) {
        std::vector<double> numbers{double(count)};
        // Logs the count and then every canon word, so a test can compare the whole loaded array.
        for (int32_t i = 0; i < count; ++i)
            numbers.push_back(data[i]);
        Record("LoadCanonArray", {}, std::move(numbers), {h, data});
        return gFake->Result;
    };
    a.InterpolatorSetInitialPosition = [](void* h, const ZcAxesData* p) {
        Record("SetInitialPosition", {}, {p->x, p->y, p->z, p->a, p->b, p->c}, {h});
        return gFake->Result;
    };
    a.InterpolatorUpdate = [](void* h, int32_t steps, int32_t* line, int32_t* code, int32_t* reserved,
                              int32_t* time, ZcAxesData* position, ZcAxesData* velocity,
                              ZcAxesData* acceleration, ZcCartesianData* tcp, double* tcpVelocity) {
        Record("Update", {}, {double(steps)}, {h});
        // With a script, only X, Y and Z come from the sample and the other axes are 0. Velocity
        // and acceleration are zero, and the sample's own Result replaces the shared one.
        if (const TSample* s = NextSample()) {
            *line = s->Line, *code = s->Code, *reserved = 0, *time = s->Time;
            *position = {s->X, s->Y, s->Z, 0, 0, 0};
            *velocity = {}, *acceleration = {};
            *tcp = {s->X, s->Y, s->Z};
            *tcpVelocity = s->V;
            return s->Result;
        }
        // Without a script, each output k gets the k * 100 pattern: the line reads 100, the code
        // 200 and the position 500 to 505.
        Fill(line, 1), Fill(code, 2), Fill(reserved, 3), Fill(time, 4);
        Fill(position, 5), Fill(velocity, 6), Fill(acceleration, 7), Fill(tcp, 8), Fill(tcpVelocity, 9);
        return gFake->Result;
    };
    a.InterpolatorUpdateCartesian = [](void* h, int32_t points, int32_t* line, int32_t* code,
                                       int32_t* reserved1, int32_t* reserved2, ZcCartesianData* tcp,
                                       double* tcpVelocity) {
        Record("UpdateCartesian", {}, {double(points)}, {h});
        if (const TSample* s = NextSample()) {
            *line = s->Line, *code = s->Code, *reserved1 = 0, *reserved2 = s->Time;
            *tcp = {s->X, s->Y, s->Z};
            *tcpVelocity = s->V;
            return s->Result;
        }
        Fill(line, 1), Fill(code, 2), Fill(reserved1, 3), Fill(reserved2, 4), Fill(tcp, 5),
            Fill(tcpVelocity, 6);
        return gFake->Result;
    };
    a.InterpolatorGetBlockArgs = [](void* h, int32_t* count, int32_t* args) {
        // Logs the count the caller passed in before it is overwritten.
        Record("GetBlockArgs", {}, {double(*count)}, {h});
        // Arguments of the sample answered last are padded with zeros to ten entries, and count
        // becomes the sample's own number of arguments.
        if (const TSample* s = LastSample()) {
            *count = int32_t(s->Args.size());
            for (size_t i = 0; i < 10; ++i)
                args[i] = i < s->Args.size() ? s->Args[i] : 0;
            return gFake->ResultFor("GetBlockArgs");
        }
        *count = gFake->BlockCount;
        for (int i = 0; i < 10; ++i)
            args[i] = 100 + i;
        return gFake->Result;
    };
    a.InterpolatorCanonGetNextCmd = [](void* h, int32_t* line, int32_t* code, int32_t* id, int32_t* reserved,
                                       double* args) {
        Record("CanonGetNextCmd", {}, {}, {h});
        // The outputs are filled even after the last command, so a caller that ignores the result
        // still reads the pattern.
        Fill(line, 1), Fill(code, 2), Fill(id, 3), Fill(reserved, 4);
        for (int i = 0; i < 20; ++i)
            args[i] = i + 0.5;
        // Returns 1 for each of the first CanonCommands calls, calling the hook with the 0-based
        // command number. After that it returns Result. For example, with CanonCommands 2, the
        // third call returns Result.
        if (gFake->CanonCommandsRead >= gFake->CanonCommands)
            return gFake->Result;
        if (gFake->OnCanonCommand)
            gFake->OnCanonCommand(gFake->CanonCommandsRead);
        ++gFake->CanonCommandsRead;
        return 1;
    };
    a.InterpolatorGetReachedMaximum = [](void* h, ZcAxesData* o1, ZcAxesData* o2, ZcAxesData* o3,
                                         ZcAxesData* o4, ZcAxesData* o5, ZcAxesData* o6, ZcCartesianData* o7,
                                         ZcCartesianData* o8, double* o9, ZcCartesianData* o10,
                                         ZcCartesianData* o11, double* o12) {
        Record("GetReachedMaximum", {}, {}, {h});
        // Each output is filled with its own position k, from 1 to 12, so a test can tell which
        // output went where.
        Fill(o1, 1), Fill(o2, 2), Fill(o3, 3), Fill(o4, 4), Fill(o5, 5), Fill(o6, 6);
        Fill(o7, 7), Fill(o8, 8), Fill(o9, 9), Fill(o10, 10), Fill(o11, 11), Fill(o12, 12);
        return gFake->ResultFor("GetReachedMaximum");
    };
    a.InterpolatorGetTrespassedBoundsInfo = [](void* h, ZcAxesTrespassed* o1, ZcAxesTrespassed* o2,
                                               ZcAxesTrespassed* o3, ZcAxesTrespassed* o4) {
        Record("GetTrespassedBoundsInfo", {}, {}, {h});
        Fill(o1, 1), Fill(o2, 2), Fill(o3, 3), Fill(o4, 4);
        // When scripted, each output is replaced by its row of TrespassedBounds instead of the
        // pattern.
        if (gFake->TrespassedScripted)
            for (ZcAxesTrespassed* o : {o1, o2, o3, o4}) {
                // Picks row 0 to 3 by which output pointer is being written.
                const int32_t* l = gFake->TrespassedBounds[o == o1 ? 0 : o == o2 ? 1 : o == o3 ? 2 : 3];
                *o = {l[0], l[1], l[2], l[3], l[4], l[5]};
            }
        return gFake->ResultFor("GetTrespassedBoundsInfo");
    };
    a.InterpolatorGetTrespassedDynamicsInfo = [](void* h, ZcAxesTrespassed* o1, ZcAxesData* o2,
                                                 ZcAxesTrespassed* o3, ZcAxesData* o4) {
        Record("GetTrespassedDynamicsInfo", {}, {}, {h});
        Fill(o1, 1), Fill(o2, 2), Fill(o3, 3), Fill(o4, 4);
        // Only the two integer outputs are scripted, from rows 0 and 1. The two ZcAxesData outputs
        // keep the pattern.
        if (gFake->TrespassedScripted) {
            const int32_t* speed = gFake->TrespassedDynamics[0];
            const int32_t* acc = gFake->TrespassedDynamics[1];
            *o1 = {speed[0], speed[1], speed[2], speed[3], speed[4], speed[5]};
            *o3 = {acc[0], acc[1], acc[2], acc[3], acc[4], acc[5]};
        }
        return gFake->ResultFor("GetTrespassedDynamicsInfo");
    };
    a.InterpolatorGetToolPathLength = [](void* h, int32_t tool, double* feed, double* fast) {
        Record("GetToolPathLength", {}, {double(tool)}, {h});
        // A set callback receives the output references and decides both the values and the
        // result.
        if (gFake->ToolPathLength)
            return gFake->ToolPathLength(tool, *feed, *fast);
        Fill(feed, 1), Fill(fast, 2);
        return gFake->ResultFor("GetToolPathLength");
    };
    a.InterpolatorGetErrorInfo = [](void* h, ZcErrorInfo* info) {
        Record("GetErrorInfo", {}, {}, {h});
        for (int i = 0; i < 10; ++i)
            info->f[i] = gFake->ErrorInfo.empty() ? 100 + i : gFake->ErrorInfo[size_t(i)];
        return gFake->ResultFor("GetErrorInfo");
    };
    // Keeps the table that was in effect before, for the destructor.
    FSaved = SetCNCCoreLibraryApi(a);
}

TFakeCoreLibrary::~TFakeCoreLibrary() {
    // Restores the previous table before clearing the pointer, so no installed entry is left
    // pointing at a fake that no longer exists.
    SetCNCCoreLibraryApi(FSaved);
    gFake = nullptr;
}
