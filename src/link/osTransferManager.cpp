#include "osTransferManager.h"

#include "osBoardSymbols.h"
#include "osClock.h"
#include "osHashUtils.h"
#include "osKavroDataMonitor.h"
#include "osLinkLog.h"
#include "osTargetKavroAccess.h"

#include <algorithm>

namespace {

const QString SymSyncroState = QString::fromLatin1(BoardSymbols::Imed::SyncroState);
const QString SymTotalBlocks = QString::fromLatin1(BoardSymbols::Imed::TotalBlocks);
const QString SymISOFileCRC = QString::fromLatin1(BoardSymbols::Intfmon::ISOFileCRC);
const QString SymInputBlockIndex = QString::fromLatin1(BoardSymbols::Imed::InputBlockIndex);
const QString SymOutputBlockIndex = QString::fromLatin1(BoardSymbols::Imed::OutputBlockIndex);
const QString SymDataBlock = QString::fromLatin1(BoardSymbols::Imed::DataBlock);

// Board values of the hand-shake state.
constexpr int8_t SyncroAsks = 1;
constexpr int8_t SyncroAnnounced = 2;
constexpr int8_t SyncroStreaming = 3;
constexpr int8_t SyncroEnd = 4;

} // namespace

// The private monitor sees the transfer's owner as its own.
class TTransferManager::TMonitorHost : public IKavroDataMonitorHost {
public:
    explicit TMonitorHost(ITransferManagerHost* Host) : FHost(Host) {}
    TConnectionState MonitorConnectionState() const override {
        return FHost ? FHost->TransferConnectionState() : cncs_Disconnected;
    }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override {
        return FHost ? FHost->TransferTargetKavroAccess() : nullptr;
    }
    bool MonitorIsAxisEnabled(int) const override { return false; }
    double MonitorDisconnectedPosition(int) const override { return 0; }
    int MonitorAuxParametersCount() const override { return 0; }

private:
    ITransferManagerHost* FHost;
};

// What one step needs, read under the lock at its start.
struct TTransferManager::TStepView {
    uint64_t Generation = 0;
    TTransferPhase Phase = trpStandby;
    TTransferMode Mode = trmFull;
    int32_t TotalBlocks = 0;
    bool TotalBlocksChanged = false;
    int32_t PauseBlock = 0;
    uint32_t CRC = 0;
    bool Announced = false; // this program was announced to the board
};

TTransferManager::TTransferManager(ITransferManagerHost* Host)
    : FHost(Host), FMonitorHost(std::make_unique<TMonitorHost>(Host)),
      FTransferKavroDataMonitor(std::make_unique<TKavroDataMonitor>(FMonitorHost.get())) {
    Init();
}

TTransferManager::~TTransferManager() = default;

void TTransferManager::Init() {
    TSmartLockGuard g(FLock);
    InitLocked();
}

void TTransferManager::InitLocked() {
    ++FGeneration;
    FPhase = trpStandby;
    FMode = trmFull;
    FTotalBlocks = 0;
    FTotalBlocksChanged = false;
    FPercent = 0;
    FActiveBlock = 0;
    FPauseBlock = 0;
    FDataFull.reset();
    FBoardWaitsSince = -1;
    FStallRaised = false;
}

bool TTransferManager::CreateData(TTransferMode AMode, int32_t PauseBlock) {
    TPreparedData data = PrepareData();
    return ApplyPreparedData(AMode, PauseBlock, data);
}

TTransferManager::TPreparedData TTransferManager::PrepareData() const {
    // The library is asked before the lock is taken, so that a step on the polling thread
    // never waits for the copy of a large program, and the owner's callback runs under no
    // lock of ours.
    TPreparedData data;
    try {
        JZW_LONG_DynArray buffer;
        data.Ok = FHost && FHost->TransferGetCanonCmdBuffer(buffer) && BlockCount(buffer.size()) > 0;
        if (data.Ok)
            data.Buffer = std::make_shared<const JZW_LONG_DynArray>(std::move(buffer));
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTransferManager::CreateData:" << CurrentExceptionText();
        data.Ok = false;
    }
    return data;
}

