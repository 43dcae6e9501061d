/*
 * Loads, edits and saves a machine model of mesh parts in six sections and shows it in a linked 3D
 * scene. LinkScene builds each section's scene nodes: a section node, a parts holder and a red box
 * of line segments, with the slave section under the master's. Reading the file and its STL meshes
 * fills a TMachineRead, either on the main thread through LoadMachine or on a pool thread through
 * LoadMachineBeside with a stop query. ApplyMachine then clears the model on the main thread and
 * inserts the parts. Edits and saving first finish a pending load, while ClearMachine and Unlink
 * drop it. Scene changes are batched in TGLSceneUpdateGuard, and FModified marks unsaved changes.
 */
#include "osVMManager.h"

#include "osIGLScene.h"
#include "osMainThread.h"
#include "osSTLReader.h"
#include "osView3DLog.h"
#include "osXMLMemento.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The name that ReadMachine checks on the file's root element and that SaveMachine writes.
const QString RootElement = QStringLiteral("virtual_machine");
// The section elements in file (and search) order.
const QString SectionElements[MachineSectionCount] = {
    QStringLiteral("fixed"),  QStringLiteral("axis_x"), QStringLiteral("axis_y"),
    QStringLiteral("axis_z"), QStringLiteral("master"), QStringLiteral("slave"),
};
// The scene names of the section objects.
const QString SectionLetters[MachineSectionCount] = {
    QStringLiteral("F"), QStringLiteral("X"), QStringLiteral("Y"),
    QStringLiteral("Z"), QStringLiteral("M"), QStringLiteral("S"),
};
// Indexes into SectionElements and SectionLetters; sections 0 and 2 need no name of their own.
constexpr int SectionX = 1, SectionZ = 3, SectionMaster = 4, SectionSlave = 5;

// The X, Y and Z axis sections and the master section carry a slave_of set; the fixed and slave
// sections do not.
bool HasSlaveOf(int Section) {
    return Section >= SectionX && Section <= SectionMaster;
}
// Only the X, Y and Z axis sections carry a direction.
bool HasDirection(int Section) {
    return Section >= SectionX && Section <= SectionZ;
}

