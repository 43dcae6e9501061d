#pragma once
// The data side of a 3D surface scan: the scan's settings and the board's scan parameters
// as plain fields, the store of scanned samples, and the work on them: the zig-zag lines of
// a finished scan put into one direction, the point file written and read, the mesh of the
// scanned surface built (optionally filtered) for the 3D view and saved as three binary STL
// files. Lengths are integer micrometres; the point file and the 3D view use millimetres.
//
// No operation takes a lock of its own (the store locks itself); one manager is used by one
// worker at a time. CreateMesh builds its arrays on the calling thread and reaches the view
// only through synchronous hand-overs to the main thread.

#include "osCNCTypes.h"
#include "osKavroSymbolsTypes.h"
#include "osMeshData.h"
#include "osScan3DStore.h"
#include "osScan3DUtils.h"
#include "osSettingsTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class IScan3DView;

// The height filter applied to each scanned line before the mesh is built: a trailing
// simple moving average (SMA) or a two-sided one (CMA), windows growing with the mode.
enum TScannedFilterMode : uint8_t {
    scfm_None,
    scfm_SMA_Lowest,
    scfm_SMA_Low,
    scfm_SMA_Normal,
    scfm_SMA_High,
    scfm_SMA_Highest,
    scfm_SMA_Strong,
    scfm_SMA_Strongest,
    scfm_SMA_Insane,
    scfm_CMA_Lowest,
    scfm_CMA_Low,
    scfm_CMA_Normal,
    scfm_CMA_High,
    scfm_CMA_Highest,
    scfm_CMA_Strong,
    scfm_CMA_Strongest,
    scfm_CMA_Insane,
};

// The kinds of the scan modes: 0 and 1 with the probe, 2 and 3 with the laser.
inline bool ScanProbeMode(int Mode) {
    return Mode == 0 || Mode == 1;
}
inline bool ScanLaserMode(int Mode) {
    return Mode == 2 || Mode == 3;
}

// The window of a filter mode; 0 for scfm_None and values outside the enumeration.
int ScannedFilterWindow(TScannedFilterMode Mode);
// Filters one line's heights in place: every output from the unfiltered values, means
// truncated towards zero. Nothing for scfm_None or an unknown mode.
void FilterLineHeights(std::span<int32_t> Heights, TScannedFilterMode Mode);
// The height of a line at Target along the scan axis. Coords are the samples' scan-axis
// coordinates and Heights their heights, in order. At the first sample at or beyond the
// target: its height when it lies on the target or is the first sample, else the integer
// interpolation from the previous sample (64-bit, quotient truncated towards zero). Beyond
// the last sample, the last height. Needs at least one sample.
int32_t LineHeightAt(std::span<const int32_t> Coords, std::span<const int32_t> Heights, int32_t Target);

// A mesh built for the scan mesh object, with the colour its material takes (a light grey
// under the vertex colours of a full-spectrum mesh).
struct TScanMeshBuild {
    TGLMeshObject Mesh;
    TColor MaterialColour = 0xCCCCCC;
    int32_t CellsX = 0;
    int32_t CellsY = 0;
};

// One of the three mesh files: its name and the move applied to the mesh, millimetres.
struct TScanMeshFile {
    QString FileName;
    QVector3D Offset;
};

class TScan3DManager {
public:
    TScan3DManager();
    ~TScan3DManager();
    TScan3DManager(const TScan3DManager&) = delete;
    TScan3DManager& operator=(const TScan3DManager&) = delete;

    // Every field below to its initial value; the store, the colour mode, the mesh colour
    // and the system information are kept.
    void Init();
    // The store a deep copy of the source's, then every field, the colour mode, the mesh
    // colour and the system information; the linearisation tables get
    // ScanLaserLinearizationPoints entries, from the source's first ones (zeros where the
    // source's table is shorter).
    void Assign(TScan3DManager& Source);

    TScan3DBlockDataStorage* ScanData() const { return FScanData.get(); }
    TScanColorMode ScanMeshColorMode() const { return FScanMeshColorMode; }
    // Taken only when it differs and is a member of the enumeration.
    void SetScanMeshColorMode(TScanColorMode Value);
    // The colour of a fixed-colour mesh (the program setting, set by the owner).
    TColor ScanMeshColor() const { return FScanMeshColor; }
    void SetScanMeshColor(TColor Value) { FScanMeshColor = Value; }
    // The board's system information written into the point file; the owner sets it
    // (setter, not a provider) before the calculation starts.
    const TCNCSystemInfo& CNCSystemInfo() const { return FCNCSystemInfo; }
    void SetCNCSystemInfo(const TCNCSystemInfo& Value) { FCNCSystemInfo = Value; }

    // The scan area origin in the plane: origin less the probe offsets (probe modes) or
    // plus the laser offsets (laser modes).
    int32_t ScanAreaOriginX() const;
    int32_t ScanAreaOriginY() const;
    bool IsLaserMode() const { return ScanLaserMode(ScanMode); }

    // Puts every line of a single-column store into increasing order along the scan axis.
    // False (and nothing changed) without exactly one column holding samples or with a
    // scan axis other than 0 or 1.
    bool RemoveScanDataZigZagAfterAcquiring();