bool TTransferManager::ApplyPreparedData(TTransferMode AMode, int32_t PauseBlock, TPreparedData& Data) {
    bool ok = Data.Ok;
    {
        TSmartLockGuard g(FLock);
        try {
            ok = ok && ApplyData(AMode, PauseBlock, Data.Buffer);
        } catch (...) {
            qCWarning(lcLink).noquote() << "TTransferManager::CreateData:" << CurrentExceptionText();
            ok = false;
        }
        if (!ok)
            InitLocked();
    }
    // New blocks go with the next round, not after the link's rest.
    if (TTargetKavroAccess* access = ok && FHost ? FHost->TransferTargetKavroAccess() : nullptr)
        access->Wake();
    return ok;
}

int32_t TTransferManager::BlockCount(size_t Words) {
    const size_t count = (Words + BlockWords - 1) / BlockWords;
    return count > size_t(INT32_MAX) ? 0 : int32_t(count);
}

JZW_LONG_DynArray TTransferManager::CutBlockLocked(int32_t Index) const {
    const size_t from = size_t(Index - 1) * BlockWords;
    const size_t n = std::min<size_t>(BlockWords, FDataFull->size() - from);
    JZW_LONG_DynArray block(BlockWords, 0);
    std::copy_n(FDataFull->begin() + ptrdiff_t(from), n, block.begin());
    return block;
}

bool TTransferManager::ApplyData(TTransferMode AMode, int32_t PauseBlock, TSharedBuffer& Buffer) {
    if (AMode != trmFull && AMode != trmDynamic && AMode != trmDynamicEnd)
        return false;
    if (AMode != trmFull && FMode == trmDynamicEnd)
        return false;
    const int32_t total = Buffer ? BlockCount(Buffer->size()) : 0;
    if (total == 0)
        return false;
    FDataFull = std::move(Buffer);
    if (AMode == trmFull) {
        // A new program: a step in flight must not carry its phase over.
        ++FGeneration;
        FTotalBlocks = total;
        FTotalBlocksChanged = false;
        FActiveBlock = 1;
        FPercent = 0;
        FPhase = trpStandby;
    } else {
        // The phase stays: a running transfer goes on with the longer program. A mark
        // not yet sent survives a following piece of the same length.
        FTotalBlocksChanged = FTotalBlocksChanged || total != FTotalBlocks;
        FTotalBlocks = total;
        FPauseBlock = AMode == trmDynamic ? PauseBlock : 0;
    }
    FMode = AMode;
    return true;
}

TCompileHashes TTransferManager::Hashes() const {
    TSmartLockGuard g(FLock);
    return FHashes;
}

void TTransferManager::SetHashes(const TCompileHashes& Value) {
    TSmartLockGuard g(FLock);
    FHashes = Value;
}

JZW_LONG_DynArray TTransferManager::DataFull() const {
    TSmartLockGuard g(FLock);
    return FDataFull ? *FDataFull : JZW_LONG_DynArray();
}

TTransferManager::TSharedBuffer TTransferManager::SharedData() const {
    TSmartLockGuard g(FLock);
    return FDataFull;
}

JZW_LONG_DynArray TTransferManager::DataBlock(int32_t Index) const {
    TSmartLockGuard g(FLock);
    if (Index < 1 || !FDataFull || Index > BlockCount(FDataFull->size()))
        return {};
    return CutBlockLocked(Index);
}

TTransferPhase TTransferManager::Phase() const {
    TSmartLockGuard g(FLock);
    return FPhase;
}

TTransferMode TTransferManager::Mode() const {
    TSmartLockGuard g(FLock);
    return FMode;
}

int32_t TTransferManager::Percent() const {
    TSmartLockGuard g(FLock);
    return FPercent;
}

int32_t TTransferManager::TotalBlocks() const {
    TSmartLockGuard g(FLock);
    return FTotalBlocks;
}

bool TTransferManager::TotalBlocksChanged() const {
    TSmartLockGuard g(FLock);
    return FTotalBlocksChanged;
}

int32_t TTransferManager::PauseBlock() const {
    TSmartLockGuard g(FLock);
    return FPauseBlock;
}

int32_t TTransferManager::ActiveBlock() const {
    TSmartLockGuard g(FLock);
    return FActiveBlock;
}

TTransferManager::TStepView TTransferManager::Snapshot() const {
    TSmartLockGuard g(FLock);
    TStepView v;
    v.Generation = FGeneration;
    v.Phase = FPhase;
    v.Mode = FMode;
    v.TotalBlocks = FTotalBlocks;
    v.TotalBlocksChanged = FTotalBlocksChanged;
    v.PauseBlock = FPauseBlock;
    v.CRC = FHashes.CRC;
    v.Announced = FAnnouncedGeneration == FGeneration;
    return v;
}

