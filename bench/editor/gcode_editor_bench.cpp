// The program editor frame on a program of a million lines of "G1 X Y Z" (about 30
// characters each), offscreen: opening it and painting the first screen highlighted (with
// the longest stall of the main thread's event loop during the load),
// a jump to line 900,000 with its paint, the heap held per line by the loaded editor,
// a keystroke with its repaint (from the keyboard and from an input method) plus one
// refresh pass of the frame.

#include "osGCodeEditorFrame.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int Lines = 1000000;

const QString& ProgramText() {
    static const QString text = [] {
        QString t;
        t.reserve(Lines * 32);
        for (int i = 0; i < Lines; ++i) {
            const double v = (i % 100000) * 0.001;
            t += QStringLiteral("G1 X%1 Y%2 Z%3\n")
                     .arg(100 + v, 0, 'f', 3)
                     .arg(200 - v, 0, 'f', 3)
                     .arg(-v, 0, 'f', 3);
        }
        return t;
    }();
    return text;
}

void UseStyle() {
    if (UIStyleManager)
        return;
    UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
    TUIStyleManager& s = *UIStyleManager;
    s.GCodeEditorFontName = QStringLiteral("Courier New");
    s.GCodeEditorFontSize = 10;
    s.GCodeEditorTabSize = 4;
    s.GCodeEditorBackgroundInEditColor = 0xFFFFFF;
    s.GCodeEditorGCodeColor = 0xFF0000;
    s.GCodeEditorNumberColor = 0x0000FF;
    s.GCodeEditorIdentifierColor = 0x000000;
    s.GCodeEditorSBarsSize = 16;
    s.GCodeEditorTitleFontSize = 10;
}

std::unique_ptr<TGCodeEditorFrame> MakeFrame() {
    UseStyle();
    auto frame = std::make_unique<TGCodeEditorFrame>();
    frame->resize(1080, 700);
    frame->show();
    QApplication::processEvents();
    return frame;
}

// Paints the whole frame now, as the screen would.
void Paint(QWidget& Widget) {
    const QPixmap pixmap = Widget.grab();
    benchmark::DoNotOptimize(pixmap.cacheKey());
}

size_t HeapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void BM_OpenAndPaintFirstScreen(benchmark::State& State) {
    const QString& text = ProgramText();
    int styled = 0;
    // The longest time the main thread's event loop did not turn during a text's load.
    qint64 longestStall = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto frame = MakeFrame();
        QElapsedTimer sinceTurn;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { longestStall = std::max(longestStall, sinceTurn.restart()); });
        State.ResumeTiming();
        probe.start();
        sinceTurn.start();
        frame->GCodeEditor()->SetText(text);
        longestStall = std::max(longestStall, sinceTurn.elapsed());
        probe.stop();
        Paint(*frame);
        State.PauseTiming();
        // The first line is highlighted: "G1" has the G-code style, not the default.
        styled = int(frame->GCodeEditor()->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL));
        frame.reset();
        State.ResumeTiming();
    }
    State.counters["lines"] = Lines;
    State.counters["first_style"] = styled;
    State.counters["longest_stall_ms"] = double(longestStall);
}
BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JumpToLine900000AndPaint(benchmark::State& State) {
    auto frame = MakeFrame();
    TSmoothScrollGCodeEditor* editor = frame->GCodeEditor();
    editor->SetText(ProgramText());
    Paint(*frame);
    for (auto _ : State) {
        editor->MoveToLineAndCenter(900000, 2);
        Paint(*frame);
        State.PauseTiming();
        editor->MoveToLineAndCenter(1, 2);
        Paint(*frame);
        State.ResumeTiming();
    }
    State.counters["first_visible"] = editor->FirstVisibleLine();
}
BENCHMARK(BM_JumpToLine900000AndPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MemoryPerLine(benchmark::State& State) {
    for (auto _ : State) {
        auto frame = MakeFrame();
        // The static program text is held on both counts; the conversions SetText makes
        // are gone by the second: only what the editor keeps is measured.
        const size_t before = HeapInUse();
        frame->GCodeEditor()->SetText(ProgramText());
        Paint(*frame);
        const size_t after = HeapInUse();
        State.counters["bytes_per_line"] = (double(after) - double(before)) / Lines;
        frame.reset();
    }
}
BENCHMARK(BM_MemoryPerLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// A frame holding the program, the caret in line 500,000, painted.
std::unique_ptr<TGCodeEditorFrame> FrameAtLine500000() {
    auto frame = MakeFrame();
    frame->GCodeEditor()->SetText(ProgramText());
    frame->GCodeEditor()->GotoXY(5, 500000, 2);
    Paint(*frame);
    return frame;
}

void BM_KeystrokeWithRepaint(benchmark::State& State) {
    auto frame = FrameAtLine500000();
    TSmoothScrollGCodeEditor* editor = frame->GCodeEditor();
    for (auto _ : State) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QApplication::sendEvent(editor, &press);
        editor->viewport()->repaint();
    }
    State.counters["longest"] = editor->LongestLineWidth();
}
BENCHMARK(BM_KeystrokeWithRepaint)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same keystroke from an input method (a virtual keyboard of a touch panel): the
// committed character, and the questions the input method asks at each update.
void BM_InputMethodKeystrokeWithRepaint(benchmark::State& State) {
    auto frame = FrameAtLine500000();
    TSmoothScrollGCodeEditor* editor = frame->GCodeEditor();
    qsizetype surrounding = 0;
    for (auto _ : State) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("5"));
        QApplication::sendEvent(editor, &commit);
        QInputMethodQueryEvent query(Qt::ImQueryInput);
        QApplication::sendEvent(editor, &query);
        surrounding = query.value(Qt::ImSurroundingText).toString().size();
        editor->viewport()->repaint();
    }
    State.counters["surrounding_chars"] = double(surrounding);
}
BENCHMARK(BM_InputMethodKeystrokeWithRepaint)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_UpdateObjectsPass(benchmark::State& State) {
    auto frame = FrameAtLine500000();
    frame->SetInfoVisible(true);
    for (auto _ : State)
        frame->UpdateObjects();
}
BENCHMARK(BM_UpdateObjectsPass)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    // The run marks take their icons from the shared collection.
    auto images = std::make_unique<TSVGImagesRepository>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UIStyleManager.reset();
    return 0;
}
