// Options, the parameter and tool exchange files, and the decoded listing.

#include "cnccore_params.h"
#include "Compiler.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zccore {

// ---- options ---------------------------------------------------------------

const std::vector<OptionDef>& OptionDefs() {
    // Built once on first call. Its order fixes each option's index into Options::values, so Get
    // and Set match values by position. Every default is held as a double, whatever the option's
    // kind.
    static const std::vector<OptionDef> defs = {
        {"cutter_compensation:option", OptKind::Int, 2},
        {"arc_radius_tol", OptKind::Real, 0.005},
        {"g43_persistent", OptKind::Bool, 1},
        {"g92_persistent", OptKind::Bool, 0},
        {"origin_offset_persistent", OptKind::Bool, 1},
        {"g52_independent", OptKind::Bool, 1},
        {"machine_type", OptKind::Int, 0},
        {"infinite_loop_threshold", OptKind::Int, 0},
        {"A_locking_indexer", OptKind::Bool, 0},
        {"B_locking_indexer", OptKind::Bool, 0},
        {"C_locking_indexer", OptKind::Bool, 0},
        {"enable_tool_change", OptKind::Bool, 1},
        {"enable_user_tool_change_subprogram", OptKind::Bool, 0},
        {"enable_user_pallet_shuttle_subprogram", OptKind::Bool, 0},
        {"enable_start_subprogram", OptKind::Bool, 0},
        {"enable_restart_subprogram", OptKind::Bool, 0},
        {"enable_external_data_handling", OptKind::Bool, 0},
        {"forced_first_cmd_id", OptKind::Int, 0},
        {"forced_last_cmd_id", OptKind::Int, -1},
        {"enable_user_m_codes_arguments", OptKind::Bool, 1},
        {"enable_user_g_codes_arguments", OptKind::Bool, 1},
        {"enable_random_tool_changer", OptKind::Bool, 0},
        {"restart:default_movement_mode", OptKind::Int, 0},
        {"restart:first_movement_speed", OptKind::Real, 100},
        {"restart:max_distance", OptKind::Real, 1},
        {"restart:force_tool_measurement", OptKind::Bool, 0},
        {"cutter_compensation:gouging_threshold", OptKind::Real, 0},
        {"IO:input_number", OptKind::Int, 128},
        {"IO:output_number", OptKind::Int, 128},
        {"IO:analog_input_number", OptKind::Int, 16},
        {"IO:analog_output_number", OptKind::Int, 16},
        {"feature:enable_rtcp", OptKind::Bool, 0},
        {"canon:block_size", OptKind::Int, 94},
        {"modal_macro_motion_type", OptKind::Int, 0},
        {"enable_thc_commands", OptKind::Bool, 1},
        {"CNC.X.PostHomingPosition", OptKind::Real, 0},
        {"CNC.Y.PostHomingPosition", OptKind::Real, 0},
        {"CNC.Z.PostHomingPosition", OptKind::Real, 0},
        {"CNC.A.PostHomingPosition", OptKind::Real, 0},
        {"CNC.B.PostHomingPosition", OptKind::Real, 0},
        {"CNC.C.PostHomingPosition", OptKind::Real, 0},
    };
    return defs;
}

// One value per definition, in the same order, starting from each definition's default.
Options::Options() {
    for (const auto& d : OptionDefs())
        values.push_back(d.def);
}

// A linear search by exact name. An unknown name yields 0.0 rather than an error, so a caller
// cannot tell a missing option from one whose value is zero.
double Options::Get(const char* name) const {
    const auto& defs = OptionDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        if (std::strcmp(defs[i].name, name) == 0)
            return values[i];
    return 0.0;
}

