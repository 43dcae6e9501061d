/*
 * Checks TMachinePartsList and TMachinePartInfo with gtest cases that each build their own list,
 * so no state passes between tests. A new list holds one record per root type and no ordinary
 * parts. Add copies a record into the section for its type. Find and Delete look parts up by name,
 * identifier or mesh pointer, and GetParts returns copies, with a default record when the type or
 * index has no entry. The last case checks Init and Free on a single record.
 */
#include "osVMManagerTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Init(false) resets the record to its defaults with a newly made identifier before the type and
// name are set.
TMachinePartInfo PartOf(TMachinePartType Type, const char* Name) {
    TMachinePartInfo info;
    info.Init(false);
    info.PartType = Type;
    info.Name = QString::fromLatin1(Name);
    return info;
}

TEST(MachinePartsList, StartsWithSixDistinctRootsAndNoParts) {
    TMachinePartsList list;
    std::set<QString> uids;
    // Walks every type value from mptp_Undefined to mptp_Slave: each root type must hold exactly
    // one record and every other type none.
    for (int t = mptp_Undefined; t <= mptp_Slave; ++t) {
        const auto type = TMachinePartType(t);
        const int expected = IsMachineRootType(type) ? 1 : 0;
        EXPECT_EQ(list.GetCount(type), expected) << t;
        if (IsMachineRootType(type)) {
            const TMachinePartInfo root = list.GetParts(type, 0);
            EXPECT_EQ(root.PartType, type);
            EXPECT_FALSE(root.PartUID.isNull());
            uids.insert(root.PartUID.toString());
        }
    }
    // Six distinct identifier strings means no two roots share an identifier.
    EXPECT_EQ(uids.size(), 6u);
    // Type value 13 lies past mptp_Slave and must count as empty.
    EXPECT_EQ(list.GetCount(TMachinePartType(13)), 0);
}

TEST(MachinePartsList, AddedPartsGetAnIdentifierOfTheirOwnAndNoAxisLinks) {
    TMachinePartsList list;
    TMachinePartInfo source = PartOf(mptp_AxisY, "carriage");
    source.SlaveOf = AxisSlaveBit(axsl_Z);
    source.Direction = axdr_bw;
    source.Color = 0x112233;
    // The pointer only gives a non-null address to compare, so the cast target is never
    // dereferenced.
    source.Mesh = reinterpret_cast<TGLFreeFormSharpEdges*>(&source); // any address: never used
    source.MeshEdgesChanged = true;
    // Add returns the index within the section for that type: the first AxisY part gets 0, the
    // next 1.
    EXPECT_EQ(list.Add(source), 0);
    EXPECT_EQ(list.Add(PartOf(mptp_AxisY, "second")), 1);
    const TMachinePartInfo listed = list.GetParts(mptp_AxisY, 0);
    EXPECT_NE(listed.PartUID, source.PartUID);
    EXPECT_FALSE(listed.PartUID.isNull());
    // An added part loses its SlaveOf links and its Direction goes back to forward, while name,
    // color, mesh and the edge flag are kept.
    EXPECT_EQ(listed.SlaveOf, 0);
    EXPECT_EQ(listed.Direction, axdr_fw);
    EXPECT_EQ(listed.Name, "carriage");
    EXPECT_EQ(listed.Color, 0x112233);
    EXPECT_EQ(listed.Mesh, source.Mesh);
    EXPECT_TRUE(listed.MeshEdgesChanged);
    EXPECT_EQ(list.Find(source.Mesh), list.Find(listed.PartUID));
    // An undefined type and a type past the enum range are both refused with -1.
    EXPECT_EQ(list.Add(PartOf(mptp_Undefined, "x")), -1);
    EXPECT_EQ(list.Add(PartOf(TMachinePartType(13), "x")), -1);
}

TEST(MachinePartsList, AddingARootSetsOnlyItsPlaceAndLinks) {
    TMachinePartsList list;
    const TMachinePartInfo before = *list.AxisZRoot();
    TMachinePartInfo source = PartOf(mptp_AxisZRoot, "new name");
    source.X = 1;
    source.Y = 2;
    source.Z = 3;
    source.Color = 0xFF;
    source.SlaveOf = AxisSlaveBit(axsl_X);
    source.Direction = axdr_bw;
    // A root is updated in place rather than appended: position, SlaveOf and Direction are taken,
    // while identifier, name and color stay and no AxisZ part appears.
    EXPECT_EQ(list.Add(source), 0);
    const TMachinePartInfo& root = *list.AxisZRoot();
    EXPECT_EQ(root.PartUID, before.PartUID);
    EXPECT_EQ(root.Name, before.Name);
    EXPECT_EQ(root.Color, before.Color);
    EXPECT_EQ(root.X, 1);
    EXPECT_EQ(root.Z, 3);
    EXPECT_EQ(root.SlaveOf, AxisSlaveBit(axsl_X));
    EXPECT_EQ(root.Direction, axdr_bw);
    EXPECT_EQ(list.GetCount(mptp_AxisZ), 0);

    // Clear resets position and links on the roots but keeps their identifiers and types.
    list.Clear();
    EXPECT_EQ(list.AxisZRoot()->PartUID, before.PartUID) << "Clear keeps the roots' identifiers";
    EXPECT_EQ(list.AxisZRoot()->X, 0);
    EXPECT_EQ(list.AxisZRoot()->SlaveOf, 0);
    EXPECT_EQ(list.AxisZRoot()->PartType, mptp_AxisZRoot);
}

