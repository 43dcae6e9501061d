// One block: its words, its codes and their order of execution.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Reads the words of the line at the reader's cursor into the block after clearing it, and returns
// at the line's end. An assignment ('#') is run at once, while the line is read, so a word later
// on the line sees the new value. Every check here fails the compile with its own error.
void BlockExecutor::ParseBlock() {
    LineReader& in = source;
    Block& b = blk;
    b.Reset();
    for (;;) {
        in.SkipBlanks();
        if (in.p >= in.lineEnd)
            return;
        char ch = *in.p;
        if (ch == '#') {
            expr.Assignment();
            continue;
        }
        // The polar words are allowed once each. Their value is read by Unary, so a sign, bracket
        // or parameter reference may follow them.
        if (ch == '@' || ch == '^') {
            bool& has = ch == '@' ? b.hasAt : b.hasCaret;
            if (has)
                throw CompileError{ch == '@' ? ZC_ERR_MULTIPLE_AT_WORDS : ZC_ERR_MULTIPLE_CARET_WORDS};
            ++in.p;
            in.SkipBlanks();
            if (in.p >= in.lineEnd)
                throw CompileError{ZC_ERR_NO_CHARACTERS_FOR_REAL};
            double v = expr.Unary();
            (ch == '@' ? b.at : b.caret) = v;
            has = true;
            continue;
        }
        if (!IsAlpha(ch))
            throw CompileError{ZC_ERR_BAD_CHARACTER_USED};
        char L = Up(ch);
        ++in.p;
        in.SkipBlanks();
        // A P word followed by a quote is a string: everything up to the next quote, with no
        // escapes. It excludes a numeric P on the same line.
        if (L == 'P' && in.p < in.lineEnd && *in.p == '"') {
            const char* q = in.p + 1;
            while (q < in.lineEnd && *q != '"')
                ++q;
            if (q >= in.lineEnd)
                throw CompileError{ZC_ERR_UNCLOSED_STRING_FOUND};
            if (b.Has('P') || b.hasPStr)
                throw CompileError{ZC_ERR_MULTIPLE_P_WORDS};
            b.pstr.assign(in.p + 1, q);
            b.hasPStr = true;
            in.p = q + 1;
            continue;
        }
        if (in.p >= in.lineEnd)
            throw CompileError{ZC_ERR_NO_CHARACTERS_FOR_REAL};
        char n = *in.p;
        if (!(IsDigit(n) || n == '.' || n == '-' || n == '+' || n == '#' || n == '['))
            throw CompileError{UnknownWordError(L)};
        double v;
        // After a sign, the rest of the value is read as a Primary and the sign is applied to it.
        // So "X-#1" and "X-[2*3]" both work, and not only a plain number.
        if (IsDigit(n) || n == '.' || n == '-' || n == '+') {
            if (n == '-' || n == '+') {
                ++in.p;
                in.SkipBlanks();
                v = expr.Primary();
                if (n == '-')
                    v = -v;
            } else
                v = in.Number();
        } else
            v = expr.Primary();
        // G codes are kept in tenths so that one decimal fits an int. G1 becomes 10 and G61.1
        // becomes 611, while G1.25 gives 12.5, which is not whole, and fails. The negated
        // comparison also rejects NaN.
        if (L == 'G') {
            if (v < 0)
                throw CompileError{ZC_ERR_NEGATIVE_G_CODE_USED};
            if (!(v < 100000))
                throw CompileError{ZC_ERR_G_CODE_OUT_OF_RANGE};
            double r = std::nearbyint(v * 10);
            if (std::fabs(v * 10 - r) > 1e-6 || b.gn >= 12)
                throw CompileError{ZC_ERR_UNKNOWN_G_CODE_USED};
            b.g[b.gn++] = static_cast<int>(r);
        } else if (L == 'M') {
            if (v < 0)
                throw CompileError{ZC_ERR_NEGATIVE_M_CODE_USED};
            if (!(v < 1000000))
                throw CompileError{ZC_ERR_UNKNOWN_M_CODE_USED};
            double r = std::nearbyint(v);
            if (std::fabs(v - r) > 1e-6)
                throw CompileError{ZC_ERR_M_IS_NOT_AN_INTEGER};
            // The array has room for 8 M codes, but a block accepts only 5.
            if (b.mn >= 5)
                throw CompileError{ZC_ERR_TOO_MANY_M_CODES_ON};
            b.m[b.mn++] = static_cast<int>(r);
        } else if (L == 'N') {
            // a number later on the line is ignored
        } else if (L == 'O') {
            // a label among other words: neither the label nor the words would count
            throw CompileError{ZC_ERR_INVALID_CONTROL_STATEMENT};
        } else {
            // Any other letter is stored under its bit in has; a second occurrence of the same
            // letter fails.
            int i = L - 'A';
            if (b.has & (1u << i))
                throw CompileError{DoubledWordError(L)};
            b.has |= 1u << i;
            b.v[i] = v;
        }
    }
}

bool Block::HasM(int code) const {
    for (int i = 0; i < mn; ++i)
        if (m[i] == code)
            return true;
    return false;
}

bool Block::HasG(int code) const {
    for (int i = 0; i < gn; ++i)
        if (g[i] == code)
            return true;
    return false;
}

// Every bit of the code's needs must be set in has; a null code needs nothing.
void Block::RequireWords(const CodeInfo* code) const {
    if (code && (has & code->needs) != code->needs)
        throw CompileError{code->missing};
}

