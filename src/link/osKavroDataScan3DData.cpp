/*
 * Decodes the scan board's block of long words into progress figures, codes and point coordinates.
 * SetData replaces the copy and its value state under FLock. Each getter takes the same lock and
 * reads through Word, which yields 0 for an invalid copy or a word past its end, so a short or
 * stale block reads as zeros. GetScan3DBlockData bounds the point index by the clamped count from
 * Scan3DPoints.
 */
#include "osKavroDataScan3DData.h"

#include <algorithm>

namespace {

// The value of bits Shift .. Shift + 7 as a two's-complement byte.
int8_t SignedByte(int32_t Word, int Shift) {
    // Example: Word 0x0000FF05 gives 5 for Shift 0 and -1 for Shift 8, since 0xFF reads as a
    // negative byte.
    return static_cast<int8_t>(static_cast<uint8_t>((static_cast<uint32_t>(Word) >> Shift) & 0xFF));
}

constexpr int WordBlockNum = 4;
constexpr int WordPoints = 5;
constexpr int WordFirstPoint = 6;

} // namespace

void TKavroDataScan3DData::SetData(const JZW_LONG_DynArray& Data, TSymbolValueState State) {
    const TSmartLockGuard guard(FLock);
    FData = Data;
    FValueState = State;
}

int32_t TKavroDataScan3DData::Word(int Index) const {
    if (!IsValid() || Index < 0 || size_t(Index) >= FData.size())
        return 0;
    return FData[size_t(Index)];
}

int32_t TKavroDataScan3DData::Scan3DTotalMovements() {
    const TSmartLockGuard guard(FLock);
    return Word(0);
}

int32_t TKavroDataScan3DData::Scan3DMovement() {
    const TSmartLockGuard guard(FLock);
    return Word(1);
}

int32_t TKavroDataScan3DData::Scan3DAcquiredPoints() {
    const TSmartLockGuard guard(FLock);
    return Word(2);
}

int32_t TKavroDataScan3DData::Scan3DBlockNum() {
    const TSmartLockGuard guard(FLock);
    return Word(WordBlockNum);
}

int8_t TKavroDataScan3DData::Scan3DErrorCode() {
    const TSmartLockGuard guard(FLock);
    return SignedByte(Word(3), 0);
}

int8_t TKavroDataScan3DData::Scan3DMessageCode() {
    const TSmartLockGuard guard(FLock);
    return SignedByte(Word(3), 8);
}

int8_t TKavroDataScan3DData::Scan3DPoints() {
    const TSmartLockGuard guard(FLock);
    // A board claiming more points than the block holds would have us read past it.
    const int points = SignedByte(Word(WordPoints), 0);
    // A byte of -3 gives 0 and one of 20 gives 14.
    return static_cast<int8_t>(std::clamp(points, 0, MaxBlockPoints));
}

TScan3DBlockData TKavroDataScan3DData::GetScan3DBlockData(int Index) {
    const TSmartLockGuard guard(FLock);
    TScan3DBlockData result;
    if (Index < 0 || Index >= Scan3DPoints())
        return result;
    // Point 2 starts at word 6 + 3 * 2 = 12, so its X, Y, Z are words 12, 13, 14.
    const int first = WordFirstPoint + 3 * Index;
    result.MachineCoordX = Word(first);
    result.MachineCoordY = Word(first + 1);
    result.MachineCoordZ = Word(first + 2);
    return result;
}
