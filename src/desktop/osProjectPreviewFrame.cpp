/*
 * Provides the home page's preview tile: a frame whose single TClientAlignedPanel fills it through
 * a layout. The panel itself sizes each non-window child to its whole rectangle on resize, when a
 * child is added or polished, and on layout requests.
 */
#include "osProjectPreviewFrame.h"

#include <QChildEvent>
#include <QEvent>
#include <QVBoxLayout>

TClientAlignedPanel::TClientAlignedPanel(QWidget* Parent) : QWidget(Parent) {}

void TClientAlignedPanel::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    AlignChildren();
}

void TClientAlignedPanel::childEvent(QChildEvent* Event) {
    QWidget::childEvent(Event);
    if (Event->added() || Event->polished())
        AlignChildren();
}

bool TClientAlignedPanel::event(QEvent* Event) {
    // A child shown after it was re-parented here (the 3D view is moved hidden).
    if (Event->type() == QEvent::LayoutRequest)
        AlignChildren();
    return QWidget::event(Event);
}

// Window children are skipped because they are top-level. Every other child gets the full rect, so
// several children overlap.
void TClientAlignedPanel::AlignChildren() {
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            widget->setGeometry(rect());
}

TProjectPreviewFrame::TProjectPreviewFrame(QWidget* Parent)
    : QWidget(Parent), FAreaClient(new TClientAlignedPanel(this)) {
    setObjectName(QStringLiteral("ProjectPreviewFrame"));
    FAreaClient->setObjectName(QStringLiteral("AreaClient"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FAreaClient);
}
