// The machine model editor's file operations on a linked model without a screen: copies
// into the vm folder, the cases where nothing may change, and the section-wide visibility.

#include "osVMGeometryFiles.h"

#include "VMModelFixture.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

namespace {

using zc_test::VMModelTest;
using zc_test::WriteFile;

class VMGeometryFiles : public VMModelTest {
protected:
    // Three meshes in the folder of chosen files.
    void WriteSources() {
        // Different BoxSTL arguments give each file its own content, so the copy checks can tell
        // them apart.
        ASSERT_TRUE(WriteFile(Src("a.stl"), BoxSTL(0)));
        ASSERT_TRUE(WriteFile(Src("b.stl"), BoxSTL(10)));
        ASSERT_TRUE(WriteFile(Src("c.stl"), BoxSTL(20)));
        ASSERT_TRUE(WriteFile(Src("broken.stl"), QByteArray("not a mesh at all")));
    }
    // One saved part in the fixed section from "base.stl" of the vm folder; Modified off.
    QUuid SavedBase() {
        EXPECT_TRUE(WriteFile(Vm("base.stl"), BoxSTL(5)));
        // Saving clears Modified, so later checks can see whether an operation marked the model
        // changed.
        EXPECT_EQ(VMAddGeometries(VM, mptp_Fixed, {Vm("base.stl")}, VmFolder()), 1);
        EXPECT_TRUE(VM.SaveMachine(Vm("vm.xml")));
        EXPECT_FALSE(VM.Modified());
        return Part(0, 0).PartUID;
    }
};

TEST_F(VMGeometryFiles, AddingFromAnotherFolderCopiesEachFileInOneBatch) {
    WriteSources();
    // The view's batch counter is recorded first to show the add went through a view batch.
    const int begins = View.Begins;
    EXPECT_EQ(VMAddGeometries(VM, mptp_AxisY, {Src("a.stl"), Src("b.stl"), Src("c.stl")}, VmFolder()), 3);
    EXPECT_EQ(Changes, 1) << "one structure event for the whole add";
    EXPECT_GT(View.Begins, begins);
    ASSERT_EQ(Count(2), 3);
    for (int i = 0; i < 3; ++i) {
        // Builds a.stl, b.stl and c.stl in turn from the letters.
        const QString name = QStringLiteral("abc").mid(i, 1) + QStringLiteral(".stl");
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Read(Vm(name)), Read(Src(name))) << "copied into the vm folder";
        EXPECT_TRUE(VMSameFile(Part(2, i).FileName, Vm(name))) << "the part reads the vm folder's copy";
    }
    // Parts added with mptp_AxisY land in section 2; every other section stays empty.
    EXPECT_EQ(Count(0) + Count(1) + Count(3) + Count(4) + Count(5), 0);
    EXPECT_TRUE(VM.Modified());
}

// A copy is the user's file like any other the program writes: a new one gets the mode the
// umask leaves, one copied over the part's own file keeps that file's mode.
TEST_F(VMGeometryFiles, CopiesGetTheModeOfTheUsersFiles) {
    // Returns the permission bits, or 0 when stat fails.
    const auto modeOf = [](const QString& File) {
        struct stat st {};
        return ::stat(QFile::encodeName(File).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    };
    // The guard puts the process umask back, however the test ends.
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        // The octal mask goes into the name, e.g. m022.stl, so each pass copies a new file.
        const QString name = QStringLiteral("m%1.stl").arg(mask, 3, 8, QLatin1Char('0'));
        ASSERT_TRUE(WriteFile(Src(name), BoxSTL(0)));
        ASSERT_EQ(VMAddGeometries(VM, mptp_AxisX, {Src(name)}, VmFolder()), 1);
        // A new copy gets 0666 minus the umask: 022 gives 0644.
        EXPECT_EQ(modeOf(Vm(name)), 0666 & ~mask);
    }

    ::umask(022);
    const QUuid base = SavedBase();
    // The part's own file is set to 0640 before the replace; the copy over it must keep that mode.
    ASSERT_EQ(::chmod(QFile::encodeName(Vm("base.stl")).constData(), 0640), 0);
    ASSERT_TRUE(WriteFile(Src("base.stl"), BoxSTL(0, 2)));
    ASSERT_TRUE(VMReplaceGeometry(VM, base, Src("base.stl"), VmFolder()));
    EXPECT_EQ(Read(Vm("base.stl")), Read(Src("base.stl")));
    EXPECT_EQ(modeOf(Vm("base.stl")), mode_t(0640));
}

