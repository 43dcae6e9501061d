// Repaint of a page's button column: ten 188 x 100 touch buttons with icon and caption,
// first with the icons cached, then with every icon rendered anew after a resize.

#include "osAggButtons.h"
#include "osSVGImagesRepository.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// Used both for the panel layout and for the items-per-second count.
constexpr int ButtonCount = 10;

// The button column under test. The buttons are children of Panel, which deletes them, so Buttons
// only holds non-owning pointers to them.
struct TColumn {
    TSVGImagesRepository Repository;
    QWidget Panel;
    std::vector<TAggButton*> Buttons;
    QImage Target{188, 100, QImage::Format_ARGB32_Premultiplied};

    TColumn() {
        // 10 buttons × 104 + 4 = 1044 pixels high: each button is 100 pixels tall with a 4 pixel
        // gap, and the first one starts at y = 4.
        Panel.resize(200, ButtonCount * 104 + 4);
        for (int i = 0; i < ButtonCount; ++i) {
            auto* button = new TAggButton(&Panel);
            button->setGeometry(6, 4 + i * 104, 188, 100);
            button->BeginUpdate();
            button->SetColor(0x202020);
            button->SetButtonBorderOffset(1);
            button->SetButtonBorderSize(2);
            button->SetButtonBorderRadius(8);
            button->SetButtonBorderColor(0x808080);
            button->SetButtonColor(0x404040);
            button->SetButtonColorTo(0x303030);
            button->SetButtonInnerOffset(10);
            button->SetImageCollection(&Repository.SVGImages);
            // Odd buttons show "checkbox-on" and even ones "checkbox-off", so two different icons
            // alternate down the column.
            button->SetImageEnabledName(i % 2 ? "checkbox-on" : "checkbox-off");
            button->SetImageEnabledColor(0xE0E0E0);
            button->setText(QStringLiteral("BUTTON %1").arg(i + 1));
            button->SetCaptionPosition(tatpBottom);
            button->EndUpdate();
            Buttons.push_back(button);
        }
        Panel.show();
    }

    // Paints every button as a repaint of the column does.
    void Repaint() {
        for (TAggButton* button : Buttons) {
            // The image is reallocated only when its size differs from the button's. While the
            // buttons are 188 × 100 this never happens; after a resize it happens once for the
            // first button, and the other buttons reuse that image.
            if (Target.size() != button->size())
                Target = QImage(button->size(), QImage::Format_ARGB32_Premultiplied);
            // The painter is created inside the loop body, so it ends before Target can be
            // reassigned for the next button.
            QPainter painter(&Target);
            button->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        }
    }
};

// Made and freed by main(), inside the application object's life.
TColumn* GColumn = nullptr;

// Valid only while main holds the column, since GColumn is null before and after.
TColumn& Column() {
    return *GColumn;
}

void BM_ColumnRepaintCachedIcons(benchmark::State& state) {
    TColumn& column = Column();
    // The first repaint is done outside the timing loop, so the loop only measures repaints with
    // cached icons.
    column.Repaint(); // the icons are rendered once here
    const int renders = column.Buttons[0]->IconRenderCount();
    for (auto _ : state)
        column.Repaint();
    if (column.Buttons[0]->IconRenderCount() != renders)
        state.SkipWithError("an icon was rendered again");
    state.SetItemsProcessed(state.iterations() * ButtonCount); // items: buttons
}
BENCHMARK(BM_ColumnRepaintCachedIcons)->Unit(benchmark::kMillisecond);

void BM_ColumnRepaintAfterResize(benchmark::State& state) {
    TColumn& column = Column();
    const int before = column.Buttons[0]->IconRenderCount();
    for (auto _ : state) {
        // Every resize renders each icon anew.
        const int height = column.Buttons[0]->height() == 100 ? 101 : 100;
        for (TAggButton* button : column.Buttons)
            button->resize(188, height);
        column.Repaint();
    }
    // Expects button 0 to render its icon exactly once per iteration; for example, 50 iterations
    // must add exactly 50 renders.
    if (column.Buttons[0]->IconRenderCount() - before != static_cast<int>(state.iterations()))
        state.SkipWithError(QStringLiteral("an icon was not rendered again: %1 renders in %2 repaints")
                                .arg(column.Buttons[0]->IconRenderCount() - before)
                                .arg(state.iterations())
                                .toStdString()
                                .c_str());
    state.SetItemsProcessed(state.iterations() * ButtonCount); // items: buttons
}
BENCHMARK(BM_ColumnRepaintAfterResize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is already set, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The column is built after the QApplication and freed before it. GColumn is cleared first so
    // that no pointer to the freed column remains.
    auto column = std::make_unique<TColumn>();
    GColumn = column.get();
    benchmark::RunSpecifiedBenchmarks();
    GColumn = nullptr;
    column.reset();
    benchmark::Shutdown();
    return 0;
}
