#pragma once
// Streams the compiled program to the board: the canonical command buffer cut into
// blocks of 94 long words, pulled by the board through the "IMED" hand-shake, one
// step (at most one block) per completed polling round. Only the buffer is kept,
// shared read-only with whoever else reads the program; a block is cut from it when
// it goes out. Programs whose compilation goes on while they run are fed in pieces,
// up to a pause block.
//
// Threads: TransferToTarget runs on the polling thread; CreateData, Init and the
// readers run on any other. One lock guards the buffer and the state, and is never
// held across a board access: a board step that overlaps a CreateData or Init drops
// what it learnt instead of writing it over the new data.

#include "osIMemento.h"
#include "osKavroSymbolsTypes.h"
#include "osSysUtils.h"
#include "osTargetKavro.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TKavroDataMonitor;
class TTargetKavroAccess;

enum TTransferMode { trmFull, trmDynamic, trmDynamicEnd };

enum TTransferPhase { trpStandby, trpInitDownload, trpWaitAccepted, trpSendDataBlock, trpClose };

// Checksums of a compiled program and of its inputs; only CRC goes to the board.
// NGC, PAR and TOL hash the compiled "board.ngc", "board.par" and "board.tol"; STP is
// a spare slot. CRC is derived from the four and never stored in a file.
struct TCompileHashes {
    uint32_t NGC = 0;
    uint32_t PAR = 0;
    uint32_t TOL = 0;
    uint32_t STP = 0;
    uint32_t CRC = 0;

    // CRC-32 over NGC, PAR, TOL, STP in that order.
    void CalculateCRC();
    void Init() { Init(0, 0, 0, 0); }
    void Init(uint32_t ANGC, uint32_t APAR, uint32_t ATOL, uint32_t ASTP);
    void Assign(const TCompileHashes& Source) { *this = Source; }
    void Assign(const TCompileHashes* Source) {
        if (Source)
            *this = *Source;
    }
    // The child "compile_hashes" (version 1) of Memento. A failed load leaves Init.
    bool LoadFromMemento(const IMementoPtr& Memento);
    bool SaveToMemento(const IMementoPtr& Memento) const;
};
using PCompileHashes = TCompileHashes*;

// What the transfer needs from its owner (the project manager, the central manager
// until it exists, or a test). Called from the polling thread and from the threads
// that call CreateData.
class ITransferManagerHost {
public:
    // The manager's connection state; anything but cncs_Connected keeps the transfer
    // in standby.
    virtual TConnectionState TransferConnectionState() const = 0;
    // The board access; null behaves as not connected.
    virtual TTargetKavroAccess* TransferTargetKavroAccess() const = 0;
    // A copy of the compiler's canonical command buffer; false when there is none.
    virtual bool TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) = 0;
    // The board has waited StreamStallTimeoutMs for a block that the transfer cannot
    // deliver (its link keeps failing, or it streams a program that is not this one).
    // Once per stall, on the polling thread, under no lock of the transfer and outside
    // the board lock.
    virtual void TransferStreamStalled(int32_t AskedBlock) { (void)AskedBlock; }

protected:
    ~ITransferManagerHost() = default;
};

class TTransferManager {
public:
    static constexpr int BlockWords = 94;
    // Attempts of each board read or write of one step.
    static constexpr int BoardRetries = 3;
    // How long the board may wait for a block that does not come (program clock).
    static constexpr int64_t StreamStallTimeoutMs = 5000;

    // Host may be null: the transfer then stays in standby and CreateData fails.
    explicit TTransferManager(ITransferManagerHost* Host);
    ~TTransferManager();
    TTransferManager(const TTransferManager&) = delete;
    TTransferManager& operator=(const TTransferManager&) = delete;