TEST_F(VMGeometryFiles, AddingFromTheVmFolderItselfCopiesNothing) {
    ASSERT_TRUE(WriteFile(Vm("own.stl"), BoxSTL(0)));
    const auto before = VmSnapshot();
    // The chosen file is already in the vm folder, so the folder snapshot stays the same and the
    // part reads that file.
    EXPECT_EQ(VMAddGeometries(VM, mptp_AxisX, {Vm("own.stl")}, VmFolder()), 1);
    EXPECT_EQ(VmSnapshot(), before);
    EXPECT_TRUE(VMSameFile(Part(1, 0).FileName, Vm("own.stl")));
}

TEST_F(VMGeometryFiles, MissingChosenFileIsSkipped) {
    WriteSources();
    // The missing file is skipped and the rest is still added, so the result is 1.
    EXPECT_EQ(VMAddGeometries(VM, mptp_Fixed, {Src("gone.stl"), Src("a.stl")}, VmFolder()), 1);
    EXPECT_EQ(Count(0), 1);
    EXPECT_FALSE(QFileInfo::exists(Vm("gone.stl")));
}

TEST_F(VMGeometryFiles, BrokenMeshChangesNothingForAddAndReplace) {
    WriteSources();
    const QUuid base = SavedBase();
    // A same-named vm file that no part uses: the failed add must not overwrite it either.
    ASSERT_TRUE(WriteFile(Vm("broken.stl"), BoxSTL(7)));
    const auto before = VmSnapshot();
    // A file that is not a mesh adds nothing. It does not overwrite the same-named vm file, and it
    // leaves Modified off.
    EXPECT_EQ(VMAddGeometries(VM, mptp_Fixed, {Src("broken.stl")}, VmFolder()), 0);
    EXPECT_EQ(VmSnapshot(), before) << "no copy, no temporary left";
    EXPECT_EQ(Count(0), 1);
    EXPECT_FALSE(VM.Modified());

    // A non-mesh source named like the part's own file; the replace must fail before copying.
    ASSERT_TRUE(WriteFile(Src("base.stl"), QByteArray("no mesh under the part's own name")));
    EXPECT_FALSE(VMReplaceGeometry(VM, base, Src("base.stl"), VmFolder()));
    EXPECT_EQ(VmSnapshot(), before) << "the part's own file is untouched";
    EXPECT_FALSE(VM.Modified());
    EXPECT_TRUE(VMSameFile(Part(0, 0).FileName, Vm("base.stl")));
}

TEST_F(VMGeometryFiles, ReplaceWithTheTargetItselfDoesNothing) {
    const QUuid base = SavedBase();
    ASSERT_TRUE(WriteFile(Vm("other.stl"), BoxSTL(1, 3)));
    const auto before = VmSnapshot();
    // Replacing from a file already in the vm folder, another one or the part's own, returns false
    // and changes nothing.
    EXPECT_FALSE(VMReplaceGeometry(VM, base, Vm("other.stl"), VmFolder()));
    EXPECT_FALSE(VMReplaceGeometry(VM, base, Vm("base.stl"), VmFolder()));
    EXPECT_EQ(VmSnapshot(), before);
    EXPECT_TRUE(VMSameFile(Part(0, 0).FileName, Vm("base.stl")));
    EXPECT_FALSE(VM.Modified());
}

