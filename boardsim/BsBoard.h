#pragma once
// The emulated control board: identity, status, published symbols with their
// values, the parameter set with its transfer hand-shake, fault switches and the
// request log. Transport-free: the server feeds it request payloads and sends
// back the answer payloads it makes. Every public operation takes the one lock.

#include "BsFrame.h"
#include "BsMachine.h"
#include "BsProtocol.h"

#include <boardparams/BoardParamTable.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace boardsim {

// Element types, in the order of the type code modulo 6.
enum class SymType : uint8_t { Flag = 0, Byte, Word, Long, Single, Double };

int TypeWidth(SymType type);

struct Identity {
    uint8_t cpuId = 0x52;
    uint8_t hardwareId = 0x01;
    uint32_t serialNumber = 100001;
    uint32_t customerCode = 0;
    std::string projectId = "ZelvaneCNC-1";
    uint16_t version = 1;
    uint16_t release = 12;
    uint16_t interfaceLevel = 12;
    std::string options;
    // Block D of the monitor.
    uint32_t partNumber = 4711;
    uint32_t customizationNumber = 0;
    std::string hardwareVersion = "HW02"; // four characters
    uint32_t firmwareOSChecksum = 0x0A1B2C3D;
    std::string firmwareOSName = "ZelvOS"; // at most nine characters
    uint8_t firmwareOSVersion = 2;
    uint8_t firmwareOSMajorRelease = 4;
    uint8_t firmwareOSMinorRelease = 7;
    uint8_t pldVersion = 1;
    uint8_t pldMajorRelease = 3;
};

struct Status {
    uint8_t mode = kModeApplication;
    uint8_t error = 0;
    uint8_t warning = 0;
    uint16_t tasksTime = 0;
    uint16_t activeTask = 0;
    uint8_t flagActiveTask = 0;
    uint8_t usedDataMem = 20;
    uint8_t usedCodeMem = 30;
    bool withRetentiveByte = false; // 19 data bytes instead of 18
    uint8_t usedRetentiveDataMem = 5;
};

struct Checksums {
    uint32_t configuration = 0x1C0F1A01;
    uint32_t code = 0x2C0DE002;
    uint32_t source = 0x50C0E003;
};

enum class PortKind { Programming, User };

struct LogEntry {
    uint64_t seq = 0;    // running number of the entry
    uint64_t timeMs = 0; // since the board was created
    PortKind port = PortKind::Programming;
    std::string command;        // "TC", "R", "W", "MF10", ...; "" for a continuation request
    std::string symbol;         // R and W: the symbol addressed, when known
    int index = 0;              // R and W of arrays: first element (from 1)
    int count = 0;              // R and W of arrays: element count
    std::vector<double> values; // W: values written; R: values answered
    std::string error;          // the "?" answer when refused, else empty
    Bytes request;              // the request payload
};

// Fault switches. The transport ones apply to the answers of the commands in
// `commands` (every command when empty) and, for R and W, of the symbols in `symbols`
// (every symbol when empty), `remaining` more times (-1: until off).
struct Faults {
    std::set<std::string> commands;
    std::set<std::string> symbols;
    int remaining = -1;
    bool tornFrames = false; // one byte per segment
    int tornGapMs = 1;       // pause between those segments
    int garbageBytes = 0;    // bytes sent before the start byte
    bool badChecksum = false;
    bool wrongEcho = false;
    bool oversizeLength = false; // LEN between 201 and 254
    bool noAnswer = false;
    int lateMs = 0; // extra delay before the answer
    bool answerTwice = false;
    int cutMultiPartAfter = -1; // parts sent before a long answer stops
    bool closeMidFrame = false;
    bool resetConnection = false; // TCP reset instead of the answer

    // Content faults, keyed by command ("IS", "IL", ...).
    std::map<std::string, int> dataLength;          // data bytes after the echo
    std::map<std::string, std::string> errorAnswer; // "?" answer instead of the real one
    std::map<std::string, int> latencyMs;           // per command; "*" for every command

    int stickHandshakeAt = -1;    // 1, 4 or 5 (kSettingsOpenWrite, Read, Commit): the register stays there
    bool correctOnCommit = false; // apply `corrections` (row name -> raw value) on commit
    std::map<std::string, int64_t> corrections;
    std::set<std::string> missingSymbols; // names left out of the symbol table

    bool TransportActive() const {
        return tornFrames || garbageBytes > 0 || badChecksum || wrongEcho || oversizeLength || noAnswer ||
               lateMs > 0 || answerTwice || cutMultiPartAfter >= 0 || closeMidFrame || resetConnection;
    }
};

