#pragma once
// What a surface scan needs of the board: the data monitor's fields it checks, the scan
// block it reads while the board acquires, and the start and stop values it writes. The
// scan job holds one and never touches the board access itself.

#include "osKavroDataMonitor.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ICNCManager;

// One start value as the board takes it.
enum TScan3DValueType : uint8_t { s3vt_Long, s3vt_Byte, s3vt_Flag };
struct TScan3DBoardValue {
    std::string_view Symbol;
    int32_t Value = 0;
    TScan3DValueType Type = s3vt_Long;
};

// The manager's own goes through the data monitor and the board access of its
// ICNCManager; tests give a fake. Reads come from the polled copies and answer 0 when
// those are not valid; the writes hold the board lock for the whole call.
class IScan3DBoard {
public:
    virtual ~IScan3DBoard() = default;

    // The data monitor's block A is valid.
    virtual bool BlockAValid() const = 0;
    virtual TStateMachine StateMachine() const = 0;
    // Bits 0, 1, 2: X, Y, Z homed.
    virtual int32_t HomingDone() const = 0;
    // Bit 8: the board's laser acquisition feature.
    virtual int32_t FeatureInfo1() const = 0;
    // 4: the probe.
    virtual int32_t ActiveToolType() const = 0;
    // Axis 0 to 2 (X, Y, Z): the active tool's offsets.
    virtual int32_t ToolOffset(int Axis) const = 0;
    // Axis 0 to 2: the machine position.
    virtual int32_t JointPosition(int Axis) const = 0;
    // Axis 0 to 2: the active origin offset.
    virtual int32_t AxisOffset(int Axis) const = 0;
    // The laser's current reading.
    virtual int32_t LaserHMeasure() const = 0;

    // The scan block symbol, subscribed to the polling while a scan runs.
    virtual void SubscribeScanBlock() = 0;
    virtual void UnsubscribeScanBlock() = 0;
    // The last polled copy of the scan block (any thread); svstSymbolNotAddedInList
    // without a board access.
    virtual TSymbolValueState ReadScanBlock(JZW_LONG_DynArray& Values) = 0;

    // Writes the values in order under one hold of the board lock; stops at the first
    // failure and answers its code (0: all written, -1: no board access). Any thread.
    virtual int WriteValues(const std::vector<TScan3DBoardValue>& Values) = 0;
};

// The one through the manager's data monitor and board access (answers nothing without
// them).
std::unique_ptr<IScan3DBoard> CreateScan3DBoard(ICNCManager* CNCManager);
