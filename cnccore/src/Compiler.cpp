// The compiler object: set-up, one compile, and what it publishes.

#include "Interp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/mman.h>

namespace zccore {

namespace {

// Room for the canonical words of a program of that many bytes. The words are written
// once, front to back, into memory never touched before: on a large program its small
// pages cost more in faults than the compile itself, so the whole 2 MiB pages inside the
// room ask for huge ones (only a hint; without them it works the same).
void ReserveCanonBuffer(std::vector<int32_t>& buffer, size_t sourceBytes) {
    // Reserves half a word per source byte plus 64. For example, a 1 MiB program reserves 524,352
    // words, about 2 MiB, so large programs never reallocate while the words are written.
    buffer.reserve(sourceBytes / 2 + 64);
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto first = reinterpret_cast<uintptr_t>(buffer.data() + buffer.size());
    const auto last = reinterpret_cast<uintptr_t>(buffer.data() + buffer.capacity());
    // `from` rounds the first unwritten address up to a 2 MiB boundary and `to` rounds the end
    // down. For example, first 0x1F0000 and last 0x600000 give from 0x200000 and to 0x600000, so 4
    // MiB is advised.
    const uintptr_t from = (first + kHuge - 1) & ~(kHuge - 1), to = last & ~(kHuge - 1);
    // A room that holds no whole 2 MiB page after rounding gets no advice.
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

// ---- Compiler ----------------------------------------------------------------

Compiler::Impl::Impl(Compiler& c)
    : params(c.systemNames_), source(c.userMacroFolder_, c.macrosFolder_), calls(source, params, canon),
      expr(source, params, calls), canon(setup, params, calls, restart), runtime(setup, canon, calls),
      restart(setup, params, source, calls, canon, flow), xf(params, blk),
      cycles(setup, params, canon, blk, xf), moves(setup, params, canon, blk, runtime, cycles),
      block(setup, params, canon, blk, source, expr, calls, runtime, moves, cycles),
      flow(setup, source, expr, params, calls, canon, restart, moves, block),
      comp(setup, params, canon, calls) {
    // These links are set after every member exists. They connect the writer to the compensation
    // and the parameters to the transforms, and let the interpreter see the compiler's options and
    // its atomic abort flag.
    canon.comp = &comp;
    setup.options = &c.options_;
    setup.abort = &c.abort_;
    setup.initialLoadedTool = c.initialTools_.loadedTool;
    params.xf = &xf;
}

Compiler::Compiler() = default;
Compiler::~Compiler() = default;

int Compiler::Init(const char* parametersFile, const char* toolsFile, const char* macrosFolder,
                   const char* canonLog, const char* errorLog, uint32_t axesMask) {
    // Cleared first, so any early return below leaves the compiler uninitialised. A later
    // CompileFromFile then answers -1 until an Init succeeds.
    initialised_ = false;
    buffer_.clear();
    error_ = ErrorInfo{};
    canonError_ = 0;
    // A null path counts as empty. The macro folder and both logs are optional, but the parameters
    // and tools files are required.
    auto str = [](const char* s) { return std::string(s ? s : ""); };
    std::string macros = str(macrosFolder);
    if (!macros.empty() && !DirExists(macros))
        return -2;
    std::string par = str(parametersFile), tol = str(toolsFile);
    if (par.empty() || !FileExists(par))
        return -3;
    if (tol.empty() || !FileExists(tol))
        return -4;
    std::string canon = str(canonLog), err = str(errorLog);
    // Each log is emptied once here. Later compiles append to the kept text and rewrite the whole
    // file.
    if (!canon.empty() && !WriteWholeFile(canon, ""))
        return -5;
    if (!err.empty() && !WriteWholeFile(err, ""))
        return -6;
    // Both tables load into locals and are committed only after both parse. A bad file therefore
    // leaves the previous paths and tables in place.
    ParamTable params;
    if (!LoadParamFile(par, params))
        return -8;
    ToolTable tools;
    if (!LoadToolFile(tol, tools))
        return -9;
    parFile_ = par;
    tolFile_ = tol;
    macrosFolder_ = macros;
    canonLog_ = canon;
    errorLog_ = err;
    canonLogText_.clear();
    errorLogText_.clear();
    // Only the six axis bits are kept; for example, 0xFF becomes 63.
    axesMask_ = axesMask & 63u;
    initialParams_ = std::move(params);
    initialTools_ = std::move(tools);
    {
        // Guarded because GetParameter may read `params_` from another thread.
        std::lock_guard<std::mutex> lock(publish_);
        params_ = initialParams_; // what GetGcodeParameter answers before a compile
    }
    // a new job: the answers of the last one do not apply (the program hands
    // its stored answers in again after every Init)
    answers_.clear();
    autoremove_ = false;
    requestPending_ = false;
    tools_ = initialTools_;
    // Named parameters given before Init are dropped, so SetNamedParameter belongs after it.
    systemNames_.clear();
    initialised_ = true;
    return 0;
}

int Compiler::SetNamedParameter(const char* name, double value) {
    if (!name || !*name)
        return 1;
    std::string n;
    // Spaces and tabs are removed wherever they stand, and every other character goes through Low.
    for (const char* s = name; *s; ++s)
        if (*s != ' ' && *s != '\t')
            n += Low(*s);
    // A name made only of blanks ends up empty and is refused. A repeated name overwrites the
    // earlier value.
    if (n.empty() || n.size() > 255)
        return 1;
    systemNames_[n] = value;
    return 0;
}

int Compiler::SetUserMacroDirectory(const char* folder) {
    std::string f = folder ? folder : "";
    // The folder gets a trailing slash so that file names can be appended directly. An empty
    // folder stays empty.
    if (!f.empty() && f.back() != '/')
        f += '/';
    userMacroFolder_ = f;
    return 0;
}

bool Compiler::GetParameter(int index, double& value) const {
    std::lock_guard<std::mutex> lock(publish_);
    // Answers from the table of the last finished compile, not the one a running compile is
    // changing.
    if (!initialised_ || !zcparams::IsValidNumber(index))
        return false;
    value = params_.value[static_cast<size_t>(index)];
    return true;
}

void Compiler::LastTarget(double out[kAxes]) const {
    std::lock_guard<std::mutex> lock(publish_);
    std::copy(lastTarget_, lastTarget_ + kAxes, out);
}

int Compiler::AddRuntimeData(int32_t id, int32_t kind, const double* data) {
    if (id <= 0 || !data)
        return 1;
    // An id already held has its answer replaced. Twenty doubles are always read from `data`. The
    // size cap applies only to new ids.
    for (auto& a : answers_)
        if (a.id == id) {
            a.kind = kind;
            std::copy(data, data + 20, a.data);
            return 0;
        }
    if (answers_.size() >= kMaxRuntimeAnswers)
        return 1;
    RuntimeAnswer a;
    a.id = id;
    a.kind = kind;
    std::copy(data, data + 20, a.data);
    answers_.push_back(a);
    return 0;
}

bool Compiler::PendingRequest(DataRequestInfo& out) const {
    if (!requestPending_)
        return false;
    out = request_;
    return true;
}

bool Compiler::UserText(int32_t id, bool media, std::string& out) const {
    std::lock_guard<std::mutex> lock(publish_);
    const auto& table = media ? media_ : messages_;
    // Ids are 1-based: id 1 reads entry 0.
    if (id < 1 || static_cast<size_t>(id) > table.size())
        return false;
    out = table[static_cast<size_t>(id) - 1];
    return true;
}

bool Compiler::UserErrorText(std::string& out) const {
    if (!userErrorSet_)
        return false;
    out = userError_;
    return true;
}

int Compiler::CompileFromFile(const char* fileName, bool blockDelete, uint32_t startLine) {
    // Every result of the previous compile is reset before the initialisation check, so even a -1
    // return leaves nothing stale behind.
    abort_.store(false, std::memory_order_relaxed);
    buffer_.clear();
    DropListing();
    error_ = ErrorInfo{};
    canonError_ = 0;
    endLine_ = 0;
    firstId_ = 0;
    requestPending_ = false;
    request_ = DataRequestInfo{};
    extCount_ = 0;
    userErrorSet_ = false;
    userError_.clear();
    // Autoremove is consumed here and must be set again before each compile that wants it.
    const bool autoremove = autoremove_;
    autoremove_ = false; // for this compile only
    if (!initialised_)
        return -1;
    blockSize_ = static_cast<int>(options_.Get("canon:block_size"));
    // the published parameters stay as they are until this compile ends
    ParamTable work = initialParams_;
    tools_ = initialTools_;

    // All interpreter state is built fresh for each compile and destroyed on return.
    Impl im(*this);
    InterpSetup& setup = im.setup;
    setup.blockDelete = blockDelete;
    setup.mask = axesMask_;
    // The program links first and sets the machine afterwards, so the linked
    // machine is read now: an axis it does not enable is not available.
    zcplanner::LinkedMachine linked;
    const bool haveLink = zcplanner::ReadLinkedMachine(linked);
    if (haveLink)
        setup.mask &= linked.enabledAxes;
    im.moves.rtcp.Configure(options_.Flag("feature:enable_rtcp"), haveLink ? &linked : nullptr);
    setup.arcTol = options_.Get("arc_radius_tol");
    setup.loopThreshold = static_cast<long long>(options_.Get("infinite_loop_threshold"));
    setup.forcedLast = static_cast<int>(options_.Get("forced_last_cmd_id"));
    setup.blockSize = blockSize_;
    setup.outputs = static_cast<int>(options_.Get("IO:output_number"));
    setup.analogOutputs = static_cast<int>(options_.Get("IO:analog_output_number"));
    setup.inputs = static_cast<int>(options_.Get("IO:input_number"));
    setup.analogInputs = static_cast<int>(options_.Get("IO:analog_input_number"));
    im.comp.Configure();
    im.runtime.externalData = options_.Flag("enable_external_data_handling");
    im.runtime.autoremove = autoremove;
    // The map holds addresses of elements of `answers_`, so that vector must not grow or shrink
    // while the compile runs.
    for (const auto& a : answers_)
        im.runtime.answerById[a.id] = &a;
    Restart& restart = im.restart;
    const int forcedFirst = static_cast<int>(options_.Get("forced_first_cmd_id"));
    // A forced first command id takes precedence over a start line. A line restart does not know
    // its first id yet, and it checks the loaded tool.
    if (forcedFirst > 0) {
        restart.restarting = true;
        restart.firstEmit = forcedFirst;
    } else if (startLine > 0) {
        restart.restarting = true;
        restart.firstKnown = false;
        restart.startLine = startLine;
        restart.checkLoadedTool = true;
    }
    im.canon.buf = &buffer_;
    // A budget of 0 keeps the writer's own limit.
    if (bufferBudget_)
        im.canon.maxBufferWords = bufferBudget_;
    im.params.P = &work;
    im.params.tools = &tools_;
    CallStack& calls = im.calls;

    // The error always carries the main program's line. When the innermost frame is in another
    // file, that file and its line are added too.
    auto fail = [&](int code, int line) {
        error_.present = true;
        error_.code = code;
        error_.line = line;
        if (!calls.frames.empty() && calls.frames.back()->src != im.source.mainSrc) {
            error_.file = calls.frames.back()->src->path;
            error_.fileLine = calls.frames.back()->line;
        }
    };

    int result = 0;
    try {
        Source* src = im.source.LoadSource(fileName ? fileName : "", true);
        if (!src)
            throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
        im.source.mainSrc = src;
        ReserveCanonBuffer(buffer_, src->Size());
        auto main = std::make_unique<Frame>();
        main->src = src;
        calls.frames.push_back(std::move(main));
        // Without a restart, numbering starts at command 1.
        if (!restart.restarting)
            restart.firstId = 1;
        im.flow.Start();
        // If FindMacro finds no start.ngc, nothing is queued. Otherwise it is queued with 34 zero
        // arguments and started before Run.
        if (options_.Flag("enable_start_subprogram")) {
            std::string start = im.source.FindMacro("start.ngc");
            if (!start.empty()) {
                double args[34] = {};
                calls.QueueFileCall(start, args, false, false);
                calls.StartPending();
            }
        }
        im.flow.Run();
    } catch (const StopCompile&) {
        // Reaching the end normally is success, unless a restart never emitted its prelude. In
        // that case the restart point was never reached, and the result is 1.
        if (restart.restarting && !restart.preludeDone) {
            // the program ended before the restart point
            fail(ZC_ERR_CANNOT_RESTART_FROM_LINE, calls.mainLine);
            result = 1;
        }
    } catch (const DataStop&) {
        // 100 means the compile stopped at a run-time data request, which PendingRequest then
        // reports.
        result = 100;
    } catch (const CompileError& e) {
        fail(e.code, calls.mainLine);
        result = 1;
    } catch (const CanonError& e) {
        canonError_ = e.canonCode;
        fail(ZC_ERR_CANONICAL_LAYER, calls.mainLine);
        result = 1;
    } catch (int aborted) {
        // A thrown int 2 means aborted (result 2); any other int is a failure (-1).
        result = aborted == 2 ? 2 : -1;
    } catch (const std::bad_alloc&) {
        result = -1;
    } catch (...) {
        result = -1;
    }
    endLine_ = calls.mainLine;
    firstId_ = restart.firstId;
    extCount_ = im.runtime.requests;
    requestPending_ = im.runtime.requestPending;
    request_ = im.runtime.request;
    userErrorSet_ = im.runtime.userErrorSet;
    userError_ = std::move(im.runtime.userError);
    // Only results 0 and 100 write the tables, to ".new" files beside the originals. A
    // parameter-file failure (-11) skips the tool file.
    if (result == 0 || result == 100) {
        im.params.SyncPositionParams();
        if (!SaveParamFile(parFile_ + ".new", work))
            result = -11;
        else if (!SaveToolFile(tolFile_ + ".new", tools_))
            result = -13;
    }
    if (autoremove) {
        // answers from the restart point on are asked for again
        const int32_t first = firstId_ > 0 ? firstId_ : 1;
        answers_.erase(std::remove_if(answers_.begin(), answers_.end(),
                                      [&](const RuntimeAnswer& a) { return a.id >= first; }),
                       answers_.end());
    }
    {
        // an aborted or failed-to-run compile leaves what the last one published
        std::lock_guard<std::mutex> lock(publish_);
        // Results 1, -11 and -13 still publish the parameters and the target. Messages and media
        // are published only for 0 and 100.
        if (result != 2 && result != -1) {
            // A restart's expected position takes precedence over the machine position.
            if (restart.restartExpectedSet)
                std::copy(restart.restartExpected, restart.restartExpected + kAxes, lastTarget_);
            else // the machine's target (the joints under tool-centre control), read before the move below
                im.moves.rtcp.MachinePosition(lastTarget_);
            params_ = std::move(work);
        }
        if (result == 0 || result == 100) {
            messages_ = std::move(im.runtime.msgTable);
            media_ = std::move(im.runtime.mediaTable);
        }
    }
    if (!canonLog_.empty()) {
        // Each compile appends its listing, followed by a "----" line.
        canonLogText_ += DecodeListing(buffer_.data(), buffer_.size(), blockSize_);
        canonLogText_ += "----\n";
        WriteWholeFile(canonLog_, canonLogText_);
    }
    // Only failed compiles add a line, ended by CRLF. The whole log file is rewritten each time.
    if (!errorLog_.empty() && error_.present) {
        char line[512];
        std::snprintf(line, sizeof line, "error %d line %d file \"%s\" file_line %d canon %d\r\n",
                      error_.code, error_.line, error_.file.c_str(), error_.fileLine, canonError_);
        errorLogText_ += line;
        WriteWholeFile(errorLog_, errorLogText_);
    }
    return result;
}

const std::string& Compiler::Listing() {
    // the buffer moved or grew since (a replayed step): decode again
    if (!listingValid_ || listingOf_ != buffer_.data() || listingWords_ != buffer_.size()) {
        listing_ = DecodeListing(buffer_.data(), buffer_.size(), blockSize_);
        listingValid_ = true;
        listingOf_ = buffer_.data();
        listingWords_ = buffer_.size();
    }
    return listing_;
}

void Compiler::DropListing() {
    listingValid_ = false;
    // Swapping with an empty string frees the memory; clear would keep the capacity.
    std::string().swap(listing_);
}

} // namespace zccore