TEST_F(VMGeometryFiles, ReplaceCopiesOverThePartsOwnFileAndReadsIt) {
    const QUuid base = SavedBase();
    ASSERT_TRUE(WriteFile(Src("base.stl"), BoxSTL(0, 2)));
    ASSERT_TRUE(VMReplaceGeometry(VM, base, Src("base.stl"), VmFolder()));
    EXPECT_EQ(Read(Vm("base.stl")), Read(Src("base.stl")));
    EXPECT_TRUE(VM.Modified());
    const TMachinePartInfo part = Part(0, 0);
    ASSERT_NE(part.Mesh, nullptr);
    QVector3D lo, hi;
    ASSERT_TRUE(part.Mesh->MeshExtents(lo, hi));
    // BoxSTL(0, 2) reaches x = 2, so this extent proves the new mesh was loaded.
    EXPECT_FLOAT_EQ(hi.x(), 2) << "the new mesh is shown";
    // Only base.stl and vm.xml remain in the folder.
    EXPECT_EQ(QDir(VmFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no set-aside file left";
}

TEST_F(VMGeometryFiles, AnotherPartsMeshIsNeverOverwritten) {
    SavedBase();
    const QByteArray own = Read(Vm("base.stl"));
    // clang-format off
    const struct { const char* Case; QByteArray Chosen; int Added; } cases[] = {
        {"other content", BoxSTL(9), 0},
        {"equal content", own, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ASSERT_TRUE(WriteFile(Src("base.stl"), c.Chosen));
        const int parts = Count(3);
        EXPECT_EQ(VMAddGeometries(VM, mptp_AxisZ, {Src("base.stl")}, VmFolder()), c.Added);
        EXPECT_EQ(Count(3), parts + c.Added);
        EXPECT_EQ(Read(Vm("base.stl")), own) << "the other part's mesh is kept";
        EXPECT_EQ(Read(Src("base.stl")), c.Chosen);
    }
}

TEST_F(VMGeometryFiles, ReplaceRefusesAnotherPartsMeshOfOtherContent) {
    SavedBase();
    ASSERT_TRUE(WriteFile(Vm("second.stl"), BoxSTL(3)));
    ASSERT_EQ(VMAddGeometries(VM, mptp_AxisX, {Vm("second.stl")}, VmFolder()), 1);
    const QUuid second = Part(1, 0).PartUID;
    ASSERT_TRUE(WriteFile(Src("base.stl"), BoxSTL(30)));
    const auto before = VmSnapshot();
    // The source name matches the first part's file, so replacing the second part would overwrite
    // it; the call returns false and nothing changes.
    EXPECT_FALSE(VMReplaceGeometry(VM, second, Src("base.stl"), VmFolder()));
    EXPECT_EQ(VmSnapshot(), before);
    EXPECT_TRUE(VMSameFile(Part(1, 0).FileName, Vm("second.stl")));
}

TEST_F(VMGeometryFiles, HideAndShowAllTouchOnlyTheSection) {
    WriteSources();
    ASSERT_EQ(VMAddGeometries(VM, mptp_AxisX, {Src("a.stl"), Src("b.stl")}, VmFolder()), 2);
    ASSERT_EQ(VMAddGeometries(VM, mptp_AxisY, {Src("c.stl")}, VmFolder()), 1);
    const int changes = Changes;
    // One call hides every part in the section, both the part flag and its mesh, in a single
    // change event; section 2 stays visible.
    VMSetSectionVisible(VM, 1, false);
    EXPECT_EQ(Changes, changes + 1) << "one batch";
    EXPECT_FALSE(Part(1, 0).Visible);
    EXPECT_FALSE(Part(1, 1).Visible);
    EXPECT_FALSE(Part(1, 0).Mesh->Visible());
    EXPECT_TRUE(Part(2, 0).Visible);
    EXPECT_TRUE(Part(2, 0).Mesh->Visible());
    VMSetSectionVisible(VM, 2, false);
    VMSetSectionVisible(VM, 1, true);
    EXPECT_TRUE(Part(1, 0).Visible);
    EXPECT_TRUE(Part(1, 1).Mesh->Visible());
    EXPECT_FALSE(Part(2, 0).Visible);
}

} // namespace