// The board's firmware side: bootloader, received images and download switches.
struct Firmware {
    bool bootloader = false;       // the bootloader runs instead of the application
    bool yrUserPort = false;       // "YR" answered as a user port on every port
    bool bootloaderPresent = true; // the "MF00" query reports a bootloader
    std::string fileError;         // "?p..." answered to every file frame when set
    Bytes osImage, pldImage;       // the last received images (without "MF21"/"MF22" and length)
    bool hasOsImage = false, hasPldImage = false;
    Bytes appImage; // received, adopted by "GR"
    bool hasAppImage = false;
    std::vector<std::pair<std::string, Bytes>> etherCatFiles; // "MS12": entry name, data
    int filesReceived = 0;
};

// Application image: our own header, then the body. "ZCAP", version and release
// (2 bytes each, big-endian), the project id length (1 byte), the project id.
Bytes BuildApplicationImage(uint16_t version, uint16_t release, const std::string& projectId,
                            std::size_t size = 1024);
bool ParseApplicationImage(const Bytes& image, uint16_t& version, uint16_t& release, std::string& projectId);

// The answer to one request.
struct Answer {
    Bytes payload;
    std::string command;
    std::string symbol;  // R and W: the symbol addressed, when known
    bool reboot = false; // GZ: drop the connection and reboot after sending
};

// Parameter set of one interface level: raw row values and the six arrays.
struct ParamSet {
    int level = 0;
    std::vector<int32_t> rows;
    std::vector<double> advanced;
    std::vector<int16_t> aux;
    std::vector<double> plc;
    std::vector<double> rtcp;
    std::vector<int32_t> scanP;
    std::vector<int16_t> scanM;
};

uint32_t ParamSetCrc(const ParamSet& set);

class Board {
public:
    using TableProvider = std::function<const boardparams::Table*(int version)>;
    // The shared board parameter tables when they are linked in, else none.
    static TableProvider DefaultTables();

    explicit Board(TableProvider tables = DefaultTables());

    // One request payload (already unframed) to its answer.
    Answer Handle(const Bytes& request, PortKind port = PortKind::Programming);
    // A whole file (from parts, or one unmarked frame recognised as a file).
    Answer HandleFile(const Bytes& file, PortKind port = PortKind::Programming);
    // The answer to one part of a file: empty, or the switched-on "?p..." error.
    Bytes FilePartAnswer() const;
    Firmware GetFirmware() const;
    void UpdateFirmware(const std::function<void(Firmware&)>& change);
    // Logs a frame the board dropped (bad checksum).
    void LogDropped(const Bytes& payload, const std::string& why, PortKind port);
    // Logs a request the transport answered by itself (continuations, file parts).
    void AddLog(LogEntry entry);

    // Symbols. count 0 makes a simple symbol, otherwise an array.
    // `global` publishes it in the global group (codes 18-23, arrays 25-29).
    bool AddSymbol(const std::string& name, SymType type, uint32_t count = 0, bool writable = true,
                   bool global = false);
    bool HasSymbol(const std::string& name) const;
    // Values as numbers: flags 0/1, byte, word, long sign-extended; first from 1.
    bool SetValues(const std::string& name, const std::vector<double>& values, uint32_t first = 1);
    bool SetValue(const std::string& name, double value) { return SetValues(name, {value}); }
    std::optional<std::vector<double>> Values(const std::string& name, uint32_t first = 1,
                                              int count = -1) const;
    std::optional<double> Value(const std::string& name) const;
    std::string SymbolText() const;
    uint32_t SymbolsChecksum() const;

    Identity GetIdentity() const;
    void SetIdentity(const Identity& id);
    // 11 or 12 (any level with a table): rebuilds the parameter set and its symbols.
    bool SetInterfaceLevel(int level);
    Status GetStatus() const;
    void SetStatus(const Status& status);
    void SetMode(uint8_t mode);
    Checksums GetChecksums() const;
    void SetChecksums(const Checksums& sums);

    Faults GetFaults() const;
    void SetFaults(const Faults& faults);
    void UpdateFaults(const std::function<void(Faults&)>& change);
    // Consumes one use of the transport faults for an answer to `command` (about
    // `symbol` for R and W); answers the switches that apply (all off when none).
    Faults TakeTransportFaults(const std::string& command, const std::string& symbol = "");
    int LatencyFor(const std::string& command) const;
    // Answers the transport left unsent by the noAnswer switch, counted since start:
    // a request logged before a test switched the fault on can still lose its answer.
    void CountWithheldAnswer();
    uint64_t WithheldAnswers() const;

