#pragma once
// A raw TCP client of the emulator for tests (loopback only), and helpers to
// read the published symbol table and build R and W requests.

#include "BsFrame.h"
#include "BsServer.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace bstest {

using boardsim::Bytes;

inline Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
std::string Hex(const Bytes& b);
// The program's text of an answer: `echo` characters, then hexadecimal pairs
// (a refusal "?..." as it is).
std::string AnswerText(const Bytes& payload, std::size_t echo);

class RawClient {
public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Connects to 127.0.0.1:port within timeoutMs.
    bool Connect(int port, int timeoutMs = 2000);
    void Close();
    bool SendRaw(const Bytes& wire);
    bool SendFrame(const Bytes& payload, bool isPart = false);
    // Whatever arrives until nothing came for idleMs (or totalMs passed).
    Bytes ReadRaw(int idleMs = 150, int totalMs = 3000);
    // One read of what has arrived (nothing after timeoutMs).
    Bytes ReadOnce(int timeoutMs);
    // The next frame, or nothing within timeoutMs.
    std::optional<boardsim::Frame> ReadFrame(int timeoutMs = 3000);
    // One request and its one answer frame.
    std::optional<boardsim::Frame> Exchange(const Bytes& payload, int timeoutMs = 3000);
    // One request and its whole answer, following parts with continuation requests.
    std::optional<Bytes> Request(const Bytes& payload, int* parts = nullptr, int timeoutMs = 3000);
    // True when the peer closed (or reset) the connection within timeoutMs.
    bool PeerClosed(int timeoutMs = 2000);
    // True when the connection ended with a reset rather than an orderly close.
    bool WasReset() const { return reset_; }
    std::size_t SkippedBytes() const { return reader_.SkippedBytes(); }

private:
    int fd_ = -1;
    boardsim::FrameReader reader_;
    Bytes buffered_;
    bool reset_ = false;
};

// A symbol record of the uploaded table.
struct SymRec {
    int type = 0;
    int address = 0;
    int extra = 0; // mask (flags) or element count (arrays)
};
// Parses the "ua" text the way the program reads it: sections, records, names.
std::map<std::string, SymRec> ParseSymbolText(const std::string& text);
std::map<std::string, SymRec> UploadSymbols(RawClient& c, std::string* text = nullptr);

void Put16(Bytes& b, int v);
void Put32(Bytes& b, uint32_t v);
bool IsArrayType(int t);
// "R" of a simple symbol (flag with its mask) or of an array range.
Bytes ReadRequest(const SymRec& s, int index = 0, int count = 0);
// "W" of a simple symbol or of an array range; `values` are already encoded.
Bytes WriteRequest(const SymRec& s, const Bytes& values, int index = 0, int count = 0);

// A started emulator on a free loopback port.
struct Emulator {
    explicit Emulator(boardsim::ServerConfig cfg = Config(),
                      boardsim::Board::TableProvider tables = boardsim::Board::DefaultTables());
    static boardsim::ServerConfig Config();
    boardsim::Server server;
    boardsim::Board& board() { return server.board(); }
    int port() const { return server.Port(); }
};

} // namespace bstest
