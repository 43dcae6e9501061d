#pragma once
// The G-code compiler: reads a program text and produces the canonical buffer.

#include "cnccore_canon.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zccore {

constexpr int kAxes = 6;
constexpr int kMaxParam = 8000;

// ---- options ---------------------------------------------------------------

enum class OptKind : int { Bool = 1, Int = 7, Real = 11 };

struct OptionDef {
    const char* name;
    OptKind kind;
    double def;
};

// The 41 options in the order the program sets them.
const std::vector<OptionDef>& OptionDefs();

struct Options {
    std::vector<double> values; // indexed like OptionDefs()
    Options();
    double Get(const char* name) const;
    bool Flag(const char* name) const { return Get(name) != 0.0; }
    // 0 on success; non-zero for an unknown name, a wrong kind or a bad value.
    int Set(const char* name, int kind, const char* value);
};

// ---- tables ----------------------------------------------------------------

struct ToolRow {
    int32_t slot = 0;
    int32_t tool = 0;
    int32_t type = 0;
    double diameter = 0, ox = 0, oy = 0, oz = 0, p1 = 0, p2 = 0, p3 = 0;
};

struct ToolTable {
    std::string header;
    std::vector<ToolRow> rows; // without the loaded-tool row
    int32_t loadedTool = 0;
    const ToolRow* Find(int32_t tool) const;
    ToolRow* Find(int32_t tool);
};

struct ParamTable {
    std::vector<double> value;  // 0..kMaxParam, values in millimetres
    std::vector<uint8_t> flags; // bit 0: read from the file or set since
    ParamTable();
};

// Parsing and writing of the exchange files; answer false on failure.
bool LoadParamFile(const std::string& path, ParamTable& out);
bool SaveParamFile(const std::string& path, const ParamTable& table);
bool LoadToolFile(const std::string& path, ToolTable& out);
bool SaveToolFile(const std::string& path, const ToolTable& table);
bool WriteWholeFile(const std::string& path, const std::string& content);

// ---- listing ---------------------------------------------------------------

// Decoded listing of a buffer, one command per line ("\n" ends each line).
std::string DecodeListing(const int32_t* words, size_t count, int blockSize);
// How many listings were decoded in this process (the compile tool decodes once).
uint64_t ListingDecodeCount();

// ---- the compiler ----------------------------------------------------------

struct ErrorInfo {
    bool present = false;
    int code = 0;
    int line = 0;
    std::string file;
    int fileLine = 0;
};

// An answer to a run-time data request, as the program hands it back.
struct RuntimeAnswer {
    int32_t id = 0;
    int32_t kind = 0;
    double data[20] = {};
};

// The request at which the last compile stopped (result 100).
struct DataRequestInfo {
    int32_t id = 0;
    int32_t kind = 0;
    int32_t line = 0;
    int32_t block = 0;
};

// The most canonical words one compile may hold: 1 GiB, or a quarter of the
// physical memory when that is less (physicalBytes 0: ask the system).
size_t BufferBudgetWords(uint64_t physicalBytes);

// Bounds of the per-job tables.
constexpr size_t kMaxRuntimeAnswers = 100000;
constexpr size_t kMaxUserTexts = 4096;
constexpr size_t kMaxUserTextBytes = size_t(1) << 20;

class Compiler {
public:
    Compiler();
    ~Compiler();

    Options& options() { return options_; }
    int Init(const char* parametersFile, const char* toolsFile, const char* macrosFolder,
             const char* canonLog, const char* errorLog, uint32_t axesMask);
    int SetNamedParameter(const char* name, double value);
    int SetUserMacroDirectory(const char* folder);
    int CompileFromFile(const char* fileName, bool blockDelete, uint32_t startLine);
    void Abort() { abort_.store(true, std::memory_order_relaxed); }

    const std::vector<int32_t>& buffer() const { return buffer_; }
    // Gives the buffer's memory back; the next compile grows a new one.
    void ReleaseBuffer() {
        std::vector<int32_t>().swap(buffer_);
        DropListing();
    }
    const ErrorInfo& error() const { return error_; }
    int canonLayerError() const { return canonError_; }
    int endLine() const { return endLine_; }
    int firstCommandId() const { return firstId_; }
    bool GetParameter(int index, double& value) const;
    void LastTarget(double out[kAxes]) const;

    // run-time data
    int AddRuntimeData(int32_t id, int32_t kind, const double* data);
    void SetAutoremove(bool on) { autoremove_ = on; }
    bool PendingRequest(DataRequestInfo& out) const;
    int externalRequestCount() const { return extCount_; }
    // The texts of user message and media requests, from the last compile that
    // ended 0 or 100; safe while another compile runs.
    bool UserText(int32_t id, bool media, std::string& out) const;
    bool UserErrorText(std::string& out) const;
    int blockSize() const { return blockSize_; }
    // The decoded listing of the last compile, decoded once and kept until the
    // next compile or DropListing (a size query and the copy after it share it).
    const std::string& Listing();
    void DropListing();
    // A smaller buffer budget (words) for the next compiles; 0: the default.
    void SetBufferBudget(size_t words) { bufferBudget_ = words; }

private:
    struct Impl;
    friend struct Impl;
    Options options_;
    std::atomic<bool> abort_{false};
    bool initialised_ = false;
    std::string parFile_, tolFile_, macrosFolder_, userMacroFolder_, canonLog_, errorLog_;
    std::string canonLogText_, errorLogText_;
    uint32_t axesMask_ = 63;
    size_t bufferBudget_ = 0;
    ParamTable initialParams_;
    ToolTable initialTools_;
    std::unordered_map<std::string, double> systemNames_;
    // results of the last compile
    std::vector<int32_t> buffer_;
    ParamTable params_;
    ToolTable tools_;
    ErrorInfo error_;
    int canonError_ = 0;
    int endLine_ = 0;
    int firstId_ = 0;
    int blockSize_ = zccanon::kDefaultBlockSize;
    double lastTarget_[kAxes] = {};
    std::string listing_;
    bool listingValid_ = false;
    const int32_t* listingOf_ = nullptr;
    size_t listingWords_ = 0;
    // run-time data
    std::vector<RuntimeAnswer> answers_;
    bool autoremove_ = false;
    bool requestPending_ = false;
    DataRequestInfo request_;
    int extCount_ = 0;
    bool userErrorSet_ = false;
    std::string userError_;
    // what the main thread may read while a compile runs
    mutable std::mutex publish_;
    std::vector<std::string> messages_, media_;
};

} // namespace zccore