    std::vector<LogEntry> Log() const;
    // Entries numbered `seq` and later (numbers keep counting across ClearLog).
    std::vector<LogEntry> LogSince(uint64_t seq) const;
    // The number the next entry will get.
    uint64_t LogEnd() const;
    // The log keeps this many entries, dropping the oldest (100000 by default).
    void SetLogLimit(std::size_t entries);
    void ClearLog();

    // Parameter set (the committed one).
    bool HasParamSet() const;
    ParamSet GetParamSet() const;
    bool SetParamSet(const ParamSet& set);
    std::optional<int32_t> ParamValue(const std::string& rowName) const;
    bool SetParamValue(const std::string& rowName, int32_t value);
    uint32_t ParamCrc() const;
    int HandshakeCommand() const;

    // State file: the parameter set, written whole then renamed on every commit.
    void SetStateFile(const std::string& path);
    bool LoadState();
    bool SaveState() const;

    // After a reboot: application running, hand-shake idle, staging dropped.
    void Rebooted();

    uint64_t NowMs() const;

    // The machine behind the monitor area.
    Machine& machine() { return *machine_; }

private:
    friend class Machine;
    // Symbols whose value the board makes rather than stores.
    enum class Special : uint8_t { None, HandshakeRegister, ParamCrc };
    struct Symbol {
        std::string name;
        int typeCode = 0;
        SymType type = SymType::Long;
        uint16_t address = 0;
        uint16_t mask = 0;
        uint32_t count = 0; // 0: simple
        bool writable = true;
        bool param = false;
        int paramRow = -1;   // row index, or -1
        int paramArray = -1; // array kind, or -1
        Special special = Special::None;
        bool hidden = false; // left out of the table by a fault switch
        Bytes data;          // plain symbols: element bytes, big-endian
    };

    void BuildBaseSymbols();
    void RebuildParamSymbols();
    Symbol& Insert(Symbol sym, bool paramArea);
    Symbol* Find(const std::string& name);
    const Symbol* Find(const std::string& name) const;
    const Symbol* FindByAddress(uint16_t address) const;
    uint32_t ElementCount(const Symbol& s) const;
    const ParamSet* ActiveSetForRead() const;
    Bytes ReadElements(const Symbol& s, uint32_t first0, uint32_t count, const ParamSet* set) const;
    void WriteElements(Symbol& s, uint32_t first0, uint32_t count, const uint8_t* src, ParamSet* target);
    double ElementToNumber(const Symbol& s, const uint8_t* p) const;
    void NumberToElement(const Symbol& s, double v, uint8_t* p) const;
    std::string HandleCommandWrite(int32_t value);
    void Append(LogEntry entry);
    void Commit();
    static ParamSet DefaultSet(const boardparams::Table* table, int level);

    bool IsFile(const Bytes& req) const;
    bool AllowedInBootloader(const std::string& cmd) const;
    Answer HandleMF(const std::string& cmd, const Bytes& req, LogEntry& log);
    void RunApplication();

    Answer HandleRW(const Bytes& req, bool write, LogEntry& log);
    Bytes DataFor(const std::string& command, PortKind port, bool& known);

    mutable std::recursive_mutex mutex_;
    TableProvider tables_;
    const boardparams::Table* table_ = nullptr;
    uint64_t startMs_ = 0;
    Identity identity_;
    Status status_;
    Checksums checksums_;
    Faults faults_;
    std::deque<LogEntry> log_;
    uint64_t nextSeq_ = 0;
    uint64_t withheldAnswers_ = 0;
    std::size_t logLimit_ = 100000;

    std::vector<Symbol> symbols_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::map<uint16_t, std::size_t> byAddress_;
    uint32_t nextAddress_ = 0x0040;
    uint32_t nextParamAddress_ = 0x8000;
    Bytes setValuesWire_; // SetValues' element bytes, kept between calls (under mutex_)
    mutable std::string symbolText_;
    mutable bool symbolTextValid_ = false;

    ParamSet live_;
    ParamSet snapshot_;
    ParamSet staging_;
    bool readActive_ = false;
    bool writeActive_ = false;
    int command_ = kSettingsIdle;
    std::string stateFile_;
    Firmware firmware_;
    bool nextBootBootloader_ = false;
    std::unique_ptr<Machine> machine_;
};

} // namespace boardsim
