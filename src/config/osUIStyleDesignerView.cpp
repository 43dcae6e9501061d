#include "osUIStyleDesignerView.h"

#include "osGNUGetTextUtils.h"
#include "osTranslate.h"
#include "osUIStyleDesignerFrame.h"

#include <QScreen>
#include <QVBoxLayout>

TUIStyleDesignerView::TUIStyleDesignerView(QWidget* Desktop) : QWidget(Desktop, Qt::Tool) {
    setObjectName(QStringLiteral("UIStyleDesignerView"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    FFrame = new TUIStyleDesignerFrame(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFrame);
    resize(FFrame->sizeHint());
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, [this] { setWindowTitle(ZTr("UI Style Designer")); });
        manager->Retranslate();
    } else {
        setWindowTitle(ZTr("UI Style Designer"));
    }
}

TUIStyleDesignerView::~TUIStyleDesignerView() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TUIStyleDesignerView::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (FPlaced)
        return;
    FPlaced = true;
    // Over the main window, at the right edge of its screen.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = main ? main->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    move(area.right() - size.width() + 1, area.top() + (area.height() - size.height()) / 2);
}
