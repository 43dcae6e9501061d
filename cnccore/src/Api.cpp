// The exported C functions: thin guards around the one compiler instance.

#include "cnccore.h"
#include "Compiler.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A function-local static, so the one compiler is built on the first export call, with
// initialisation that C++11 makes thread-safe. Every export below then shares its options, buffer,
// error state, listing and pending requests.
zccore::Compiler& TheCompiler() {
    static zccore::Compiler compiler;
    return compiler;
}

// Copies text into a caller buffer, always NUL-terminated within it.
void CopyOut(const std::string& text, int32_t length, char* buffer) {
    // A null buffer or a length of zero or less writes nothing at all, not even the terminator.
    if (!buffer || length <= 0)
        return;
    // One byte is kept for the NUL. For example, with length 4 and text "G1 X5", n is 3 and the
    // buffer holds "G1 " plus NUL. With length 1, n is 0 and only the NUL is written.
    size_t n = std::min(text.size(), static_cast<size_t>(length) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Catches every exception from f and returns onException instead, so none crosses the C boundary.
// The default is -1. Callers whose success value is 0 pass 1, and the error query passes 0, so
// that a throw reads as their own failure or "none" result.
template <class F> int32_t Guard(F&& f, int32_t onException = -1) {
    try {
        return f();
    } catch (...) {
        return onException;
    }
}

} // namespace

extern "C" {

int32_t ZelvaneCncCompilerInit(const char* parametersFile, const char* toolsFile, const char* macrosFolder,
                               const char* canonDumpFile, const char* errorFile, uint32_t axesMask) {
    // Init's own result is passed through unchanged; -1 means only that something threw.
    return Guard([&] {
        return TheCompiler().Init(parametersFile, toolsFile, macrosFolder, canonDumpFile, errorFile,
                                  axesMask);
    });
}

int32_t ZelvaneCncCompilerSetParameter(const char* name, int32_t kind, const char* value) {
    return Guard([&] { return TheCompiler().options().Set(name, kind, value); });
}

int32_t ZelvaneCncCompilerSetGcodeNamedParameter(const char* name, uint32_t type, double value) {
    return Guard([&] {
        // Only type 1 is accepted; any other type returns 1 without touching the compiler.
        if (type != 1)
            return 1;
        return TheCompiler().SetNamedParameter(name, value);
    });
}

int32_t ZelvaneCncCompilerSetUserMacroDirectory(const char* folder) {
    return Guard([&] { return TheCompiler().SetUserMacroDirectory(folder); });
}

int32_t ZelvaneCncCompilerCompileFromFile(const char* fileName, uint32_t blockDelete, uint32_t startLine) {
    // Any nonzero blockDelete counts as on.
    return Guard([&] { return TheCompiler().CompileFromFile(fileName, blockDelete != 0, startLine); });
}

// Not wrapped in Guard: Abort is called directly and the export reports 0.
int32_t ZelvaneCncCompilerAbortCompilation(void) {
    TheCompiler().Abort();
    return 0;
}

// Returns a pointer into the compiler's own buffer rather than a copy. When the buffer is empty,
// *count is 0 and the pointer is nullptr. The size is narrowed to int32_t.
const int32_t* ZelvaneCncCompilerGetCanonCmdBuffer(int32_t* count) {
    const auto& b = TheCompiler().buffer();
    if (count)
        *count = static_cast<int32_t>(b.size());
    return b.empty() ? nullptr : b.data();
}

void ZelvaneCncCompilerReleaseCanonCmdBuffer(void) {
    TheCompiler().ReleaseBuffer();
}

// Returns 1 for a null or empty name or a failed write, 0 on success, and -1 if anything throws.
int32_t ZelvaneCncCompilerWriteCanonCmdBufferToFile(const char* fileName) {
    return Guard([&] {
        if (!fileName || !*fileName)
            return 1;
        const auto& c = TheCompiler();
        const auto& b = c.buffer();
        std::string out;
        // Reserves ten bytes per entry (eight hex digits plus CRLF) and 64 more for the headers.
        out.reserve(b.size() * 10 + 64);
        char line[64];
        for (size_t i = 0; i < b.size(); ++i) {
            // A header starts every blockSize entries. With blockSize 3 and 7 entries, headers
            // 000000, 000001 and 000002 come before entries 0, 3 and 6.
            if (i % static_cast<size_t>(c.blockSize()) == 0) {
                std::snprintf(line, sizeof line, "==== block %.6zu ====\r\n",
                              i / static_cast<size_t>(c.blockSize()));
                out += line;
            }
            // The value is cast to unsigned first, so -1 prints as FFFFFFFF.
            std::snprintf(line, sizeof line, "%08X\r\n", static_cast<uint32_t>(b[i]));
            out += line;
        }
        return zccore::WriteWholeFile(fileName, out) ? 0 : 1;
    });
}

// Returns 1 when an error is recorded, and 0 both when none is and when something throws. With no
// error the out-parameters are left as they were, but the buffer is still set to an empty string.
int32_t ZelvaneCncCompilerGetErrorInfoEvo(int32_t* code, int32_t* line, int32_t* fileLine,
                                          int32_t bufferLength, char* buffer) {
    return Guard(
        [&] {
            const auto& e = TheCompiler().error();
            if (!e.present) {
                CopyOut("", bufferLength, buffer);
                return 0;
            }
            if (code)
                *code = e.code;
            if (line)
                *line = e.line;
            if (fileLine)
                *fileLine = e.fileLine;
            CopyOut(e.file, bufferLength, buffer);
            return 1;
        },
        0);
}

int32_t ZelvaneCncCompilerGetCanonLayerErrorCode(void) {
    return TheCompiler().canonLayerError();
}

// Uses the opposite convention: 0 when a user message exists, and 1 when there is none or
// something throws. In both failure cases the buffer is emptied first where possible.
int32_t ZelvaneCncCompilerGetUserCompileTimeErrorMessage(int32_t bufferLength, char* buffer) {
    return Guard(
        [&] {
            std::string text;
            if (!TheCompiler().UserErrorText(text)) {
                CopyOut("", bufferLength, buffer);
                return 1;
            }
            CopyOut(text, bufferLength, buffer);
            return 0;
        },
        1);
}

// Always returns 0; a null pointer just skips the write.
int32_t ZelvaneCncCompilerGetEndLineNumber(int32_t* line) {
    if (line)
        *line = TheCompiler().endLine();
    return 0;
}

// Returns 1 for a null pointer or an id of zero or less; a nonpositive id is still written out.
int32_t ZelvaneCncCompilerGetFirstCommandId(int32_t* id) {
    if (!id)
        return 1;
    *id = TheCompiler().firstCommandId();
    return *id > 0 ? 0 : 1;
}

int32_t ZelvaneCncCompilerGetExternalDataCmdCount(void) {
    return TheCompiler().externalRequestCount();
}

// The out-parameters are filled from info even when nothing is pending, so the return value, 0 for
// pending and 1 for none, is what tells the two cases apart.
int32_t ZelvaneCncCompilerGetExternalDataRequestInfo(int32_t* id, int32_t* canonCode, int32_t* gcodeLine,
                                                     int32_t* canonSegmentNum) {
    zccore::DataRequestInfo info;
    const bool pending = TheCompiler().PendingRequest(info);
    if (id)
        *id = info.id;
    if (canonCode)
        *canonCode = info.kind;
    if (gcodeLine)
        *gcodeLine = info.line;
    if (canonSegmentNum)
        *canonSegmentNum = info.block;
    return pending ? 0 : 1;
}

int32_t ZelvaneCncCompilerAddRuntimeDataInfo(int32_t id, int32_t canonCode, const double* data) {
    return Guard([&] { return TheCompiler().AddRuntimeData(id, canonCode, data); }, 1);
}

int32_t ZelvaneCncCompilerSetAutoremoveRuntimeData(uint32_t enable) {
    TheCompiler().SetAutoremove(enable != 0);
    return 0;
}

int32_t ZelvaneCncCompilerGetGcodeParameter(int32_t index, double* value) {
    return Guard(
        [&] {
            double v = 0;
            // The value is written only on success, so on failure *value keeps what the caller
            // had.
            if (!value || !TheCompiler().GetParameter(index, v))
                return 1;
            *value = v;
            return 0;
        },
        1);
}

int32_t ZelvaneCncCompilerGetLastTargetPosition(double* position) {
    if (!position)
        return 1;
    // Only the null check is made here; the number of doubles written is up to LastTarget.
    TheCompiler().LastTarget(position);
    return 0;
}

namespace {

// A per-thread copy of a user text: valid until the same thread asks the same
// export again, whatever another thread compiles meanwhile.
const char* UserTextCopy(int32_t id, bool media, std::string& copy) {
    // The result goes to a local string first and is moved into copy only on success. A failed
    // lookup or a throw returns nullptr and leaves the thread's previous copy intact.
    try {
        std::string text;
        if (!TheCompiler().UserText(id, media, text))
            return nullptr;
        copy = std::move(text);
        return copy.c_str();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

const char* ZelvaneCncCompilerGetMessage(int32_t id) {
    // Each export has its own thread_local copy, so a pointer from GetMessage is not overwritten
    // by a later GetMediaPath call on the same thread.
    thread_local std::string copy;
    return UserTextCopy(id, false, copy);
}

const char* ZelvaneCncCompilerGetMediaPath(int32_t id) {
    thread_local std::string copy;
    return UserTextCopy(id, true, copy);
}

const char* ZelvaneCncCompilerGetVersion(void) {
    // A per-thread copy: valid until this thread asks again. Short enough for
    // the small-string buffer, so the assignment does not allocate.
    thread_local std::string version;
    try {
        // The assignment sits in a try block; if it throws, a string literal with static storage
        // is returned instead.
        version = "1.0.0.1";
    } catch (...) {
        return "";
    }
    return version.c_str();
}

int32_t ZelvaneCncCompilerGetListing(int32_t bufferLength, char* buffer) {
    return Guard([&] {
        auto& c = TheCompiler();
        const std::string& text = c.Listing();
        // The full size is returned even when the text is cut short, so the caller can retry with
        // size + 1 bytes.
        const auto size = static_cast<int32_t>(text.size());
        CopyOut(text, bufferLength, buffer);
        // handed over whole: nothing asks for it again
        if (buffer && bufferLength > size)
            c.DropListing();
        return size;
    });
}

} // extern "C"