// Sorts the block's G codes into their groups in modalG, at most one code per group. ExecuteBlock
// resets userG to -1 before this runs.
void BlockExecutor::ClassifyGCodes() {
    Block& b = blk;
    int nonModal = 0;
    for (int i = 0; i < b.gn; ++i) {
        int g = b.g[i];
        Group gr = GroupOf(g);
        // A code that belongs to no group is a user G code. It is valid only when its macro file
        // exists, and a block may hold only one.
        if (gr == GrNone) {
            // a user G code
            std::string file = UserGFile(g);
            if (file.empty())
                throw CompileError{ZC_ERR_UNKNOWN_G_CODE_USED};
            if (userG >= 0)
                throw CompileError{ZC_ERR_TWO_G_CODES_SAME_GROUP};
            userG = g;
            userGFile = file;
            continue;
        }
        // G53 may go with another non-modal code and is not recorded in the group. HasG finds it
        // instead.
        if (gr == GrNonModal) {
            if (g != G53 && ++nonModal > 1)
                throw CompileError{ZC_ERR_TWO_G_CODES_SAME_GROUP};
            if (g != G53)
                b.modalG[GrNonModal] = g;
            continue;
        }
        if (b.modalG[gr] >= 0)
            throw CompileError{ZC_ERR_TWO_G_CODES_SAME_GROUP};
        b.modalG[gr] = g;
    }
}

// Builds the macro file name from a code in tenths: 651 gives "g65.1.ngc" and 1000 gives
// "g100.ngc". It answers empty when no folder has that file.
std::string BlockExecutor::UserGFile(int g) {
    char name[32];
    if (g % 10)
        std::snprintf(name, sizeof name, "g%d.%d.ngc", g / 10, g % 10);
    else
        std::snprintf(name, sizeof name, "g%d.ngc", g / 10);
    return source.FindMacro(name);
}

// Bit a of setup.mask enables the axis kAxisLetters[a]; the default 63 enables all six. The error
// code is counted from the X error by the axis index.
void BlockExecutor::CheckAxisWords() {
    for (int a = 0; a < kAxes; ++a)
        if (blk.Has(kAxisLetters[a]) && !(setup.mask & (1u << a)))
            throw CompileError{ZcCompileError(ZC_ERR_AXIS_X_NOT_AVAILABLE + a)};
}

// Rounds the word and fails on a fraction above 1e-6 or a magnitude of 2e9 or more. NaN fails too,
// because the negated test is then true. For example, 3.0000001 gives 3, while 2.5 fails.
int32_t Block::Whole(char L, ZcCompileError notIntCode) const {
    double v = V(L);
    double r = std::nearbyint(v);
    if (std::fabs(v - r) > 1e-6 || !(std::fabs(r) < 2e9))
        throw CompileError{notIntCode};
    return static_cast<int32_t>(r);
}

// Runs one parsed block. It first classifies the G codes, checks the axes and finds the user M
// code. Then G65, G66 and user codes with arguments end the block early. Any other block runs the
// steps its codes choose, in table order.
void BlockExecutor::ExecuteBlock() {
    Block& b = blk;
    userG = -1;
    ClassifyGCodes();
    CheckAxisWords();
    for (int i = 0; i < b.mn; ++i) {
        int m = b.m[i];
        // An M code that is neither built in nor a data code needs an m<n>.ngc macro. Only one
        // such code may appear per block.
        if (!IsBuiltinM(m) && !IsDataM(m)) {
            char name[32];
            std::snprintf(name, sizeof name, "m%d.ngc", m);
            std::string file = source.FindMacro(name);
            if (file.empty())
                throw CompileError{ZC_ERR_UNKNOWN_M_CODE_USED};
            if (userMFile.size())
                throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
            userMFile = file;
        }
    }
    // Clears userMFile on every way out of this method, throws included, so the next block never
    // inherits a user M code.
    struct Clear {
        BlockExecutor& i;
        ~Clear() { i.userMFile.clear(); }
    } clearUser{*this};

    const int g0 = b.modalG[GrNonModal];
    // a call takes the whole line
    if (g0 == G65 && (b.gn > 1 || b.mn > 0))
        throw CompileError{ZC_ERR_G65_NEEDS_WHOLE_LINE};
    if (g0 == G65) {
        MacroCall();
        return;
    }
    // G66 only records the modal macro: none of the block's other codes or words run.
    if (b.modalG[GrMacroCall] == G66) {
        StartModalMacro();
        return;
    }
    bool userArgs = false;
    if (!userMFile.empty() && setup.Flag("enable_user_m_codes_arguments"))
        userArgs = true;
    if (userG >= 0 && setup.Flag("enable_user_g_codes_arguments"))
        userArgs = true;
    // When the flag makes a user code's words its arguments, the code must stand alone on the
    // line. Its macro frame is then pushed directly with the words as locals (FillArgs), and no
    // step of the block runs.
    if (userArgs && (b.gn + b.mn > 1))
        throw CompileError{userG >= 0 ? ZC_ERR_USER_G_CODE_NEEDS_WHOLE_LINE
                                      : ZC_ERR_USER_M_CODE_NEEDS_WHOLE_LINE};
    if (userArgs) {
        // the words are the macro's arguments
        double args[34] = {};
        blk.FillArgs(args);
        Source* src = source.LoadSource(userMFile.empty() ? userGFile : userMFile, false);
        if (!src)
            throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
        calls.PushFrame(src, 0, 0, FrameKind::FileMacro, true, args, 1);
        return;
    }

    // Unused-word checks are skipped when the block has a user code.
    if (userMFile.empty() && userG < 0)
        CheckUnusedWords();
    canon.comp->CheckBlock(blk);

    // the table says when each code runs; the steps run in that order
    const uint32_t steps = BlockSteps();
    // polarUsed is cleared before the steps so that the check after them sees whether this block's
    // motion consumed @ or ^.
    moves.xf.polarUsed = false;
    // The Call step also runs when an earlier step queued a call, even without a call code on the
    // line. Examples are the tool change macro queued by M6, or the G66 call queued after the
    // motion.
    for (size_t s = 0; s < kStepCount; ++s)
        if ((steps & (1u << s)) || (Step(s) == Step::Call && calls.pending.active))
            kRunStep[s](*this);
    if ((b.hasAt || b.hasCaret) && !moves.xf.polarUsed)
        throw CompileError{ZC_ERR_POLAR_ONLY_FOR_MOTION};
}