TEST(MachinePartsList, FindAndDeleteSearchPartsInSectionOrder) {
    TMachinePartsList list;
    list.Add(PartOf(mptp_Slave, "Arm"));
    list.Add(PartOf(mptp_Fixed, "Arm"));
    list.Add(PartOf(mptp_Fixed, "arm"));
    // "Arm" is stored as both a Slave and a Fixed part, and Find must return the Fixed one.
    const PMachinePartInfo found = list.Find(QStringLiteral("Arm"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->PartType, mptp_Fixed) << "fixed comes before slave";
    EXPECT_EQ(list.Find(QStringLiteral("arm"))->PartUID, list.GetParts(mptp_Fixed, 1).PartUID);
    EXPECT_EQ(list.Find(QStringLiteral("ARM")), nullptr) << "names differ by case";
    // Changing the name through the returned pointer edits the stored root itself.
    list.FixedRoot()->Name = QStringLiteral("root name");
    EXPECT_EQ(list.Find(QStringLiteral("root name")), nullptr) << "roots are not found by name";
    EXPECT_EQ(list.Find(list.MasterRoot()->PartUID), list.MasterRoot());
    EXPECT_EQ(list.Find(QUuid::createUuid()), nullptr);
    EXPECT_EQ(list.Find(static_cast<const TGLFreeFormSharpEdges*>(nullptr)), nullptr);

    const QUuid masterRoot = list.MasterRoot()->PartUID;
    // A root cannot be deleted, and deleting an ordinary part twice gives true and then false.
    EXPECT_FALSE(list.Delete(masterRoot));
    EXPECT_EQ(list.MasterRoot()->PartUID, masterRoot);
    const QUuid slave = list.GetParts(mptp_Slave, 0).PartUID;
    EXPECT_TRUE(list.Delete(slave));
    EXPECT_FALSE(list.Delete(slave));
    EXPECT_EQ(list.GetCount(mptp_Slave), 0);
    EXPECT_EQ(list.GetCount(mptp_Fixed), 2);
}

TEST(MachinePartsList, OutOfRangeGivesAFreshDefaultRecord) {
    TMachinePartsList list;
    list.Add(PartOf(mptp_Fixed, "a"));
    list.Add(PartOf(mptp_Fixed, "b"));
    // Covers an index past the end, a negative index, the undefined type and an empty Master
    // section. Each must give a default record with a non-null identifier.
    for (const auto& [type, index] : {std::pair{mptp_Fixed, 5}, std::pair{mptp_Fixed, -1},
                                      std::pair{mptp_Undefined, 0}, std::pair{mptp_Master, 0}}) {
        SCOPED_TRACE(testing::Message() << int(type) << " " << index);
        const TMachinePartInfo p = list.GetParts(type, index);
        EXPECT_EQ(p.PartType, mptp_Undefined);
        EXPECT_FALSE(p.PartUID.isNull());
        EXPECT_EQ(p.Color, 0x808080);
        EXPECT_EQ(p.Scale, 1);
        EXPECT_EQ(p.EdgesAngle, 25);
        EXPECT_TRUE(p.Visible);
        EXPECT_FALSE(p.EdgesVisible);
        EXPECT_EQ(p.Direction, axdr_fw);
    }
    // For a root type the index is ignored, so 99 still returns the single root.
    EXPECT_EQ(list.GetParts(mptp_FixedRoot, 99).PartUID, list.FixedRoot()->PartUID)
        << "roots ignore the index";
}

TEST(MachinePartsList, InitKeepsAValidIdentifierOnlyWhenAskedAndFreeDropsIt) {
    TMachinePartInfo p;
    EXPECT_TRUE(p.PartUID.isNull());
    // Init(true) keeps the identifier only when it is already non-null, so a null identifier is
    // replaced. Every Init resets the Name.
    p.Init(true);
    const QUuid first = p.PartUID;
    EXPECT_FALSE(first.isNull()) << "a null identifier is never kept";
    p.Name = QStringLiteral("n");
    p.Init(true);
    EXPECT_EQ(p.PartUID, first);
    EXPECT_TRUE(p.Name.isEmpty());
    p.Init(false);
    EXPECT_NE(p.PartUID, first);
    // Free makes the identifier null and leaves Color at its default grey.
    p.Free();
    EXPECT_TRUE(p.PartUID.isNull());
    EXPECT_EQ(p.Color, 0x808080);
}

} // namespace
