/*
 * Places the style designer's tool window beside the main window the first time it shows.
 * PlaceBesideMainWindow is pure geometry over the screens' available areas. showEvent collects
 * those areas, calls it once and moves the window, logging when only a place over the main window
 * is left.
 */
#include "osUIStyleDesignerView.h"

#include "osConfigLog.h"
#include "osGNUGetTextUtils.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIStyleDesignerFrame.h"
#include "osWindowClosing.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// Example: main window 0,0 1920x1080, a second screen at 1920,0 of the same size, window 400x600.
// Then top = 240, and the right-hand candidate at x 1920 fits the second screen and is returned.
// The clamp bound uses bottom() + 1 because QRect::bottom() is the last row inside. Beside is set
// true up front and false only for the last resort.
QPoint PlaceBesideMainWindow(const QRect& Main, const QList<QRect>& Screens, const QSize& Size,
                             bool& Beside) {
    Beside = true;
    const int top = Main.top() + (Main.height() - Size.height()) / 2;
    // Right of the main window, then left of it, at its middle height as far as the screen allows.
    for (const int left : {Main.right() + 1, Main.left() - Size.width()}) {
        for (const QRect& area : Screens) {
            const QRect place(QPoint(left, std::clamp(top, area.top(), area.bottom() + 1 - Size.height())),
                              Size);
            if (area.contains(place))
                return place.topLeft();
        }
    }
    // A screen that does not touch the main window and is large enough takes the window centred.
    for (const QRect& area : Screens) {
        if (!area.intersects(Main) && area.width() >= Size.width() && area.height() >= Size.height())
            return {area.left() + (area.width() - Size.width()) / 2,
                    area.top() + (area.height() - Size.height()) / 2};
    }
    Beside = false;
    // A window beyond every screen could not be seen nor moved: over the main window, then.
    QRect area = Screens.isEmpty() ? Main : Screens.front();
    // The last screen holding the main window's centre wins. Without one the first screen is used,
    // and without any screen the main rectangle.
    for (const QRect& screen : Screens)
        if (screen.contains(Main.center()))
            area = screen;
    // Left edge, bottom-aligned, but never above the area's top when the window is taller than the
    // area.
    return {area.left(), std::max(area.top(), area.bottom() + 1 - Size.height())};
}

// Qt::Tool keeps it above its parent. With WA_DeleteOnClose off, the close button only hides it
// and the object survives.
TUIStyleDesignerView::TUIStyleDesignerView(QWidget* Parent, IDesktopManager& Desktop)
    : QWidget(Parent, Qt::Tool) {
    setObjectName(QStringLiteral("UIStyleDesignerView"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    FFrame = new TUIStyleDesignerFrame(Desktop, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFrame);
    // A touch closes it where no window manager gives it a title bar.
    FCloseButton = new QPushButton(this);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    FCloseButton->setFixedSize(kTouchButtonWidth, kTouchButtonHeight);
    SetClosesWindow(FCloseButton);
    connect(FCloseButton, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(FCloseButton, 0, Qt::AlignRight);
    // The window look of the theme in use when it shows (the style it designs is another).
    KeepWindowStyle(this);
    resize(sizeHint());
    // With a retranslate manager, the titles are set through it and rerun on each retranslation
    // until the destructor removes this entry; otherwise they are set once.
    const auto retranslate = [this] {
        setWindowTitle(ZTr("UI Style Designer"));
        FCloseButton->setText(ZTr("Close"));
    };
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, retranslate);
        manager->Retranslate();
    } else {
        retranslate();
    }
}

TUIStyleDesignerView::~TUIStyleDesignerView() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

// Positions only once, so later shows keep where the user left it. The frame's size is used so
// that the title bar fits on screen too.
void TUIStyleDesignerView::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (FPlaced)
        return;
    FPlaced = true;
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!main)
        return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    bool beside = true;
    const QPoint at = PlaceBesideMainWindow(main->frameGeometry(), screens, frameGeometry().size(), beside);
    if (!beside)
        qCInfo(lcConfig).noquote() << QStringLiteral(
                                          "UI style designer: no screen has room beside the main window; "
                                          "it lies over it at (%1, %2)")
                                          .arg(at.x())
                                          .arg(at.y());
    move(at);
}