// Feed mode, feed, speed and tool selection.
void BlockExecutor::FeedStep() {
    const Block& b = blk;
    // The feed mode is stored as a whole code, so G93 gives 93. It is emitted only when it
    // changes. Being set before F is read, a G93 on the same line already applies to that F.
    if (b.modalG[GrFeedMode] >= 0) {
        int g = b.modalG[GrFeedMode];
        if (Pv(zcparams::ModalFeedMode) != g / 10.0) {
            Set(zcparams::ModalFeedMode, g / 10.0);
            Emit(zccanon::FeedMode, {g / 10});
        }
    }
    if (b.Has('F')) {
        double f = b.V('F');
        if (f < 0)
            throw CompileError{ZC_ERR_NEGATIVE_F_WORD_USED};
        // Under inverse time the F word is kept on Motions and not as the modal feed. Otherwise it
        // is stored in mm/min: with G20 on the line, F10 becomes 254.
        if (Pv(zcparams::ModalFeedMode) == 93) {
            moves.inverseFeed = f;
        } else {
            Set(zcparams::Feed, f * UnitsAfterBlock());
            canon.EmitFeedIfChanged();
        }
    }
    if (b.Has('S')) {
        double s = b.V('S');
        if (s < 0)
            throw CompileError{ZC_ERR_NEGATIVE_SPINDLE_SPEED_USED};
        Set(zcparams::SpindleSpeed, s);
        // A running spindle gets the new speed here, unless an M3/M4/M5 on the line will emit the
        // Spindle command with that speed in the Machine step.
        if ((Pv(zcparams::ModalSpindle) == 3 || Pv(zcparams::ModalSpindle) == 4) && !HasM(3) && !HasM(4) &&
            !HasM(5))
            Emit(zccanon::SpindleSpeed, {Milli(s)});
    }
    // T is ignored beside M61, which names its tool through Q. T0 selects no tool, with slot 0;
    // any other number must be in the tool table.
    if (b.Has('T') && !HasM(61)) {
        double t = b.V('T');
        if (t < 0)
            throw CompileError{ZC_ERR_NEGATIVE_TOOL_ID_USED};
        int32_t tool = Whole('T', ZC_ERR_T_IS_NOT_AN_INTEGER);
        const ToolRow* row = tool ? params.tools->Find(tool) : nullptr;
        if (tool && !row)
            throw CompileError{ZC_ERR_REQUESTED_TOOL_NOT_FOUND};
        Set(zcparams::SelectedTool, tool);
        Set(zcparams::SelectedSlot, row ? row->slot : 0);
        Emit(zccanon::ToolSelect, {tool});
    }
}

// M6, M61 and the tool change modes.
void BlockExecutor::ToolChangeStep() {
    const Block& b = blk;
    bool toolChangeMacro = false;
    if (HasM(6)) {
        // With the flag set and no tool change macro already running, M6 queues tool_change.ngc
        // with the selected tool in local #20. An M6 inside that macro does the built-in change,
        // so the macro does not call itself.
        if (setup.Flag("enable_user_tool_change_subprogram") && !calls.InToolChangeMacro()) {
            std::string file = source.FindMacro("tool_change.ngc");
            // The machine changes tools only through its macro: the built-in change would
            // pass here and leave the tool where it is.
            if (file.empty())
                throw CompileError{ZC_ERR_TOOL_CHANGE_MACRO_NOT_FOUND};
            toolChangeMacro = true;
            double args[34] = {};
            args[20] = Pv(zcparams::SelectedTool);
            calls.QueueFileCall(file, args, true, false);
        }
        // The built-in change is physical only when enable_tool_change is set.
        if (!toolChangeMacro)
            ChangeTool(SafeInt(Pv(zcparams::SelectedTool)), setup.Flag("enable_tool_change"));
    }
    // M61 makes the Q tool current without a physical change. Q0 means no tool.
    if (HasM(61)) {
        blk.RequireWords(FindM(61));
        if (b.V('Q') < 0)
            throw CompileError{ZC_ERR_M61_NEGATIVE_Q};
        int32_t tool = Whole('Q', ZC_ERR_Q_VALUE_NOT_AN_INTEGER);
        if (tool && !params.tools->Find(tool))
            throw CompileError{ZC_ERR_REQUESTED_TOOL_NOT_FOUND};
        ChangeTool(tool, false);
    }
    if (HasM(106)) {
        Set(zcparams::ModalToolChange, 106);
        Emit(zccanon::PlcToolChange, {106});
    }
    // M107 takes precedence when M107 and M108 share a line.
    if (HasM(107) || HasM(108)) {
        int m = HasM(107) ? 107 : 108;
        Set(zcparams::UserToolChange, m == 107 ? 1 : 0);
        Emit(zccanon::PlcToolChange, {m});
    }
}

