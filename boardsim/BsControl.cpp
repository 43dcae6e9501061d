/*
 * Turns one line of JSON from a control connection into an action on the simulated board server
 * and a JSON reply. HandleControlLine parses the line, and HandleControl looks up "cmd" in
 * kControlCommands and calls the matching handler with the whole request. Most handlers read a
 * settings struct from the Board or Machine, overlay only the request fields that are present and
 * of the right type, write it back, and then read state again for the reply. Every reply carries
 * "ok", plus "error" text on failure, so each input line yields exactly one reply string.
 */
#include "BsControl.h"

#include "BsMd5.h"
#include "BsServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace boardsim {

namespace {

// Error reply shape shared by every handler; for example Fail("x") gives {"ok":false,"error":"x"}.
Json Fail(const std::string& why) {
    Json r = Json::Object();
    r.Set("ok", Json::Bool(false));
    r.Set("error", Json::String(why));
    return r;
}

// Success reply base; handlers add their own fields to this object before returning it.
Json Ok() {
    Json r = Json::Object();
    r.Set("ok", Json::Bool(true));
    return r;
}

// Copies the field only when it exists and is a JSON number, and returns whether it did. Otherwise
// out keeps whatever the caller put there, which is how handlers supply defaults (first = 1, count
// = -1, and so on).
bool Num(const Json& req, const char* key, double& out) {
    const Json* v = req.Get(key);
    if (!v || !v->IsNumber())
        return false;
    out = v->number;
    return true;
}

// Same contract as Num, but for JSON booleans. A number such as 1 is not accepted: out stays
// unchanged and the result is false.
bool Flag(const Json& req, const char* key, bool& out) {
    const Json* v = req.Get(key);
    if (!v || v->type != Json::Type::Bool)
        return false;
    out = v->boolean;
    return true;
}

// Truncates toward zero through int64_t before narrowing to T, so 3.9 gives 3 and -2.5 gives -2.
// Non-finite numbers are skipped before the conversion. There is no result, so callers cannot tell
// whether the field was applied.
template <typename T> void Int(const Json& req, const char* key, T& out) {
    double d;
    if (Num(req, key, d) && std::isfinite(d))
        out = T(int64_t(d));
}

// Writes 12 uppercase hex digits with no separators, high nibble first; for example bytes 0A 1B …
// give "0A1B…". This is the same form the "mac" field of ApplyDiscoveryFields accepts.
std::string HexText(const std::array<uint8_t, 6>& mac) {
    static const char* hex = "0123456789ABCDEF";
    std::string t;
    for (uint8_t b : mac) {
        t += hex[b >> 4];
        t += hex[b & 15];
    }
    return t;
}

std::string Dotted(const std::array<uint8_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

// inet_pton accepts only a strict IPv4 dotted quad, and its in_addr bytes are in network order, so
// out[0] receives the first number of the text. On failure out is left unchanged.
bool ParseDotted(const std::string& t, std::array<uint8_t, 4>& out) {
    in_addr a{};
    if (::inet_pton(AF_INET, t.c_str(), &a) != 1)
        return false;
    std::memcpy(out.data(), &a, 4);
    return true;
}

// Serialises one discovered board for the discovery reply: addresses and mac as text, sockets as
// an array of numbers.
Json DiscoveryBoardJson(const DiscoveryBoard& b) {
    Json j = Json::Object();
    j.Set("answerFrom", Json::String(b.answerFrom));
    j.Set("protocolVersion", Json::Number(b.protocolVersion));
    j.Set("mac", Json::String(HexText(b.mac)));
    j.Set("serialNumber", Json::Number(b.serialNumber));
    j.Set("firmwareName", Json::String(b.firmwareName));
    j.Set("hardwareId", Json::Number(b.hardwareId));
    j.Set("ip", Json::String(Dotted(b.ip)));
    j.Set("netmask", Json::String(Dotted(b.netmask)));
    j.Set("gateway", Json::String(Dotted(b.gateway)));
    std::vector<Json> sockets;
    for (uint16_t v : b.sockets)
        sockets.push_back(Json::Number(v));
    j.Set("sockets", Json::Array(std::move(sockets)));
    j.Set("shortAnswer", Json::Number(b.shortAnswer));
    j.Set("duplicate", Json::Bool(b.duplicate));
    j.Set("lateMs", Json::Number(b.lateMs));
    j.Set("silent", Json::Bool(b.silent));
    return j;
}

// Applies the fields of a control request to one discovered board; false on a bad value.
bool ApplyDiscoveryFields(const Json& q, DiscoveryBoard& b) {
    // Yields the field only when it is a string. A field of another type is silently ignored
    // rather than rejected.
    auto str = [&](const char* key) -> const Json* {
        const Json* v = q.Get(key);
        return v && v->IsString() ? v : nullptr;
    };
    if (const Json* v = str("answerFrom")) {
        in_addr a{};
        if (::inet_pton(AF_INET, v->string.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127)
            return false;
        b.answerFrom = v->string;
    }
    // Numeric fields that are missing or not numbers keep the board's current values. Fields
    // applied here stay in b even if a later text field fails and the function returns false.
    Int(q, "protocolVersion", b.protocolVersion);
    Int(q, "serialNumber", b.serialNumber);
    Int(q, "hardwareId", b.hardwareId);
    Int(q, "firmwareVersion", b.firmwareVersion);
    Int(q, "firmwareMajorRelease", b.firmwareMajorRelease);
    Int(q, "firmwareMinorRelease", b.firmwareMinorRelease);
    Int(q, "shortAnswer", b.shortAnswer);
    Int(q, "lateMs", b.lateMs);
    Flag(q, "duplicate", b.duplicate);
    Flag(q, "silent", b.silent);
    if (const Json* v = str("firmwareName"))
        b.firmwareName = v->string;
    // The text must have exactly 12 characters, and each pair must parse fully as base-16;
    // "0a1b2c3d4e5f" works, while "0A:1B:…", a "0x" prefix or a sign fail. Bytes before a bad pair
    // have already been written to b.mac.
    if (const Json* v = str("mac")) {
        if (v->string.size() != 12)
            return false;
        for (std::size_t i = 0; i < 6; ++i) {
            unsigned x = 0;
            auto r = std::from_chars(v->string.data() + 2 * i, v->string.data() + 2 * i + 2, x, 16);
            if (r.ec != std::errc() || r.ptr != v->string.data() + 2 * i + 2)
                return false;
            b.mac[i] = uint8_t(x);
        }
    }
    // Each address is parsed only when given as a string; text that is not a valid IPv4 quad fails
    // the whole request.
    if (const Json* v = str("ip"); v && !ParseDotted(v->string, b.ip))
        return false;
    if (const Json* v = str("netmask"); v && !ParseDotted(v->string, b.netmask))
        return false;
    if (const Json* v = str("gateway"); v && !ParseDotted(v->string, b.gateway))
        return false;
    // At most the first 8 entries are read. Non-number entries leave their slot as it was, and
    // slots past a shorter array are untouched. Each value is truncated through int64_t into 16
    // bits.
    if (const Json* v = q.Get("sockets"); v && v->type == Json::Type::Array) {
        for (std::size_t i = 0; i < v->array.size() && i < 8; ++i)
            if (v->array[i].IsNumber())
                b.sockets[i] = uint16_t(int64_t(v->array[i].number));
    }
    // PutEndInFields runs only when "endInFields" is the boolean true, and only after all other
    // fields are applied, so it sees their final values.
    bool end = false;
    if (Flag(q, "endInFields", end) && end)
        PutEndInFields(b);
    return true;
}

// Maps a name to SymType by its position in the list, so "word" gives SymType(2); the list order
// therefore has to follow the SymType values. Matching is exact and case-sensitive, and an unknown
// name gives nullopt.
std::optional<SymType> TypeByName(const std::string& t) {
    static const char* names[] = {"flag", "byte", "word", "long", "single", "double"};
    for (int i = 0; i < 6; ++i)
        if (t == names[i])
            return SymType(i);
    return std::nullopt;
}

// Copies the doubles into a JSON array in order; an empty vector gives an empty array.
Json NumberArray(const std::vector<double>& v) {
    Json a = Json::Array();
    for (double d : v)
        a.array.push_back(Json::Number(d));
    return a;
}

// Builds on Ok(), so the result is a complete success reply that SetIdentity returns directly.
Json IdentityJson(const Identity& id) {
    Json r = Ok();
    r.Set("cpuId", Json::Number(id.cpuId));
    r.Set("hardwareId", Json::Number(id.hardwareId));
    r.Set("serialNumber", Json::Number(id.serialNumber));
    r.Set("customerCode", Json::Number(id.customerCode));
    r.Set("projectId", Json::String(id.projectId));
    r.Set("version", Json::Number(id.version));
    r.Set("release", Json::Number(id.release));
    r.Set("interfaceLevel", Json::Number(id.interfaceLevel));
    r.Set("options", Json::String(id.options));
    return r;
}

// Only an object replaces the map. It is cleared first and then refilled through conv, so keys
// missing from the request disappear. A missing or non-object field leaves the map untouched.
// Since conv may skip entries of the wrong type, {"a":"x"} given to a numeric map leaves it empty.
template <typename Map, typename Conv> void ReadMap(const Json* obj, Map& out, Conv conv) {
    if (!obj || obj->type != Json::Type::Object)
        return;
    out.clear();
    for (const auto& [k, v] : obj->object)
        conv(k, v, out);
}

// List and map fields replace the whole collection when given as an array or object; scalar fields
// overlay one by one. Anything absent keeps its current value, because this runs inside
// UpdateFaults on the board's current Faults.
void ApplyFaults(const Json& q, Faults& f) {
    if (const Json* c = q.Get("commands"); c && c->type == Json::Type::Array) {
        f.commands.clear();
        for (const auto& s : c->array)
            if (s.IsString())
                f.commands.insert(s.string);
    }
    if (const Json* c = q.Get("symbols"); c && c->type == Json::Type::Array) {
        f.symbols.clear();
        for (const auto& s : c->array)
            if (s.IsString())
                f.symbols.insert(s.string);
    }
    Int(q, "remaining", f.remaining);
    Flag(q, "tornFrames", f.tornFrames);
    Int(q, "tornGapMs", f.tornGapMs);
    Int(q, "garbageBytes", f.garbageBytes);
    Flag(q, "badChecksum", f.badChecksum);
    Flag(q, "wrongEcho", f.wrongEcho);
    Flag(q, "oversizeLength", f.oversizeLength);
    Flag(q, "noAnswer", f.noAnswer);
    Int(q, "lateMs", f.lateMs);
    Flag(q, "answerTwice", f.answerTwice);
    Int(q, "cutMultiPartAfter", f.cutMultiPartAfter);
    Flag(q, "closeMidFrame", f.closeMidFrame);
    Flag(q, "resetConnection", f.resetConnection);
    // Generic over the map type. decltype(out[k]) is unevaluated and so inserts nothing; the
    // number is cast to the map's value type after truncation through int64_t. Non-number values
    // are skipped.
    auto intMap = [](const std::string& k, const Json& v, auto& out) {
        if (v.IsNumber())
            out[k] = static_cast<std::remove_reference_t<decltype(out[k])>>(int64_t(v.number));
    };
    ReadMap(q.Get("dataLength"), f.dataLength, intMap);
    ReadMap(q.Get("latencyMs"), f.latencyMs, intMap);
    ReadMap(q.Get("corrections"), f.corrections, intMap);
    // This map holds text, so only string values are taken.
    ReadMap(q.Get("errorAnswer"), f.errorAnswer, [](const std::string& k, const Json& v, auto& out) {
        if (v.IsString())
            out[k] = v.string;
    });
    Int(q, "stickHandshakeAt", f.stickHandshakeAt);
    Flag(q, "correctOnCommit", f.correctOnCommit);
    if (const Json* m = q.Get("missingSymbols"); m && m->type == Json::Type::Array) {
        f.missingSymbols.clear();
        for (const auto& s : m->array)
            if (s.IsString())
                f.missingSymbols.insert(s.string);
    }
}

// Returns an empty name when "symbol" is missing or not a string, and that empty name is passed on
// to the board calls as is.
std::string SymbolOf(const Json& q) {
    const Json* v = q.Get("symbol");
    return v && v->IsString() ? v->string : "";
}

// ---------------------------------------------------------------- one handler per command

Json GetValues(Server& server, const Json& q) {
    const std::string sym = SymbolOf(q);
    // "first" is 1-based and defaults to 1. "count" stays -1 when absent and is passed to Values
    // as is.
    double first = 1, count = -1;
    Num(q, "first", first);
    Num(q, "count", count);
    // Checked while still a double, before the uint32_t cast, so 0 or -3 fail here; 2.7 would
    // become element 2.
    if (first < 1)
        return Fail("bad first element");
    auto v = server.board().Values(sym, uint32_t(first), int(count));
    // An empty optional from the board covers both an unknown symbol and a range it rejects; both
    // give the same error, with the symbol name.
    if (!v)
        return Fail("unknown symbol or range: " + sym);
    Json r = Ok();
    r.Set("values", NumberArray(*v));
    return r;
}

Json SetValues(Server& server, const Json& q) {
    const std::string sym = SymbolOf(q);
    double first = 1;
    Num(q, "first", first);
    std::vector<double> values;
    // Exactly one source is used, in this priority: the "values" array, then a single "value",
    // then "text". A non-number anywhere in the array fails the request before the board is
    // touched.
    if (const Json* a = q.Get("values"); a && a->type == Json::Type::Array) {
        for (const auto& e : a->array) {
            if (!e.IsNumber())
                return Fail("values must be numbers");
            values.push_back(e.number);
        }
    } else if (double one; Num(q, "value", one)) {
        values.push_back(one);
    } else if (const Json* t = q.Get("text"); t && t->IsString()) {
        // Text becomes one number per byte plus a terminating 0, so "AB" writes [65, 66, 0]. With
        // no source at all, an empty vector still reaches SetValues.
        for (unsigned char ch : t->string)
            values.push_back(double(ch));
        values.push_back(0);
    }
    // The || short-circuits, so a first below 1 fails without calling the board.
    if (first < 1 || !server.board().SetValues(sym, values, uint32_t(first)))
        return Fail("cannot set " + sym);
    return Ok();
}

Json AddSymbol(Server& server, const Json& q) {
    const std::string sym = SymbolOf(q);
    const Json* t = q.Get("type");
    double count = 0;
    Num(q, "count", count);
    // The type must be a string naming one of the six kinds; a missing or unknown type fails like
    // any board refusal.
    auto type = t && t->IsString() ? TypeByName(t->string) : std::nullopt;
    bool global = false;
    Flag(q, "global", global);
    // A negative count is rejected before the cast, and the fourth argument is always passed as
    // true here. "global" defaults to false when absent or not a boolean.
    if (!type || count < 0 || !server.board().AddSymbol(sym, *type, uint32_t(count), true, global))
        return Fail("cannot add " + sym);
    return Ok();
}

Json SetIdentity(Server& server, const Json& q) {
    Board& board = server.board();
    // Read-modify-write: fields absent from the request keep the board's current identity values.
    Identity id = board.GetIdentity();
    Int(q, "cpuId", id.cpuId);
    Int(q, "hardwareId", id.hardwareId);
    Int(q, "serialNumber", id.serialNumber);
    Int(q, "customerCode", id.customerCode);
    Int(q, "version", id.version);
    Int(q, "release", id.release);
    Int(q, "interfaceLevel", id.interfaceLevel);
    if (const Json* p = q.Get("projectId"); p && p->IsString())
        id.projectId = p->string;
    if (const Json* o = q.Get("options"); o && o->IsString())
        id.options = o->string;
    board.SetIdentity(id);
    // The identity is read back after setting. If the interface level differs from the requested
    // one, the reply is a failure naming that level rather than the identity.
    Identity now = board.GetIdentity();
    if (now.interfaceLevel != id.interfaceLevel)
        return Fail("no parameter table for interface level " + std::to_string(id.interfaceLevel));
    return IdentityJson(now);
}

Json SetStatus(Server& server, const Json& q) {
    Board& board = server.board();
    Status s = board.GetStatus();
    // Overlays mode, error, warning and the retentive-byte flag on the current status. The reply
    // echoes the values sent, without reading them back from the board.
    Int(q, "mode", s.mode);
    Int(q, "error", s.error);
    Int(q, "warning", s.warning);
    Flag(q, "withRetentiveByte", s.withRetentiveByte);
    board.SetStatus(s);
    Json r = Ok();
    r.Set("mode", Json::Number(s.mode));
    r.Set("error", Json::Number(s.error));
    r.Set("warning", Json::Number(s.warning));
    r.Set("withRetentiveByte", Json::Bool(s.withRetentiveByte));
    return r;
}

Json SetChecksums(Server& server, const Json& q) {
    Board& board = server.board();
    // Only the configuration, code and source checksums can be set. The reply's "symbols" value is
    // always computed by the board through SymbolsChecksum.
    Checksums c = board.GetChecksums();
    Int(q, "configuration", c.configuration);
    Int(q, "code", c.code);
    Int(q, "source", c.source);
    board.SetChecksums(c);
    Json r = Ok();
    r.Set("configuration", Json::Number(c.configuration));
    r.Set("code", Json::Number(c.code));
    r.Set("symbols", Json::Number(board.SymbolsChecksum()));
    r.Set("source", Json::Number(c.source));
    return r;
}

Json SetFaults(Server& server, const Json& q) {
    // The lambda edits the board's current Faults in place, so a request touching one field leaves
    // all other faults as they were.
    server.board().UpdateFaults([&q](Faults& f) { ApplyFaults(q, f); });
    return Ok();
}

Json ClearFaults(Server& server, const Json&) {
    // Replaces every fault with a default-constructed Faults, unlike "faults", which only
    // overlays.
    server.board().SetFaults(Faults{});
    return Ok();
}

Json ReadLog(Server& server, const Json& q) {
    Board& board = server.board();
    double from = 0;
    Num(q, "from", from);
    // A missing, zero or negative "from" becomes 0 before the unsigned cast.
    auto log = board.LogSince(from > 0 ? uint64_t(from) : 0);
    Json arr = Json::Array();
    for (const LogEntry& e : log) {
        Json o = Json::Object();
        o.Set("seq", Json::Number(double(e.seq)));
        o.Set("t", Json::Number(double(e.timeMs)));
        // Any port other than User is reported as "prog".
        o.Set("port", Json::String(e.port == PortKind::User ? "user" : "prog"));
        o.Set("command", Json::String(e.command));
        if (!e.symbol.empty())
            o.Set("symbol", Json::String(e.symbol));
        // Index and count appear only when count is positive, and symbol, values and error only
        // when non-empty, so a reader must treat all of these as optional.
        if (e.count > 0) {
            o.Set("index", Json::Number(e.index));
            o.Set("count", Json::Number(e.count));
        }
        if (!e.values.empty())
            o.Set("values", NumberArray(e.values));
        if (!e.error.empty())
            o.Set("error", Json::String(e.error));
        arr.array.push_back(std::move(o));
    }
    Json r = Ok();
    r.Set("log", std::move(arr));
    // "next" carries LogEnd() from the same board, so a caller can pass it back as "from".
    r.Set("next", Json::Number(double(board.LogEnd())));
    return r;
}

Json ClearLog(Server& server, const Json&) {
    server.board().ClearLog();
    return Ok();
}

// "reboot" and "refuse" take the same field; 2000 ms when it is missing.
int DownMs(const Json& q) {
    // Truncated to int, so 1500.9 gives 1500.
    double ms = 2000;
    Num(q, "ms", ms);
    return int(ms);
}

Json Reboot(Server& server, const Json& q) {
    // The server is given the down time; the reply is sent at once, without waiting for the
    // reboot.
    server.Reboot(DownMs(q));
    return Ok();
}

Json Refuse(Server& server, const Json& q) {
    // Uses the same "ms" field and default as "reboot".
    server.RefuseConnections(DownMs(q));
    return Ok();
}

Json NeverAccept(Server& server, const Json& q) {
    // Defaults to true, so {"cmd":"neverAccept"} turns it on; only an explicit "value": false
    // turns it off.
    bool on = true;
    Flag(q, "value", on);
    server.SetNeverAccept(on);
    return Ok();
}

Json Param(Server& server, const Json& q) {
    Board& board = server.board();
    const Json* n = q.Get("name");
    // "name" is required for both reading and writing.
    if (!n || !n->IsString())
        return Fail("missing \"name\"");
    // When "value" is a number it is written first (truncated to int32_t), and a refused write
    // fails the request. Without a value the parameter is only read.
    if (double v; Num(q, "value", v) && !board.SetParamValue(n->string, int32_t(int64_t(v))))
        return Fail("unknown parameter " + n->string);
    // The value is always read back, so the reply shows what the board holds after any write.
    auto v = board.ParamValue(n->string);
    if (!v)
        return Fail("unknown parameter " + n->string);
    Json r = Ok();
    r.Set("value", Json::Number(*v));
    return r;
}

Json ParamCrc(Server& server, const Json&) {
    Json r = Ok();
    // Reports the board's parameter CRC together with its handshake command number.
    r.Set("crc", Json::Number(server.board().ParamCrc()));
    r.Set("command", Json::Number(server.board().HandshakeCommand()));
    return r;
}

Json Config(Server& server, const Json& q) {
    double ms;
    // Only "rebootDownMs" is adjustable, truncated to int; the reply always shows the server's
    // current value.
    if (Num(q, "rebootDownMs", ms))
        server.SetRebootDownMs(int(ms));
    Json r = Ok();
    r.Set("rebootDownMs", Json::Number(server.RebootDownMs()));
    return r;
}

// Settings, request bits, stream faults, alarms and the manual clock.
Json MachineControl(Server& server, const Json& q) {
    // The steps run in a fixed order: settings, faults, requests, alarm and warning, manual clock,
    // positions, origin, then advanceMs. The clock step therefore runs with everything else from
    // this request already applied, and the reply reports state after it.
    Machine& m = server.board().machine();
    // Settings and faults are read-modify-write, so omitted fields keep their values. Only
    // speedFactor is read as a plain number, keeping any fraction.
    MachineSettings st = m.Settings();
    Int(q, "axesMask", st.axesMask);
    Flag(q, "requireHoming", st.requireHoming);
    Num(q, "speedFactor", st.speedFactor);
    Flag(q, "zeroTime", st.zeroTime);
    Int(q, "rapidUmPerMin", st.rapidUmPerMin);
    Int(q, "jogUmPerMin", st.jogUmPerMin);
    Int(q, "homingMs", st.homingMs);
    Int(q, "retractMs", st.retractMs);
    Int(q, "endHoldMs", st.endHoldMs);
    Int(q, "linkTimeoutMs", st.linkTimeoutMs);
    Int(q, "queueBlocks", st.queueBlocks);
    Flag(q, "fillMonitor", st.fillMonitor);
    Int(q, "toolMeasureMs", st.toolMeasureMs);
    Flag(q, "fastOverrideEnabled", st.fastOverrideEnabled);
    Flag(q, "feedOverrideEnabled", st.feedOverrideEnabled);
    Flag(q, "spindleOverrideEnabled", st.spindleOverrideEnabled);
    m.SetSettings(st);
    MachineFaults f = m.Faults();
    Int(q, "stallHandshakeAt", f.stallHandshakeAt);
    Int(q, "requestBlockIndex", f.requestBlockIndex);
    Int(q, "refuseOriginOffsetWrites", f.refuseOriginOffsetWrites);
    Flag(q, "stallListUpdate", f.stallListUpdate);
    Flag(q, "overrideEventWithoutValue", f.overrideEventWithoutValue);
    m.SetFaults(f);
    if (const Json* r = q.Get("requests"); r && r->type == Json::Type::Object) {
        // Requests start from a default-constructed MachineRequests, not from the current ones.
        // Any request flag missing from the object is sent as the default value.
        MachineRequests req;
        Flag(*r, "jobStart", req.jobStart);
        Flag(*r, "jobContinue", req.jobContinue);
        Flag(*r, "toolChange", req.toolChange);
        Flag(*r, "resume", req.resume);
        Int(*r, "macroInput", req.macroInput);
        m.SetRequests(req);
    }
    // Shared between the raise lambda and "manualClock"; each Flag call overwrites it only when
    // its key is a boolean.
    bool on = false;
    // true raises the default code; an object {code, par1, par2} raises that one.
    const auto raise = [&](const char* key, auto raiseWith, int32_t code) {
        // The object form starts from the default code passed in, so "alarm":{"par1":5} raises
        // kAlarmEmergency with par1 5. "alarm":false, or any value of another type, raises
        // nothing.
        const Json* v = q.Get(key);
        if (v && v->type == Json::Type::Object) {
            int32_t par1 = 0, par2 = 0;
            Int(*v, "code", code);
            Int(*v, "par1", par1);
            Int(*v, "par2", par2);
            raiseWith(code, par1, par2);
        } else if (Flag(q, key, on) && on) {
            raiseWith(code, 0, 0);
        }
    };
    raise(
        "alarm", [&](int32_t c, int32_t p1, int32_t p2) { m.RaiseAlarm(c, p1, p2); }, kAlarmEmergency);
    raise(
        "warning", [&](int32_t c, int32_t p1, int32_t p2) { m.RaiseWarning(c, p1, p2); }, kWarningAxisLube);
    if (Flag(q, "manualClock", on))
        m.UseManualClock(on);
    if (const Json* p = q.Get("positions"); p && p->type == Json::Type::Array) {
        // Starts from the current positions, so a shorter array or a non-number entry leaves those
        // axes unchanged. At most six entries are read, truncated to int64_t.
        std::array<int64_t, 6> at = m.Positions();
        for (std::size_t i = 0; i < at.size() && i < p->array.size(); ++i)
            if (p->array[i].IsNumber())
                at[i] = int64_t(p->array[i].number);
        m.SetPositions(at);
    }
    const Json* offsets = q.Get("originOffsets");
    // Runs when "origin" is present with any type, or when "originOffsets" is an array. A
    // non-number origin keeps the active origin, and the offsets overlay the current six.
    if (q.Get("origin") || (offsets && offsets->type == Json::Type::Array)) {
        int32_t origin = m.ActiveOrigin();
        Int(q, "origin", origin);
        std::array<int32_t, 6> at = m.ActiveOriginOffsets();
        if (offsets && offsets->type == Json::Type::Array)
            for (std::size_t i = 0; i < at.size() && i < offsets->array.size(); ++i)
                if (offsets->array[i].IsNumber())
                    at[i] = int32_t(offsets->array[i].number);
        m.SetActiveOrigin(origin, at);
    }
    double ms = 0;
    // Only a positive amount advances the machine, truncated to whole milliseconds.
    if (Num(q, "advanceMs", ms) && ms > 0)
        m.Advance(int64_t(ms));
    Json r = Ok();
    r.Set("state", Json::Number(int(m.State())));
    std::vector<double> p;
    for (int64_t v : m.Positions())
        p.push_back(double(v));
    r.Set("positions", NumberArray(p));
    r.Set("origin", Json::Number(m.ActiveOrigin()));
    std::vector<double> o;
    for (int32_t v : m.ActiveOriginOffsets())
        o.push_back(double(v));
    r.Set("originOffsets", NumberArray(o));
    r.Set("homed", Json::Number(m.HomedMask()));
    r.Set("blocksTaken", Json::Number(m.BlocksTaken()));
    r.Set("timeMs", Json::Number(double(m.Now())));
    Json overrides = Json::Object();
    // One entry per override index from 0 to kOverrideCount-1, keyed by kOverrideNames, so the two
    // must stay the same length.
    for (int i = 0; i < kOverrideCount; ++i)
        overrides.Set(kOverrideNames[i], Json::Number(m.OverrideValue(Override(i))));
    r.Set("overrides", std::move(overrides));
    const Machine::GoTo g = m.GoToStatus();
    Json goTo = Json::Object();
    goTo.Set("mask", Json::Number(g.mask));
    std::vector<double> targets(g.targets.begin(), g.targets.end());
    goTo.Set("targets", NumberArray(targets));
    goTo.Set("moving", Json::Bool(g.moving));
    goTo.Set("ignored", Json::Number(g.ignored));
    r.Set("goTo", std::move(goTo));
    return r;
}

// Inputs by number: {"3": 1, "4": 0}.
template <typename Set> bool ForEachInput(const Json* obj, Set set) {
    // A missing object counts as success with nothing set; any other type fails. Each key must be
    // a full decimal number of at least 0 ("3" works; "+3", " 3" and "3a" do not), and each value
    // a number. Entries visited before a bad one have already been passed to set.
    if (!obj)
        return true;
    if (obj->type != Json::Type::Object)
        return false;
    for (const auto& [k, v] : obj->object) {
        int index = -1;
        auto r = std::from_chars(k.data(), k.data() + k.size(), index);
        if (r.ec != std::errc() || r.ptr != k.data() + k.size() || index < 0 || !v.IsNumber())
            return false;
        set(index, v.number);
    }
    return true;
}

// The board side of a running job's data: probe contact, inputs, requests,
// the run-invalidation counter and the faults of the request exchange.
Json RuntimeControl(Server& server, const Json& q) {
    Machine& m = server.board().machine();
    // The probe contact is overlaid and stored before the inputs are checked, so it stays applied
    // even when the inputs fail the request.
    if (const Json* p = q.Get("probe"); p && p->type == Json::Type::Object) {
        ProbeContact c = m.GetProbeContact();
        Int(*p, "axis", c.axis);
        Num(*p, "at", c.at);
        Int(*p, "side", c.side);
        m.SetProbeContact(c);
    }
    if (!ForEachInput(q.Get("inputs"), [&m](int i, double v) { m.SetDigitalInput(i, v != 0); }) ||
        !ForEachInput(q.Get("analogInputs"), [&m](int i, double v) { m.SetAnalogInput(i, v); }))
        return Fail("inputs: an object of input numbers to values");
    // Faults are read-modify-write; "refusedWrites" replaces the whole set only when given as an
    // array, and non-string entries in it are skipped.
    MachineFaults f = m.Faults();
    Int(q, "requestCmdIdOffset", f.requestCmdIdOffset);
    Flag(q, "holdRequestState", f.holdRequestState);
    Flag(q, "ignoreJobStateReset", f.ignoreJobStateReset);
    Flag(q, "windowIdReadsZero", f.windowIdReadsZero);
    if (const Json* u = q.Get("unreadableWindowSymbol"); u && u->type == Json::Type::String)
        f.unreadableWindowSymbol = u->string;
    if (const Json* w = q.Get("refusedWrites"); w && w->type == Json::Type::Array) {
        f.refusedWrites.clear();
        for (const Json& name : w->array)
            if (name.IsString())
                f.refusedWrites.insert(name.string);
    }
    Int(q, "refusedWritesLeft", f.refusedWritesLeft);
    m.SetFaults(f);
    if (const Json* r = q.Get("raiseRequest"); r && r->type == Json::Type::Object) {
        // The data request starts from a default DataRequest with only the given fields, not from
        // the pending one, and is raised as built.
        DataRequest d;
        Int(*r, "type", d.type);
        Int(*r, "cmdId", d.cmdId);
        Int(*r, "state", d.state);
        Num(*r, "value", d.value);
        m.RaiseDataRequest(d);
    }
    if (const Json* w = q.Get("raiseWindow"); w && w->type == Json::Type::Object) {
        // The window request is built the same way; "media" defaults to the default-constructed
        // value when absent.
        WindowRequest d;
        Flag(*w, "media", d.media);
        Int(*w, "id", d.id);
        Int(*w, "windowType", d.windowType);
        Int(*w, "inputs", d.inputs);
        Int(*w, "cmdId", d.cmdId);
        m.RaiseWindowRequest(d);
    }
    bool on = false;
    // The counter is raised only for an explicit true.
    if (Flag(q, "invalidateRun", on) && on)
        m.RaiseRunInvalidation();
    // Everything below is read after this request's changes, so the reply shows the pending
    // request and probe as they now stand.
    const DataRequest d = m.PendingRequest();
    const ProbeContact c = m.GetProbeContact();
    Json r = Ok();
    Json req = Json::Object();
    req.Set("type", Json::Number(d.type));
    req.Set("cmdId", Json::Number(d.cmdId));
    req.Set("state", Json::Number(d.state));
    req.Set("value", Json::Number(d.value));
    r.Set("request", std::move(req));
    // Both window kinds are always reported: media false gives "messageWindow", true gives
    // "mediaWindow".
    for (bool media : {false, true}) {
        const WindowRequest w = m.PendingWindowRequest(media);
        Json o = Json::Object();
        o.Set("id", Json::Number(w.id));
        o.Set("windowType", Json::Number(w.windowType));
        o.Set("inputs", Json::Number(w.inputs));
        r.Set(media ? "mediaWindow" : "messageWindow", std::move(o));
    }
    Json probe = Json::Object();
    probe.Set("axis", Json::Number(c.axis));
    probe.Set("at", Json::Number(c.at));
    probe.Set("side", Json::Number(c.side));
    probe.Set("input", Json::Bool(m.ProbeInput()));
    r.Set("probe", std::move(probe));
    r.Set("runInvalidation", Json::Number(m.RunInvalidation()));
    const auto stop = m.LastStopPosition();
    r.Set("lastStopPosition", NumberArray(std::vector<double>(stop.begin(), stop.end())));
    std::vector<double> tools;
    // Each measured tool number is widened to double for the reply.
    for (int32_t t : m.MeasuredTools())
        tools.push_back(t);
    r.Set("measuredTools", NumberArray(tools));
    return r;
}

// The monitor words of the inputs, the outputs the control switches on and the MPG inputs.
Json IOControl(Server& server, const Json& q) {
    Machine& m = server.board().machine();
    // All changes go into the local copy io, and SetIOSetup runs only after the outputs check. A
    // bad "outputs" object therefore applies nothing from this request.
    IOSetup io = m.GetIOSetup();
    Int(q, "homingInputs", io.homingInputs);
    Int(q, "jogInputs", io.jogInputs);
    Int(q, "handwheel", io.handwheel);
    Int(q, "spindleVoltage", io.spindleVoltage);
    Int(q, "featureInfo2", io.featureInfo2);
    // Both arrays overlay the current entries up to the array's length; non-numbers are skipped.
    // Values are truncated to int32_t and int16_t.
    if (const Json* c = q.Get("homingCorrections"); c && c->type == Json::Type::Array)
        for (std::size_t i = 0; i < io.homingCorrections.size() && i < c->array.size(); ++i)
            if (c->array[i].IsNumber())
                io.homingCorrections[i] = int32_t(c->array[i].number);
    if (const Json* c = q.Get("mpgInputs"); c && c->type == Json::Type::Array)
        for (std::size_t i = 0; i < io.mpgInputs.size() && i < c->array.size(); ++i)
            if (c->array[i].IsNumber())
                io.mpgInputs[i] = int16_t(c->array[i].number);
    if (!ForEachInput(q.Get("outputs"), [&io](int i, double v) { io.outputs[i] = v != 0; }))
        return Fail("outputs: an object of output numbers to values");
    m.SetIOSetup(io);
    Json r = Ok();
    std::vector<double> outputs;
    // Outputs are queried with numbers 1 to kDigitalIOCount and inputs with 0 to
    // kDigitalIOCount-1. Array position i therefore means output i+1 but input i.
    for (int n = 1; n <= kDigitalIOCount; ++n)
        outputs.push_back(m.DigitalOutput(n) ? 1 : 0);
    r.Set("outputs", NumberArray(outputs));
    std::vector<double> inputs;
    for (int n = 0; n < kDigitalIOCount; ++n)
        inputs.push_back(m.DigitalInput(n) ? 1 : 0);
    r.Set("inputs", NumberArray(inputs));
    return r;
}

// The field bus as its diagnostic symbols report it.
Json EtherCatControl(Server& server, const Json& q) {
    Machine& m = server.board().machine();
    // A "slaves" array replaces the whole list, and each element starts from a default
    // EtherCatSlave with only its given fields. A non-object element fails before
    // SetEtherCatSetup, so none of the request is applied.
    EtherCatSetup ec = m.GetEtherCatSetup();
    Flag(q, "present", ec.present);
    Int(q, "netState", ec.netState);
    Int(q, "lostFrames", ec.lostFrames);
    Int(q, "activeSlaves", ec.activeSlaves);
    Int(q, "expectedSlaves", ec.expectedSlaves);
    if (const Json* list = q.Get("slaves"); list && list->type == Json::Type::Array) {
        ec.slaves.clear();
        for (const Json& o : list->array) {
            if (o.type != Json::Type::Object)
                return Fail("slaves: an array of objects");
            EtherCatSlave s;
            Int(o, "status", s.status);
            Int(o, "vendorId", s.vendorId);
            Int(o, "productCode", s.productCode);
            Int(o, "serialNumber", s.serialNumber);
            Int(o, "phyAdd", s.phyAdd);
            Int(o, "portsStatus", s.portsStatus);
            ec.slaves.push_back(s);
        }
    }
    m.SetEtherCatSetup(ec);
    // Read back after setting, so the reply shows what the machine kept. Slaves are reported only
    // as a count.
    ec = m.GetEtherCatSetup();
    Json r = Ok();
    r.Set("present", Json::Bool(ec.present));
    r.Set("netState", Json::Number(ec.netState));
    r.Set("lostFrames", Json::Number(ec.lostFrames));
    r.Set("activeSlaves", Json::Number(ec.activeSlaves));
    r.Set("expectedSlaves", Json::Number(ec.expectedSlaves));
    r.Set("slaves", Json::Number(double(ec.slaves.size())));
    return r;
}

Json SurfaceJson(const ScanSurface& f) {
    // Every shape field is written whatever the kind, so a reader picks the ones that matter by
    // "kind".
    Json j = Json::Object();
    j.Set("kind", Json::String(SurfaceKindName(f.kind)));
    j.Set("base", Json::Number(f.base));
    j.Set("centerX", Json::Number(f.centerX));
    j.Set("centerY", Json::Number(f.centerY));
    j.Set("slopeX", Json::Number(f.slopeX));
    j.Set("slopeY", Json::Number(f.slopeY));
    j.Set("radius", Json::Number(f.radius));
    j.Set("height", Json::Number(f.height));
    j.Set("axis", Json::Number(f.axis));
    j.Set("at", Json::Number(f.at));
    j.Set("width", Json::Number(f.width));
    j.Set("amplitude", Json::Number(f.amplitude));
    j.Set("wavelengthX", Json::Number(f.wavelengthX));
    j.Set("wavelengthY", Json::Number(f.wavelengthY));
    return j;
}

// The board side of a 3D scan: the tool and feature words, the surface, the faults.
Json ScanControl(Server& server, const Json& q) {
    Machine& m = server.board().machine();
    // Read-modify-write on the scan setup. At most as many tool offsets as the setup holds are
    // overlaid, each truncated to int32_t.
    ScanSetup st = m.GetScanSetup();
    if (const Json* o = q.Get("toolOffsets"); o && o->type == Json::Type::Array)
        for (std::size_t i = 0; i < st.toolOffsets.size() && i < o->array.size(); ++i)
            if (o->array[i].IsNumber())
                st.toolOffsets[i] = int32_t(o->array[i].number);
    Int(q, "toolType", st.toolType);
    bool laser = false;
    // Only kLaserFeatureBit changes: with featureInfo1 = F, true stores F | bit and false stores F
    // & ~bit, keeping all other bits. An absent flag leaves F as it is.
    if (Flag(q, "laserFeature", laser))
        st.featureInfo1 = laser ? st.featureInfo1 | kLaserFeatureBit : st.featureInfo1 & ~kLaserFeatureBit;
    Int(q, "laserReading", st.laserReading);
    Int(q, "laserAnalog", st.laserAnalog);
    Int(q, "bufferPoints", st.bufferPoints);
    if (const Json* f = q.Get("surface"); f && f->type == Json::Type::Object) {
        ScanSurface& sf = st.surface;
        // A kind that is present but not a string, or not a known name, fails before SetScanSetup,
        // so nothing from this request is stored. A missing kind keeps the current one.
        if (const Json* k = f->Get("kind"); k && (!k->IsString() || !SurfaceKindByName(k->string, sf.kind)))
            return Fail("surface kind: plane, cap, step or ripple");
        Num(*f, "base", sf.base);
        Num(*f, "centerX", sf.centerX);
        Num(*f, "centerY", sf.centerY);
        Num(*f, "slopeX", sf.slopeX);
        Num(*f, "slopeY", sf.slopeY);
        Num(*f, "radius", sf.radius);
        Num(*f, "height", sf.height);
        Int(*f, "axis", sf.axis);
        Num(*f, "at", sf.at);
        Num(*f, "width", sf.width);
        Num(*f, "amplitude", sf.amplitude);
        Num(*f, "wavelengthX", sf.wavelengthX);
        Num(*f, "wavelengthY", sf.wavelengthY);
    }
    Flag(q, "probeNotReady", st.faults.probeNotReady);
    Int(q, "collisionAtMove", st.faults.collisionAtMove);
    Flag(q, "ignoreAcknowledgements", st.faults.ignoreAcknowledgements);
    Int(q, "repeatBlock", st.faults.repeatBlock);
    Int(q, "claimedPoints", st.faults.claimedPoints);
    m.SetScanSetup(st);

    // Setup and status are read back after the write, so the reply reflects what the machine
    // accepted.
    st = m.GetScanSetup();
    const ScanStatus ss = m.GetScanStatus();
    Json r = Ok();
    r.Set("state", Json::Number(int(m.State())));
    r.Set("active", Json::Bool(ss.active));
    r.Set("stopping", Json::Bool(ss.stopping));
    r.Set("mode", Json::Number(ss.mode));
    r.Set("totalMoves", Json::Number(ss.totalMoves));
    r.Set("move", Json::Number(ss.move));
    r.Set("acquiredPoints", Json::Number(ss.acquiredPoints));
    r.Set("error", Json::Number(ss.error));
    r.Set("blockNum", Json::Number(ss.blockNum));
    r.Set("blockPoints", Json::Number(ss.blockPoints));
    r.Set("queued", Json::Number(ss.queued));
    r.Set("publishedPoints", Json::Number(double(ss.publishedPoints)));
    // Only the first two line counters and the first three tool offsets are reported.
    r.Set("nodes", NumberArray({double(ss.lines[0]), double(ss.lines[1])}));
    r.Set("toolOffsets",
          NumberArray({double(st.toolOffsets[0]), double(st.toolOffsets[1]), double(st.toolOffsets[2])}));
    r.Set("toolType", Json::Number(st.toolType));
    r.Set("featureInfo1", Json::Number(st.featureInfo1));
    r.Set("laserReading", Json::Number(st.laserReading));
    r.Set("laserAnalog", Json::Number(st.laserAnalog));
    r.Set("bufferPoints", Json::Number(st.bufferPoints));
    r.Set("surface", SurfaceJson(st.surface));
    // "surfaceAt" must be exactly two numbers [x, y]. It only evaluates the read-back surface's Z
    // at that point for the reply and changes no state.
    if (const Json* at = q.Get("surfaceAt"); at && at->type == Json::Type::Array && at->array.size() == 2 &&
                                             at->array[0].IsNumber() && at->array[1].IsNumber())
        r.Set("surfaceZ", Json::Number(st.surface.Z(at->array[0].number, at->array[1].number)));
    Json faults = Json::Object();
    faults.Set("probeNotReady", Json::Bool(st.faults.probeNotReady));
    faults.Set("collisionAtMove", Json::Number(st.faults.collisionAtMove));
    faults.Set("ignoreAcknowledgements", Json::Bool(st.faults.ignoreAcknowledgements));
    faults.Set("repeatBlock", Json::Number(st.faults.repeatBlock));
    faults.Set("claimedPoints", Json::Number(st.faults.claimedPoints));
    r.Set("faults", std::move(faults));
    return r;
}

// The plasma cutter: programmed values, the control's THC reason and anti-collision input,
// the voltage ripple, the arc and the plate, the fault; the torch cycle as it stands.
Json PlasmaControl(Server& server, const Json& q) {
    Machine& m = server.board().machine();
    // Read-modify-write on the plasma setup, then read back for the reply.
    PlasmaSetup p = m.GetPlasmaSetup();
    Int(q, "voltage", p.voltage);
    Int(q, "piercingDelay", p.piercingDelay);
    Int(q, "piercingHeight", p.piercingHeight);
    Int(q, "workingHeight", p.workingHeight);
    Int(q, "controlMode", p.controlMode);
    Int(q, "reason", p.reason);
    Flag(q, "antiCollision", p.antiCollision);
    Int(q, "rippleDeciVolts", p.rippleDeciVolts);
    Int(q, "ripplePeriodMs", p.ripplePeriodMs);
    Int(q, "deciVoltsPerMm", p.deciVoltsPerMm);
    Int(q, "plateSlopeX", p.plateSlopeX);
    Int(q, "plateSlopeY", p.plateSlopeY);
    Flag(q, "trimEventWithoutValue", p.trimEventWithoutValue);
    m.SetPlasmaSetup(p);

    p = m.GetPlasmaSetup();
    const PlasmaStatus s = m.GetPlasmaStatus();
    Json r = Ok();
    r.Set("voltage", Json::Number(p.voltage));
    r.Set("piercingDelay", Json::Number(p.piercingDelay));
    r.Set("piercingHeight", Json::Number(p.piercingHeight));
    r.Set("workingHeight", Json::Number(p.workingHeight));
    r.Set("controlMode", Json::Number(p.controlMode));
    r.Set("antiCollision", Json::Bool(p.antiCollision));
    r.Set("rippleDeciVolts", Json::Number(p.rippleDeciVolts));
    r.Set("ripplePeriodMs", Json::Number(p.ripplePeriodMs));
    r.Set("deciVoltsPerMm", Json::Number(p.deciVoltsPerMm));
    r.Set("plateSlopeX", Json::Number(p.plateSlopeX));
    r.Set("plateSlopeY", Json::Number(p.plateSlopeY));
    r.Set("trimEventWithoutValue", Json::Bool(p.trimEventWithoutValue));
    r.Set("active", Json::Bool(s.active));
    r.Set("torch", Json::Bool(s.torch));
    r.Set("phase", Json::Number(s.phase));
    r.Set("pierces", Json::Number(s.pierces));
    r.Set("arcOk", Json::Bool(s.arcOk));
    r.Set("thcControlling", Json::Bool(s.thcControlling));
    // This "reason" comes from the plasma status, not from the setup field the request writes.
    r.Set("reason", Json::Number(s.reason));
    r.Set("reference", Json::Number(s.reference));
    r.Set("actual", Json::Number(s.actual));
    r.Set("trims",
          NumberArray({double(s.trims[0]), double(s.trims[1]), double(s.trims[2]), double(s.trims[3])}));
    r.Set("height", Json::Number(s.height));
    r.Set("correction", Json::Number(s.correction));
    return r;
}

// The tool changer: the collet's output, the tool and slot in the spindle (set at once),
// a forced spindle status (-1: from the collet) and the missing holder.
Json ToolChangerControl(Server& server, const Json& q) {
    Machine& m = server.board().machine();
    // Three stores are updated in order: the collet output in the settings, the holder fault in
    // the faults, then tool, slot and forced status in the tool changer. Each one is
    // read-modify-write.
    MachineSettings st = m.Settings();
    Int(q, "colletOutput", st.colletOutput);
    m.SetSettings(st);
    MachineFaults f = m.Faults();
    Flag(q, "toolHolderMissing", f.toolHolderMissing);
    m.SetFaults(f);
    ToolChanger t = m.GetToolChanger();
    Int(q, "tool", t.tool);
    Int(q, "slot", t.slot);
    Int(q, "spindleStatus", t.spindleStatus);
    m.SetToolChanger(t);

    t = m.GetToolChanger();
    const int collet = m.Settings().colletOutput;
    Json r = Ok();
    r.Set("colletOutput", Json::Number(collet));
    // An output number below 1 is reported as closed without querying any output.
    r.Set("colletOpen", Json::Bool(collet >= 1 && m.DigitalOutput(collet)));
    r.Set("tool", Json::Number(t.tool));
    r.Set("slot", Json::Number(t.slot));
    r.Set("forcedSpindleStatus", Json::Number(t.spindleStatus));
    r.Set("spindleStatus", Json::Number(m.SpindleStatus()));
    r.Set("toolHolderMissing", Json::Bool(m.Faults().toolHolderMissing));
    return r;
}

Json FirmwareControl(Server& server, const Json& q) {
    Board& board = server.board();
    Json r = Ok();
    // The lambda overlays the request on the board's current firmware state; fileError changes
    // only when it is given as a string.
    board.UpdateFirmware([&](Firmware& f) {
        Flag(q, "bootloader", f.bootloader);
        Flag(q, "yrUserPort", f.yrUserPort);
        Flag(q, "bootloaderPresent", f.bootloaderPresent);
        if (const Json* e = q.Get("fileError"); e && e->IsString())
            f.fileError = e->string;
    });
    Firmware f = board.GetFirmware();
    r.Set("bootloader", Json::Bool(f.bootloader));
    r.Set("yrUserPort", Json::Bool(f.yrUserPort));
    r.Set("bootloaderPresent", Json::Bool(f.bootloaderPresent));
    r.Set("fileError", Json::String(f.fileError));
    r.Set("filesReceived", Json::Number(f.filesReceived));
    r.Set("hasAppImage", Json::Bool(f.hasAppImage));
    // Each image digest is MD5 as hex text, and an empty string when that image is absent.
    r.Set("osMd5", Json::String(f.hasOsImage ? Md5Hex(Md5(f.osImage.data(), f.osImage.size())) : ""));
    r.Set("pldMd5", Json::String(f.hasPldImage ? Md5Hex(Md5(f.pldImage.data(), f.pldImage.size())) : ""));
    return r;
}

Json DiscoveryControl(Server& server, const Json& q) {
    // A null discovery object means the server runs without discovery, and every discovery request
    // fails.
    Discovery* d = server.discovery();
    if (!d)
        return Fail("discovery is off");
    double index = 0;
    bool add = false;
    Flag(q, "add", add);
    // "add" takes priority over "board"; a request with neither only reports the current boards.
    if (add) {
        // A new board starts as a copy of the first one, with the given fields.
        auto boards = d->Boards();
        DiscoveryBoard b = boards.empty() ? DiscoveryBoard{} : boards.front();
        // These reset the copied fault settings, so the new board does not inherit duplicate,
        // silent, short or late answers from the first one. A bad field returns before AddBoard,
        // so nothing is added.
        b.duplicate = b.silent = false;
        b.shortAnswer = -1;
        b.lateMs = 0;
        if (!ApplyDiscoveryFields(q, b))
            return Fail("bad discovery field");
        d->AddBoard(b);
    } else if (Num(q, "board", index)) {
        bool ok = true;
        // A negative index is clamped to 0 and a fraction truncated, so -1 and 0.7 both address
        // board 0. A false result from UpdateBoard means there is no such board, and ok carries a
        // field error out of the lambda.
        if (!d->UpdateBoard(std::size_t(std::max(0.0, index)),
                            [&](DiscoveryBoard& b) { ok = ApplyDiscoveryFields(q, b); }))
            return Fail("no such board");
        if (!ok)
            return Fail("bad discovery field");
    }
    Json r = Ok();
    r.Set("host", Json::String(d->Host()));
    r.Set("port", Json::Number(d->Port()));
    std::vector<Json> boards;
    for (const auto& b : d->Boards())
        boards.push_back(DiscoveryBoardJson(b));
    r.Set("boards", Json::Array(std::move(boards)));
    return r;
}

Json Ports(Server& server, const Json&) {
    // Reports the three ports the server uses.
    Json r = Ok();
    r.Set("board", Json::Number(server.Port()));
    r.Set("user", Json::Number(server.UserPort()));
    r.Set("control", Json::Number(server.ControlPort()));
    return r;
}

// Binds a command name to its handler; every handler takes the server and the whole request
// object.
struct ControlCommand {
    const char* name;
    Json (*handle)(Server&, const Json&);
};

// One row per command of the control interface (the README lists the same).
// clang-format off
constexpr ControlCommand kControlCommands[] = {
    {"get",         GetValues},
    {"set",         SetValues},
    {"addSymbol",   AddSymbol},
    {"identity",    SetIdentity},
    {"status",      SetStatus},
    {"checksums",   SetChecksums},
    {"faults",      SetFaults},
    {"clearFaults", ClearFaults},
    {"log",         ReadLog},
    {"clearLog",    ClearLog},
    {"reboot",      Reboot},
    {"refuse",      Refuse},
    {"neverAccept", NeverAccept},
    {"param",       Param},
    {"crc",         ParamCrc},
    {"config",      Config},
    {"machine",     MachineControl},
    {"runtime",     RuntimeControl},
    {"scan",        ScanControl},
    {"plasma",      PlasmaControl},
    {"io",          IOControl},
    {"ethercat",    EtherCatControl},
    {"toolChanger", ToolChangerControl},
    {"firmware",    FirmwareControl},
    {"discovery",   DiscoveryControl},
    {"ports",       Ports},
};
// clang-format on

} // namespace

std::vector<std::string> ControlCommandNames() {
    // Names come out in table order.
    std::vector<std::string> names;
    for (const auto& c : kControlCommands)
        names.emplace_back(c.name);
    return names;
}

Json HandleControl(Server& server, const Json& q) {
    // "cmd" must be a string. The table is searched linearly with an exact, case-sensitive
    // comparison, and the first match wins.
    const Json* cmd = q.Get("cmd");
    if (!cmd || !cmd->IsString())
        return Fail("missing \"cmd\"");
    for (const auto& c : kControlCommands)
        if (cmd->string == c.name)
            return c.handle(server, q);
    return Fail("unknown command: " + cmd->string);
}

std::string HandleControlLine(Server& server, const std::string& line) {
    // Both a parse failure and valid JSON that is not an object (an array or a number) give the
    // same error reply. Text is always returned.
    auto q = ParseJson(line);
    if (!q || q->type != Json::Type::Object)
        return ToJson(Fail("not a JSON object"));
    return ToJson(HandleControl(server, *q));
}

} // namespace boardsim
