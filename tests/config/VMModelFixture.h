#pragma once
// A machine model linked to a scene without a screen, over a temporary machine: "vm/" is
// the vm folder, "src/" a folder of chosen files. Meshes are small STL files written by
// the tests (ZcSTLFixture.h).

#include "osGLScene.h"
#include "osIGLScene.h"
#include "osVMManager.h"
#include "ZcSTLFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zc_test {

// Counts the batches the model opens.
class TBatchCountingScene : public IGLScene {
public:
    void AdjustNearPlaneBias() override {}
    void BeginUpdate() override { ++Begins; }
    void EndUpdate() override { ++Ends; }
    void SetToolPath(std::unique_ptr<TToolPathLines>) override {}
    void ZoomToFit(TGLZoomMode) override {}
    int Begins = 0;
    int Ends = 0;
};

class VMModelTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("vm")));
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("src")));
        Root = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("MachineRoot"));
        ASSERT_TRUE(VM.LinkScene(&View, Root));
        VM.OnChangedStructure = [this](TVMManager*) { ++Changes; };
    }
    void TearDown() override {
        VM.OnChangedStructure = nullptr;
        VM.OnPickedPartChange = nullptr;
        VM.LinkScene(nullptr, nullptr);
    }

    QString VmFolder() const { return Dir.filePath(QStringLiteral("vm")); }
    QString Vm(const QString& Name) const { return QDir(VmFolder()).filePath(Name); }
    QString Src(const QString& Name) const { return Dir.filePath(QStringLiteral("src/") + Name); }
    // A box mesh of Size units whose corner is at Corner.
    static QByteArray BoxSTL(float Corner, float Size = 1) {
        return BinarySTL(Box({Corner, Corner, Corner}, {Corner + Size, Corner + Size, Corner + Size}));
    }
    static QByteArray Read(const QString& File) {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The vm folder's files and their bytes, for a byte-for-byte comparison.
    QMap<QString, QByteArray> VmSnapshot() const {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(VmFolder()).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, Read(Vm(name)));
        return files;
    }
    int Count(int Section) { return VM.MachinePartsList().GetCount(MachinePartType(Section)); }
    TMachinePartInfo Part(int Section, int Index) {
        return VM.MachinePartsList().GetParts(MachinePartType(Section), Index);
    }

    QTemporaryDir Dir;
    TGLScene Scene;
    TGLDummyCube* Root = nullptr;
    TBatchCountingScene View;
    TVMManager VM;
    int Changes = 0;
};

} // namespace zc_test