// Spindle, coolant, overrides, THC, axis groups and outputs.
void BlockExecutor::MachineStep() {
    const Block& b = blk;
    if (HasM(3) || HasM(4) || HasM(5)) {
        // HasM answers a bool, so the sum counts how many of M3/M4/M5 are present.
        if ((HasM(3) + HasM(4) + HasM(5)) > 1)
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        int m = HasM(3) ? 3 : HasM(4) ? 4 : 5;
        Set(zcparams::ModalSpindle, m);
        // The Spindle command carries the speed stored by the Feed step, in thousandths.
        Emit(zccanon::Spindle, {m, Milli(Pv(zcparams::SpindleSpeed))});
    }
    if (HasM(19)) {
        double r = b.Has('R') ? b.V('R') : 0;
        int dir = b.Has('Q') ? Whole('Q', ZC_ERR_Q_VALUE_NOT_AN_INTEGER) : 0;
        Emit(zccanon::SpindleOrient, {Milli(r), dir});
    }
    // M9 with M7 or M8 fails, while M7 with M8 turns on both. The command sends both states from
    // the stored modes: M8 after an earlier M7 emits {1, 1}.
    if (HasM(7) || HasM(8) || HasM(9)) {
        if (HasM(9) && (HasM(7) || HasM(8)))
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        if (HasM(9)) {
            Set(zcparams::ModalMist, 9);
            Set(zcparams::ModalFlood, 9);
        }
        if (HasM(7))
            Set(zcparams::ModalMist, 7);
        if (HasM(8))
            Set(zcparams::ModalFlood, 8);
        Emit(zccanon::Coolant, {Pv(zcparams::ModalMist) == 7 ? 1 : 0, Pv(zcparams::ModalFlood) == 8 ? 1 : 0});
    }
    for (int m : {48, 49, 50, 51}) {
        if (!HasM(m))
            continue;
        int32_t pv = 1;
        // M50/M51 take their mode from P (default 1) and set only their own override. M48/M49 set
        // both overrides, with the value 1.
        if (m == 50 || m == 51) {
            pv = b.Has('P') ? Whole('P', ZC_ERR_P_VALUE_NOT_AN_INTEGER) : 1;
            Set(m == 50 ? zcparams::FeedOverrideMode : zcparams::SpindleOverrideMode, pv);
            Set(m == 50 ? zcparams::ModalFeedOverride : zcparams::ModalSpindleOverride, m);
        } else {
            Set(zcparams::ModalFeedOverride, m);
            Set(zcparams::ModalSpindleOverride, m);
        }
        Emit(zccanon::Override, {m, pv});
    }
    if (HasM(17) || HasM(18)) {
        if (!setup.Flag("enable_thc_commands"))
            throw CompileError{ZC_ERR_UNKNOWN_M_CODE_USED};
        Emit(zccanon::Thc, {HasM(17) ? 1 : 0});
    }
    for (int m : {34, 35, 36, 37})
        if (HasM(m))
            Emit(zccanon::AxisGroup, {m, static_cast<int32_t>(blk.AxisWordMask())});
    if (HasM(62) || HasM(63)) {
        blk.RequireWords(FindM(HasM(62) ? 62 : 63));
        int32_t idx = Whole('P', ZC_ERR_P_VALUE_NOT_AN_INTEGER);
        // An output index outside [0, outputs) fails with canonical error 2.
        if (idx < 0 || idx >= setup.outputs)
            throw CanonError{2};
        Emit(zccanon::DigitalOutput, {idx, HasM(62) ? 1 : 0, 1});
    }
    if (HasM(68)) {
        blk.RequireWords(FindM(68));
        double e = b.V('E');
        // A NaN or out-of-range E becomes -1 through SafeInt and then fails the range check.
        int32_t idx = SafeInt(std::nearbyint(e), -1);
        if (std::fabs(e - std::nearbyint(e)) > 1e-6)
            throw CompileError{ZC_ERR_NON_INTEGER_VALUE_FOR_INTEGER};
        if (idx < 0 || idx >= setup.analogOutputs)
            throw CanonError{2};
        Emit(zccanon::AnalogOutput, {idx, Milli(b.Has('Q') ? b.V('Q') : 0)});
    }
}

// Inputs and user windows: the codes that ask the board and wait for its answer.
void BlockExecutor::DataMCodes() {
    Block& b = blk;
    if (HasM(66) || HasM(67)) {
        if (HasM(66) && HasM(67))
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        const bool analog = HasM(67);
        // M66 reads a digital input from P and M67 an analog one from E. L is the wait mode
        // (0..4), and Q is the timeout, sent in thousandths.
        int32_t idx = analog ? InputIndex(67, 'E', setup.analogInputs) : InputIndex(66, 'P', setup.inputs);
        int32_t mode = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 0;
        if (mode < 0 || mode > 4)
            throw CompileError{ZC_ERR_L_VALUE_OUT_OF_RANGE};
        double q = b.Has('Q') ? b.V('Q') : 0;
        if (q < 0)
            throw CompileError{ZC_ERR_NEGATIVE_OR_ZERO_Q_VALUE};
        const int32_t args[4] = {analog ? 67 : 66, idx, mode, ToInt(q * 1000)};
        double d[20] = {};
        // An unanswered request leaves the result parameters at 0.
        bool got = runtime.DataRequest(zccanon::InputWait, args, 4, zccanon::RequestValue, d);
        Set(zcparams::InputValue, got ? d[0] : 0);
        Set(zcparams::InputStatus, got ? d[1] : 0);
    }
    if (HasM(166) || HasM(167)) {
        if (HasM(166) && HasM(167))
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        const bool analog = HasM(167);
        // Inputs are asked for in groups of 16, so the group count rounds up: 128 inputs give 8
        // groups and 130 give 9. All 16 result parameters are written, 0 when there is no answer.
        int32_t group = analog ? InputIndex(167, 'E', (setup.analogInputs + 15) / 16)
                               : InputIndex(166, 'P', (setup.inputs + 15) / 16);
        const int32_t args[2] = {analog ? 167 : 166, group};
        double d[20] = {};
        bool got = runtime.DataRequest(zccanon::InputGroup, args, 2, zccanon::RequestSixteen, d);
        for (int i = 0; i < 16; ++i)
            Set(zcparams::InputGroupValues + i, got ? d[i] : 0);
    }
    if (HasM(109) && HasM(120))
        throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
    if (HasM(109))
        UserWindow(false);
    if (HasM(120))
        UserWindow(true);
}

