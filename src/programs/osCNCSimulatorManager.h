#pragma once
// The simulator: keeps the samples of the compiled program (one per 4 ms of machine
// time) and plays them back in real time on a 40 ms timer, so that the operator can
// watch the machine run the program without a board.
//
// Threads: the interpolator driver calls Add, AddBegin, AddEnd and Clear on the
// compile thread while the playback is idle; the commands, the timer and the screens
// run on the main thread. One lock guards the samples and the line set; the state and
// the playback position are atomic, so the data monitor may read them from any thread.

#include "osCNCSimulatorTypes.h"
#include "osCNCTypes.h"
#include "osISimulatorPlayback.h"
#include "osMachineControlTypes.h"
#include "osSysUtils.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;

class TCNCSimulatorManager final : public ISimulatorPlayback {
public:
    // One sample per this many milliseconds of machine time.
    static constexpr int64_t SampleMilliseconds = 4;
    static constexpr int UpdateTimerInterval = 40;

    // Create on the main thread (the playback timer lives there).
    explicit TCNCSimulatorManager(int64_t ChunkBytes = TCNCSimulatorSampleStore::DefaultChunkBytes,
                                  TCNCSimulatorSampleStore::TChunkAllocator Allocator = {});
    ~TCNCSimulatorManager();
    TCNCSimulatorManager(const TCNCSimulatorManager&) = delete;
    TCNCSimulatorManager& operator=(const TCNCSimulatorManager&) = delete;

    // Joint and TCP positions are truncated toward zero, velocities, accelerations and
    // the feed rounded to the nearest integer (ties to even). False, with nothing
    // stored, when disabled, when a value is not finite or does not fit 32 bits, or
    // when the memory for it is missing. A line below 0 is kept but not marked.
    bool Add(int32_t Line, int32_t ToolId, int32_t ToolOffsetX, int32_t ToolOffsetY, int32_t ToolOffsetZ,
             int32_t OriginId, const TCNCAxesData& JointsPosition, const TCNCAxesData& JointsOffset,
             const TCNCAxesData& JointsVelocity, const TCNCAxesData& JointsAcceleration,
             const TCNCCartesianData& TCPPosition, double TCPVelocity, double ProgrammedFeed);
    void AddBegin();
    void AddEnd();
    // Stops the playback and forgets the samples, the line set and the compiler's
    // refusal; the option switch and the speed stay.
    void Clear();
    // The samples and line set of From (a run beside, on another driver), as a run
    // adding them here leaves them: AddBegin, Clear, the samples, AddEnd. From is left
    // empty. Both idle; compile thread.
    void TakeSamples(TCNCSimulatorManager& From);

    TCNCSimulatorAxesInfo GetAxesInfoFromIndex(int64_t Index) const;
    TCNCSimulatorAxesInfo PlotData(int64_t Index) const { return GetAxesInfoFromIndex(Index); }
    int64_t PlotDataCount() const { return FDataCount.load(); }
    int64_t DataIndex() const { return FDataIndex.load(); }
    bool HasData() const { return FDataCount.load() > 0; }
    TCNCSimulatorDataStatus DataStatus() const;
    bool HasLineSimlationInfo(int32_t Line) const;

    // Byte size of the sample store (see TCNCSimulatorSampleStore::SetSize).
    int64_t Size() const;
    void SetSize(int64_t Bytes);

    bool CanProgramContinue() const;
    bool CanProgramPause() const;
    bool CanProgramStart() const;
    bool CanProgramStepBackward() const;
    bool CanProgramStepForward() const;
    bool CanProgramStop() const;

    // Each acts only in the states it names; the screens ask the matching Can... first.
    void ProgramStart();
    void ProgramPause();
    void ProgramContinue();
    void ProgramStepForward();
    void ProgramStepBackward();
    void ProgramPlaceAndPauseToLine(int32_t Line);

    // Playback position in milliseconds of machine time.
    uint32_t CurrentTime() const;
    void SetCurrentTime(uint32_t Milliseconds);

