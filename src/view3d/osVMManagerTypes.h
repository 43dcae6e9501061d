#pragma once
// The machine model as records: six sections (fixed, X, Y, Z, master, slave), each with
// one root record (the section's position and axis links) and a list of part records (one
// STL mesh each). Records are handed out as copies; Find answers pointers into the list
// that stay valid until the record is deleted or the list cleared.

#include "osGLSceneTypes.h"
#include "osSysUtils.h"

#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <vector>

class TGLFreeFormSharpEdges;

// Root types have the odd values 1 to 11; a section's part type is its root type + 1.
enum TMachinePartType : int32_t {
    mptp_Undefined,
    mptp_FixedRoot,
    mptp_Fixed,
    mptp_AxisXRoot,
    mptp_AxisX,
    mptp_AxisYRoot,
    mptp_AxisY,
    mptp_AxisZRoot,
    mptp_AxisZ,
    mptp_MasterRoot,
    mptp_Master,
    mptp_SlaveRoot,
    mptp_Slave,
};

// The sections in search and file order.
inline constexpr int MachineSectionCount = 6;

inline constexpr bool IsMachineRootType(TMachinePartType T) {
    return T >= mptp_FixedRoot && T <= mptp_SlaveRoot && (T & 1) == 1;
}
inline constexpr bool IsMachinePartType(TMachinePartType T) {
    return T >= mptp_Fixed && T <= mptp_Slave && (T & 1) == 0;
}
// 0 (fixed) to 5 (slave) for a root or part type; -1 otherwise.
inline constexpr int MachineSectionOf(TMachinePartType T) {
    return T >= mptp_FixedRoot && T <= mptp_Slave ? (T - 1) / 2 : -1;
}
inline constexpr TMachinePartType MachineRootType(int Section) {
    return TMachinePartType(2 * Section + 1);
}
inline constexpr TMachinePartType MachinePartType(int Section) {
    return TMachinePartType(2 * Section + 2);
}

// The default part colour.
inline constexpr TColor MachinePartDefaultColor = 0x808080;

// What a part may hold, for every editor of the model (screen or API): beyond these a
// matrix or the scene's extents stop being finite.
inline constexpr double MachinePartOffsetLimit = 99999.999; // mm, either sign
inline constexpr double MachinePartScaleLimit = 100;        // either sign
inline constexpr double MachinePartEdgesAngleMin = 0;       // degrees
inline constexpr double MachinePartEdgesAngleMax = 90;
inline constexpr bool MachinePartOffsetAllowed(double Value) {
    return Value >= -MachinePartOffsetLimit && Value <= MachinePartOffsetLimit;
}
inline constexpr bool MachinePartScaleAllowed(double Value) {
    return Value >= -MachinePartScaleLimit && Value <= MachinePartScaleLimit;
}
inline constexpr bool MachinePartEdgesAngleAllowed(double Value) {
    return Value >= MachinePartEdgesAngleMin && Value <= MachinePartEdgesAngleMax;
}

struct TMachinePartInfo;
using PMachinePartInfo = TMachinePartInfo*;

struct TMachinePartInfo {
    TMachinePartType PartType = mptp_Undefined;
    QUuid PartUID;
    QString FileName; // full path of the mesh (parts)
    QString Name;     // display name (parts)
    double X = 0;     // mm: the part in its section, or the section (roots)
    double Y = 0;
    double Z = 0;
    TColor Color = MachinePartDefaultColor;
    float Scale = 1;
    bool Visible = true;
    TAxisSlaveOf SlaveOf{};             // roots of X, Y, Z, master: the axes followed
    TAxisDirection Direction = axdr_fw; // roots of X, Y, Z
    float EdgesAngle = 25;              // degrees
    bool EdgesVisible = false;
    TGLFreeFormSharpEdges* Mesh = nullptr; // in the scene; never owned by the record
    bool MeshEdgesChanged = false;         // edges recomputed at the next mesh update

    // Every field, identifier, mesh and MeshEdgesChanged included.
    void Assign(const TMachinePartInfo& Source) { *this = Source; }
    void Assign(const TMachinePartInfo* Source) {
        if (Source)
            *this = *Source;
    }
    // The defaults; a new identifier unless KeepValidUID and the current one is not null.
    void Init(bool KeepValidUID);
    // The defaults with the null identifier, before the record is released.
    void Free();
};

class TMachinePartsList {
public:
    TMachinePartsList();
    ~TMachinePartsList();
    TMachinePartsList(const TMachinePartsList&) = delete;
    TMachinePartsList& operator=(const TMachinePartsList&) = delete;

    // A root type sets that root's X, Y, Z, SlaveOf and Direction and answers 0; a part
    // type appends a copy with a fresh identifier, SlaveOf empty and Direction forward, and
    // answers its index; anything else -1.
    int Add(const TMachinePartInfo& PartInfo);
    // Roots reset (identifiers kept), parts released. Meshes are not touched.
    void Clear();
    // The first part with that identifier in search order; roots are never deleted.
    bool Delete(const QUuid& UID);
    PMachinePartInfo Find(const TGLFreeFormSharpEdges* Mesh);
    // Roots first, then parts.
    PMachinePartInfo Find(const QUuid& UID);
    // Parts only, case-sensitive.
    PMachinePartInfo Find(const QString& Name);
    int GetCount(TMachinePartType PartType) const;
    // A copy of the root (Index ignored) or of the part at Index; a fresh default record
    // (new identifier, type undefined) outside the list.
    TMachinePartInfo GetParts(TMachinePartType PartType, int Index) const;

    PMachinePartInfo FixedRoot() { return &FRoots[0]; }
    PMachinePartInfo AxisXRoot() { return &FRoots[1]; }
    PMachinePartInfo AxisYRoot() { return &FRoots[2]; }
    PMachinePartInfo AxisZRoot() { return &FRoots[3]; }
    PMachinePartInfo MasterRoot() { return &FRoots[4]; }
    PMachinePartInfo SlaveRoot() { return &FRoots[5]; }
    // The root of a section 0 .. 5 (search order).
    PMachinePartInfo Root(int Section) { return &FRoots[size_t(Section)]; }
    const TMachinePartInfo& Root(int Section) const { return FRoots[size_t(Section)]; }
    // The parts of a section, in list order.
    const std::vector<std::unique_ptr<TMachinePartInfo>>& Parts(int Section) const {
        return FParts[size_t(Section)];
    }

private:
    std::array<TMachinePartInfo, MachineSectionCount> FRoots;
    std::array<std::vector<std::unique_ptr<TMachinePartInfo>>, MachineSectionCount> FParts;
};