// Checks the fraction before the range. A NaN passes the fraction test but becomes -1 through
// SafeInt and so fails with canonical error 2.
int32_t BlockExecutor::InputIndex(int m, char letter, int count) {
    blk.RequireWords(FindM(m));
    double v = blk.V(letter);
    if (std::fabs(v - std::nearbyint(v)) > 1e-6)
        throw CompileError{ZC_ERR_NON_INTEGER_VALUE_FOR_INTEGER};
    int32_t idx = SafeInt(std::nearbyint(v), -1);
    if (idx < 0 || idx >= count)
        throw CanonError{2};
    return idx;
}

// Shows a user text (M109) or a media file (M120) named by the P string. Q picks the window type
// and defaults to 0.
void BlockExecutor::UserWindow(bool media) {
    Block& b = blk;
    if (!b.hasPStr)
        throw CompileError{ZC_ERR_REQUIRED_PARAMETER_MISSING};
    int32_t type = b.Has('Q') ? Whole('Q', ZC_ERR_Q_VALUE_NOT_AN_INTEGER) : 0;
    // Type -1 on M109 stops the compile with the P text as the user error. On M120 it is out of
    // range.
    if (type == -1) {
        if (!media) {
            runtime.userErrorSet = true;
            runtime.userError = b.pstr;
            throw CompileError{ZC_ERR_USER_ERROR};
        }
        throw CompileError{ZC_ERR_Q_PARAM_OUT_OF_RANGE};
    }
    if (!(type >= 0 && type <= 4) && type != 100)
        throw CompileError{ZC_ERR_Q_PARAM_OUT_OF_RANGE};
    // Only types 3 and 100 wait for an answer: type 3 asks one value, and type 100 asks L values
    // (1..10, default 1). Every other type is emitted without a request.
    int32_t n = type == 3 ? 1 : 0;
    if (type == 100) {
        n = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 1;
        if (n < 1 || n > 10)
            throw CompileError{ZC_ERR_Q_PARAM_OUT_OF_RANGE};
    }
    const int32_t id = runtime.TextId(b.pstr, media);
    const int32_t args[3] = {id, type, n};
    const int32_t code = media ? zccanon::UserMedia : zccanon::UserMessage;
    if (type != 3 && type != 100) {
        Emit(code, args, 3);
        return;
    }
    double d[20] = {};
    if (!runtime.DataRequest(code, args, 3, zccanon::RequestValue, d))
        return; // not yet answered: the presets stay
    Set(zcparams::WindowValue, d[0]);
    if (type == 100)
        for (int i = 0; i < n; ++i)
            Set(zcparams::WindowValues + i, d[i]);
}

// G4.
void BlockExecutor::DwellStep() {
    // The P word is the dwell in seconds and is emitted in thousandths, so P1.5 gives 1500.
    const Block& b = blk;
    if (b.modalG[GrNonModal] == G4) {
        blk.RequireWords(FindG(G4));
        if (b.V('P') < 0)
            throw CompileError{ZC_ERR_NEGATIVE_P_WORD_USED};
        Emit(zccanon::Dwell, {ToInt(b.V('P') * 1000)});
    }
}