namespace {
// Accepts only a whole string of decimal digits with an optional leading minus. from_chars refuses
// a leading plus or blank, the ptr == e test refuses trailing text such as "12x", and an empty
// string fails because ptr stays at s.
bool ParseWhole(const char* s, long long& out) {
    const char* e = s + std::strlen(s);
    auto r = std::from_chars(s, e, out);
    return r.ec == std::errc() && r.ptr == e && r.ptr != s;
}
// Only the three exact INF spellings give an infinity. The fixed format stops at an exponent, so
// "1e3" fails the ptr == e test, and isfinite refuses any other non-finite result.
bool ParseReal(const char* s, double& out) {
    if (std::strcmp(s, "INF") == 0 || std::strcmp(s, "+INF") == 0) {
        out = HUGE_VAL;
        return true;
    }
    if (std::strcmp(s, "-INF") == 0) {
        out = -HUGE_VAL;
        return true;
    }
    const char* e = s + std::strlen(s);
    auto r = std::from_chars(s, e, out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == e && r.ptr != s && std::isfinite(out);
}
} // namespace

// Return codes are 0 for set, 1 for a null argument or unknown name, 2 for a kind that differs
// from the definition's (compared through OptKind's integer value), and 3 for a value that does
// not parse or is out of range. On any nonzero return the stored value is left unchanged.
int Options::Set(const char* name, int kind, const char* value) {
    if (!name || !value)
        return 1;
    const auto& defs = OptionDefs();
    for (size_t i = 0; i < defs.size(); ++i) {
        if (std::strcmp(defs[i].name, name) != 0)
            continue;
        if (static_cast<int>(defs[i].kind) != kind)
            return 2;
        switch (defs[i].kind) {
        // Only the exact strings "1" and "0" are taken, so "true" or " 1" return 3.
        case OptKind::Bool:
            if (std::strcmp(value, "1") == 0)
                values[i] = 1;
            else if (std::strcmp(value, "0") == 0)
                values[i] = 0;
            else
                return 3;
            return 0;
        case OptKind::Int: {
            long long v = 0;
            // Parsing into long long first lets a value beyond 32 bits be refused instead of
            // wrapping: "3000000000" returns 3.
            if (!ParseWhole(value, v) || v < INT32_MIN || v > INT32_MAX)
                return 3;
            // A block must hold the longest command.
            if (std::strcmp(name, "canon:block_size") == 0 && (v < zccanon::kMaxCommandWords || v > 65535))
                return 3;
            values[i] = static_cast<double>(v);
            return 0;
        }
        case OptKind::Real: {
            double v = 0;
            // An axis that was never homed (or is off) has no post-homing position.
            if (std::strcmp(value, "NAN") == 0 && std::strstr(name, ".PostHomingPosition"))
                v = std::nan("");
            else if (!ParseReal(value, v))
                return 3;
            values[i] = v;
            return 0;
        }
        }
    }
    // Reached only when no definition has this name.
    return 1;
}

// ---- files -----------------------------------------------------------------

namespace {

// The extra "e" in the mode is the glibc close-on-exec flag. out is cleared only after the open
// succeeds, so a missing file leaves it untouched. A read error returns false even though out
// already holds the text read so far.
bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f)
        return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Splits into lines without their CR LF; the callback answers false to stop.
template <class F> bool ForEachLine(const std::string& text, F&& f) {
    // Handles both LF and CRLF, and every trailing CR is stripped, so "a\r\r\n" gives "a". A last
    // line with no newline is still passed on. A final newline adds no empty call, and empty text
    // makes no calls and returns true.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        size_t end = eol == std::string::npos ? text.size() : eol;
        size_t e = end;
        while (e > pos && (text[e - 1] == '\r'))
            --e;
        if (!f(std::string_view(text.data() + pos, e - pos)))
            return false;
        pos = eol == std::string::npos ? text.size() : eol + 1;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    // Every byte up to 32 counts as blank, which covers space, tab, CR and all other control
    // bytes.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

// Reads blank- or tab-separated fields.
struct FieldScanner {
    std::string_view s;
    size_t p = 0;
    void Skip() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
            ++p;
    }
    // A number must end at the end of the text or at a blank or tab, so "12x" fails. Fields after
    // the ones a caller asks for are never checked.
    bool Int(long long& v) {
        Skip();
        auto r = std::from_chars(s.data() + p, s.data() + s.size(), v);
        if (r.ec != std::errc())
            return false;
        p = static_cast<size_t>(r.ptr - s.data());
        return p == s.size() || s[p] == ' ' || s[p] == '\t';
    }
    bool Real(double& v) {
        Skip();
        size_t start = p;
        // from_chars refuses a leading '+', so it is skipped here. Only Real allows it; Int does
        // not.
        if (p < s.size() && s[p] == '+')
            ++start, ++p;
        auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
        if (r.ec != std::errc())
            return false;
        p = static_cast<size_t>(r.ptr - s.data());
        return p == s.size() || s[p] == ' ' || s[p] == '\t';
    }
};

// Writes six decimals. A value that rounds to negative zero (for example -0.0000004 printing as
// "-0.000000") is written as "0.000000". When to_chars cannot fit the result in 64 characters, the
// field is also written as zero.
void AppendFixed6(std::string& out, double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) {
        out += "0.000000";
        return;
    }
    if (std::string_view(buf, static_cast<size_t>(r.ptr - buf)) == "-0.000000")
        out += "0.000000";
    else
        out.append(buf, r.ptr);
}