    bool DisabledByCompilator() const { return FDisabledByCompilator.load(); }
    void SetDisabledByCompilator(bool Value) { FDisabledByCompilator = Value; }
    bool DisabledByOption() const { return FDisabledByOption.load(); }
    void SetDisabledByOption(bool Value) { FDisabledByOption = Value; }

    double SpeedFactor() const { return FSpeedFactor; }
    int32_t SpeedTrack() const { return FSpeedTrack; }
    // -100 to 100; 0 is real time, 100 eleven times faster, -100 eleven times slower.
    void SetSpeedTrack(int32_t Value);
    static double CalcSpeedFactor(int32_t Value);

    TCNCSimulatorStepState StepState() const { return FStepState.load(); }
    int64_t StepStartIndex() const { return FStepStartIndex.load(); }
    int64_t StepStopIndex() const { return FStepStopIndex.load(); }

    // The first sample of the line after the one of sample Index (at most the last
    // sample), or of the line before it; -1 when there is none.
    int64_t FindNextLineStart(int64_t Index) const;
    int64_t FindPrevLineStart(int64_t Index) const;

    // ISimulatorPlayback
    TCNCSimulatorState State() const override { return FState.load(); }
    TCNCSimulatorAxesInfo AxesInfo() const override { return GetAxesInfoFromIndex(FDataIndex.load()); }
    // From another thread the state changes at once and the timer stops on the main
    // thread.
    void ProgramStop() override;

    void SetOnSimulatorAddBegin(TCNCSimulatorNotifyEvent Event) { FOnSimulatorAddBegin = std::move(Event); }
    void SetOnSimulatorAddEnd(TCNCSimulatorNotifyEvent Event) { FOnSimulatorAddEnd = std::move(Event); }
    void SetOnSimulatorUpdate(TCNCSimulatorUpdateEvent Event) { FOnSimulatorUpdate = std::move(Event); }
    void SetOnSimulatorUpdatePositions(TCNCSimulatorUpdatePositionsEvent Event) {
        FOnSimulatorUpdatePositions = std::move(Event);
    }

    // The playback tick (the timer calls it every 40 ms while running; tests call it
    // directly on the manual clock). "Now" is the program's monotonic clock.
    void UpdateTimerTick();
    bool UpdateTimerActive() const;
    // Memory held by the sample store (diagnostics and benchmarks).
    int64_t BytesAllocated() const;

private:
    void DoSimulatorUpdate();
    void StartTimer();
    void StopTimer();
    // The play clock anchored so that the current sample is reached now.
    void RebaseClock();
    void Tick();
    bool StepForwardDone();

    // Guards FData and FHasLineSimulationInfo (and the cache beside it).
    mutable TSmartCriticalSection FDataLock;
    TCNCSimulatorSampleStore FData;
    std::atomic<int64_t> FDataCount{0};
    std::atomic<int64_t> FDataIndex{0};
    std::atomic<bool> FDisabledByCompilator{false};
    std::atomic<bool> FDisabledByOption{false};
    TBitField FHasLineSimulationInfo;
    int32_t FHasLineSimulationInfoCache = -1;
    TCNCSimulatorNotifyEvent FOnSimulatorAddBegin;
    TCNCSimulatorNotifyEvent FOnSimulatorAddEnd;
    TCNCSimulatorUpdateEvent FOnSimulatorUpdate;
    TCNCSimulatorUpdatePositionsEvent FOnSimulatorUpdatePositions;
    double FSpeedFactor = 1.0;
    int32_t FSpeedTrack = 0;
    // Written by Clear on the compile thread too, hence atomic.
    std::atomic<int64_t> FStartTime{0};
    std::atomic<TCNCSimulatorState> FState{csst_Idle};
    std::atomic<int64_t> FStepStartIndex{0};
    std::atomic<TCNCSimulatorStepState> FStepState{csss_None};
    std::atomic<int64_t> FStepStopIndex{0};
    std::unique_ptr<QTimer> FUpdateTimer;
};

// Gives the simulator one of the playback commands of its page; it ignores what its state
// does not allow.
void RunSimulatorCommand(TCNCSimulatorManager& Simulator, TSimulatorCommand Command);
