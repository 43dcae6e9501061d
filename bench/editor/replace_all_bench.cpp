// Replace-all over a program of 1,000,000 lines of about 30 characters (G1 X Y Z):
// - the copy's search-and-replace alone, every line replaced and nothing found;
// - the whole window offscreen on a loaded editor: from ShowModal to the applied result,
//   with the phase line read at every 100 ms tick of its timer;
// - an abort: how long the task runs on after the stop request and how many lines it
//   still starts.
// A timing program (not Google Benchmark): each figure is one long run.

#include "osGCodeEditor.h"
#include "osGCodeEditorReplaceAllCarouselView.h"
#include "osSVGImagesRepository.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int LineCount = 1000000;

QByteArray Program() {
    QByteArray text;
    text.reserve(qsizetype(LineCount) * 32);
    for (int i = 0; i < LineCount; ++i) {
        text += "G1 X";
        text += QByteArray::number(100 + i % 800) + '.' + QByteArray::number(100 + i % 900);
        text += " Y";
        text += QByteArray::number(200 + i % 700) + ".250 Z-1.500\n";
    }
    text.chop(1);
    return text;
}

double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void CopyAlone(const QByteArray& text) {
    struct Case {
        const char* name;
        const char* search;
        const char* replace;
    };
    for (const Case& c :
         {Case{"every line (Z-1.5 -> Z-2.5)", "Z-1.5", "Z-2.5"}, Case{"nothing found", "M30", "M2"}}) {
        TReplaceAllSynEdit copy;
        copy.SetText(text);
        QElapsedTimer t;
        t.start();
        const int count = copy.SearchReplaceEx(QString::fromLatin1(c.search), QString::fromLatin1(c.replace),
                                               ssoReplace | ssoReplaceAll);
        std::printf("copy alone, %-30s %9.1f ms  (%d replaced)\n", c.name, Ms(t), count);
    }
}

void WholeWindow(const QByteArray& text) {
    TGCodeEditor editor;
    editor.resize(1000, 700);
    QElapsedTimer load;
    load.start();
    editor.SetText(QString::fromUtf8(text));
    std::printf("editor loaded in %.1f ms\n", Ms(load));

    TGCodeEditorReplaceAllCarouselView view;
    view.SetEditor(&editor);
    view.SearchText = QStringLiteral("z-1.5");
    view.ReplaceText = QStringLiteral("Z-2.5");
    struct Tick {
        double at;
        QString phase;
    };
    std::vector<Tick> ticks;
    QElapsedTimer run;
    // After the window's own tick: what the operator sees at each one.
    QObject::connect(view.UpdateTimer(), &QTimer::timeout, &view, [&] {
        ticks.push_back({Ms(run), view.PhaseLabel()->text()});
    });
    run.start();
    const int result = view.ShowModal();
    const double total = Ms(run);
    std::printf("window: ShowModal to applied result %.1f ms, result %d, %zu ticks\n", total, result,
                ticks.size());
    double worstGap = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (i > 0)
            worstGap = std::max(worstGap, ticks[i].at - ticks[i - 1].at);
        std::printf("  tick %2zu at %7.1f ms: %s\n", i + 1, ticks[i].at, qPrintable(ticks[i].phase));
    }
    std::printf("  longest gap between ticks %.1f ms\n", worstGap);
    // What the main thread's share costs without the window: the document's own
    // replacement of the whole text, undo record included.
    {
        TGCodeEditor plain;
        plain.SetText(QString::fromUtf8(text));
        QByteArray replaced = text;
        replaced.replace("Z-1.500", "Z-2.500");
        QElapsedTimer t;
        t.start();
        plain.beginUndoAction();
        plain.SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, 0L,
                            plain.SendScintilla(QsciScintilla::SCI_GETLENGTH));
        plain.SendScintilla(QsciScintilla::SCI_REPLACETARGET, replaced.size(), replaced.constData());
        plain.endUndoAction();
        std::printf("the document's replacement of the whole text alone %.1f ms\n", Ms(t));
    }
    QElapsedTimer undo;
    undo.start();
    editor.Undo();
    std::printf("one undo of the whole replacement %.1f ms\n", Ms(undo));
}

void Abort(const QByteArray& text) {
    TReplaceAllSynEdit copy;
    copy.SetText(text);
    std::atomic<bool> stopped{false};
    std::atomic<int> linesAfterStop{0};
    copy.OnBeforeLine = [&](int) {
        if (stopped.load())
            ++linesAfterStop;
    };
    QElapsedTimer stopAt;
    std::atomic<qint64> endedAt{0};
    std::thread task([&] {
        copy.SearchReplaceEx(QStringLiteral("Z-1.5"), QStringLiteral("Z-2.5"), ssoReplace | ssoReplaceAll);
        endedAt = stopAt.nsecsElapsed();
    });
    while (copy.ReplacePercentual() < 30)
        std::this_thread::yield();
    stopAt.start();
    stopped = true;
    copy.SetReplaceStopRequest(true);
    task.join();
    std::printf("abort at %d %%: task ended %.3f ms after the request (building the kept result "
                "included), %d line(s) started after it, %d replaced\n",
                copy.ReplacePercentual(), double(endedAt.load()) / 1e6, linesAfterStop.load(),
                copy.ReplaceCount());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSVGImagesRepository icons;
    const QByteArray text = Program();
    std::printf("program: %d lines, %.1f MB, %.1f characters a line\n", LineCount, text.size() / 1e6,
                double(text.size()) / LineCount);
    CopyAlone(text);
    Abort(text);
    WholeWindow(text);
    return 0;
}
