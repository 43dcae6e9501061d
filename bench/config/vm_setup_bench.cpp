// The machine model editor beside the 3D view at 1920 x 1080 under an X server, pinned to
// two cores, with a part of 1,000,000 triangles:
//   add      ADD of the part from another folder: the copy into the vm folder, its check,
//            the model's read and the edges, until the frame is drawn;
//   offset   an "Offset X" typed and committed until the frame is drawn (p50, p99);
//   edges    an "Edges Angle" typed and committed (edges found again) until the frame is drawn;
//   tree     the tree rebuilt for 300 parts.
// Targets: add 3 s, offset p99 16 ms, edges 1 s, tree 50 ms at most. For judging the
// entries' figures it also prints the frame alone, empty and with the part, and each
// entry's share before the frame and the vertex bytes it sent.
//
//   vm_setup_bench [--rounds=<n>]   (default 100)

#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osVMGeometryFiles.h"
#include "osVMManager.h"
#include "osVMSetupFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point Begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Begin).count();
}

double Percentile(std::vector<double> Values, double P) {
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, size_t(P * double(Values.size() - 1) + 0.5))];
}

void PinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &pinned);
            ++n;
        }
    sched_setaffinity(0, sizeof pinned, &pinned);
}

void RunUnderXvfbWithoutDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY"))
        return;
    std::vector<char*> args{const_cast<char*>(ZC_RUN_UNDER_XVFB)};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(ZC_RUN_UNDER_XVFB, args.data());
    std::perror("run-under-xvfb");
    std::exit(1);
}

