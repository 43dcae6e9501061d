/*
 * An application-wide event filter tracks the shown modal windows in FModalWindows. The first
 * window added calls Dim, and the set becoming empty calls Undim. SetDimmerMode only decides
 * whether a nonempty set dims. Overlays are kept as guarded pointers, so one already freed with
 * its window reads as null and is skipped.
 */
#include "osApplicationDimmer.h"

#include "osUIKitLog.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Cleared by the destructor only while it still points at that instance, so a newer dimmer stays
// registered.
TApplicationDimmer* GDimmer = nullptr;

// The dark layer over one window; it follows the window's size.
class TDimmerOverlay : public QWidget {
public:
    explicit TDimmerOverlay(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("ApplicationDimmerOverlay"));
        // Only paintEvent fills the overlay, with translucent black, so the window below stays
        // visible through it.
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, ApplicationDimmerAlpha));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
};

// Only top-level windows with window or application modality count as modal.
bool IsModalWindow(QObject* object) {
    if (!object->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() && widget->windowModality() != Qt::NonModal;
}

} // namespace

TApplicationDimmer::TApplicationDimmer() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    GDimmer = this;
}

TApplicationDimmer::~TApplicationDimmer() {
    Undim();
    if (GDimmer == this)
        GDimmer = nullptr;
}

TApplicationDimmer* ApplicationDimmer() {
    return GDimmer;
}

void TApplicationDimmer::SetDimmerMode(TApplicationDimmerMode Mode) {
    if (Mode == FDimmerMode || Mode < apdm_None || Mode > apdm_Desktop)
        return;
    FDimmerMode = Mode;
    // Dim returns at once when already dimmed, so switching between the two dimming modes while
    // dimmed keeps the overlays as they are.
    if (Mode != apdm_None && !FModalWindows.isEmpty())
        Dim();
    else
        Undim();
}

QList<QWidget*> TApplicationDimmer::Overlays() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& overlay : FGrayForms) {
        if (overlay)
            out.append(overlay.data());
    }
    return out;
}

bool TApplicationDimmer::eventFilter(QObject* watched, QEvent* event) {
    // Spontaneous shows and hides come from the window system (minimise, restore); the
    // window's modal session does not change with them.
    if (event->spontaneous())
        return false;
    // Only a tracked window's hide counts, so hiding a modal window that was shown before the
    // dimmer existed changes nothing.
    if (event->type() == QEvent::Show && IsModalWindow(watched))
        ModalOpened(watched);
    else if (event->type() == QEvent::Hide && FModalWindows.contains(watched))
        ModalClosed(watched);
    return false;
}

void TApplicationDimmer::ModalOpened(QObject* window) {
    if (FModalWindows.contains(window))
        return;
    FModalWindows.insert(window);
    // A window freed while shown sends no hide.
    connect(window, &QObject::destroyed, this, &TApplicationDimmer::ModalClosed);
    if (FModalWindows.size() == 1 && FDimmerMode != apdm_None)
        Dim();
}

void TApplicationDimmer::ModalClosed(QObject* window) {
    // A repeated hide finds nothing to remove and leaves the dimming as it is.
    if (!FModalWindows.remove(window))
        return;
    // Without the disconnect, each reopening would add another destroyed connection for the same
    // window.
    disconnect(window, &QObject::destroyed, this, &TApplicationDimmer::ModalClosed);
    if (FModalWindows.isEmpty())
        Undim();
}

void TApplicationDimmer::Dim() {
    if (FDimmed)
        return;
    // Set before the loop, so a failure part-way still counts as dimmed and Undim later frees the
    // overlays made so far.
    FDimmed = true;
    try {
        // apdm_Desktop darkens the same windows: without a compositor an overlay is the
        // only dark layer that shows what lies below.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            // Windows shown after Dim get no overlay until the next Dim.
            if (!window->isVisible() || FModalWindows.contains(window) ||
                (window->windowFlags() & Qt::WindowType_Mask) == Qt::Popup ||
                (window->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip)
                continue;
            auto* overlay = new TDimmerOverlay(window);
            overlay->raise();
            overlay->show();
            FGrayForms.append(overlay);
        }
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TApplicationDimmer::Dim:" << CurrentExceptionText();
    }
}

void TApplicationDimmer::Undim() {
    FDimmed = false;
    // FGrayForms is emptied before any delete, and deleting a null guarded pointer does nothing.
    const QList<QPointer<QWidget>> overlays = std::exchange(FGrayForms, {});
    for (const QPointer<QWidget>& overlay : overlays)
        delete overlay.data();
}