bool TTransferManager::SetPhaseIf(uint64_t Generation, TTransferPhase Phase) {
    TSmartLockGuard g(FLock);
    if (Generation != FGeneration)
        return false;
    FPhase = Phase;
    return true;
}

void TTransferManager::ResetToStandby() {
    TSmartLockGuard g(FLock);
    FPhase = trpStandby;
    FPercent = 0;
    FActiveBlock = 0;
    // The pause block stays: it says which blocks the compiler has finished, not how
    // far the link got, and only a later piece may lift it. Cleared here, a piece that
    // came in while the link was down (or during this step) would let the board run
    // past the point where the compiler waits for its data.
}

void TTransferManager::TransferToTarget() {
    TTargetKavroAccess* access = FHost ? FHost->TransferTargetKavroAccess() : nullptr;
    if (!access) {
        ResetToStandby();
        return;
    }
    {
        // The whole step under the board lock: a link closed by another thread between
        // two of its exchanges would take the next one for a failure and report the link
        // in error, although it was closed on purpose.
        TBoardLockGuard board(*access);
        if (!board || !board->Connected() || FHost->TransferConnectionState() != cncs_Connected)
            ResetToStandby();
        else
            Step(*access);
    }
    std::optional<int32_t> stalled;
    {
        TSmartLockGuard g(FLock);
        stalled.swap(FStallToReport);
    }
    if (stalled)
        FHost->TransferStreamStalled(*stalled);
}

void TTransferManager::Step(TTargetKavroAccess& Access) {
    try {
        const TStepView view = Snapshot();
        if (view.TotalBlocks == 0) {
            ResetToStandby();
            // A board that streams while there is nothing to send (the program started
            // again during a job) waits in vain; its monitor tells without an exchange.
            NoteBoardWaits(IsValidSymbolValueState(FTransferKavroDataMonitor->UpdateBlockA(0)) &&
                               FTransferKavroDataMonitor->SyncroState() == SyncroStreaming,
                           0);
            return;
        }

        switch (view.Phase) {
        case trpStandby: {
            // The round that has just ended brought the board's state in block A: asked
            // again only when it shows the board asking for the program or streaming, so
            // that a board at rest costs the link no exchange a round.
            if (IsValidSymbolValueState(FTransferKavroDataMonitor->UpdateBlockA(0))) {
                const int8_t mirrored = FTransferKavroDataMonitor->SyncroState();
                if (mirrored != SyncroAsks && mirrored != SyncroStreaming) {
                    NoteBoardWaits(false, 0);
                    return;
                }
            }
            int8_t state = 0;
            if (!Access.ReadValue(state, SymSyncroState, BoardRetries))
                return;
            if (state == SyncroAsks) {
                NoteBoardWaits(false, 0);
                SetPhaseIf(view.Generation, trpInitDownload);
            } else if (state == SyncroStreaming) {
                // A link fault cut the stream off while the board went on: carry on
                // from the board's own indexes, or let the wait show.
                if (!PickUpStream(Access, view)) {
                    int32_t asked = 0;
                    Access.ReadValue(asked, SymInputBlockIndex, BoardRetries);
                    NoteBoardWaits(true, asked);
                }
            } else {
                NoteBoardWaits(false, 0);
            }
            return;
        }
        case trpInitDownload: {
            const bool written = Access.WriteValue(view.TotalBlocks, SymTotalBlocks, BoardRetries) &&
                                 Access.WriteValue(int32_t(view.CRC), SymISOFileCRC, BoardRetries) &&
                                 Access.WriteValue(int32_t(SyncroAnnounced), SymSyncroState, BoardRetries);
            TSmartLockGuard g(FLock);
            if (view.Generation != FGeneration)
                return;
            FPhase = written ? trpWaitAccepted : trpStandby;
            if (written)
                FAnnouncedGeneration = view.Generation;
            if (written && FTotalBlocks == view.TotalBlocks)
                FTotalBlocksChanged = false; // the board has just been told
            return;
        }
        case trpWaitAccepted: {
            int8_t state = 0;
            if (!Access.ReadValue(state, SymSyncroState, BoardRetries)) {
                SetPhaseIf(view.Generation, trpStandby);
                return;
            }
            switch (state) {
            case SyncroAnnounced:
                return;
            case SyncroStreaming: {
                // The monitor's mirror must agree before blocks are sent.
                if (!IsValidSymbolValueState(FTransferKavroDataMonitor->UpdateBlockA(0)) ||
                    FTransferKavroDataMonitor->SyncroState() != SyncroStreaming)
                    return;
                TSmartLockGuard g(FLock);
                if (view.Generation == FGeneration) {
                    FPercent = -1;
                    FPhase = trpSendDataBlock;
                }
                return;
            }
            case SyncroEnd:
                SetPhaseIf(view.Generation, trpClose);
                return;
            default:
                SetPhaseIf(view.Generation, trpStandby);
                return;
            }
        }
        case trpSendDataBlock:
            if (!IsValidSymbolValueState(FTransferKavroDataMonitor->UpdateBlockA(0)))
                return;
            if (FTransferKavroDataMonitor->SyncroState() != SyncroStreaming) {
                SetPhaseIf(view.Generation, trpClose);
                return;
            }
            SendDataBlock(Access, view);
            return;
        case trpClose:
            SetPhaseIf(view.Generation, trpStandby);
            return;
        }
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTransferManager::TransferToTarget:" << CurrentExceptionText();
        TSmartLockGuard g(FLock);
        // A failed send is retried on the next round; any other failure starts over.
        if (FPhase != trpSendDataBlock)
            FPhase = trpStandby;
    }
}

