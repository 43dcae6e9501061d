#pragma once
// Machine and program positions of the axes, and the operator's program-zero commands:
// make the current position of an axis the program zero, or give it a typed program
// value. A command shifts the active work coordinate system of the parameters library,
// clears the G92 offsets, moves the board's active origin offset by the same amount,
// invalidates the compilation and saves the parameters file. Nothing is kept between
// calls: every answer comes from the data monitor, the library and the board of the
// moment. Main thread.

#include <array>
#include <cstdint>
#include <functional>

class ICNCManager;
class TKavroDataMonitor;
class TNGCParameters;
class TProjectManager;

enum TSetPositionsMode { spmd_AxisSingle, spmd_AxisAll };

// What the set-positions window is given and, when confirmed, hands back.
struct TSetPositionsRequest {
    TSetPositionsMode Mode = spmd_AxisSingle;
    // Bit 0 X .. bit 5 C: the rows shown.
    int AxesEnabledMask = 0;
    // Program positions by axis index (0 X .. 5 C), millimetre units.
    std::array<double, 6> Values{};
};

// Shows the set-positions window at the screen position Left, Top; true when the
// operator confirmed (the values are then in Request).
using TSetPositionsViewRunner = std::function<bool(TSetPositionsRequest& Request, int Left, int Top)>;

class TNGCPositions {
public:
    // Read and write attempts of each exchange with the board.
    static constexpr int BoardAttempts = 3;
    // What the window accepts, millimetre units.
    static constexpr double EntryLimit = 99999.999;

    // Neither is owned; both outlive the positions.
    TNGCPositions(ICNCManager* ACNCManager, TProjectManager* ProjectManager);
    ~TNGCPositions();
    TNGCPositions(const TNGCPositions&) = delete;
    TNGCPositions& operator=(const TNGCPositions&) = delete;

    // AxisID 1 to 6 (X to C); millimetre units. Each answers 0 when anything raised.
    double GetTCPMachinePosition(int AxisID) const;
    double GetTCPProgramPosition(int AxisID) const;
    double GetTCPTargetPosition(int AxisID) const;
    // The offsets come from the board in its running states, and from the parameters
    // library (G92 offset plus the active system's entry) while disconnected, starting
    // up or waiting for main power. On X, Y and Z the board's tool offset is added.
    double GetJointMachinePosition(int AxisID, double ProgramPosition) const;
    double GetJointProgramPosition(int AxisID, double MachinePosition) const;

    // The commands answer False on failure, after invalidating the compilation. The
    // new values are all worked out first; the library changes only after the board
    // took the new offset, so a refused write leaves the library as it was.
    bool ProgramPositionSet(int AxisID, double Value, bool SaveToFile);
    bool ProgramPositionZero(int AxisID, bool SaveToFile);
    // Every enabled axis, X to C; the first failure stops (the axes before it keep
    // their change). Saves once.
    bool ProgramPositionZeroAll(bool SaveToFile);
    // The window for every enabled axis, or for one axis (enabled or not). A cancelled
    // window answers True and changes nothing.
    bool SetAllPositions(int Left, int Top, bool SaveToFile);
    bool SetPosition(int AxisID, int Left, int Top, bool SaveToFile);

    // Where the window comes from (tests answer it); null: the set-positions window.
    void SetViewRunner(TSetPositionsViewRunner Runner) { FViewRunner = std::move(Runner); }

private:
    TKavroDataMonitor& Monitor() const;
    TNGCParameters& Parameters() const;
    bool RefreshBlockA() const;
    // The axis's program position (tool centre minus origin offset), thousandths.
    int64_t ProgramPositionUm(int AxisID) const;
    double JointOffset(int AxisID) const;
    // What a change of one axis writes into the library, worked out before the board
    // is touched: 5220 := Origin, the G92 offsets := 0, parameter Index := Value.
    struct TAxisChange {
        int32_t Origin = 0;
        int32_t Index = 0;
        double Value = 0;
    };
    TAxisChange PlanChange(int AxisID) const;
    void ApplyChange(const TAxisChange& Change);
    // The common steps for one axis: program value Value (mm) at program position P.
    bool ShiftAxis(int AxisID, int64_t P, double Value);
    bool ZeroAxis(int AxisID);
    bool ShowView(TSetPositionsRequest& Request, int Left, int Top);
    // Invalidates the compilation; on success saves when asked.
    bool Finish(bool Succeeded, bool SaveToFile);

    ICNCManager* FCNCManager;
    TProjectManager* FProjectManager;
    TSetPositionsViewRunner FViewRunner;
};
