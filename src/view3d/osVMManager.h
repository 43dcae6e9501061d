#pragma once
// The virtual machine: a 3D model of the machine built from STL meshes, one per machine
// part, in six sections (fixed, X, Y, Z, master, slave) that the 3D view moves with the
// axes. It reads and writes "vm.xml", owns the scene objects of the model under the
// machine root the view gives it, styles every part's mesh (colour, scale, position,
// visibility, sharp edges, machine transparency), boxes a picked part in red, and edits
// the model for the machine model editor and the remote API. Main thread only.

#include "osGLMeshUtils.h"
#include "osGLSceneObjects.h"
#include "osGLSceneTypes.h"
#include "osVMManagerTypes.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class IGLScene;
class IMemento;

enum TVMInternalState : uint8_t { vmisCreating, vmsiDestroying, vmisLoading, vmisClearing, vmisDestroying };
using TVMInternalStates = uint8_t; // member n as bit n

class TVMManager;
using TPickedPartChangeEvent = std::function<void(TVMManager* Sender, const QUuid& UID)>;
using TVMNotifyEvent = std::function<void(TVMManager* Sender)>;
using TVMLoadedEvent = std::function<void(TVMManager* Sender, bool Ok)>;

// The current version of "vm.xml".
inline constexpr int32_t VMFileVersion = 1;

class TVMManager {
public:
    TVMManager();
    ~TVMManager();
    TVMManager(const TVMManager&) = delete;
    TVMManager& operator=(const TVMManager&) = delete;

    // Builds the section objects under AMachineRoot (both given and not the pair already
    // linked); either missing unlinks, freeing every child of the old machine root.
    bool LinkScene(IGLScene* AScene, TGLDummyCube* AMachineRoot);

    // Batches nest with the 3D view's own counter; OnChangedStructure fires at the end of
    // the outermost one.
    void BeginUpdate();
    void EndUpdate();

    void ClearMachine();
    // Reads "vm.xml" (main thread only). Any failure leaves the model empty; Modified is
    // never changed by loading. A part whose mesh does not read is left out and named in
    // SkippedParts.
    bool LoadMachine(const QString& FileName);
    // The same with the reading of "vm.xml", of the parts' meshes and the search of the
    // sharp edges of the parts that show them on a thread of its own, the main thread free
    // meanwhile (a part of millions of triangles takes seconds): the model is emptied at
    // once and filled on the main thread when all is read, then Done hears whether it
    // loaded. A later load, a clear, an unlink or the manager's end drops a load under way
    // (Done is not called), and its reading gives up at its next step, so that the close of
    // the program never waits for it; an edit or a save first waits for it and takes it.
    // Without an application object the load runs in place.
    void LoadMachineBeside(const QString& FileName, TVMLoadedEvent Done = nullptr);
    // True while a LoadMachineBeside is under way.
    bool MachineLoading() const { return FPendingLoad != nullptr; }
    // "name (file): reason" of each part the last LoadMachine left out.
    const QStringList& SkippedParts() const { return FSkippedParts; }
    // Writes the whole model (to a temporary file, renamed over the old one).
    bool SaveMachine(const QString& FileName);

    // Mesh: the file's mesh when the caller has read it already (taken); else it is read.
    bool PartAdd(TMachinePartType PartType, const QString& FileName, TGLMeshObject* Mesh = nullptr);
    bool PartDelete(const QUuid& UID);
    bool PartModify(const TMachinePartInfo& PartInfo);
    // Moves a part to another section. The part is inserted anew (its mesh read again,
    // a new identifier) before the original goes, so a mesh that no longer loads leaves
    // the model as it was and answers false.
    bool PartMoveTo(TMachinePartType PartType, const QUuid& UID);
    // Reads the part's mesh from another file. The new mesh is read beside the old one and
    // replaces it only when it loads: on failure the part keeps its file name and mesh,
    // the answer is false and Modified stays as it was. Mesh: as for PartAdd.
    bool PartReplaceMesh(const QUuid& UID, const QString& FileName, TGLMeshObject* Mesh = nullptr);

    void UpdateStates();
    void ZoomToFit();

    const TGLSceneKinematicsInfo& KinematicsInfo() const { return FKinematicsInfo; }
    void SetKinematicsInfo(const TGLSceneKinematicsInfo& Value);
    bool MachineAvailable() const { return FMachineAvailable; }
    int MachineTransparency() const { return FMachineTransparency; }
    void SetMachineTransparency(int Value) { ApplyTransparency(Value, false); }
    bool MachineVisible() const;
    void SetMachineVisible(bool Value);
    bool Modified() const { return FModified; }
    TGLFreeFormSharpEdges* PickedPart() const { return FPickedPart; }
    // Picks a part's mesh (anything else clears the pick) and boxes it in red.
    void SetPickedPart(TGLBaseSceneObject* Value);
    TGLPolygonMode PolygonMode() const { return FPolygonMode; }
    void SetPolygonMode(TGLPolygonMode Value);
    bool ShaderEnabled() const { return FShaderEnabled; }
    void SetShaderEnabled(bool Value) { FShaderEnabled = Value; }
    TVMInternalStates InternalStates() const { return FInternalStates; }

