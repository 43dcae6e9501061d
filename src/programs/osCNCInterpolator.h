#pragma once
// The driver of the core library's interpolator: sets an instance up with the
// machine's axes before a compilation, then runs the compiled buffer through it for
// the statistics, the coloured tool path, the simulator samples and the programmed
// start and resume points.
//
// Threads: the runs and the axis set-up run on the compile thread; AbortRequired is
// written from any thread and read before every update, so a run stops between any
// two updates.

#include "osCNCInterpolatorTypes.h"
#include "osProgramSettingsTypes.h"
#include "osSysUtils.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <QChar>
#include <QString>
#include <span>
#include <vector>

class TCNCSimulatorManager;
class TCompileInfoManager;
class TControllerSettings;
class TToolPathManager;

// The machine's axis queries the axis set-up reads; the central manager answers them.
// Axis indices 0..5 are X to C, identifiers are index + 1.
class ICNCInterpolatorHost {
public:
    virtual bool IsAxisEnabled(int AxisIndex, int CheckMask) const = 0;
    virtual double GetFixedMinForAxis(QChar Axis) = 0;
    virtual double GetFixedMaxForAxis(QChar Axis) = 0;
    virtual double GetAxisOriginX(int AxisID, const TControllerSettings& Settings) const = 0;
    virtual double GetAxisOriginY(int AxisID, const TControllerSettings& Settings) const = 0;
    virtual double GetAxisOriginZ(int AxisID, const TControllerSettings& Settings) const = 0;

protected:
    ~ICNCInterpolatorHost() = default;
};

class TCNCInterpolator {
public:
    // The start position of every run: joint values, micrometres on linear axes.
    struct TStartPosition {
        double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0;
    };
    // The feed override every caller passes, thousandths.
    static constexpr uint32_t DefaultFeedOverride = 1000;

    // Host answers the axis queries of InitAxisSettings (not owned; none fails it).
    // Create on the main thread: the simulator's playback timer lives there.
    explicit TCNCInterpolator(ICNCInterpolatorHost* Host = nullptr);
    ~TCNCInterpolator();
    TCNCInterpolator(const TCNCInterpolator&) = delete;
    TCNCInterpolator& operator=(const TCNCInterpolator&) = delete;

    // A fresh instance, fully parametrised from the compilation's board settings. The
    // compiler reads the machine from one linked instance; a second instance that only
    // runs beside it is set up unlinked.
    bool InitAxisSettings(const TCompileInfoManager& CompileInfo, bool LinkCompiler = true);
    // False without an instance, for an empty name or a refusal of the library.
    bool SetProperty(const QString& Name, double Value);
    bool GetProperty(const QString& Name, double& Value);

    // The runs answer False on failure; AbortedByUser tells whether the operator asked.
    // The instance reads Data in place: it stays unchanged up to the next run.
    bool CalculateToolPathInfo(std::span<const int32_t> Data, const TStartPosition& Start,
                               uint32_t FeedOVR = DefaultFeedOverride);
    bool GenerateToolPath(std::span<const int32_t> Data, const TStartPosition& Start, uint32_t FeedOVR,
                          TToolPathMode Mode, TToolPathManager& Model);
    bool GenerateSimulatorData(std::span<const int32_t> Data, const TStartPosition& Start,
                               uint32_t FeedOVR = DefaultFeedOverride);
    // The statistics run that makes the simulator's samples too, one planning of the motion
    // for both: the info of CalculateToolPathInfo and the samples of GenerateSimulatorData
    // while the program's time stays within SamplesUpToMs. Past it, or once the simulator
    // refuses a sample, the samples are dropped and the run goes on for the statistics
    // alone. SamplesMade tells whether the samples were kept.
    bool CalculateToolPathInfoWithSamples(std::span<const int32_t> Data, const TStartPosition& Start,
                                          int64_t SamplesUpToMs, bool& SamplesMade);
    // Reads the program's start and resume points; False (none kept) when it failed or the
    // step's abort came meanwhile (looked at each command: a big program takes a while).
    bool EvaluateProgrammedStartResumePoints(std::span<const int32_t> Data);

    bool UpdateInfoFields(TCNCToolPathInfoFields Fields);
    // Before a tool path run whose statistics run on another instance beside it: the
    // info as a statistics run starts it.
    void ClearInfo() { FInfo.Init(); }
    // After both runs: the statistics of From, with what this instance's tool path run
    // added, as the two runs one after the other on one instance leave them.
    void TakeStatistics(const TCNCToolPathInfo& From);
    // Whether a tool path run of Mode colours its segments by the statistics' ranges
    // (it then needs the statistics run done first).
    static bool ToolPathReadsStatistics(TToolPathMode Mode);
    // Reads the instance's last error; True when there is one.
    bool UpdateLastErrorInfo();