    // The point file: Windows-1252 text with CR LF, built in memory, written whole and then
    // renamed. False (nothing written) on any failure.
    bool SaveAcquiredData(const QString& FileName);
    // The file's bytes as SaveAcquiredData writes them, dated When. False when a header text
    // does not fit the code page.
    bool AcquiredDataBytes(const QDateTime& When, QByteArray& Bytes);
    // Reads a point file (a byte-order mark selects its encoding, else Windows-1252). On any
    // failure the fields are Init-ed, the store emptied and the answer is false.
    bool LoadAcquiredData(const QString& FileName);
    bool ParseAcquiredDataText(const QString& Text);

    // The mesh grid: cells across X and Y (each at least 1). False for a resolution below 1
    // or more cells than the points budget.
    bool MeshGrid(int32_t& CellsX, int32_t& CellsY) const;
    // Column c of Result := the samples of grid line c across the scan axis, from a store of
    // one column. Lines before the first or beyond the last line of the grid are left out
    // (they are never meshed). False (Result empty) for anything else, a cross coordinate off
    // the grid steps or a refused grid.
    bool RegroupByLines(TScan3DBlockDataStorage& Result);
    // The regrouped lines into a flat triangle list of CellsX x CellsY x 6 vertices with face
    // normals, and vertex colours in full-spectrum mode. False (Result emptied) on refusal.
    bool BuildMesh(TScannedFilterMode FilterMode, TScanMeshBuild& Result);
    // Rebuilds the view's mesh: on the main thread (synchronous hand-overs) it is first
    // emptied and hidden; BuildMesh runs on the calling thread; then the arrays go to the
    // view, which shows them at the origin, coloured with the build's material colour
    // when SetMaterialColour. On failure the mesh stays empty and hidden and the answer is
    // false, as it is without a view.
    bool CreateMesh(IScan3DView* View, bool SetMaterialColour, TScannedFilterMode FilterMode);

    // The three mesh files of FileName: ".mcs" before the extension as it is, ".wcs" moved
    // by the axis offsets, and FileName itself moved to the scan origin (no moves in the
    // probe modes).
    std::array<TScanMeshFile, 3> MeshFiles(const QString& FileName) const;
    // Writes the mesh's arrays (not changed meanwhile) to the three files as binary STL,
    // each written whole and renamed. False on the first failure (earlier files stay).
    bool SaveAcquiredMesh(std::span<const TGLMeshObject> Mesh, const QString& FileName) const;

    // Settings of the scan.
    int64_t ScanTime = 0; // acquisition, milliseconds
    int8_t ScanMode = 1;  // 0, 1 probe; 2, 3 laser
    int8_t ScanAxis = 0;  // the lines run along X (0) or Y (1)
    int32_t ScanSizeX = 7000;
    int32_t ScanSizeY = 7000;
    int32_t ScanSizeZ = 7000;
    int32_t ScanResolutionX = 500;
    int32_t ScanResolutionY = 500;
    int32_t ScanDataTop = 0;
    int32_t ScanOriginX = 0;
    int32_t ScanOriginY = 0;
    int32_t ScanOriginZ = 0;
    int32_t ScanAxisOffsetX = 0;
    int32_t ScanAxisOffsetY = 0;
    int32_t ScanAxisOffsetZ = 0;
    int32_t ScanProbeOffsetX = 0;
    int32_t ScanProbeOffsetY = 0;
    int32_t ScanProbeOffsetZ = 0;
    int32_t ScanProbeTipRadius = 0;
    int32_t ScanFeedInScanning = 1000; // mm/min
    int32_t ScanFeedInRepositioning = 1000;
    // The board's scan parameters.
    int8_t ScanProbeAxis = 0;
    int16_t ScanProbeAccDecOverride = 50;
    int32_t ScanProbeApproachVelocity = 1000;
    int32_t ScanProbeDetachVelocity = 1000;
    int8_t ScanLaserAxis = 0;
    int32_t ScanLaserOffsetX = 0;
    int32_t ScanLaserOffsetY = 0;
    int32_t ScanLaserOffsetZ = 0;
    int16_t ScanLaserAccDecOverride = 50;
    int32_t ScanLaserMaxVelInScanning = 1000;
    int32_t ScanLaserMaxVelInRepositioning = 1000;
    int16_t ScanLaserAnalogFilterTime = 0;
    int32_t ScanLaserMeasureCenter = 100;
    int32_t ScanLaserMeasureAtUpper = 80000;
    int32_t ScanLaserMeasureAtLower = -80000;
    int8_t ScanLaserLinearizationPoints = 0;
    JZW_LONG_DynArray ScanLaserLinearizationPs;
    std::vector<uint16_t> ScanLaserLinearizationMs;

private:
    std::unique_ptr<TScan3DBlockDataStorage> FScanData;
    TScanColorMode FScanMeshColorMode = sccm_FixedColor;
    TColor FScanMeshColor = 0xFF8000;
    TCNCSystemInfo FCNCSystemInfo;
};
