/*
 * Holds two unrelated helpers. The colour functions map a wavelength in [380, 781) nm to RGB
 * through piecewise-linear bands, a fade at both ends and a 0.8 power per channel.
 * TScan3DBlockDataStorage keeps scan samples by column. AddData copies each sample into fixed
 * chunks that are never moved, so the pointers a column holds stay valid until Clear, and it
 * tracks the count and the Z range. Public methods take FLock. Assign calls Clear and AddData
 * while holding it, so the lock must let one thread take it again.
 */
#include "osScan3DUtils.h"

#include "osView3DLog.h"

#include <algorithm>
#include <cmath>

namespace {

// 0 stays 0; else 255 x (k x f)^0.8, rounded to nearest with a half to the even neighbour
// (the default rounding mode).
uint8_t Channel(double K, double Factor) {
    // Example: K 0.5 with factor 1 gives 255 x 0.574 = 146.4, so 146; K 1 with factor 1 gives 255.
    if (K == 0)
        return 0;
    return static_cast<uint8_t>(std::nearbyint(255.0 * std::pow(K * Factor, 0.8)));
}

} // namespace

TWavelengthRGB WavelengthToRGB(double Wavelength) {
    const double w = Wavelength;
    // NaN, infinities and anything outside [380, 781) are black.
    if (!std::isfinite(w) || w < 380 || w >= 781)
        return TWavelengthRGB{0, 0, 0};
    // The bands test the whole nanometres, the formulas take the exact wavelength.
    const int c = static_cast<int>(w);
    double r = 0, g = 0, b = 0;
    if (c <= 439) {
        r = (440 - w) / 60;
        b = 1;
    } else if (c <= 489) {
        g = (w - 440) / 50;
        b = 1;
    } else if (c <= 509) {
        g = 1;
        b = (510 - w) / 20;
    } else if (c <= 579) {
        r = (w - 510) / 70;
        g = 1;
    } else if (c <= 644) {
        // Example: 600 nm gives red 1 and green (645 - 600) / 65 = 0.69.
        r = 1;
        g = (645 - w) / 65;
    } else {
        r = 1;
    }
    double f = 1;
    // Brightness fades to 0.3 at the edges: 380 nm gives factor 0.3, and red and blue each become
    // 255 x 0.3^0.8 = 97.
    if (c <= 419)
        f = 0.3 + 0.7 * (w - 380) / 40;
    else if (c >= 701)
        f = 0.3 + 0.7 * (780 - w) / 80;
    return TWavelengthRGB{Channel(r, f), Channel(g, f), Channel(b, f)};
}

TColor WavelengthToColor(double Wavelength) {
    const TWavelengthRGB rgb = WavelengthToRGB(Wavelength);
    // Red is the low byte, then green, then blue: (97, 0, 97) becomes 97 + 97 x 65536 = 6,357,089.
    return TColor(rgb.R) + TColor(rgb.G) * 256 + TColor(rgb.B) * 65536;
}

TColor SpectrumValueToColor(double Value) {
    // Written as a negated range test, so NaN, which fails both comparisons, also returns 0.
    if (!(Value >= 0 && Value <= 1))
        return 0;
    // Example: 0.5 gives 580 nm, red 1 and green 1, which is full yellow.
    return WavelengthToColor(380 + 400 * Value);
}

// ---- TScan3DBlockDataStorage -----------------------------------------------------------

TScan3DBlockDataStorage::TScan3DBlockDataStorage() = default;

TScan3DBlockDataStorage::~TScan3DBlockDataStorage() {
    Clear();
}

PScan3DBlockData TScan3DBlockDataStorage::NewSample(const TScan3DBlockData& Item) {
    // Clear leaves FChunkUsed at SamplesPerChunk, so the first sample after it opens a chunk.
    if (FChunkUsed == SamplesPerChunk) {
        // Elements are left uninitialised; each is written by the copy below before its pointer is
        // handed out. Only the chunk pointers move when FChunks grows.
        FChunks.push_back(std::make_unique_for_overwrite<TScan3DBlockData[]>(SamplesPerChunk));
        FChunkUsed = 0;
    }
    PScan3DBlockData sample = &FChunks.back()[FChunkUsed++];
    *sample = Item;
    return sample;
}

void TScan3DBlockDataStorage::EnsureColumns(int32_t Col) {
    if (size_t(Col) >= FData.size())
        FData.resize(size_t(Col) + 1);
}