void TTransferManager::SendDataBlock(TTargetKavroAccess& Access, const TStepView& View) {
    int32_t input = 0, output = 0;
    if (!Access.ReadValue(input, SymInputBlockIndex, BoardRetries) ||
        !Access.ReadValue(output, SymOutputBlockIndex, BoardRetries))
        return;

    const bool dynamic = View.Mode == trmDynamic || View.Mode == trmDynamicEnd;
    if (dynamic && View.TotalBlocksChanged) {
        if (!Access.WriteValue(View.TotalBlocks, SymTotalBlocks, BoardRetries))
            return;
        TSmartLockGuard g(FLock);
        // A longer piece that came in meanwhile keeps the mark for the next round.
        if (View.Generation == FGeneration && FTotalBlocks == View.TotalBlocks)
            FTotalBlocksChanged = false;
    }

    JZW_LONG_DynArray block;
    bool waits = false; // the board waits for a block that is not there to send
    {
        // The count and pause block as they are now: a piece may have come in since
        // the step began.
        TSmartLockGuard g(FLock);
        if (View.Generation != FGeneration)
            return;
        const bool dynamic = FMode == trmDynamic || FMode == trmDynamicEnd;
        const bool held = dynamic && FPauseBlock != 0 && FPauseBlock < input;
        // Only a block that exists, that the board has not been given yet, within
        // the count the board has been told. In the dynamic modes a later piece
        // brings the blocks past the count; a whole program has no more.
        const bool exists =
            input >= 1 && input <= View.TotalBlocks && FDataFull && input <= BlockCount(FDataFull->size());
        if (held || input <= output || !exists)
            waits = !held && input > output && input >= 1 && !dynamic;
        else
            block = CutBlockLocked(input);
    }
    if (block.empty()) {
        NoteBoardWaits(waits, input);
        return;
    }
    if (!Access.WriteValues(block, {SymDataBlock, int32_t(1), int32_t(BlockWords)}, BoardRetries) ||
        !Access.WriteValue(input, SymOutputBlockIndex, BoardRetries)) {
        NoteBoardWaits(true, input);
        return;
    }
    NoteBoardWaits(false, input);
    // A board that takes blocks as they come asks for the next one at once, and that
    // one waits for the next round to complete: that round reads without its short
    // pauses.
    Access.BackToBackNextRound();

    TSmartLockGuard g(FLock);
    if (View.Generation == FGeneration && FTotalBlocks > 0)
        FPercent = int32_t(int64_t(input) * 100 / FTotalBlocks);
}