    TMachinePartsList& MachinePartsList() { return FMachinePartsList; }
    TGLDummyCube* MachineRoot() const { return FMachineRoot; }
    TGLDummyCube* MachineF() const { return FSections[0].Section; }
    TGLDummyCube* MachineX() const { return FSections[1].Section; }
    TGLDummyCube* MachineY() const { return FSections[2].Section; }
    TGLDummyCube* MachineZ() const { return FSections[3].Section; }
    TGLDummyCube* MachineM() const { return FSections[4].Section; }
    TGLDummyCube* MachineMRoot() const { return FMachineMRoot; }
    TGLDummyCube* MachineS() const { return FSections[5].Section; }
    TGLDummyCube* MachineFParts() const { return FSections[0].Parts; }
    TGLDummyCube* MachineXParts() const { return FSections[1].Parts; }
    TGLDummyCube* MachineYParts() const { return FSections[2].Parts; }
    TGLDummyCube* MachineZParts() const { return FSections[3].Parts; }
    TGLDummyCube* MachineMParts() const { return FSections[4].Parts; }
    TGLDummyCube* MachineSParts() const { return FSections[5].Parts; }
    // The parts object and the red box of a section 0 (fixed) .. 5 (slave).
    TGLDummyCube* SectionParts(int Section) const { return FSections[size_t(Section)].Parts; }
    TGLLines* SectionBox(int Section) const { return FSections[size_t(Section)].Box; }

    TAxisDirection AxisXDirection() const { return FMachinePartsList.Root(1).Direction; }
    TAxisDirection AxisYDirection() const { return FMachinePartsList.Root(2).Direction; }
    TAxisDirection AxisZDirection() const { return FMachinePartsList.Root(3).Direction; }
    TAxisSlaveOf AxisXSlaveOf() const { return FMachinePartsList.Root(1).SlaveOf; }
    TAxisSlaveOf AxisYSlaveOf() const { return FMachinePartsList.Root(2).SlaveOf; }
    TAxisSlaveOf AxisZSlaveOf() const { return FMachinePartsList.Root(3).SlaveOf; }
    TAxisSlaveOf AxisMSlaveOf() const { return FMachinePartsList.Root(4).SlaveOf; }

    TVMNotifyEvent OnChangedStructure;
    TPickedPartChangeEvent OnPickedPartChange;
    // Called on the reading thread at each step of a load beside the main thread, just
    // before the step asks whether the load was dropped (steps are bounded pieces of reading
    // and edge search): lets a test hold a load at a known point and count its steps. Taken
    // when the load starts.
    std::function<void()> OnLoadStep;

    // Expires when the manager goes: for holders that may outlive it.
    std::weak_ptr<const void> Life() const { return FLife; }

private:
    std::shared_ptr<const void> FLife = std::make_shared<const int>(0);
    struct TMachineRead;
    struct TPendingLoad;
    // "vm.xml" and the parts' meshes, read without touching the model or the scene (any
    // thread); not Ok when Stop said stop.
    static std::unique_ptr<TMachineRead> ReadMachine(const QString& FileName, const TStopQuery& Stop = {});
    // Replaces the model by what was read (main thread).
    bool ApplyMachine(TMachineRead& Read);
    // Takes Load when it is still the one under way.
    void TakePendingLoad(const std::shared_ptr<TPendingLoad>& Load);
    // Waits for the load under way and takes it (before an edit).
    void FinishPendingLoad();
    void DropPendingLoad();

    struct TSection {
        TGLDummyCube* Section = nullptr; // moved by the view
        TGLDummyCube* Parts = nullptr;   // the root's position; the box, then the meshes
        TGLLines* Box = nullptr;
    };
    bool Linked() const { return FSceneLinked && FScene && FMachineRoot; }
    void Unlink();
    // Mesh: the part's mesh already read (taken), Edges its sharp edges when found with it;
    // without a mesh the file is read.
    bool InsertPart(TMachinePartInfo& Info, TGLMeshObject* Mesh = nullptr, TSharpEdgeEnds* Edges = nullptr);
    // Creates a part's mesh under its section, read from its file unless given; none on
    // failure (nothing left).
    TGLFreeFormSharpEdges* CreatePartMesh(const TMachinePartInfo& Info, TGLMeshObject* Mesh = nullptr,
                                          TSharpEdgeEnds* Edges = nullptr);
    void UpdatePartMesh(TMachinePartInfo& Info);
    void UpdateSectionPosition(const TMachinePartInfo& Root);
    void ApplyTransparency(int Value, bool Force);
    void UpdateAllPartMeshes();
    void FreePartMesh(TGLFreeFormSharpEdges* Mesh);
    void SetInternalState(TVMInternalState State, bool On);
    bool HasInternalState(TVMInternalState State) const { return FInternalStates & (1u << State); }

    TVMInternalStates FInternalStates = 0;
    TGLSceneKinematicsInfo FKinematicsInfo;
    bool FMachineAvailable = false;
    std::array<TSection, MachineSectionCount> FSections;
    TGLDummyCube* FMachineMRoot = nullptr;
    TMachinePartsList FMachinePartsList;
    TGLDummyCube* FMachineRoot = nullptr;
    int FMachineTransparency = 0;
    bool FModified = false;
    QStringList FSkippedParts;
    TGLFreeFormSharpEdges* FPickedPart = nullptr;
    TGLPolygonMode FPolygonMode = pmFill;
    IGLScene* FScene = nullptr;
    bool FSceneLinked = false;
    bool FShaderEnabled = false;
    int FUpdateCount = 0;
    std::shared_ptr<TPendingLoad> FPendingLoad;
};