    bool AbortRequired() const;
    void SetAbortRequired(bool Value);
    // An abort kept by the owner beyond one run (each run clears AbortRequired as it
    // begins), read before every update like AbortRequired; null for none.
    void SetStepAbort(const std::atomic<bool>* Flag) { FStepAbort = Flag; }
    // A stop of the runs asked by whoever runs them (the runs do not clear it, so it
    // holds also when set before a run begins), read like AbortRequired; null for none.
    void SetRunStop(const std::atomic<bool>* Flag) { FRunStop = Flag; }

    // The colour of a feed segment in a tool path run of Mode: V the TCP velocity,
    // F the programmed feed, Z the height in micrometres; Info gives the velocity
    // and height ranges of the statistics run.
    TColor FeedSegmentColor(TToolPathMode Mode, const TCNCToolPathInfo& Info, double V, double F,
                            double Z) const;
    // Each of red, green and blue: Trunc((B - A) * T + A).
    static TColor Blend(TColor A, TColor B, double T);

    // The sampling of a tool path run: R the preview resolution in micrometres,
    // P the points passed to each update.
    int32_t ToolPathResolution() const;
    int32_t ToolPathPoints() const;

    bool AbortedByUser() const { return FAbortedByUser; }
    // After a run that failed: the code of the library call that ended it, with the
    // library's error details when they belong to that failure (0 and none when the run
    // ended on a check of ours or an exception), and what ended it in words.
    int32_t ErrorCode() const { return FErrorCode; }
    const TCNCErrorInfo& ErrorInfo() const { return FErrorInfo; }
    const QString& FailReason() const { return FFailReason; }
    TCNCInterpolatorHandle Handle() const { return FHandle; }
    const TCNCToolPathInfo& Info() const { return FInfo; }
    TCNCSimulatorManager& SimulatorManager() { return *FSimulatorManager; }
    TCNCStartResumePoints& StartResumePoints() { return *FStartResumePoints; }

    // Copied from the program settings of the same names before a tool path run.
    int32_t PointsForBlock = 100;
    int32_t RFThreshold = 50;
    TColor RFThresholdColorEqual = 0xFF0000;
    TColor RFThresholdColorLower = 0x00FF00;
    TColor RFThresholdColorUpper = 0x0000FF;
    TRVColorMode RVColorMode = rvcmSpectral;
    TColor RVGradientColorMax = 0x0000FF;
    TColor RVGradientColorMin = 0xFF0000;
    int32_t RVWavelengthMax = 780;
    int32_t RVWavelengthMin = 380;
    TRZColorMode RZColorMode = rzcmGradient;
    TColor RZGradientColorMax = 0x000000;
    TColor RZGradientColorMin = 0xFFFFFF;
    int32_t RZWavelengthMax = 780;
    int32_t RZWavelengthMin = 380;
    bool SetPointsForBlock = false;
    double ToolPathPreviewResolution = 1.0;

private:
    struct TSample;
    struct TSampleState;
    enum class TRunKind { Statistics, Simulator, ToolPath };

    void FreeInstance();
    void SetupAxes(const TCompileInfoManager& CompileInfo);
    void SetParam(const char* Name, double Value);
    // Sampling parameters, start position, buffer and the starting commands.
    void BeginRun(std::span<const int32_t> Data, const TStartPosition& Start, uint32_t FeedOVR, TRunKind Kind,
                  TToolPathMode Mode);
    // Raises the user abort when one is asked for; then one update of the run's kind.
    int32_t NextSample(TRunKind Kind, TSample& Sample);
    void Acknowledge(const TSample& Sample);
    // One update of a run that makes the simulator's samples: a motion sample is added with
    // what the commands before it set in State, a command's arguments go to State. False
    // when the simulator refused the sample.
    bool RecordSample(const TSample& Sample, TSampleState& State);
    void ReadBlockArgs(uint32_t Expected);
    // The blocks every run takes whether it acts on them or not: a tool offset mode's ten
    // arguments and a tool select's one are read. The offset mode's arguments are answered
    // (the mode first, the offsets at 2 to 4); null for a tool select and any other code.
    const int32_t* ReadToolModeArgs(int32_t Code);
    void EndByUserAbort();
    // Inside a run's catch: what ended the run becomes its error and a warning.
    void EndByFailure(const char* Run);

    bool FAbortedByUser = false;
    // Read before every update of a run: a lock there costs the runs beside each other.
    std::atomic<bool> FAbortRequired{false};
    const std::atomic<bool>* FStepAbort = nullptr;
    const std::atomic<bool>* FRunStop = nullptr;
    bool FLinked = false;
    int32_t FErrorCode = 0;
    TCNCErrorInfo FErrorInfo;
    QString FFailReason;
    TCNCInterpolatorHandle FHandle = nullptr;
    ICNCInterpolatorHost* FHost = nullptr;
    TCNCToolPathInfo FInfo;
    TCanonIntegerArgs FBlockArgs;
    std::unique_ptr<TCNCSimulatorManager> FSimulatorManager;
    std::unique_ptr<TCNCStartResumePoints> FStartResumePoints;
};