bool TScan3DBlockDataStorage::AddData(int32_t Col, const TScan3DBlockData& Item) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0)
        return false;
    EnsureColumns(Col);
    // The Z bounds take in Item before the duplicate test, so a sample rejected below still widens
    // them.
    if (FCount == 0) {
        FDataMinZ = Item.MachineCoordZ;
        FDataMaxZ = Item.MachineCoordZ;
    } else {
        FDataMinZ = std::min(FDataMinZ, Item.MachineCoordZ);
        FDataMaxZ = std::max(FDataMaxZ, Item.MachineCoordZ);
    }
    QScan3DBlockDataArray& column = FData[size_t(Col)];
    // Only the column's last sample is compared, so an equal sample further back is stored again.
    if (!column.empty() && column.back()->IsEqualTo(Item))
        return false;
    column.push_back(NewSample(Item));
    ++FCount;
    return true;
}

bool TScan3DBlockDataStorage::Assign(TScan3DBlockDataStorage& Source) {
    if (&Source == this)
        return true;
    // Source first, then this: the one order every caller takes.
    const TSmartLockGuard sourceGuard(Source.FLock);
    const TSmartLockGuard guard(FLock);
    // Each source sample is copied into this storage's own chunks through AddData, so no pointer
    // is shared with Source.
    Clear();
    try {
        for (size_t c = 0; c < Source.FData.size(); ++c) {
            const QScan3DBlockDataArray& column = Source.FData[c];
            EnsureColumns(int32_t(c));
            FData[c].reserve(column.size());
            for (const PScan3DBlockData sample : column)
                AddData(int32_t(c), *sample);
        }
        // The bounds are copied afterwards and replace the ones AddData rebuilt.
        FDataMaxZ = Source.FDataMaxZ;
        FDataMinZ = Source.FDataMinZ;
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TScan3DBlockDataStorage::Assign:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

void TScan3DBlockDataStorage::Clear() {
    const TSmartLockGuard guard(FLock);
    FData.clear();
    FData.shrink_to_fit();
    FChunks.clear();
    FChunks.shrink_to_fit();
    FChunkUsed = SamplesPerChunk;
    FCount = 0;
    FDataMaxZ = 0;
    FDataMinZ = 0;
}

int32_t TScan3DBlockDataStorage::Count() {
    const TSmartLockGuard guard(FLock);
    return FCount;
}

int32_t TScan3DBlockDataStorage::CountCols() {
    const TSmartLockGuard guard(FLock);
    return int32_t(FData.size());
}

int32_t TScan3DBlockDataStorage::DataMaxZ() {
    const TSmartLockGuard guard(FLock);
    return FDataMaxZ;
}

int32_t TScan3DBlockDataStorage::DataMinZ() {
    const TSmartLockGuard guard(FLock);
    return FDataMinZ;
}

int32_t TScan3DBlockDataStorage::CountRows(int32_t Col) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return 0;
    return int32_t(FData[size_t(Col)].size());
}

PScan3DBlockData TScan3DBlockDataStorage::Data(int32_t Col, int32_t Row) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return nullptr;
    const QScan3DBlockDataArray& column = FData[size_t(Col)];
    if (Row < 0 || size_t(Row) >= column.size())
        return nullptr;
    return column[size_t(Row)];
}

int32_t TScan3DBlockDataStorage::GetRows(int32_t Col, int32_t From, QScan3DBlockDataArray& Rows) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size() || From < 0)
        return 0;
    const QScan3DBlockDataArray& column = FData[size_t(Col)];
    if (size_t(From) >= column.size())
        return 0;
    Rows.insert(Rows.end(), column.begin() + From, column.end());
    // Example: a column of 10 rows with From 7 appends rows 7 to 9 and returns 3.
    return int32_t(column.size()) - From;
}

std::span<const PScan3DBlockData> TScan3DBlockDataStorage::Column(int32_t Col) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return {};
    // The span points into the column itself; the lock is released when the method returns.
    return FData[size_t(Col)];
}

bool TScan3DBlockDataStorage::ReverseRows(int32_t Col, int32_t From, int32_t Length) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size() || From < 0 || Length < 0)
        return false;
    QScan3DBlockDataArray& column = FData[size_t(Col)];
    // Summed in 64 bits so From + Length cannot overflow; a Length of 0 succeeds and changes
    // nothing.
    if (int64_t(From) + Length > int64_t(column.size()))
        return false;
    std::reverse(column.begin() + From, column.begin() + From + Length);
    return true;
}

int32_t TScan3DBlockDataStorage::Capacity(int32_t Col) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return 0;
    return int32_t(FData[size_t(Col)].capacity());
}

void TScan3DBlockDataStorage::SetCapacity(int32_t Col, int32_t Value) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || Value < 0)
        return;
    EnsureColumns(Col);
    // The reservation is capped at twice Scan3DPointsBudget, and reserve never shrinks a column.
    FData[size_t(Col)].reserve(size_t(std::min<int64_t>(Value, 2 * Scan3DPointsBudget)));
}