    // Empties everything: standby, full mode, no blocks, no pause block.
    void Init();
    // Takes the compiler's buffer. trmFull: a new program, restarting at standby.
    // trmDynamic / trmDynamicEnd: the whole program so far, extending the blocks of
    // the running transfer (refused after trmDynamicEnd). PauseBlock (trmDynamic) is
    // the highest block that may be sent, 0 for no limit. A failure empties the
    // manager (Init) and answers false.
    bool CreateData(TTransferMode AMode, int32_t PauseBlock);
    // CreateData in two parts, for a caller that publishes under a lock of its own: the
    // long part (the compiler's buffer copied) before it takes that lock, the short one
    // (the buffer put in, as CreateData does) under it.
    using TSharedBuffer = std::shared_ptr<const JZW_LONG_DynArray>;
    struct TPreparedData {
        TSharedBuffer Buffer;
        bool Ok = false;
    };
    TPreparedData PrepareData() const;
    bool ApplyPreparedData(TTransferMode AMode, int32_t PauseBlock, TPreparedData& Data);
    // One step of the hand-shake; on the polling thread after a completed round. The
    // board's state is confirmed from block A of the monitor ("INTFMON.MonitorO[1, 49]"),
    // which must be subscribed at the access (the desktop does it after connecting).
    // Called while the host reports no connection it only falls back to standby (the
    // pause block stays), so the refresh-done handler may call it on passes without a
    // link too. Standby picks a stream that the board still runs up again where the
    // board stands, when the program announced to the board is this one. The step holds
    // the board lock throughout and never exchanges with a link that is not open.
    void TransferToTarget();

    // On the polling thread after a step: the board is idle, neither asks for a program
    // nor streams one, and the transfer has nothing under way (standby, no board waiting
    // for a block). The link may then rest.
    bool BoardAtRest();

    TCompileHashes Hashes() const;
    void SetHashes(const TCompileHashes& Value);

    // Copies, taken under the lock.
    JZW_LONG_DynArray DataFull() const;
    // The buffer itself, shared (null without data): it stays as it is while held.
    TSharedBuffer SharedData() const;
    // Block Index (from 1) as it goes to the board; empty outside 1 to the count.
    JZW_LONG_DynArray DataBlock(int32_t Index) const;

    TTransferPhase Phase() const;
    TTransferMode Mode() const;
    // -1 once the board accepted and before the first block, then the last block
    // sent x 100 / block count.
    int32_t Percent() const;
    int32_t TotalBlocks() const;
    bool TotalBlocksChanged() const;
    int32_t PauseBlock() const;
    int32_t ActiveBlock() const;

private:
    class TMonitorHost;
    struct TStepView;

    TStepView Snapshot() const;
    // Apply only when no CreateData or Init came in since the snapshot.
    bool SetPhaseIf(uint64_t Generation, TTransferPhase Phase);
    void ResetToStandby();
    void InitLocked();
    // Blocks of a buffer of Words words; 0 when empty or past the board's count.
    static int32_t BlockCount(size_t Words);
    // Block Index (from 1 to the count) of FDataFull, the last one filled with zeros.
    JZW_LONG_DynArray CutBlockLocked(int32_t Index) const;
    bool ApplyData(TTransferMode AMode, int32_t PauseBlock, TSharedBuffer& Buffer);
    // The step itself, under the board lock with the link open.
    void Step(TTargetKavroAccess& Access);
    void SendDataBlock(TTargetKavroAccess& Access, const TStepView& View);
    bool PickUpStream(TTargetKavroAccess& Access, const TStepView& View);
    // The board asks for AskedBlock and does not get it (Waiting), or it does not wait
    // for this transfer; once the wait has lasted too long the stall is kept for the
    // step to report after it has left the board lock.
    void NoteBoardWaits(bool Waiting, int32_t AskedBlock);

    ITransferManagerHost* FHost;
    mutable TSmartCriticalSection FLock;
    uint64_t FGeneration = 0; // raised by every CreateData and Init
    // The generation whose program was last announced to the board (count, checksum).
    uint64_t FAnnouncedGeneration = UINT64_MAX;
    // Since when the board waits for a block it does not get (-1: it does not); the
    // stall is raised once per wait.
    int64_t FBoardWaitsSince = -1;
    bool FStallRaised = false;
    // A stall raised during a step, reported once the step has left the board lock.
    std::optional<int32_t> FStallToReport;
    int32_t FActiveBlock = 0;
    TCompileHashes FHashes;
    TTransferMode FMode = trmFull;
    int32_t FPauseBlock = 0;
    int32_t FPercent = 0;
    TTransferPhase FPhase = trpStandby;
    int32_t FTotalBlocks = 0;
    bool FTotalBlocksChanged = false;
    TSharedBuffer FDataFull;
    // Block A of the board's monitor, copied and read only on the polling thread.
    std::unique_ptr<TMonitorHost> FMonitorHost;
    std::unique_ptr<TKavroDataMonitor> FTransferKavroDataMonitor;
};
