/*
 * Keeps the machine model's records: each section's single root is held by value in FRoots, and
 * its parts are held as heap records in FParts, both indexed by MachineSectionOf of the record's
 * type. Find and Delete walk sections 0 to 5 in order, so the first match in that order wins.
 * Clear and the destructor reset the roots and release the parts, but they never touch the scene
 * meshes that records point to.
 */
#include "osVMManagerTypes.h"

#include "osView3DLog.h"

void TMachinePartInfo::Init(bool KeepValidUID) {
    // The identifier is saved before the reset, because assigning a default record nulls PartUID.
    // A null identifier is replaced even when KeepValidUID asks to keep it.
    const QUuid uid = KeepValidUID && !PartUID.isNull() ? PartUID : QUuid::createUuid();
    *this = TMachinePartInfo{};
    PartUID = uid;
}

void TMachinePartInfo::Free() {
    *this = TMachinePartInfo{};
}

TMachinePartsList::TMachinePartsList() {
    for (int s = 0; s < MachineSectionCount; ++s) {
        // Each root starts with a fresh identifier and its section's root type (section 2 gets
        // type 5, the Y root), so Find(UID) can reach roots from construction on.
        FRoots[size_t(s)].Init(false);
        FRoots[size_t(s)].PartType = MachineRootType(s);
    }
}

TMachinePartsList::~TMachinePartsList() {
    Clear();
    for (TMachinePartInfo& root : FRoots)
        root.Free();
}

int TMachinePartsList::Add(const TMachinePartInfo& PartInfo) {
    const int section = MachineSectionOf(PartInfo.PartType);
    if (section < 0)
        return -1;
    // A root type never appends. Only the position and axis links of the section's one root are
    // overwritten; its identifier, name and styling stay, and 0 is answered.
    if (IsMachineRootType(PartInfo.PartType)) {
        TMachinePartInfo& root = FRoots[size_t(section)];
        root.X = PartInfo.X;
        root.Y = PartInfo.Y;
        root.Z = PartInfo.Z;
        root.SlaveOf = PartInfo.SlaveOf;
        root.Direction = PartInfo.Direction;
        return 0;
    }
    try {
        auto part = std::make_unique<TMachinePartInfo>();
        part->Init(false);
        // Assign copies every field, PartUID included, so the fresh identifier is saved and
        // restored. Adding the same record twice therefore gives two parts with distinct
        // identifiers.
        const QUuid uid = part->PartUID;
        part->Assign(PartInfo);
        part->PartUID = uid; // every added part gets an identifier of its own
        // Axis links belong to roots only, so a part never carries them.
        part->SlaveOf = {};
        part->Direction = axdr_fw;
        auto& parts = FParts[size_t(section)];
        parts.push_back(std::move(part));
        // The new part's index, e.g. 2 for the third part of its section.
        return int(parts.size()) - 1;
    } catch (...) {
        // A failed allocation or append is logged and answers -1.
        qCWarning(lcView3D).noquote() << "TMachinePartsList::Add:" << CurrentExceptionText();
        return -1;
    }
}

void TMachinePartsList::Clear() {
    for (int s = 0; s < MachineSectionCount; ++s) {
        // Init(true) keeps each root's identifier across clears, so a root UID held elsewhere
        // stays findable. The type is set again because Init resets it to undefined.
        FRoots[size_t(s)].Init(true);
        FRoots[size_t(s)].PartType = MachineRootType(s);
        for (auto& part : FParts[size_t(s)])
            part->Free();
        FParts[size_t(s)].clear();
    }
}

bool TMachinePartsList::Delete(const QUuid& UID) {
    try {
        for (auto& parts : FParts)
            for (auto it = parts.begin(); it != parts.end(); ++it)
                if ((*it)->PartUID == UID) {
                    (*it)->Free();
                    // Erase invalidates the iterator, so the loop returns at once. Later records
                    // with the same identifier stay, and roots are never searched.
                    parts.erase(it);
                    return true;
                }
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TMachinePartsList::Delete:" << CurrentExceptionText();
    }
    return false;
}

PMachinePartInfo TMachinePartsList::Find(const TGLFreeFormSharpEdges* Mesh) {
    // Parts without a mesh hold null and would otherwise match a null argument.
    if (!Mesh)
        return nullptr;
    for (auto& parts : FParts)
        for (auto& part : parts)
            if (part->Mesh == Mesh)
                return part.get();
    return nullptr;
}

PMachinePartInfo TMachinePartsList::Find(const QUuid& UID) {
    for (TMachinePartInfo& root : FRoots)
        if (root.PartUID == UID)
            return &root;
    for (auto& parts : FParts)
        for (auto& part : parts)
            if (part->PartUID == UID)
                return part.get();
    return nullptr;
}

PMachinePartInfo TMachinePartsList::Find(const QString& Name) {
    for (auto& parts : FParts)
        for (auto& part : parts)
            if (part->Name == Name)
                return part.get();
    return nullptr;
}

int TMachinePartsList::GetCount(TMachinePartType PartType) const {
    const int section = MachineSectionOf(PartType);
    if (section < 0)
        return 0;
    // A root type always counts 1.
    return IsMachineRootType(PartType) ? 1 : int(FParts[size_t(section)].size());
}

TMachinePartInfo TMachinePartsList::GetParts(TMachinePartType PartType, int Index) const {
    const int section = MachineSectionOf(PartType);
    if (section >= 0) {
        if (IsMachineRootType(PartType))
            return FRoots[size_t(section)];
        const auto& parts = FParts[size_t(section)];
        if (Index >= 0 && size_t(Index) < parts.size())
            return *parts[size_t(Index)];
    }
    // On a miss, the caller gets a default record with a new identifier and an undefined type, so
    // PartType tells a miss apart.
    TMachinePartInfo fresh;
    fresh.Init(false);
    return fresh;
}