// Plane, units, cutter, tool length, work system, path control, distances, G9.
void BlockExecutor::ModalStep() {
    const Block& b = blk;
    if (b.modalG[GrPlane] >= 0) {
        // G17/G18/G19 are stored as 17/18/19. The Plane command is emitted only when the plane
        // changes.
        int g = b.modalG[GrPlane] / 10;
        if (Pv(zcparams::ModalPlane) != g) {
            Set(zcparams::ModalPlane, g);
            Emit(zccanon::Plane, {g});
        }
    }
    // Units are stored as 20 or 21. FeedStep, which runs earlier, already saw them through
    // UnitsAfterBlock.
    if (b.modalG[GrUnits] >= 0)
        Set(zcparams::ModalUnits, b.modalG[GrUnits] / 10);
    // tool-centre pieces go straight to the writer, past the compensation queue
    if (b.modalG[GrCutter] >= 0 && b.modalG[GrCutter] != G40 && moves.rtcp.On())
        throw CompileError{ZC_ERR_RTCP_NOT_SUPPORTED};
    if (b.modalG[GrCutter] >= 0)
        canon.comp->ModalCode(b.modalG[GrCutter], b, SafeInt(Pv(zcparams::ModalPlane), 17));
    if (b.modalG[GrLength] >= 0)
        ToolLength(b.modalG[GrLength]);
    if (b.modalG[GrWcs] >= 0) {
        int g = b.modalG[GrWcs];
        // Maps G54..G59 (540..590) to systems 1..6 and G59.1..G59.3 (591..593) to 7..9. For
        // example, G56 gives (560-540)/10+1 = 3, and G59.2 gives 6+2 = 8.
        int k = g <= 590 ? (g - 540) / 10 + 1 : 6 + (g - 590);
        Set(zcparams::WorkSystem, k);
        Set(zcparams::ModalWorkSystem, g / 10.0);
        canon.EmitOrigin(false);
    }
    if (b.modalG[GrPath] >= 0) {
        int g = b.modalG[GrPath];
        Set(zcparams::ModalPathControl, g / 10.0);
        // Only G64 reads P (path tolerance) and Q (points threshold), both converted to mm. The
        // command always carries the stored values, so G61 still sends the last tolerance.
        if (g == G64) {
            if (b.Has('P'))
                Set(zcparams::PathTolerance, b.V('P') * params.LenFactor());
            if (b.Has('Q'))
                Set(zcparams::PointsThreshold, b.V('Q') * params.LenFactor());
        }
        Emit(zccanon::MotionControl, {g == G611 ? 611 : g / 10, Milli(Pv(zcparams::PathTolerance)),
                                      Milli(Pv(zcparams::PointsThreshold))});
    }
    // Distance modes are stored as 90/91, and arc distance modes in tenths as 90.1/91.1.
    if (b.modalG[GrDistance] >= 0)
        Set(zcparams::ModalDistance, b.modalG[GrDistance] / 10);
    if (b.modalG[GrArcDistance] >= 0)
        Set(zcparams::ModalArcDistance, b.modalG[GrArcDistance] / 10.0);
    if (b.modalG[GrRetract] >= 0)
        Set(zcparams::ModalRetract, b.modalG[GrRetract] / 10);
    moves.xf.ModalCodes(b.modalG[GrMotion] >= 0);
    if (b.modalG[GrMacroCall] == G67)
        EndModalMacro();
    // G9 sets a flag on the writer; the next move's StartMove emits the exact stop.
    if (HasG(G9))
        canon.exactStopPending = true;
}

// The non-modal code.
void BlockExecutor::NonModalStep() {
    const Block& b = blk;
    const int g0 = b.modalG[GrNonModal];
    // Checked here as well as in the Motion step, because either step may run without the other.
    CheckAxisOwner();
    switch (g0) {
    case G10:
        G10Codes();
        break;
    case G28:
    case G30:
        moves.GoHome(g0);
        break;
    // G28.1/G30.1 store the current machine position as the home position.
    case G281:
    case G301: {
        int base = g0 == G281 ? zcparams::G28Position : zcparams::G30Position;
        for (int a = 0; a < kAxes; ++a)
            Set(base + a, params.pos[a]);
        break;
    }
    case G52:
        LocalOffset();
        break;
    case G92:
        SetG92();
        break;
    // G92.1 zeroes the stored offsets and turns them off. G92.2 only turns them off, and G92.3
    // turns the kept ones back on, since G92Offset reads them only while G92State is nonzero.
    case G921:
    case G922:
        if (g0 == G921)
            for (int a = 0; a < kAxes; ++a)
                Set(zcparams::G92Offset + a, 0);
        Set(zcparams::G92State, 0);
        canon.EmitOrigin(false);
        break;
    case G923:
        Set(zcparams::G92State, 1);
        canon.EmitOrigin(false);
        break;
    case G100:
        PlcFunction();
        break;
    case G101:
        Emit(zccanon::InterpolatedAxes, {static_cast<int32_t>(blk.AxisWordMask())});
        break;
    case G102:
        Homing();
        break;
    case G103:
        // G103 without P stores and emits a traverse rate of 0.
        Set(zcparams::TraverseRate, b.Has('P') ? b.V('P') * params.LenFactor() : 0);
        Emit(zccanon::TraverseRate, {Milli(Pv(zcparams::TraverseRate))});
        break;
    case G104:
        // A word that G104 lacks leaves its parameter as it was but is sent as 0 in the command.
        if (b.Has('P'))
            Set(zcparams::Jerk, b.V('P'));
        if (b.Has('Q'))
            Set(zcparams::MaxAcceleration, b.V('Q'));
        if (b.Has('R'))
            Set(zcparams::MaxDeceleration, b.V('R'));
        Emit(zccanon::Dynamics, {b.Has('P') ? Milli(b.V('P')) : 0, b.Has('Q') ? Milli(b.V('Q')) : 0,
                                 b.Has('R') ? Milli(b.V('R')) : 0});
        break;
    default:
        break;
    }
}