bool TTransferManager::PickUpStream(TTargetKavroAccess& Access, const TStepView& View) {
    // Only the program this transfer announced, as the board's checksum confirms; the
    // monitor's mirror must agree as it must at the acceptance.
    int32_t crc = 0;
    if (!View.Announced || !Access.ReadValue(crc, SymISOFileCRC, BoardRetries) || uint32_t(crc) != View.CRC)
        return false;
    if (!IsValidSymbolValueState(FTransferKavroDataMonitor->UpdateBlockA(0)) ||
        FTransferKavroDataMonitor->SyncroState() != SyncroStreaming)
        return false;
    if (!SetPhaseIf(View.Generation, trpSendDataBlock))
        return false;
    qCInfo(lcLink) << "TTransferManager: the block stream goes on where the board stands";
    return true;
}

bool TTransferManager::BoardAtRest() {
    {
        TSmartLockGuard g(FLock);
        if (FPhase != trpStandby || FBoardWaitsSince >= 0)
            return false;
    }
    if (!FHost || FHost->TransferConnectionState() != cncs_Connected ||
        !IsValidSymbolValueState(FTransferKavroDataMonitor->UpdateBlockA(0)))
        return false;
    const int8_t syncro = FTransferKavroDataMonitor->SyncroState();
    return FTransferKavroDataMonitor->StateMachine() == smIdle && syncro != SyncroAsks &&
           syncro != SyncroStreaming;
}

void TTransferManager::NoteBoardWaits(bool Waiting, int32_t AskedBlock) {
    TSmartLockGuard g(FLock);
    if (!Waiting) {
        FBoardWaitsSince = -1;
        FStallRaised = false;
        return;
    }
    const int64_t now = MonotonicMilliseconds();
    if (FBoardWaitsSince < 0) {
        FBoardWaitsSince = now;
    } else if (!FStallRaised && now - FBoardWaitsSince >= StreamStallTimeoutMs) {
        FStallRaised = true;
        FStallToReport = AskedBlock;
        qCWarning(lcLink).noquote() << QStringLiteral(
                                           "TTransferManager: the board has waited %1 ms for block %2")
                                           .arg(StreamStallTimeoutMs)
                                           .arg(AskedBlock);
    }
}

// ---------------------------------------------------------------------------------
// TCompileHashes

void TCompileHashes::CalculateCRC() {
    uint32_t value = 0;
    CRC32Init(value);
    for (uint32_t hash : {NGC, PAR, TOL, STP})
        CRC32Update(value, hash);
    CRC32Final(value);
    CRC = value;
}

void TCompileHashes::Init(uint32_t ANGC, uint32_t APAR, uint32_t ATOL, uint32_t ASTP) {
    NGC = ANGC;
    PAR = APAR;
    TOL = ATOL;
    STP = ASTP;
    CalculateCRC();
}

bool TCompileHashes::LoadFromMemento(const IMementoPtr& Memento) {
    Init();
    try {
        const IMementoPtr element = Memento ? Memento->GetChild(QStringLiteral("compile_hashes")) : nullptr;
        int32_t version = 0;
        if (!element || !element->GetInteger(QStringLiteral("version"), version) || version != 1)
            RaiseAbort();
        const IMementoPtr hashes = element->GetChild(QStringLiteral("hashes"));
        TCompileHashes read;
        if (!hashes || !hashes->GetCardinal(QStringLiteral("ngc"), read.NGC) ||
            !hashes->GetCardinal(QStringLiteral("par"), read.PAR) ||
            !hashes->GetCardinal(QStringLiteral("tol"), read.TOL) ||
            !hashes->GetCardinal(QStringLiteral("stp"), read.STP))
            RaiseAbort();
        Init(read.NGC, read.PAR, read.TOL, read.STP);
        return true;
    } catch (const EAbort&) {
        // Missing or malformed: the caller refuses the whole file.
    } catch (...) {
        qCWarning(lcLink).noquote() << "TCompileHashes::LoadFromMemento:" << CurrentExceptionText();
    }
    Init();
    return false;
}

bool TCompileHashes::SaveToMemento(const IMementoPtr& Memento) const {
    try {
        if (!Memento)
            return false;
        const IMementoPtr element = Memento->CreateChild(QStringLiteral("compile_hashes"));
        element->PutInteger(QStringLiteral("version"), 1);
        const IMementoPtr hashes = element->CreateChild(QStringLiteral("hashes"));
        hashes->PutCardinal(QStringLiteral("ngc"), NGC);
        hashes->PutCardinal(QStringLiteral("par"), PAR);
        hashes->PutCardinal(QStringLiteral("tol"), TOL);
        hashes->PutCardinal(QStringLiteral("stp"), STP);
        return true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TCompileHashes::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}