// "RRGGBB", upper case, from the colour's own bytes (red is the low byte).
QString ColorText(TColor Color) {
    const uint32_t c = uint32_t(Color);
    // Example: a colour of 0x00336699 writes red 99, green 66 and blue 33 as "996633".
    return QString::asprintf("%.2X%.2X%.2X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The text as a hexadecimal number with its lowest and third-lowest bytes swapped, so that
// the text's RR becomes the colour's red; $000080 for a text that is no such number.
TColor ColorFromText(const QString& Text) {
    // Parsing stops at the first character that is not a hex digit, so an "0x" prefix or text
    // after the digits fails the end check. Text beyond the 32-bit range also fails, through ec.
    const std::string digits = Text.toStdString();
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return 0x000080;
    // Example: "996633" reads as 0x996633, green 0x66 stays, and the outer bytes swap to 0x336699,
    // which ColorText writes back as "996633". The attribute's default "00000080" becomes
    // 0x00800000.
    return TColor((value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF));
}

// "xyz" letters of a slave-of set, and back (any letter anywhere, any case).
QString SlaveOfText(TAxisSlaveOf Set) {
    QString text;
    if (AxisSlaveIn(Set, axsl_X))
        text += QLatin1Char('x');
    if (AxisSlaveIn(Set, axsl_Y))
        text += QLatin1Char('y');
    if (AxisSlaveIn(Set, axsl_Z))
        text += QLatin1Char('z');
    return text;
}

// Example: "Zx" gives the X and Z bits; the empty text gives none.
TAxisSlaveOf SlaveOfFromText(const QString& Text) {
    const QString upper = Text.toUpper();
    TAxisSlaveOf set = 0;
    if (upper.contains(QLatin1Char('X')))
        set |= AxisSlaveBit(axsl_X);
    if (upper.contains(QLatin1Char('Y')))
        set |= AxisSlaveBit(axsl_Y);
    if (upper.contains(QLatin1Char('Z')))
        set |= AxisSlaveBit(axsl_Z);
    return set;
}

// A float written as the shortest text that reads back as the same float ("1.1", not
// "1.100000023841858").
double FloatForText(float Value) {
    char buffer[32];
    // to_chars on a float writes the shortest text that reads back as that float. Read as a
    // double, that text puts 1.1 into the file instead of the widened 1.100000023841858. If the
    // conversion fails, the widened value is returned.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    double result = Value;
    if (ec == std::errc())
        std::from_chars(buffer, end, result);
    return result;
}

// The mesh's place in its section: master and slave meshes are offset by the rotary
// kinematics' vectors (each component in single precision).
QVector3D PartPosition(const TMachinePartInfo& Info, const TGLSceneKinematicsInfo& K) {
    const QVector3D p(float(Info.X), float(Info.Y), float(Info.Z));
    // Both tilting-head models shift master and slave parts. The rotary-table AC and BC models
    // shift only master parts, by D, and every other part keeps its own place.
    const bool tiltingHead = K.Model == gskm_TiltingHeadCA || K.Model == gskm_TiltingHeadAB;
    if (Info.PartType == mptp_Master) {
        if (K.Model == gskm_RotaryTableAC || K.Model == gskm_RotaryTableBC)
            return p - K.D.toVector3D();
        if (tiltingHead)
            return p - K.H.toVector3D() - K.J.toVector3D();
    } else if (Info.PartType == mptp_Slave && tiltingHead) {
        // Example: a slave part at (0, 0, 100) with J = (0, 0, 50) under a tilting head is drawn
        // at (0, 0, 50).
        return p - K.J.toVector3D();
    }
    return p;
}

void SetFaceColors(TGLMaterial& Material, TColor Color) {
    // Ambient and diffuse are set alike on both faces with alpha 1; ApplyTransparency lowers the
    // diffuse alpha afterwards.
    const TGLColor c = ColorToGLColor(Color, 1.0f);
    for (TGLFaceProperties* face : {&Material.FrontProperties, &Material.BackProperties}) {
        face->Ambient = c;
        face->Diffuse = c;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------

TVMManager::TVMManager() {
    // The creating state is only set while the kinematics are initialised.
    SetInternalState(vmisCreating, true);
    FKinematicsInfo.Init();
    SetInternalState(vmisCreating, false);
}

TVMManager::~TVMManager() {
    SetInternalState(vmisDestroying, true);
    // The handler is dropped first, so EndUpdate calls during teardown notify no one. The pending
    // load is dropped next, so its reading ends early and its queued callback finds no owner.
    OnChangedStructure = nullptr;
    DropPendingLoad();
    // Exceptions are logged and kept inside the destructor.
    try {
        ClearMachine();
        LinkScene(nullptr, nullptr);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::~TVMManager:" << CurrentExceptionText();
    }
}

void TVMManager::SetInternalState(TVMInternalState State, bool On) {
    // Each state is one bit of FInternalStates, 1u shifted by the state's value.
    if (On)
        FInternalStates |= TVMInternalStates(1u << State);
    else
        FInternalStates &= TVMInternalStates(~(1u << State));
}

void TVMManager::BeginUpdate() {
    // Updates nest, and the scene's own update count follows this one.
    ++FUpdateCount;
    if (FScene)
        FScene->BeginUpdate();
}

void TVMManager::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing. The structure handler runs only
    // when the outermost update ends.
    if (FUpdateCount == 0)
        return;
    if (FScene)
        FScene->EndUpdate();
    if (--FUpdateCount == 0 && OnChangedStructure)
        OnChangedStructure(this);
}

// ---- linking ------------------------------------------------------------------------------

bool TVMManager::LinkScene(IGLScene* AScene, TGLDummyCube* AMachineRoot) {
    try {
        // A missing scene or root unlinks, so the call returns false.
        if (!AScene || !AMachineRoot) {
            Unlink();
            return FSceneLinked;
        }
        // Linking the same pair again changes nothing and returns the current state.
        if (AScene == FScene && AMachineRoot == FMachineRoot)
            return FSceneLinked;
        // Switching to another scene or root first removes the nodes built under the old root.
        if (FScene || FMachineRoot)
            Unlink();
        FScene = AScene;
        FMachineRoot = AMachineRoot;
        const TGLSceneUpdateGuard batch(this);
        // The parts list is cleared, so no part of an earlier link comes into the new scene; a
        // model has to be loaded again after linking.
        FMachinePartsList.Clear();
        for (int s = 0; s < MachineSectionCount; ++s) {
            const QString letter = SectionLetters[s];
            TGLBaseSceneObject* parent = FMachineRoot;
            // The tree is MachineRoot holding MachineF, MachineX, MachineY, MachineZ and
            // MachineMRoot, with MachineM under MachineMRoot and MachineS under MachineM. The
            // slave needs the master's node, which exists because the master's index comes first
            // in the loop.
            if (s == SectionMaster) {
                FMachineMRoot = FMachineRoot->AddNewChild<TGLDummyCube>(QStringLiteral("MachineMRoot"));
                parent = FMachineMRoot;
            } else if (s == SectionSlave) {
                parent = FSections[SectionMaster].Section; // the slave follows the master
            }
            TSection& section = FSections[size_t(s)];
            section.Section = parent->AddNewChild<TGLDummyCube>(QStringLiteral("Machine") + letter);
            section.Parts =
                section.Section->AddNewChild<TGLDummyCube>(QStringLiteral("Machine%1Parts").arg(letter));
            section.Box =
                section.Parts->AddNewChild<TGLLines>(QStringLiteral("Machine%1PartsBox").arg(letter));
            // The box starts empty; SetPickedPart fills it with the edges around the picked part.
            section.Box->SetLineColor(TGLColor{1, 0, 0, 1});
            section.Box->SetMode(lmSegments);
        }
        // No part exists yet, so UpdatePartMesh and ApplyTransparency do nothing until
        // UpdateStates finds one.
        FMachineAvailable = false;
        FSceneLinked = true;
        FPickedPart = nullptr;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::LinkScene:" << CurrentExceptionText();
        try {
            Unlink();
        } catch (...) {
            qCWarning(lcView3D).noquote() << "TVMManager::LinkScene: unlink:" << CurrentExceptionText();
        }
    }
    return FSceneLinked;
}

void TVMManager::Unlink() {
    DropPendingLoad();
    FMachineAvailable = false;
    FMachinePartsList.Clear();
    if (FScene && FMachineRoot) {
        const TGLSceneUpdateGuard batch(this);
        // Every child of the root goes, with the section nodes and all meshes under them, so every
        // pointer into that tree is reset below.
        FMachineRoot->DeleteChildren();
    }
    FSections = {};
    FMachineMRoot = nullptr;
    FPickedPart = nullptr;
    FScene = nullptr;
    FMachineRoot = nullptr;
    FSceneLinked = false;
}

// ---- the whole model ----------------------------------------------------------------------

void TVMManager::ClearMachine() {
    // A pending load is dropped even when the model is already empty, which LoadMachineBeside
    // relies on.
    DropPendingLoad();
    bool anyPart = false;
    for (int s = 0; s < MachineSectionCount; ++s)
        anyPart = anyPart || !FMachinePartsList.Parts(s).empty();
    if (!anyPart)
        return;
    SetInternalState(vmisClearing, true);
    {
        const TGLSceneUpdateGuard batch(this);
        // Unpicking first keeps the picked pointer and box from referring to a mesh freed below.
        if (FPickedPart)
            SetPickedPart(nullptr);
        FMachineAvailable = false;
        if (Linked())
            FMachineRoot->SetVisible(false);
        for (int s = 0; s < MachineSectionCount; ++s) {
            if (FSections[size_t(s)].Parts)
                FSections[size_t(s)].Parts->SetVisible(false);
            for (const auto& part : FMachinePartsList.Parts(s))
                FreePartMesh(part->Mesh);
        }
        FMachinePartsList.Clear();
        // Clearing as part of a load is not a user change, so it does not mark the model modified.
        if (!HasInternalState(vmisLoading))
            FModified = true;
    }
    SetInternalState(vmisClearing, false);
}

// ---- reading the model ----------------------------------------------------------------

struct TVMManager::TMachineRead {
    // One part as read beside the main thread: its mesh is a plain mesh object, moved into a scene
    // mesh only by ApplyMachine on the main thread.
    struct TPart {
        TMachinePartInfo Info;
        TGLMeshObject Mesh;
        bool Read = false;
        QString Error;
        // A part shown with its edges has them found beside the main thread too.
        bool EdgesFound = false;
        TSharpEdgeEnds Edges;
    };
    // True only when the file had the right root and version and no read or search was given up.
    // Unreadable parts still leave it true and are only skipped.
    bool Ok = false;
    std::array<TMachinePartInfo, MachineSectionCount> Roots;
    std::vector<TPart> Parts; // in file order
};

// Shared by the pool task, its queued callback and the manager, and freed by whichever lets go
// last. Done is only called from TakePendingLoad, so a dropped load never reports.
struct TVMManager::TPendingLoad {
    TVMManager* Owner = nullptr; // main thread only; none once dropped or taken
    TVMLoadedEvent Done;
    std::mutex Lock;
    bool Finished = false;                // under Lock
    std::unique_ptr<TMachineRead> Result; // under Lock
    // Set when the load is dropped: the reading ends at its next step.
    std::atomic<bool> Dropped{false};
};

// Called from a pool thread, so it reaches no manager state. A file that is missing, has another
// root or has another version gives a read with Ok false and no parts, which ApplyMachine turns
// into an empty model.
std::unique_ptr<TVMManager::TMachineRead> TVMManager::ReadMachine(const QString& FileName,
                                                                  const TStopQuery& Stop) {
    auto read = std::make_unique<TMachineRead>();
    const QString folder = QFileInfo(FileName).path();
    const IMementoPtr root = LoadMementoOrCreate(FileName, RootElement);
    int32_t version = 0;
    if (!root || root->GetName() != RootElement || !root->GetInteger(QStringLiteral("version"), version) ||
        version != VMFileVersion)
        return read;
    for (int s = 0; s < MachineSectionCount; ++s) {
        TMachinePartInfo& r = read->Roots[size_t(s)];
        r.PartType = MachineRootType(s);
        const IMementoPtr element = root->GetChild(SectionElements[s]);
        if (!element)
            continue;
        if (HasSlaveOf(s)) {
            QString text;
            if (element->GetString(QStringLiteral("slave_of"), text))
                r.SlaveOf = SlaveOfFromText(text);
            // The axis bit is the section's index minus SectionX, so section Y (index 2) adds
            // TAxisSlave(1).
            if (s <= SectionZ) // an axis section always follows its own axis
                r.SlaveOf |= AxisSlaveBit(TAxisSlave(s - SectionX));
        }
        if (HasDirection(s)) {
            int32_t direction = 0;
            // Only -1 means backward; any other value, or none, means forward.
            r.Direction = element->GetInteger(QStringLiteral("direction"), direction) && direction == -1
                              ? axdr_bw
                              : axdr_fw;
        }
        // Missing coordinates keep the values the root already held.
        element->GetDouble(QStringLiteral("x"), r.X);
        element->GetDouble(QStringLiteral("y"), r.Y);
        element->GetDouble(QStringLiteral("z"), r.Z);

        for (const IMementoPtr& part : element->GetChildren(QStringLiteral("part"))) {
            QString file;
            if (!part->GetString(QStringLiteral("file"), file))
                continue;
            // The file is taken relative to the model file's folder, and SaveMachine writes only
            // the file name.
            const QString path = folder + QLatin1Char('/') + file;
            if (!QFileInfo(path).isFile())
                continue; // a missing mesh leaves the part out
            TMachinePartInfo info;
            info.Init(false);
            info.PartType = MachinePartType(s);
            info.FileName = path;
            part->GetString(QStringLiteral("name"), info.Name);
            part->GetDouble(QStringLiteral("x"), info.X);
            part->GetDouble(QStringLiteral("y"), info.Y);
            part->GetDouble(QStringLiteral("z"), info.Z);
            // Without a color attribute this text is parsed, which gives 0x00800000.
            QString color = QStringLiteral("00000080");
            part->GetString(QStringLiteral("color"), color);
            info.Color = ColorFromText(color);
            double number = 1;
            if (part->GetDouble(QStringLiteral("scale"), number))
                info.Scale = float(number);
            part->GetBoolean(QStringLiteral("visible"), info.Visible);
            number = 25;
            if (part->GetDouble(QStringLiteral("edges_angle"), number))
                info.EdgesAngle = float(number);
            part->GetBoolean(QStringLiteral("edges_visible"), info.EdgesVisible);
            // Parts are only listed here; their meshes are read in the loop below, so the stop
            // query can be asked between two parts.
            read->Parts.push_back(TMachineRead::TPart{std::move(info), {}, false, {}, false, {}});
        }
    }
    // Asked again after a part's read, which fails alike whether given up or unreadable;
    // once it said stop it is not asked again.
    bool stopped = false;
    // stopped is captured by reference and lives as long as this call, which is as long as stop is
    // used.
    const TStopQuery stop = Stop ? TStopQuery([&] { return stopped = stopped || Stop(); }) : TStopQuery();
    for (TMachineRead::TPart& part : read->Parts) {
        if (stop && stop())
            return read;
        // A read given up fails like an unreadable file and leaves an error text.
        part.Read = ReadSTLFile(part.Info.FileName, part.Mesh, &part.Error, stop);
        if (part.Read && part.Mesh.TriangleCount() == 0) {
            part.Read = false;
            part.Error = QStringLiteral("the file holds no triangle");
        }
        // Sharp edges are searched here only for parts shown with edges, and the result is kept
        // with the part.
        if (part.Read && part.Info.EdgesVisible) {
            part.Edges.Angle = part.Info.EdgesAngle;
            part.EdgesFound = FindSharpEdges(part.Mesh, part.Edges.Angle, part.Edges.Ends, stop);
        }
    }
    // A read or search given up leaves its part looking unreadable: not a model to show.
    if (stop && stop())
        return read;
    // Set only after every part was tried without the query saying stop.
    read->Ok = true;
    return read;
}

bool TVMManager::ApplyMachine(TMachineRead& Read) {
    // The loading state keeps ClearMachine from marking the model modified and makes
    // CreatePartMesh record skipped parts.
    SetInternalState(vmisLoading, true);
    // Each load starts a fresh list of parts that were left out, each as "name (file): error".
    FSkippedParts.clear();
    bool ok = false;
    try {
        // The outer try covers clearing; the inner try covers building, so a failure while
        // building clears again below.
        ClearMachine();
        const TGLSceneUpdateGuard batch(this);
        try {
            // An unlinked manager or a failed read gives an empty model and false.
            ok = Linked() && Read.Ok;
            if (ok) {
                for (int s = 0; s < MachineSectionCount; ++s) {
                    TMachinePartInfo& root = *FMachinePartsList.Root(s);
                    // Each root is initialised before its fields are copied, so fields the file
                    // had no place for take Init's values.
                    root.Init(true);
                    const TMachinePartInfo& r = Read.Roots[size_t(s)];
                    root.PartType = r.PartType;
                    root.SlaveOf = r.SlaveOf;
                    root.Direction = r.Direction;
                    root.X = r.X;
                    root.Y = r.Y;
                    root.Z = r.Z;
                }
                for (TMachineRead::TPart& part : Read.Parts) {
                    TMachinePartInfo info = part.Info;
                    if (!part.Read) {
                        qCWarning(lcView3D).noquote()
                            << "machine part" << info.FileName << "left out:" << part.Error;
                        FSkippedParts
                            << QStringLiteral("%1 (%2): %3").arg(info.Name, info.FileName, part.Error);
                    } else if (!InsertPart(info, &part.Mesh, part.EdgesFound ? &part.Edges : nullptr)) {
                        qCWarning(lcView3D).noquote()
                            << "vm.xml: the part" << info.FileName << "did not load";
                    }
                }
                for (int s = 0; s < MachineSectionCount; ++s)
                    UpdateSectionPosition(*FMachinePartsList.Root(s));
                // InsertPart's mesh updates did nothing while FMachineAvailable was false after
                // ClearMachine. UpdateStates sets it first, and only then does UpdateAllPartMeshes
                // apply colours, positions and edges.
                UpdateStates();
                UpdateAllPartMeshes();
            }
        } catch (...) {
            qCWarning(lcView3D).noquote() << "TVMManager::LoadMachine:" << CurrentExceptionText();
            ok = false;
        }
        if (!ok)
            ClearMachine(); // no part read before the failure stays
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::LoadMachine: clearing:" << CurrentExceptionText();
        ok = false;
    }
    SetInternalState(vmisLoading, false);
    return ok;
}

bool TVMManager::LoadMachine(const QString& FileName) {
    // Off the main thread nothing happens and the result is false.
    if (!IsMainThread())
        return false;
    // A slower load under way is dropped, so it can neither overwrite this one nor report.
    DropPendingLoad();
    std::unique_ptr<TMachineRead> read;
    try {
        // Reads on the calling thread with no stop query; a throw gives an empty read, so
        // ApplyMachine clears the model and returns false.
        read = ReadMachine(FileName);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::LoadMachine: reading:" << CurrentExceptionText();
        read = std::make_unique<TMachineRead>();
    }
    return ApplyMachine(*read);
}

void TVMManager::LoadMachineBeside(const QString& FileName, TVMLoadedEvent Done) {
    // Off the main thread nothing happens and Done is not called.
    if (!IsMainThread())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no event loop to queue the result on, so the load runs in
    // place and Done is called before this returns.
    if (!app) {
        const bool ok = LoadMachine(FileName);
        if (Done)
            Done(this, ok);
        return;
    }
    // The model is cleared before the read starts and stays empty until the result is applied.
    ClearMachine(); // drops a load under way too
    auto load = std::make_shared<TPendingLoad>();
    load->Owner = this;
    load->Done = std::move(Done);
    FPendingLoad = load;
    // The task holds its own share of the load, a copy of the file name and the OnLoadStep handler
    // as set at this call.
    QThreadPool::globalInstance()->start([load, FileName, step = OnLoadStep] {
        // Each question first runs the step handler and then answers whether the load was dropped;
        // load and step live in the task for as long as the read runs.
        const TStopQuery stop = [&load, &step] {
            if (step)
                step();
            return load->Dropped.load(std::memory_order_relaxed);
        };
        std::unique_ptr<TMachineRead> read;
        try {
            read = ReadMachine(FileName, stop);
        } catch (...) {
            qCWarning(lcView3D).noquote() << "TVMManager: reading the machine:" << CurrentExceptionText();
            read = std::make_unique<TMachineRead>();
        }
        {
            // The result and Finished are written together under the lock, so a waiter that sees
            // Finished also finds the result.
            const std::lock_guard lock(load->Lock);
            load->Result = std::move(read);
            load->Finished = true;
        }
        // Wakes a FinishPendingLoad that is waiting on the main thread, which then applies the
        // result before the queued call below.
        WakeMainThreadWaiters();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [load] {
                    // Runs on the main thread; a load that was dropped or already taken has no
                    // owner and is ignored.
                    if (load->Owner)
                        load->Owner->TakePendingLoad(load);
                },
                Qt::QueuedConnection);
    });
}

void TVMManager::TakePendingLoad(const std::shared_ptr<TPendingLoad>& Load) {
    // A load that is no longer the current one, or that has not finished, is left alone.
    if (!Load || FPendingLoad != Load)
        return;
    std::unique_ptr<TMachineRead> read;
    {
        const std::lock_guard lock(Load->Lock);
        if (!Load->Finished)
            return;
        read = std::move(Load->Result);
    }
    // The load is detached before it is applied, so the queued callback or a nested
    // FinishPendingLoad finds nothing left to take.
    FPendingLoad.reset();
    Load->Owner = nullptr;
    // A missing result reports false to Done like a failed apply.
    const bool ok = read && ApplyMachine(*read);
    if (Load->Done)
        Load->Done(this, ok);
}

void TVMManager::FinishPendingLoad() {
    // The copy keeps the load alive while the wait serves hand-overs, which can run code that
    // drops it.
    const std::shared_ptr<TPendingLoad> load = FPendingLoad;
    if (!load)
        return;
    // Blocks the main thread until the pool task has finished, while still serving its hand-overs,
    // so edits and saves act on the loaded model.
    ServeMainThreadHandOversUntil([&load] {
        const std::lock_guard lock(load->Lock);
        return load->Finished;
    });
    TakePendingLoad(load);
}

void TVMManager::DropPendingLoad() {
    if (FPendingLoad) {
        // The owner is cleared, so the queued callback does nothing and Done is never called for a
        // dropped load.
        FPendingLoad->Owner = nullptr;
        // The pool's threads are waited for when the program ends: a load of a large part
        // must not hold the close for its seconds or minutes.
        FPendingLoad->Dropped.store(true, std::memory_order_relaxed);
    }
    FPendingLoad.reset();
}

bool TVMManager::SaveMachine(const QString& FileName) {
    // Waits for a pending load, so the model saved is the one being loaded.
    FinishPendingLoad();
    try {
        const IMementoPtr root = CreateMemento(RootElement);
        if (!root)
            return false;
        root->PutInteger(QStringLiteral("version"), VMFileVersion);
        // Every section is written, even one without parts, in the order ReadMachine searches
        // them.
        for (int s = 0; s < MachineSectionCount; ++s) {
            const IMementoPtr element = root->CreateChild(SectionElements[s]);
            if (!element)
                return false;
            const TMachinePartInfo& r = std::as_const(FMachinePartsList).Root(s);
            if (HasSlaveOf(s))
                element->PutString(QStringLiteral("slave_of"), SlaveOfText(r.SlaveOf));
            if (HasDirection(s))
                element->PutInteger(QStringLiteral("direction"), r.Direction == axdr_bw ? -1 : 0);
            element->PutDouble(QStringLiteral("x"), r.X);
            element->PutDouble(QStringLiteral("y"), r.Y);
            element->PutDouble(QStringLiteral("z"), r.Z);
            const TMachinePartType type = MachinePartType(s);
            for (int i = 0; i < FMachinePartsList.GetCount(type); ++i) {
                const TMachinePartInfo p = FMachinePartsList.GetParts(type, i);
                const IMementoPtr part = element->CreateChild(QStringLiteral("part"));
                if (!part)
                    return false;
                // Only the file name is stored, so the meshes are expected in the folder of the
                // saved file.
                part->PutString(QStringLiteral("file"), QFileInfo(p.FileName).fileName());
                part->PutString(QStringLiteral("name"), p.Name);
                part->PutDouble(QStringLiteral("x"), p.X);
                part->PutDouble(QStringLiteral("y"), p.Y);
                part->PutDouble(QStringLiteral("z"), p.Z);
                part->PutString(QStringLiteral("color"), ColorText(p.Color));
                // Scale and edge angle are floats; FloatForText keeps their short decimal form in
                // the file.
                part->PutDouble(QStringLiteral("scale"), FloatForText(p.Scale));
                part->PutBoolean(QStringLiteral("visible"), p.Visible);
                part->PutDouble(QStringLiteral("edges_angle"), FloatForText(p.EdgesAngle));
                part->PutBoolean(QStringLiteral("edges_visible"), p.EdgesVisible);
            }
        }
        // Written whole to a temporary file and renamed over the old one.
        if (!SaveMementoToFile(root, FileName))
            return false;
        // The modified mark is cleared only after the file was written; every early false leaves
        // it as it was.
        FModified = false;
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::SaveMachine:" << CurrentExceptionText();
        return false;
    }
}

// ---- parts and their meshes -----------------------------------------------------------------

TGLFreeFormSharpEdges* TVMManager::CreatePartMesh(const TMachinePartInfo& Info, TGLMeshObject* Mesh,
                                                  TSharpEdgeEnds* Edges) {
    // No mesh is made when the manager is unlinked, when the type is a root, or when the section
    // has no parts holder.
    const int section = MachineSectionOf(Info.PartType);
    if (!Linked() || !IsMachinePartType(Info.PartType) || !FSections[size_t(section)].Parts)
        return nullptr;
    auto* mesh = FSections[size_t(section)].Parts->AddNewChild<TGLFreeFormSharpEdges>(
        QFileInfo(Info.FileName).completeBaseName());
    try {
        mesh->SetScale(Info.Scale, Info.Scale, Info.Scale);
        QString error;
        bool loaded = true;
        // A mesh handed in is moved into the scene mesh together with any edges found for it;
        // otherwise the file is read on this thread.
        if (Mesh)
            mesh->SetMesh(std::move(*Mesh), Edges);
        else
            loaded = mesh->LoadFromFile(Info.FileName, &error);
        // A read that failed or gave no mesh object removes the node again. During a load the part
        // is also listed as skipped.
        if (!loaded || mesh->MeshObjects().empty()) {
            qCWarning(lcView3D).noquote() << "machine part" << Info.FileName << "left out:" << error;
            if (HasInternalState(vmisLoading))
                FSkippedParts << QStringLiteral("%1 (%2): %3").arg(Info.Name, Info.FileName, error);
            FreePartMesh(mesh);
            return nullptr;
        }
        mesh->SetEdgesAngle(Info.EdgesAngle);
        mesh->SetEdgesColor(TGLColor{0, 0, 0, 1});
        mesh->SetEdgesSize(1);
        mesh->SetEdgesVisible(Info.EdgesVisible);
        TGLMaterial material = mesh->Material();
        material.FaceCulling = fcNoCull;
        material.BlendingMode = bmOpaque;
        SetFaceColors(material, Info.Color);
        mesh->SetMaterial(material);
        // The raw position is set here; UpdatePartMesh later applies the kinematics' offsets
        // through PartPosition.
        mesh->SetPosition(float(Info.X), float(Info.Y), float(Info.Z));
        mesh->SetVisible(Info.Visible);
        return mesh;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::CreatePartMesh:" << CurrentExceptionText();
        FreePartMesh(mesh);
        return nullptr;
    }
}

void TVMManager::FreePartMesh(TGLFreeFormSharpEdges* Mesh) {
    // Deleting through the parent removes the node from the scene tree; a null mesh or one without
    // a parent is left alone.
    if (Mesh && Mesh->Parent())
        Mesh->Parent()->DeleteChild(Mesh);
}

// Info is updated in place with the mesh and a default name, so the caller sees the new scene
// mesh, as PartMoveTo needs.
bool TVMManager::InsertPart(TMachinePartInfo& Info, TGLMeshObject* Mesh, TSharpEdgeEnds* Edges) {
    TGLFreeFormSharpEdges* mesh = CreatePartMesh(Info, Mesh, Edges);
    if (!mesh)
        return false;
    try {
        Info.Mesh = mesh;
        if (Info.Name.isEmpty())
            Info.Name = QFileInfo(Info.FileName).completeBaseName();
        const int index = FMachinePartsList.Add(Info);
        // A part the list refuses is not kept in the scene either.
        if (index < 0) {
            FreePartMesh(mesh);
            Info.Mesh = nullptr;
            return false;
        }
        // The index returned by Add counts within the part's own section.
        UpdatePartMesh(*FMachinePartsList.Parts(MachineSectionOf(Info.PartType))[size_t(index)]);
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::InsertPart:" << CurrentExceptionText();
        // On a throw, both the list entry and the scene mesh are removed.
        if (PMachinePartInfo listed = FMachinePartsList.Find(mesh))
            FMachinePartsList.Delete(listed->PartUID);
        FreePartMesh(mesh);
        Info.Mesh = nullptr;
        return false;
    }
}

void TVMManager::UpdatePartMesh(TMachinePartInfo& Info) {
    // Does nothing while the machine is unavailable, so updates made during a load wait for
    // UpdateAllPartMeshes.
    if (!Linked() || !FMachineAvailable || !Info.Mesh || !IsMachinePartType(Info.PartType))
        return;
    try {
        TGLFreeFormSharpEdges* mesh = Info.Mesh;
        TGLMaterial material = mesh->Material();
        SetFaceColors(material, Info.Color);
        material.PolygonMode = FPolygonMode;
        mesh->SetMaterial(material);
        const QVector3D scale(Info.Scale, Info.Scale, Info.Scale);
        // A change of scale marks the edges for a new search.
        if (mesh->Scale() != scale) {
            mesh->SetScale(scale);
            Info.MeshEdgesChanged = true;
        }
        mesh->SetPosition(PartPosition(Info, FKinematicsInfo));
        mesh->SetVisible(Info.Visible);
        // Turning edges off and on with the angle set in between makes the mesh search them again.
        if (!Info.EdgesVisible) {
            mesh->SetEdgesVisible(false);
        } else if (Info.MeshEdgesChanged || !mesh->EdgesVisible()) {
            // Edges live in the mesh's own coordinates: they are found again only when the
            // angle changed or they are out of date (hidden, the angle only marks them).
            mesh->SetEdgesVisible(false);
            mesh->SetEdgesAngle(Info.EdgesAngle);
            mesh->SetEdgesVisible(true);
        }
        // The mark is cleared whether or not the edges were searched.
        Info.MeshEdgesChanged = false;
        // SetMaterial above replaced the diffuse alpha, so the machine's transparency is applied
        // again to every mesh.
        ApplyTransparency(FMachineTransparency, true);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::UpdatePartMesh:" << CurrentExceptionText();
    }
}

void TVMManager::UpdateSectionPosition(const TMachinePartInfo& Root) {
    const int section = MachineSectionOf(Root.PartType);
    // Only roots move a whole section: all of that section's parts move with its holder.
    if (!IsMachineRootType(Root.PartType) || !Linked() || !FSections[size_t(section)].Parts)
        return;
    const TGLSceneUpdateGuard batch(this);
    FSections[size_t(section)].Parts->SetPosition(float(Root.X), float(Root.Y), float(Root.Z));
}

void TVMManager::ApplyTransparency(int Value, bool Force) {
    // Values are kept to 0 to 100, so 150 acts as 100.
    Value = std::clamp(Value, 0, 100);
    if (!Force && Value == FMachineTransparency)
        return;
    const TGLSceneUpdateGuard batch(this);
    // The value is stored even with no machine, for the next forced apply.
    FMachineTransparency = Value;
    if (!FMachineAvailable)
        return;
    for (const TSection& section : FSections) {
        if (!section.Parts)
            continue;
        for (int i = 0; i < section.Parts->ChildCount(); ++i) {
            auto* mesh = dynamic_cast<TGLFreeFormSharpEdges*>(section.Parts->Child(i));
            if (!mesh)
                continue; // the box
            if (mesh->EdgesVisible() && mesh->EdgesCount() > 0)
                mesh->SetEdgesAlpha(Value <= 10 ? float(Value) / 10 : 1.0f);
            TGLMaterial material = mesh->Material();
            // Example: 40 gives face alpha 0.4 with blending, while 100 gives alpha 1 and opaque
            // drawing.
            const float alpha = Value == 100 ? 1.0f : float(Value) / 100;
            material.BlendingMode = Value == 100 ? bmOpaque : bmTransparency;
            material.FrontProperties.Diffuse.A = alpha;
            material.BackProperties.Diffuse.A = alpha;
            mesh->SetMaterial(material);
        }
    }
}

void TVMManager::UpdateStates() {
    const TGLSceneUpdateGuard batch(this);
    FMachineAvailable = false;
    // The machine counts as available as soon as any section holds a part.
    for (int s = 0; s < MachineSectionCount; ++s)
        FMachineAvailable = FMachineAvailable || !FMachinePartsList.Parts(s).empty();
    if (Linked())
        FMachineRoot->SetVisible(FMachineAvailable);
    if (FMachineAvailable)
        ApplyTransparency(FMachineTransparency, true);
    // Each parts holder, and so its box, is shown only while its section holds a part.
    for (int s = 0; s < MachineSectionCount; ++s)
        if (FSections[size_t(s)].Parts)
            FSections[size_t(s)].Parts->SetVisible(!FMachinePartsList.Parts(s).empty());
}

void TVMManager::UpdateAllPartMeshes() {
    const TGLSceneUpdateGuard batch(this);
    for (int s = 0; s < MachineSectionCount; ++s)
        for (const auto& part : FMachinePartsList.Parts(s))
            UpdatePartMesh(*part);
}

// ---- editing ---------------------------------------------------------------------------------

bool TVMManager::PartAdd(TMachinePartType PartType, const QString& FileName, TGLMeshObject* Mesh) {
    // A pending load is finished first, so the new part lands in the loaded model and is not
    // cleared by it.
    FinishPendingLoad();
    if (!IsMachinePartType(PartType))
        return false;
    try {
        const TGLSceneUpdateGuard batch(this);
        TMachinePartInfo info;
        info.Init(false);
        info.PartType = PartType;
        info.FileName = FileName;
        info.Visible = true;
        // A mesh without a triangle is no mesh: the file's own read says why.
        if (!InsertPart(info, Mesh && Mesh->TriangleCount() > 0 ? Mesh : nullptr))
            return false;
        // Counting after the insert: the model was empty before, so this is its first part.
        int parts = 0;
        for (int s = 0; s < MachineSectionCount; ++s)
            parts += int(FMachinePartsList.Parts(s).size());
        if (parts == 1) {
            FMachineTransparency = 100; // the first part shows the machine fully
            // A successful insert means the manager is linked, so the root exists.
            FMachineRoot->SetVisible(true);
        }
        FModified = true;
        UpdateStates();
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::PartAdd:" << CurrentExceptionText();
        return false;
    }
}

bool TVMManager::PartDelete(const QUuid& UID) {
    FinishPendingLoad();
    try {
        const PMachinePartInfo part = FMachinePartsList.Find(UID);
        // Roots cannot be deleted; only part records can.
        if (!part || !IsMachinePartType(part->PartType))
            return false;
        const TGLSceneUpdateGuard batch(this);
        TGLFreeFormSharpEdges* mesh = part->Mesh;
        // Unpicking first hides the box and keeps the picked pointer from surviving the freed
        // mesh.
        if (mesh && mesh == FPickedPart)
            SetPickedPart(nullptr);
        // The mesh is freed before the record goes, while the record still holds it.
        FreePartMesh(mesh);
        if (!FMachinePartsList.Delete(UID))
            return false;
        FModified = true;
        UpdateStates();
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::PartDelete:" << CurrentExceptionText();
        return false;
    }
}

bool TVMManager::PartModify(const TMachinePartInfo& PartInfo) {
    FinishPendingLoad();
    try {
        const PMachinePartInfo record = FMachinePartsList.Find(PartInfo.PartUID);
        if (!record)
            return false;
        const TGLSceneUpdateGuard batch(this);
        bool changed = false;
        // Assigns only differing values and notes that something changed.
        const auto copy = [&changed](auto& Field, const auto& Value) {
            if (!(Field == Value)) {
                Field = Value;
                changed = true;
            }
        };
        // The record's type decides which fields are taken; PartInfo.PartType itself is never
        // copied, which PartMoveTo handles.
        const TMachinePartType type = record->PartType;
        copy(record->X, PartInfo.X);
        copy(record->Y, PartInfo.Y);
        copy(record->Z, PartInfo.Z);
        if (type == mptp_AxisXRoot || type == mptp_AxisYRoot || type == mptp_AxisZRoot ||
            type == mptp_MasterRoot)
            copy(record->SlaveOf, PartInfo.SlaveOf);
        if (type == mptp_AxisXRoot || type == mptp_AxisYRoot || type == mptp_AxisZRoot)
            copy(record->Direction, PartInfo.Direction);
        if (IsMachinePartType(type)) {
            copy(record->Name, PartInfo.Name);
            copy(record->Color, PartInfo.Color);
            copy(record->Scale, PartInfo.Scale);
            copy(record->Visible, PartInfo.Visible);
            // Edge fields are tracked apart from the rest: a new colour alone leaves
            // MeshEdgesChanged as it was, and a new angle or edge visibility sets it.
            const bool edgesBefore = changed;
            changed = false;
            copy(record->EdgesAngle, PartInfo.EdgesAngle);
            copy(record->EdgesVisible, PartInfo.EdgesVisible);
            if (changed)
                record->MeshEdgesChanged = true;
            changed = changed || edgesBefore;
        }
        if (changed)
            FModified = true;
        // Roots move their section and parts update their mesh; both run even when nothing
        // changed, and the call returns true.
        if (IsMachineRootType(type))
            UpdateSectionPosition(*record);
        else
            UpdatePartMesh(*record);
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::PartModify:" << CurrentExceptionText();
        return false;
    }
}

bool TVMManager::PartMoveTo(TMachinePartType PartType, const QUuid& UID) {
    FinishPendingLoad();
    try {
        // A root type is taken as the part type that follows it in the enumeration.
        const TMachinePartType target =
            IsMachineRootType(PartType) ? TMachinePartType(PartType + 1) : PartType;
        if (!IsMachinePartType(target))
            return false;
        const PMachinePartInfo part = FMachinePartsList.Find(UID);
        if (!part || !IsMachinePartType(part->PartType) || part->PartType == target)
            return false;
        const TGLSceneUpdateGuard batch(this);
        // The copy gets no mesh, so InsertPart reads its file again into the new section.
        TMachinePartInfo moved = *part;
        moved.PartType = target;
        moved.Mesh = nullptr;
        // The copy first: its mesh is read again and may fail, and then the part stays.
        if (!InsertPart(moved))
            return false;
        // When the original cannot be removed, the copy is removed again so the part does not
        // exist twice.
        if (!PartDelete(UID)) {
            if (const PMachinePartInfo inserted = FMachinePartsList.Find(moved.Mesh))
                PartDelete(inserted->PartUID);
            return false;
        }
        FModified = true;
        UpdateStates();
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::PartMoveTo:" << CurrentExceptionText();
        return false;
    }
}

bool TVMManager::PartReplaceMesh(const QUuid& UID, const QString& FileName, TGLMeshObject* Mesh) {
    FinishPendingLoad();
    try {
        const PMachinePartInfo part = FMachinePartsList.Find(UID);
        if (!part || !IsMachinePartType(part->PartType) || !part->Mesh)
            return false;
        const TGLSceneUpdateGuard batch(this);
        // The mesh reads the file into a fresh mesh object and takes it only when it
        // loads, so a failure keeps the old file name and mesh.
        QString error;
        // An empty mesh is ignored and the file is read instead. SetMesh gets no edges, so the
        // edges are searched again below.
        if (Mesh && Mesh->TriangleCount() > 0) {
            part->Mesh->SetMesh(std::move(*Mesh));
        } else if (!part->Mesh->LoadFromFile(FileName, &error)) {
            qCWarning(lcView3D).noquote() << "machine part" << FileName << ":" << error;
            return false;
        }
        part->FileName = FileName;
        // SetPickedPart ignores an unchanged value, so the part is unpicked and picked again to
        // rebuild its box around the new extents.
        if (FPickedPart == part->Mesh) { // the box follows the new mesh
            TGLFreeFormSharpEdges* picked = FPickedPart;
            SetPickedPart(nullptr);
            SetPickedPart(picked);
        }
        part->MeshEdgesChanged = true;
        UpdatePartMesh(*part);
        FModified = true;
        UpdateStates();
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::PartReplaceMesh:" << CurrentExceptionText();
        return false;
    }
}

// ---- view properties -------------------------------------------------------------------------

void TVMManager::ZoomToFit() {
    if (Linked())
        FScene->ZoomToFit(glzm_ISO_1);
}

void TVMManager::SetKinematicsInfo(const TGLSceneKinematicsInfo& Value) {
    try {
        // Equal kinematics change nothing and touch no mesh.
        if (Value.IsEqualTo(FKinematicsInfo))
            return;
        FKinematicsInfo = Value;
        const TGLSceneUpdateGuard batch(this);
        // Only master and slave parts depend on the kinematics in PartPosition.
        for (const int s : {SectionMaster, SectionSlave})
            for (const auto& part : FMachinePartsList.Parts(s))
                UpdatePartMesh(*part);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::SetKinematicsInfo:" << CurrentExceptionText();
    }
}

bool TVMManager::MachineVisible() const {
    // False whenever unlinked.
    return FMachineRoot && FMachineRoot->Visible();
}

void TVMManager::SetMachineVisible(bool Value) {
    // Ignored while no part exists, so an empty machine stays hidden.
    if (FMachineAvailable && FMachineRoot)
        FMachineRoot->SetVisible(Value);
}

void TVMManager::SetPolygonMode(TGLPolygonMode Value) {
    if (Value == FPolygonMode)
        return;
    FPolygonMode = Value;
    // The polygon mode is part of each material, so every part is updated.
    UpdateAllPartMeshes();
}

void TVMManager::SetPickedPart(TGLBaseSceneObject* Value) {
    // Without a scene, or for the same object, nothing changes and no event is sent.
    if (!FScene || Value == FPickedPart)
        return;
    try {
        {
            const TGLSceneUpdateGuard batch(this);
            auto* mesh = dynamic_cast<TGLFreeFormSharpEdges*>(Value);
            int pickedSection = -1;
            // Only a mesh sitting directly in a section's parts holder can be picked; any other
            // object picks nothing.
            for (int s = 0; mesh && s < MachineSectionCount; ++s)
                if (FSections[size_t(s)].Parts && mesh->Parent() == FSections[size_t(s)].Parts)
                    pickedSection = s;
            FPickedPart = pickedSection >= 0 ? mesh : nullptr;
            const bool boxes = std::all_of(FSections.begin(), FSections.end(),
                                           [](const TSection& S) { return S.Box != nullptr; });
            if (boxes) {
                for (int s = 0; s < MachineSectionCount; ++s)
                    FSections[size_t(s)].Box->SetVisible(FPickedPart && s == pickedSection);
                QVector3D lo, hi;
                if (FPickedPart && FPickedPart->MeshExtents(lo, hi)) {
                    // The extents are in the mesh's own units, so the part's scale is applied
                    // before the box is placed at its position.
                    lo *= FPickedPart->Scale();
                    hi *= FPickedPart->Scale();
                    TGLLines* box = FSections[size_t(pickedSection)].Box;
                    box->SetPosition(FPickedPart->Position());
                    box->DeleteNodes();
                    // The twelve edges of the box between the corners, corner i having
                    // bit 0 for X, bit 1 for Y and bit 2 for Z at the high side.
                    const auto corner = [&](int I) {
                        return QVector3D(I & 1 ? hi.x() : lo.x(), I & 2 ? hi.y() : lo.y(),
                                         I & 4 ? hi.z() : lo.z());
                    };
                    // Each corner joins the corners that differ in one bit it lacks: corner 0
                    // links to 1, 2 and 4, corner 7 to none, and 8 corners times 3 bits over 2
                    // gives 12 edges.
                    for (int i = 0; i < 8; ++i)
                        for (const int bit : {1, 2, 4})
                            if (!(i & bit)) {
                                box->AddNode(corner(i));
                                box->AddNode(corner(i | bit));
                            }
                }
            }
        }
        // The event is sent after the batch closes, with an empty id when nothing is picked.
        QUuid uid;
        if (const PMachinePartInfo part = FMachinePartsList.Find(FPickedPart))
            uid = part->PartUID;
        if (OnPickedPartChange)
            OnPickedPartChange(this, uid);
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TVMManager::SetPickedPart:" << CurrentExceptionText();
    }
}