// The motion: given on the line or kept from an earlier one.
void BlockExecutor::MotionStep() {
    const Block& b = blk;
    const int motionGiven = b.modalG[GrMotion];
    const bool axisWords = (b.has & kAxisBits) != 0 || b.hasAt || b.hasCaret;
    const uint32_t taken = WordsTakenBesideMotion(false);
    CheckAxisOwner();
    // The modal motion is stored in whole codes (1 for G1), so it is scaled back to tenths. A NaN
    // or out-of-range value falls back to G80.
    int motion =
        motionGiven >= 0 ? motionGiven : SafeInt(std::nearbyint(Pv(zcparams::ModalMotion) * 10), G80);
    // Inside a G66 region, a block whose axis words no other code takes moves as the modal macro
    // says.
    const int macroMotion = axisWords && !(taken & kAxisBits) ? ModalMacroMotion(motionGiven) : -1;
    if (macroMotion >= 0)
        motion = macroMotion;
    if (motionGiven >= 0) {
        Set(zcparams::ModalMotion, motionGiven / 10.0);
        // Only the drilling cycles G73..G89 other than G80 keep the cycle chain.
        if (motionGiven < G73 || motionGiven > G89 || motionGiven == G80)
            cycles.cycleChain = false;
    }
    // an arc with only its centre or radius words is still a move: with I/J/K a
    // full circle, with R an error. Words another code takes are its own, and a
    // code that takes axis words leaves the line no motion.
    const bool arcWords =
        (motion == G2 || motion == G3) && (b.has & ~taken & (Bit('I') | Bit('J') | Bit('K') | Bit('R'))) != 0;
    // Axis words without a motion, or under G80, fail. After the move, the modal macro's call is
    // queued; it starts in the Call step, which runs later in the same block.
    if ((axisWords || arcWords) && !(taken & kAxisBits)) {
        if (motion == G80 || motion < 0)
            throw CompileError{ZC_ERR_AXIS_WORDS_WITHOUT_G_CODE};
        moves.Motion(motion);
        if (macroMotion >= 0)
            QueueModalMacro();
    } else if (HasG(G53) && !axisWords) {
        // nothing to move
    } else if (motionGiven == G80) {
        // cycle cancel
    }
}

// M0, M1 and M60.
void BlockExecutor::StopStep() {
    // The ProgramStop argument is 0 for M0 and 1 for M1.
    if (HasM(0) || HasM(1))
        Emit(zccanon::ProgramStop, {HasM(0) ? 0 : 1});
    if (HasM(60)) {
        Set(zcparams::ModalStop, 60);
        // M60 runs the pallet macro when PalletMacro finds one, and the built-in shuttle command
        // otherwise.
        if (!PalletMacro(false))
            Emit(zccanon::PalletShuttle, nullptr, 0);
    }
}

// Subprogram calls, user codes and returns; a call queued by an earlier step starts here.
void BlockExecutor::CallStep() {
    const Block& b = blk;
    // M98 calls with the caller's locals (newLocals false). L repeats the call and must be at
    // least 1.
    if (HasM(98)) {
        if (!b.Has('P') && !b.hasPStr)
            throw CompileError{ZC_ERR_P_WORD_MISSING};
        int repeat = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 1;
        if (repeat < 1)
            throw CompileError{ZC_ERR_ZERO_REPEATS};
        calls.CallLabel(blk, false, repeat);
    }
    // A user code whose words are not arguments is called with all locals zero.
    if (!userMFile.empty() || userG >= 0) {
        double args[34] = {};
        calls.QueueFileCall(userMFile.empty() ? userGFile : userMFile, args, false, false);
    }
    if (HasM(99)) {
        // M99 cannot share a block with a queued call, because the return would pop the frame that
        // the call belongs to.
        if (calls.pending.active)
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        calls.ReturnFromCall();
    }
    // Starts whatever call this block queued, whether from M98, M6, M60, G66 or a user code.
    calls.StartPending();
}

// M2, M30, M102 and M47.
void BlockExecutor::EndStep() {
    if (HasM(2))
        calls.EndProgram(2);
    if (HasM(30)) {
        // When the pallet macro is used, M30 starts it now, and the program ends after it (its
        // endsProgram flag) instead of here.
        if (PalletMacro(true)) {
            calls.StartPending();
            return;
        }
        calls.EndProgram(30);
    }
    if (HasM(102))
        calls.EndProgram(102);
    if (HasM(47))
        calls.EndProgram(47);
}

bool BlockExecutor::PalletMacro(bool endsProgram) {
    // Answers false, leaving the built-in shuttle to the caller, when the flag is off, a pallet
    // macro is already running, or the file is missing.
    if (!setup.Flag("enable_user_pallet_shuttle_subprogram") || calls.InPalletMacro())
        return false;
    std::string file = source.FindMacro("pallet_shuttle.ngc");
    if (file.empty())
        return false;
    double args[34] = {};
    calls.QueueFileCall(file, args, false, true);
    // Set after QueueFileCall, on the call that QueueFileCall just queued.
    calls.pending.endsProgram = endsProgram;
    return true;
}

// G65 calls with fresh locals and starts the call at once, because ExecuteBlock returns before any
// step and so before the Call step.
void BlockExecutor::MacroCall() {
    Block& b = blk;
    if (!b.Has('P') && !b.hasPStr)
        throw CompileError{ZC_ERR_P_WORD_MISSING};
    int repeat = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 1;
    if (repeat < 1)
        throw CompileError{ZC_ERR_ZERO_REPEATS};
    calls.CallLabel(blk, true, repeat);
    calls.StartPending();
}

// The steps the block's codes and words run in, one bit per step.
uint32_t BlockExecutor::BlockSteps() const {
    const auto bit = [](Step s) { return 1u << static_cast<unsigned>(s); };
    uint32_t steps = 0;
    // Each bit stands for one Step. For example, "G1 X5 M3 S100" sets Feed, Motion and Machine.
    if (blk.has & (Bit('F') | Bit('S') | Bit('T')))
        steps |= bit(Step::Feed);
    // axis words move in the modal motion; centre and radius words may be an arc
    if ((blk.has & (kAxisBits | Bit('I') | Bit('J') | Bit('K') | Bit('R'))) || blk.hasAt || blk.hasCaret)
        steps |= bit(Step::Motion);
    for (int i = 0; i < blk.gn; ++i) {
        const CodeInfo* code = FindG(blk.g[i]);
        // A code with no table entry (a user code) runs in the Call step.
        steps |= bit(code ? code->step : Step::Call);
    }
    for (int i = 0; i < blk.mn; ++i) {
        const CodeInfo* code = FindM(blk.m[i]);
        steps |= bit(code ? code->step : Step::Call);
    }
    return steps;
}