void AppendInt(std::string& out, long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Only numbers the catalogue lists with Space or Speed units are converted between inches and
// millimetres. A number missing from the catalogue is never converted.
bool IsInchScaled(int id) {
    zcparams::Info info{};
    return zcparams::Find(id, info) && (info.units == zcparams::Space || info.units == zcparams::Speed);
}

} // namespace

// Writes to a unique temporary name beside the target, then renames it over the target. Readers
// therefore see either the whole old file or the whole new one, and on any failure the temporary
// file is removed and the target is left as it was.
bool WriteWholeFile(const std::string& path, const std::string& content) {
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
        // A short write is continued from where it stopped. A return of 0 or -1 ends the loop as a
        // failure.
        ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    // The data must reach the disk before the rename makes the new file visible under the real
    // name.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::fchmod(fd, 0644);
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(name.data(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(name.data());
    return ok;
}

// Both vectors are sized so a parameter number indexes them directly. Only 5000 to 5899 receive
// catalogue defaults; every other value starts at 0 with its flags cleared.
ParamTable::ParamTable() : value(kMaxParam + 1, 0.0), flags(kMaxParam + 1, 0) {
    // Catalogue defaults stand for numbers the file does not carry.
    for (int id = 5000; id <= 5899; ++id) {
        zcparams::Info info{};
        if (zcparams::Find(id, info))
            value[static_cast<size_t>(id)] = info.defaultValue;
    }
}

// Parses into a fresh table and assigns it to out only after every line succeeds, so one malformed
// line leaves out unchanged. Each non-blank line is "number value". Numbers that IsValidNumber
// refuses are parsed and then dropped, and flag bit 1 marks values that came from the file.
bool LoadParamFile(const std::string& path, ParamTable& out) {
    std::string text;
    if (!ReadWholeFile(path, text))
        return false;
    ParamTable t;
    bool ok = ForEachLine(text, [&](std::string_view line) {
        line = Trim(line);
        if (line.empty())
            return true;
        FieldScanner sc{line};
        long long id = 0;
        double v = 0;
        if (!sc.Int(id) || !sc.Real(v))
            return false;
        if (zcparams::IsValidNumber(static_cast<int32_t>(id))) {
            t.value[static_cast<size_t>(id)] = v;
            t.flags[static_cast<size_t>(id)] |= 1;
        }
        return true;
    });
    if (!ok)
        return false;
    // Space and speed values are in inches when the file's units group says G20.
    if (t.value[5106] == 20.0) {
        for (int id = 4000; id <= 7999; ++id)
            if ((t.flags[static_cast<size_t>(id)] & 1) && IsInchScaled(id))
                t.value[static_cast<size_t>(id)] *= 25.4;
    }
    out = std::move(t);
    return true;
}

// Writes only flagged, valid numbers in ascending order, one "number value" pair per CRLF line. In
// inch mode the division reverses the load's scaling, so 254 is written back as 10.000000.
bool SaveParamFile(const std::string& path, const ParamTable& table) {
    std::string out;
    out.reserve(64 * 256);
    // The units group is read from the table being saved, so its current value decides how every
    // other value is written.
    const bool inch = table.value[5106] == 20.0;
    for (int id = 1; id <= kMaxParam; ++id) {
        if (!(table.flags[static_cast<size_t>(id)] & 1) || !zcparams::IsValidNumber(id))
            continue;
        double v = table.value[static_cast<size_t>(id)];
        if (std::isnan(v))
            continue; // the reader could not take it back
        if (inch && IsInchScaled(id))
            v /= 25.4;
        AppendInt(out, id);
        out += ' ';
        AppendFixed6(out, v);
        out += "\r\n";
    }
    return WriteWholeFile(path, out);
}

// Returns the first row with this tool number, or nullptr when there is none. Duplicate tool
// numbers are not detected.
const ToolRow* ToolTable::Find(int32_t tool) const {
    for (const auto& r : rows)
        if (r.tool == tool)
            return &r;
    return nullptr;
}
ToolRow* ToolTable::Find(int32_t tool) {
    for (auto& r : rows)
        if (r.tool == tool)
            return &r;
    return nullptr;
}

// The file is a header line, then any lines up to the first empty one, then rows of ten fields.
// Only the first row can be the loaded-tool row, and rows with tool 0 are dropped. The table is
// assigned to out only if every row parses.
bool LoadToolFile(const std::string& path, ToolTable& out) {
    std::string text;
    if (!ReadWholeFile(path, text))
        return false;
    ToolTable t;
    int state = 0; // 0 header, 1 before the empty line, 2 rows
    bool first = true;
    bool ok = ForEachLine(text, [&](std::string_view raw) {
        if (state == 0) {
            t.header = std::string(raw);
            // A blank first line means no separator block follows, so rows start on the very next
            // line.
            state = Trim(raw).empty() ? 2 : 1;
            return true;
        }
        std::string_view line = Trim(raw);
        if (state == 1) {
            if (line.empty())
                state = 2;
            return true;
        }
        if (line.empty())
            return true;
        FieldScanner sc{line};
        long long slot = 0, tool = 0, type = 0;
        ToolRow r;
        if (!sc.Int(slot) || !sc.Int(tool) || !sc.Int(type) || !sc.Real(r.diameter) || !sc.Real(r.ox) ||
            !sc.Real(r.oy) || !sc.Real(r.oz) || !sc.Real(r.p1) || !sc.Real(r.p2) || !sc.Real(r.p3))
            return false;
        r.slot = static_cast<int32_t>(slot);
        r.tool = static_cast<int32_t>(tool);
        // Only the low eight bits of the type are kept, so 257 becomes 1.
        r.type = static_cast<int32_t>(type & 0xFF);
        if (first) {
            first = false;
            // A slot-0 row later in the file is kept as an ordinary row if its tool is nonzero.
            if (r.slot == 0) { // the loaded-tool row
                t.loadedTool = r.tool;
                return true;
            }
        }
        if (r.tool != 0)
            t.rows.push_back(r);
        return true;
    });
    if (!ok)
        return false;
    // The header is empty when the file is empty or its first line has no characters at all. It is
    // then replaced by the standard column header so the saved file keeps one.
    if (t.header.empty())
        t.header = "Slot\tToolId\tToolType\tDiameter[mm]\tToolOffsetX[mm]\tToolOffsetY[mm]\tToolOffsetZ[mm]"
                   "\tToolParam1\tToolParam2\tToolParam3";
    out = std::move(t);
    return true;
}

namespace {
// Each row is slot, tool, type and seven reals with six decimals, separated by double tabs and
// ended with CRLF.
void AppendToolRow(std::string& out, int32_t first, const ToolRow& r) {
    AppendInt(out, first);
    out += "\t\t";
    AppendInt(out, r.tool);
    out += "\t\t";
    AppendInt(out, r.type);
    for (double v : {r.diameter, r.ox, r.oy, r.oz, r.p1, r.p2, r.p3}) {
        out += "\t\t";
        AppendFixed6(out, v);
    }
    out += "\r\n";
}
} // namespace

bool SaveToolFile(const std::string& path, const ToolTable& table) {
    // The blank line after the header is what LoadToolFile waits for before it reads rows.
    std::string out = table.header + "\r\n\r\n";
    // A loaded tool of 0 or less, or one with no matching row, gets a default row in slot 0. A
    // found tool is written twice: once in slot 0 and again under its own slot.
    const ToolRow* loaded = table.loadedTool > 0 ? table.Find(table.loadedTool) : nullptr;
    if (loaded)
        AppendToolRow(out, 0, *loaded);
    else
        AppendToolRow(out, 0, ToolRow{});
    for (const auto& r : table.rows)
        AppendToolRow(out, r.slot, r);
    return WriteWholeFile(path, out);
}

// ---- listing ---------------------------------------------------------------

namespace {

// Thousandths as a short decimal: 12500 -> "12.5", -1 -> "-0.001".
void AppendMilli(std::string& out, int32_t v) {
    // Widening to long long lets INT32_MIN be negated without overflow. Trailing zeros of the
    // fraction are trimmed, so 1050 gives "1.05" and 1000 gives "1".
    long long a = v;
    if (a < 0) {
        out += '-';
        a = -a;
    }
    AppendInt(out, a / 1000);
    long long frac = a % 1000;
    if (frac) {
        char d[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
        int n = 3;
        while (n > 0 && d[n - 1] == '0')
            --n;
        out += '.';
        out.append(d, static_cast<size_t>(n));
    }
}

// Bit i of an axis mask selects letter i: bit 0 is X and bit 5 is C.
const char* kAxisNames = "XYZABC";

// The array is indexed by axis position, so it must hold six entries even when fewer bits are set.
// Mask 5 prints only X and Z.
void AppendAxes(std::string& out, const int32_t* a, uint32_t mask) {
    for (int i = 0; i < 6; ++i) {
        if (!(mask & (1u << i)))
            continue;
        out += ' ';
        out += kAxisNames[i];
        AppendMilli(out, a[i]);
    }
}

} // namespace

namespace {
// The count only tallies calls, so relaxed order is enough.
std::atomic<uint64_t> listingDecodes{0};
} // namespace

uint64_t ListingDecodeCount() {
    return listingDecodes.load(std::memory_order_relaxed);
}

// Writes one line per command: id, source line, name, then arguments. The axis mask starts at all
// six axes (63) and is replaced by each BEGIN's second argument, and it stays in force for later
// RAPID, LINEAR, ARC, ORIGIN, PROBE and RESTART_MOVE lines. When the argument count differs from
// the fixed shape a case expects, only the name is written.
std::string DecodeListing(const int32_t* words, size_t count, int blockSize) {
    using namespace zccanon;
    listingDecodes.fetch_add(1, std::memory_order_relaxed);
    std::string out;
    // about four characters a word: one allocation instead of a doubling chain
    out.reserve(count * 4 + 256);
    Reader rd(words, count, blockSize);
    Command c;
    uint32_t mask = 63;
    while (rd.Next(c)) {
        AppendInt(out, c.id);
        out += ' ';
        AppendInt(out, c.line);
        out += ' ';
        const int32_t* a = c.args;
        auto plain = [&](const char* name) {
            out += name;
            for (int i = 0; i < c.argc; ++i) {
                out += ' ';
                AppendInt(out, a[i]);
            }
        };
        switch (c.code) {
        case Begin:
            if (c.argc >= 2)
                mask = static_cast<uint32_t>(a[1]);
            plain("BEGIN");
            break;
        case Rapid:
        case LinearFeed:
            out += c.code == Rapid ? "RAPID" : "LINEAR";
            if (c.argc == 6)
                AppendAxes(out, a, mask);
            break;
        case ArcFeed:
            out += "ARC";
            if (c.argc == 10) {
                AppendAxes(out, a, mask);
                out += " CENTER ";
                AppendMilli(out, a[6]);
                out += ',';
                AppendMilli(out, a[7]);
                out += " TURNS ";
                AppendInt(out, a[8]);
                out += " PLANE ";
                AppendInt(out, a[9]);
            }
            break;
        case Feed:
            out += "FEED";
            if (c.argc == 1) {
                out += ' ';
                AppendMilli(out, a[0]);
            }
            break;
        case Origin:
            out += "ORIGIN";
            if (c.argc == 7) {
                out += ' ';
                AppendInt(out, a[0]);
                AppendAxes(out, a + 1, mask);
            }
            break;
        case ToolOffsetMode:
            out += "TOOL_OFFSET_MODE";
            if (c.argc == 10) {
                out += ' ';
                AppendInt(out, a[0]);
                out += " H";
                AppendInt(out, a[1]);
                // Tool offsets always list X, Y and Z (mask 7), whatever the current BEGIN mask.
                AppendAxes(out, a + 2, 7);
            }
            break;
        case ToolOffset:
            out += "TOOL_OFFSET";
            if (c.argc == 3)
                AppendAxes(out, a, 7);
            break;
        case Dwell:
            plain("DWELL");
            break;
        case MotionControl:
            out += "MOTION_CONTROL";
            if (c.argc == 3) {
                out += ' ';
                AppendInt(out, a[0]);
                out += " P";
                AppendMilli(out, a[1]);
                out += " Q";
                AppendMilli(out, a[2]);
            }
            break;
        case FeedMode:
            plain("FEED_MODE");
            break;
        case Plane:
            plain("PLANE");
            break;
        case TraverseRate:
            out += "TRAVERSE_RATE";
            if (c.argc == 1) {
                out += ' ';
                AppendMilli(out, a[0]);
            }
            break;
        case ExactStop:
            plain("EXACT_STOP");
            break;
        case ToolChange:
            plain("TOOL_CHANGE");
            break;
        case ToolSet:
            plain("TOOL_SET");
            break;
        case ToolSelect:
            plain("TOOL_SELECT");
            break;
        case PlcFunction:
            out += "PLC_FUNCTION";
            // The first argument is printed as a plain integer and each later one as thousandths.
            for (int i = 0; i < c.argc; ++i) {
                out += ' ';
                if (i == 0)
                    AppendInt(out, a[i]);
                else
                    AppendMilli(out, a[i]);
            }
            break;
        case Spindle:
            out += "SPINDLE";
            if (c.argc == 2) {
                out += " M";
                AppendInt(out, a[0]);
                out += " S";
                AppendMilli(out, a[1]);
            }
            break;
        case SpindleSpeed:
            out += "SPINDLE_SPEED";
            if (c.argc == 1) {
                out += ' ';
                AppendMilli(out, a[0]);
            }
            break;
        case Coolant:
            plain("COOLANT");
            break;
        case ProgramStop:
            plain("STOP");
            break;
        case ProgramEnd:
            plain("END");
            break;
        case PalletShuttle:
            plain("PALLET_SHUTTLE");
            break;
        case DigitalOutput:
            plain("DIGITAL_OUTPUT");
            break;
        case AnalogOutput:
            out += "ANALOG_OUTPUT";
            if (c.argc == 2) {
                out += ' ';
                AppendInt(out, a[0]);
                out += ' ';
                AppendMilli(out, a[1]);
            }
            break;
        case Thc:
            plain("THC");
            break;
        case SpindleOrient:
            plain("SPINDLE_ORIENT");
            break;
        case AxisGroup:
            plain("AXIS_GROUP");
            break;
        case Override:
            plain("OVERRIDE");
            break;
        case PlcToolChange:
            plain("PLC_TOOL_CHANGE");
            break;
        case InterpolatedAxes:
            plain("INTERPOLATED_AXES");
            break;
        case Homing:
            plain("HOMING");
            break;
        case Dynamics:
            plain("DYNAMICS");
            break;
        case PlcParameter:
            plain("PLC_PARAMETER");
            break;
        case Probe:
            out += "PROBE";
            if (c.argc == 7) {
                out += ' ';
                AppendInt(out, a[0]);
                AppendAxes(out, a + 1, mask);
            }
            break;
        case RestartMove:
            out += "RESTART_MOVE";
            if (c.argc == 6)
                AppendAxes(out, a, mask);
            break;
        case InputWait:
            plain("INPUT_WAIT");
            break;
        case InputGroup:
            plain("INPUT_GROUP");
            break;
        case UserMessage:
            plain("USER_MESSAGE");
            break;
        case UserMedia:
            plain("USER_MEDIA");
            break;
        case ToolMeasure:
            plain("TOOL_MEASURE");
            break;
        // An unnamed code is written as CODE followed by its number and its raw arguments, so the
        // listing still shows every word.
        default:
            out += "CODE";
            AppendInt(out, c.code);
            for (int i = 0; i < c.argc; ++i) {
                out += ' ';
                AppendInt(out, a[i]);
            }
            break;
        }
        out += '\n';
    }
    // The marker line tells readers of the listing that decoding ended on bad words rather than at
    // the end of the data.
    if (rd.Malformed())
        out += "MALFORMED\n";
    return out;
}

} // namespace zccore
