#include "FakeCoreLibrary.h"
#include <cstring>
#include <stdexcept>

namespace {
TFakeCoreLibrary* gFake = nullptr;

QByteArray Text(const char* t) {
    return t ? QByteArray(t) : QByteArray("<null>");
}

void Record(const char* name, std::vector<QByteArray> texts = {}, std::vector<double> numbers = {}) {
    gFake->Calls.push_back({name, std::move(texts), std::move(numbers)});
}
} // namespace

TFakeCoreLibrary& TFakeCoreLibrary::Current() {
    if (!gFake)
        throw std::logic_error("no fake core library installed");
    return *gFake;
}

int TFakeCoreLibrary::CountCalls(const std::string& name) const {
    int n = 0;
    for (const TCall& c : Calls)
        n += c.Name == name;
    return n;
}

TFakeCoreLibrary::TFakeCoreLibrary() {
    gFake = this;
    TCNCCoreLibraryApi a;
    a.CompilerInit = [](const char* p, const char* t, const char* m, const char* c, const char* e,
                        uint32_t mask) {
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
        return gFake->Result;
    };
    a.CompilerAbortCompilation = [] {
        Record("AbortCompilation");
        return gFake->Result;
    };
    a.CompilerGetCanonCmdBuffer = [](int32_t* count) -> const int32_t* {
        Record("GetCanonCmdBuffer");
        *count = gFake->CanonCount == INT32_MIN ? int32_t(gFake->CanonBuffer.size()) : gFake->CanonCount;
        return gFake->CanonBufferNull ? nullptr : gFake->CanonBuffer.data();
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
        return gFake->Result;
    };
    a.CompilerGetExternalDataRequestInfo = [](int32_t* id, int32_t* code, int32_t* line, int32_t* seg) {
        Record("GetExternalDataRequestInfo");
        *id = 1, *code = 2, *line = 3, *seg = 4;
        return gFake->Result;
    };
    a.CompilerAddRuntimeDataInfo = [](int32_t id, int32_t code, const double* data) {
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
    FSaved = SetCNCCoreLibraryApi(a);
}

TFakeCoreLibrary::~TFakeCoreLibrary() {
    SetCNCCoreLibraryApi(FSaved);
    gFake = nullptr;
}
