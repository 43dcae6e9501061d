// Run-time data requests, and the codes that make them: inputs and user windows.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Emits a command that asks the board for data. Answers true with the
// stored answer in out; false when the compile goes on with the values a
// request has before it ran. Stops the compile (result 100) at the first
// request without an answer when the program hands the answers back.
bool RuntimeData::DataRequest(int32_t code, const int32_t* args, int argc, int32_t kind, double out[20]) {
    const int32_t id = canon.NextCommandId();
    const bool silent = canon.Silent();
    canon.closeBlock = true;
    canon.Emit(code, args, argc);
    if (!silent && ++requests > kMaxRequests)
        throw CanonError{4};
    if (!externalData)
        return false;
    auto it = answerById.find(id);
    // with autoremove only the answers before the restart point count
    if (it != answerById.end() && (!autoremove || silent)) {
        std::copy(it->second->data, it->second->data + 20, out);
        return true;
    }
    if (silent)
        throw CanonError{5};
    requestPending = true;
    request.id = id;
    request.kind = kind;
    request.line = calls.mainLine;
    request.block = static_cast<int32_t>(canon.lastCmdAt / static_cast<size_t>(setup.blockSize));
    throw DataStop{};
}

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

int32_t RuntimeData::TextId(const std::string& text, bool media) {
    auto& ids = media ? mediaIds : msgIds;
    auto& table = media ? mediaTable : msgTable;
    auto it = ids.find(text);
    if (it != ids.end())
        return it->second;
    if (msgTable.size() + mediaTable.size() >= kMaxUserTexts || textBytes + text.size() > kMaxUserTextBytes)
        throw CanonError{3};
    table.push_back(text);
    textBytes += text.size();
    const int32_t id = static_cast<int32_t>(table.size());
    ids.emplace(text, id);
    return id;
}

void BlockExecutor::UserWindow(bool media) {
    Block& b = blk;
    if (!b.hasPStr)
        throw CompileError{ZC_ERR_REQUIRED_PARAMETER_MISSING};
    int32_t type = b.Has('Q') ? Whole('Q', ZC_ERR_Q_VALUE_NOT_AN_INTEGER) : 0;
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

void BlockExecutor::DataMCodes() {
    Block& b = blk;
    if (HasM(66) || HasM(67)) {
        if (HasM(66) && HasM(67))
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        const bool analog = HasM(67);
        int32_t idx = analog ? InputIndex(67, 'E', setup.analogInputs) : InputIndex(66, 'P', setup.inputs);
        int32_t mode = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 0;
        if (mode < 0 || mode > 4)
            throw CompileError{ZC_ERR_L_VALUE_OUT_OF_RANGE};
        double q = b.Has('Q') ? b.V('Q') : 0;
        if (q < 0)
            throw CompileError{ZC_ERR_NEGATIVE_OR_ZERO_Q_VALUE};
        const int32_t args[4] = {analog ? 67 : 66, idx, mode, ToInt(q * 1000)};
        double d[20] = {};
        bool got = runtime.DataRequest(zccanon::InputWait, args, 4, zccanon::RequestValue, d);
        Set(zcparams::InputValue, got ? d[0] : 0);
        Set(zcparams::InputStatus, got ? d[1] : 0);
    }
    if (HasM(166) || HasM(167)) {
        if (HasM(166) && HasM(167))
            throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
        const bool analog = HasM(167);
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

} // namespace zccore
