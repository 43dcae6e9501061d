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
    // A child being made here may not be complete yet: align it on the next turn, or at
    // the latest when it is polished before its first show.
    if (Event->added())
        QMetaObject::invokeMethod(
            this, [this] { AlignChildren(); }, Qt::QueuedConnection);
    else if (Event->polished())
        AlignChildren();
}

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