// A sphere of Stacks x Slices x 2 triangles, radius R, as a binary STL file.
bool WriteSphere(const QString& File, int Stacks, int Slices, float R) {
    QByteArray data(80, '\0');
    const uint32_t count = uint32_t(2 * Stacks * Slices);
    data.append(reinterpret_cast<const char*>(&count), 4);
    data.reserve(84 + 50 * qsizetype(count));
    auto at = [&](int Stack, int Slice) {
        const float lat = std::numbers::pi_v<float> * (float(Stack) / float(Stacks) - 0.5f);
        const float lon = 2 * std::numbers::pi_v<float> * float(Slice) / float(Slices);
        return QVector3D(R * std::cos(lat) * std::cos(lon), R * std::cos(lat) * std::sin(lon),
                         R * std::sin(lat));
    };
    auto add = [&](const QVector3D& A, const QVector3D& B, const QVector3D& C) {
        const float normal[3] = {0, 0, 0};
        data.append(reinterpret_cast<const char*>(normal), 12);
        for (const QVector3D* p : {&A, &B, &C})
            data.append(reinterpret_cast<const char*>(p), 12);
        data.append(2, '\0');
    };
    for (int i = 0; i < Stacks; ++i)
        for (int j = 0; j < Slices; ++j) {
            add(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    QFile file(File);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The p50 of Rounds paints of the unchanged scene.
double FrameP50(TGLSceneFrame& Frame, int Rounds);

// A paint of the viewer, finished on the GPU.
void Draw(TGLSceneFrame& Frame) {
    TGLSceneViewer* viewer = Frame.GLSceneViewer();
    viewer->repaint();
    viewer->makeCurrent();
    viewer->context()->functions()->glFinish();
    viewer->doneCurrent();
}

double FrameP50(TGLSceneFrame& Frame, int Rounds) {
    std::vector<double> frames;
    for (int i = 0; i < Rounds; ++i) {
        const auto begin = Clock::now();
        Draw(Frame);
        frames.push_back(Ms(begin));
    }
    return Percentile(frames, 0.5);
}

// Types Text into Edit and commits it as Enter does.
void Enter(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    emit Edit->editingFinished();
}

} // namespace

int main(int argc, char** argv) {
    RunUnderXvfbWithoutDisplay(argc, argv);
    PinToTwoCores();
    int rounds = 100;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString vmFolder = dir.filePath(QStringLiteral("vm"));
    const QString source = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(vmFolder);
    QDir().mkpath(source);
    // 500 x 1000 x 2 = 1,000,000 triangles.
    if (!WriteSphere(source + QStringLiteral("/big.stl"), 500, 1000, 100) ||
        !WriteSphere(source + QStringLiteral("/small.stl"), 4, 8, 1)) {
        std::fprintf(stderr, "the meshes could not be written\n");
        return 1;
    }

    QWidget window;
    window.setGeometry(0, 0, 1920, 1080);
    auto* view = new TGLSceneFrame(nullptr, &window);
    view->setGeometry(0, 0, 1920 - TVMSetupFrame::DesignedWidth, 1080);
    auto* editor = new TVMSetupFrame(
        view->VMManager(), [&] { return vmFolder; }, &window);
    editor->setGeometry(1920 - TVMSetupFrame::DesignedWidth, 0, TVMSetupFrame::DesignedWidth, 1080);
    view->show(); // made hidden, as the desktop shows it only on a page
    window.show();
    // A child widget has no window of its own: the top-level one is exposed.
    const auto shownAt = Clock::now();
    while (!window.windowHandle() || !window.windowHandle()->isExposed() ||
           !view->GLSceneViewer()->isValid()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (Ms(shownAt) > 30000) {
            std::fprintf(
                stderr, "the 3D view did not show: window %d exposed %d viewer visible %d valid %d\n",
                window.windowHandle() != nullptr, window.windowHandle() && window.windowHandle()->isExposed(),
                view->GLSceneViewer()->isVisible(), view->GLSceneViewer()->isValid());
            return 1;
        }
    }
    view->CameraTarget()->SetPosition(0, 0, 0);
    view->Camera()->SetPosition(0, -400, 200);
    view->Camera()->SetUp(QVector3D(0, 0, 1));
    TVMManager& vm = *view->VMManager();
    Draw(*view);
    std::printf("frame     empty p50 %.1f ms\n", FrameP50(*view, std::min(rounds, 10)));
    std::fflush(stdout);

    // ADD, edges shown as the part's file would have them.
    editor->SelectRoot(1);
    auto begin = Clock::now();
    const int added = VMAddGeometries(vm, mptp_AxisX, {source + QStringLiteral("/big.stl")}, vmFolder);
    const double filesMs = Ms(begin);
    TMachinePartInfo part = vm.MachinePartsList().GetParts(mptp_AxisX, 0);
    part.EdgesVisible = true;
    vm.PartModify(part);
    const double edgesMs = Ms(begin) - filesMs;
    Draw(*view);
    const double addMs = Ms(begin);
    if (added != 1) {
        std::fprintf(stderr, "the part was not added\n");
        return 1;
    }
    editor->SelectPart(part.PartUID);
    // Each figure as soon as it is taken: a slow machine still shows the first ones.
    std::printf("add       %.1f ms (target 3000): copy, read and model %.1f ms, edges %.1f ms, the first "
                "frame %.1f ms\n",
                addMs, filesMs, edgesMs, addMs - filesMs - edgesMs);
    std::printf("frame     with the part p50 %.1f ms\n", FrameP50(*view, std::min(rounds, 10)));
    std::fflush(stdout);

    // Each entry: the whole until drawn, the share before the frame, the bytes it sent.
    const auto entries = [&](QLineEdit* Edit, int Count, auto TextOf, std::vector<double>& Whole,
                             std::vector<double>& Before) {
        const uint64_t sentBefore = view->GLSceneViewer()->VertexBytesSent();
        for (int i = 0; i < Count; ++i) {
            begin = Clock::now();
            Enter(Edit, TextOf(i));
            Before.push_back(Ms(begin));
            Draw(*view);
            Whole.push_back(Ms(begin));
        }
        return view->GLSceneViewer()->VertexBytesSent() - sentBefore;
    };
    std::vector<double> offsets, offsetsBefore;
    const uint64_t offsetBytes = entries(
        editor->Edit(false, vmef_OffsetX), rounds,
        [](int i) { return QString::number(i % 2 ? 10 + i % 7 : -(i % 5)); }, offsets, offsetsBefore);
    std::printf("offset    p50 %.2f ms  p99 %.2f ms over %d entries (target p99 16); before the frame p50 "
                "%.2f ms, p99 %.2f ms; %llu vertex bytes sent\n",
                Percentile(offsets, 0.5), Percentile(offsets, 0.99), rounds, Percentile(offsetsBefore, 0.5),
                Percentile(offsetsBefore, 0.99), static_cast<unsigned long long>(offsetBytes));
    std::fflush(stdout);

    std::vector<double> edges, edgesBefore;
    const uint64_t edgeBytes = entries(
        editor->Edit(false, vmef_EdgesAngle), std::min(rounds, 10),
        [](int i) { return QString::number(20 + i * 5); }, edges, edgesBefore);
    std::printf("edges     max %.1f ms (target 1000); before the frame max %.1f ms; %llu vertex bytes sent\n",
                *std::max_element(edges.begin(), edges.end()),
                *std::max_element(edgesBefore.begin(), edgesBefore.end()),
                static_cast<unsigned long long>(edgeBytes));
    std::fflush(stdout);

    QStringList smalls;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("%1/s%2.stl").arg(vmFolder).arg(i);
        QFile::copy(source + QStringLiteral("/small.stl"), name);
        smalls << name;
    }
    VMAddGeometries(vm, mptp_Fixed, smalls, vmFolder);
    std::vector<double> trees;
    for (int i = 0; i < std::min(rounds, 20); ++i) {
        begin = Clock::now();
        vm.BeginUpdate();
        vm.EndUpdate(); // the structure event rebuilds the tree
        trees.push_back(Ms(begin));
    }

    std::printf("tree      p50 %.2f ms  max %.2f ms over %d parts (target 50)\n", Percentile(trees, 0.5),
                *std::max_element(trees.begin(), trees.end()), vm.MachinePartsList().GetCount(mptp_Fixed));
    delete editor;
    return 0;
}
