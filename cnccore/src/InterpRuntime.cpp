// Run-time data: the requests that ask the board, their answers, and the texts
// of user windows.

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
    // a stop here would cut a waiting move whose end depends on later words
    if (canon.comp->MoveWaits())
        throw CompileError{ZC_ERR_CUTTER_COMP_QUEUE};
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

} // namespace zccore
