#include "osCarouselView.h"

#include "osClock.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

constexpr int ClientWidth = 472;
constexpr int AbortButtonTop = 188;
// ABORT at a finger's size, with the margin below it the phase line has above it.
constexpr int ClientHeight = AbortButtonTop + kTouchButtonHeight + 22;
constexpr int FrameBorder = 3;

QFont TahomaPixels(int Pixels, bool Bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(Pixels);
    font.setBold(Bold);
    return font;
}

// Sixteen dots on a ring; the head dot moves one place per frame and the dots behind
// it fade, so the frames read as a turning wheel.
QImage DrawFrame(int Index) {
    const int n = TCarouselView::FrameCount;
    const int size = TCarouselView::FrameSize;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double centre = size / 2.0;
    const double radius = size / 2.0 - 7.0;
    const double pi = std::acos(-1.0);
    for (int dot = 0; dot < n; ++dot) {
        // How many places this dot lies behind the head.
        const int behind = (Index - dot + n) % n;
        const double angle = 2.0 * pi * dot / n - pi / 2.0;
        const int alpha = 255 - behind * 14;
        const double dotRadius = behind == 0 ? 5.5 : 4.5 - behind * 0.15;
        p.setBrush(QColor(0, 102, 204, alpha < 30 ? 30 : alpha));
        p.drawEllipse(QPointF(centre + radius * std::cos(angle), centre + radius * std::sin(angle)),
                      dotRadius, dotRadius);
    }
    return image;
}

} // namespace

TCarouselView::TCarouselView(QWidget* Parent)
    : QWidget(Parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    FormCreate();
}

TCarouselView::~TCarouselView() = default;

const std::vector<QImage>& TCarouselView::AnimationFrames() {
    static const std::vector<QImage> frames = [] {
        std::vector<QImage> v;
        v.reserve(FrameCount);
        for (int i = 0; i < FrameCount; ++i)
            v.push_back(DrawFrame(i));
        return v;
    }();
    return frames;
}

int TCarouselView::AbortButtonWidth(int CaptionWidth) {
    return CaptionWidth < NarrowCaptionWidth ? NarrowButtonWidth : CaptionWidth + ButtonTextMargin;
}

void TCarouselView::FormCreate() {
    setFixedSize(ClientWidth, ClientHeight);
    // It goes when the work it waits for ends (ABORT ends the work, not the window).
    SetClosesByItself(this, true);

    // The window's colour shows as the frame around the panel.
    FBasePanel = new QWidget(this);
    FBasePanel->setGeometry(FrameBorder, FrameBorder, ClientWidth - 2 * FrameBorder,
                            ClientHeight - 2 * FrameBorder);

    // Children are placed in the form's client coordinates.
    const QPoint origin(FrameBorder, FrameBorder);
    FTitleLabel = new QLabel(FBasePanel);
    FTitleLabel->setGeometry(QRect(QPoint(8, 21) - origin, QSize(450, 33)));
    FTitleLabel->setAlignment(Qt::AlignCenter);
    FTitleLabel->setFont(TahomaPixels(27));

    FAnimationBox = new QWidget(FBasePanel);
    FAnimationBox->setGeometry(QRect(QPoint(199, 68) - origin, QSize(FrameSize, FrameSize)));
    FAnimationBox->installEventFilter(this);

    FPhaseLabel = new QLabel(FBasePanel);
    FPhaseLabel->setGeometry(QRect(QPoint(8, 150) - origin, QSize(450, 21)));
    FPhaseLabel->setAlignment(Qt::AlignCenter);
    FPhaseLabel->setFont(TahomaPixels(17));

    FAbortButton = new QPushButton(FBasePanel);
    FAbortButton->setFont(TahomaPixels(16, true));
    FAbortButton->setGeometry(QRect(QPoint((ClientWidth - NarrowButtonWidth) / 2, AbortButtonTop) - origin,
                                    QSize(NarrowButtonWidth, kTouchButtonHeight)));
    FAbortButton->setFocusPolicy(Qt::NoFocus);
    connect(FAbortButton, &QPushButton::clicked, this, [this] { ButtonClick(); });

    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(FrameIntervalMs);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });

    FAnimationStep = -1;
    Retranslate();
    // The touch dialogs' colours, as the theme is when the view shows: the window's colour
    // is the frame around the panel.
    KeepWindowStyle(this, [this](const TUIStyleManager& s) {
        SetBackgroundColor(this, s.CNCInfoTitleBackgroundColor);
        SetBackgroundColor(FBasePanel, s.CNCInfoBackgroundColor);
        SetTextColor(FBasePanel, s.CNCInfoTextEnabledColor);
        FAbortButton->setFont(TahomaPixels(16, true));
    });
}

void TCarouselView::Retranslate() {
    FAbortButton->setText(ZTr("ABORT"));
}

void TCarouselView::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FormShow();
}

void TCarouselView::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    FormHide();
}

void TCarouselView::FormShow() {
    // The language may have changed since the last showing (the theme is the keeper's).
    Retranslate();
    const int captionWidth = QFontMetrics(FAbortButton->font()).horizontalAdvance(FAbortButton->text());
    const int width = AbortButtonWidth(captionWidth);
    FAbortButton->setGeometry((ClientWidth - width) / 2 - FrameBorder, FAbortButton->y(), width,
                              FAbortButton->height());
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    FShownAt = MonotonicMilliseconds();
    FAnimationStep = 0;
    FAnimationBox->update();
    FUpdateTimer->start();
}

void TCarouselView::FormHide() {
    FUpdateTimer->stop();
    // An old phase never shows at the next display.
    FPhaseLabel->clear();
}

void TCarouselView::UpdateTimerTimer() {
    if (!FAnimationBox->isVisible()) {
        FAnimationStep = -1;
        return;
    }
    const int64_t elapsed = MonotonicMilliseconds() - FShownAt;
    FAnimationStep = elapsed < 0 ? 0 : int((elapsed / FrameIntervalMs) % FrameCount);
    FAnimationBox->update();
}

void TCarouselView::ButtonClick() {
    if (FOnAbort)
        FOnAbort();
}

bool TCarouselView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FAnimationBox && Event->type() == QEvent::Paint) {
        AnimationBoxPaint();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TCarouselView::AnimationBoxPaint() {
    if (FAnimationStep < 0 || FAnimationStep >= FrameCount)
        return;
    QPainter p(FAnimationBox);
    p.drawImage(0, 0, AnimationFrames()[size_t(FAnimationStep)]);
}