// The union of the takes of every known code that is not a motion. With gOnly, only G codes count.
// For "G10 L2 P1 X0", G10 takes the axis words, so they are not the motion's.
uint32_t BlockExecutor::WordsTakenBesideMotion(bool gOnly) const {
    uint32_t words = 0;
    for (int i = 0; i < blk.gn; ++i) {
        const CodeInfo* code = FindG(blk.g[i]);
        if (code && code->step != Step::Motion)
            words |= code->takes;
    }
    if (!gOnly)
        for (int i = 0; i < blk.mn; ++i) {
            const CodeInfo* code = FindM(blk.m[i]);
            if (code && code->step != Step::Motion)
                words |= code->takes;
        }
    return words;
}

// A word that no code of its block reads is an error, so that "G1 X10 I5" never moves
// straight while the writer meant an arc. The motion (given or kept) reads its words unless
// another code owns the axis words. Axis words have their own errors.
void BlockExecutor::CheckUnusedWords() {
    // clang-format off
    static constexpr struct { char letter; ZcCompileError error; } kChecked[] = {
        {'D', ZC_ERR_D_WORD_UNUSED}, {'E', ZC_ERR_E_WORD_UNUSED}, {'H', ZC_ERR_H_WORD_UNUSED},
        {'I', ZC_ERR_I_WORD_UNUSED}, {'J', ZC_ERR_J_WORD_UNUSED}, {'K', ZC_ERR_K_WORD_UNUSED},
        {'L', ZC_ERR_L_WORD_UNUSED}, {'P', ZC_ERR_P_WORD_UNUSED}, {'Q', ZC_ERR_Q_WORD_UNUSED},
        {'R', ZC_ERR_R_WORD_UNUSED}, {'U', ZC_ERR_U_WORD_UNUSED}, {'V', ZC_ERR_V_WORD_UNUSED},
        {'W', ZC_ERR_W_WORD_UNUSED},
    };
    // clang-format on
    const uint32_t beside = WordsTakenBesideMotion(false);
    // A word is used when a code other than the motion takes it, or when the motion takes it. The
    // motion counts only if no other code owns the axis words.
    uint32_t used = beside;
    if (!(beside & kAxisBits)) {
        const int motionGiven = blk.modalG[GrMotion];
        int motion =
            motionGiven >= 0 ? motionGiven : SafeInt(std::nearbyint(Pv(zcparams::ModalMotion) * 10), G80);
        // inside a G66 region the block moves as the modal macro says
        const int macroMotion =
            (blk.has & kAxisBits) || blk.hasAt || blk.hasCaret ? ModalMacroMotion(motionGiven) : -1;
        if (macroMotion >= 0)
            motion = macroMotion;
        if (const CodeInfo* code = FindG(motion))
            used |= code->takes;
    }
    // Only the letters in kChecked are checked; axis, F, S, T and the other words are left to
    // their own checks.
    const uint32_t unused = blk.has & ~used;
    for (const auto& w : kChecked)
        if (unused & Bit(w.letter))
            throw CompileError{w.error};
}

// Fails only when the motion is given on this line and a G code other than the motion takes the
// axis words, as in "G0 G92 X0".
void BlockExecutor::CheckAxisOwner() const {
    if ((blk.has & kAxisBits & WordsTakenBesideMotion(true)) && blk.modalG[GrMotion] >= 0)
        throw CompileError{ZC_ERR_TWO_G_CODES_USE_AXES};
}

// clang-format off
const BlockExecutor::StepRun BlockExecutor::kRunStep[kStepCount] = {
    [](BlockExecutor& e) { e.FeedStep(); },       // Step::Feed
    [](BlockExecutor& e) { e.ToolChangeStep(); }, // Step::ToolChange
    [](BlockExecutor& e) { e.MachineStep(); },    // Step::Machine
    [](BlockExecutor& e) { e.DataMCodes(); },     // Step::Data
    [](BlockExecutor& e) { e.DwellStep(); },      // Step::Dwell
    [](BlockExecutor& e) { e.ModalStep(); },      // Step::Modal
    [](BlockExecutor& e) { e.NonModalStep(); },   // Step::NonModal
    [](BlockExecutor& e) { e.MotionStep(); },     // Step::Motion
    [](BlockExecutor& e) { e.StopStep(); },       // Step::Stop
    [](BlockExecutor& e) { e.CallStep(); },       // Step::Call
    [](BlockExecutor& e) { e.EndStep(); },        // Step::End
};
// clang-format on

uint32_t Block::AxisWordMask() const {
    // Bit a stands for kAxisLetters[a], so a block with X and Z gives 5.
    uint32_t m = 0;
    for (int a = 0; a < kAxes; ++a)
        if (Has(kAxisLetters[a]))
            m |= 1u << a;
    return m;
}

// Each present word goes to the local that ArgNumber gives for its letter. A letter with number 0
// is left out.
void Block::FillArgs(double args[34]) const {
    for (int i = 0; i < 26; ++i)
        if (has & (1u << i)) {
            int n = ArgNumber(static_cast<char>('A' + i));
            if (n)
                args[n] = v[i];
        }
}

} // namespace zccore
