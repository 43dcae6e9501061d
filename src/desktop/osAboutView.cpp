/*
 * Builds and runs the About dialog: a picture on top and, under it, an info panel holding the
 * version line and a credits area that a timer rolls upward, shown only with the built-in picture.
 * The constructor creates the widgets, then LoadPicture picks the picture and sets
 * FHasDefaultAboutInfo, and LayoutControls sizes everything from both, so that order must hold.
 * showEvent centres the window and starts the timer, hideEvent stops it, and any key press or
 * mouse release on the dialog or a child rejects it.
 */
#include "osAboutView.h"

#include "osDesktopLog.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osSelfScrolling.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>

namespace {
const QColor kHiddenPictureColor(60, 63, 65);
const QLatin1String kAboutFileName("about.png");
const QLatin1String kBuiltInBanner("banner-zelvanecnc");
constexpr int kVersionHeight = 24;
constexpr int kCreditsHeight = 90;
constexpr int kScrollInterval = 40;
// The info panel is never narrower than this, so the version line fits without a picture.
constexpr int kMinInfoWidth = 360;

// The features, as the product has always listed them.
const char* const kFeatures[] = {
    "Multi-Axis Continous RTCP Machining",
    "Look Ahead of 2000 Blocks",
    "Bezier Fitting",
    "Jerk Control",
    "Ethernet Connection",
    "Modbus and EtherCAT BUS",
    "Axis STEP Output up to 2MHz",
    "OVRs with MPGs or Potentiometers",
    "CE Marking and reference standards",
    "Ready for Industry 4.0",
};

// Our picture: the banner on the window's dark grey, centred with a margin.
QImage DefaultAboutPicture() {
    // The canvas is 600 by 200 and the banner is fitted into it less 20 pixels on each side; a
    // banner whose SVG is invalid or has an empty view box leaves just the grey canvas.
    QImage image(TAboutView::DefaultPictureWidth, TAboutView::DefaultPictureHeight, QImage::Format_ARGB32);
    image.fill(kHiddenPictureColor);
    QSvgRenderer renderer(GetSVGTextByName(kBuiltInBanner).toUtf8());
    if (renderer.isValid() && !renderer.viewBoxF().isEmpty()) {
        // Example: a 400 by 100 view box scales by 1.4 to 560 by 140 to fit in 560 by 160, and is
        // drawn at (20, 30).
        const QSizeF fitted = renderer.viewBoxF().size().scaled(
            QSizeF(image.width() - 40, image.height() - 40), Qt::KeepAspectRatio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF((image.width() - fitted.width()) / 2,
                                                 (image.height() - fitted.height()) / 2),
                                         fitted));
    }
    return image;
}
} // namespace

QString AboutVersionText(const QString& Version, bool PreRelease, int WordSizeBits) {
    const QString format = PreRelease ? ZTr("Version %s %s (Pre-release) - Interface Level %d")
                                      : ZTr("Version %s %s - Interface Level %d");
    // The level first: the inserted versions are never scanned again.
    QString text = format;
    // Example: version "3.1", not a pre-release, 64 bits gives "Version 3.1 [64 Bit] - Interface
    // Level 12", the first %s taking the version and the second the bracketed word size.
    text.replace(QStringLiteral("%d"), QString::number(TAboutView::InterfaceLevel));
    return FormatS(text, {Version, QStringLiteral("[%1 Bit]").arg(WordSizeBits)});
}

QString AboutCreditsHtml() {
    // One HTML block in small light grey text: the bold heading, then each entry of kFeatures in
    // its own slightly indented div, inserted as it stands without HTML escaping.
    QString html =
        QStringLiteral("<div style=\"font-family:Tahoma; font-size:8pt; color:#a6aaac\"><b>Features</b>");
    for (const char* line : kFeatures)
        html += QStringLiteral("<div style=\"margin-left:4px\">%1</div>").arg(QLatin1String(line));
    html += QStringLiteral("</div>");
    return html;
}

bool AboutPictureSizeAccepted(const QSize& Size) {
    // Rejects zero and negative sides, which covers the invalid (-1, -1) size QImageReader reports
    // for a file it cannot read, and any side over 800.
    const auto side = [](int v) { return v >= 1 && v <= TAboutView::MaxPictureSide; };
    return side(Size.width()) && side(Size.height());
}

TAboutView::TAboutView(const QString& CustomizePath, QWidget* Parent)
    : QDialog(Parent), FAboutImage(new QLabel(this)), FInfoPanel(new QWidget(this)),
      FVersionLabel(new QLabel(FInfoPanel)), FHTMLCredit(new QScrollArea(FInfoPanel)),
      FCreditLabel(new QLabel), FScrollTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("AboutView"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // A tap anywhere on it closes it.
    SetClosesWindow(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kHiddenPictureColor);
    setPalette(pal);

    FAboutImage->setObjectName(QStringLiteral("AboutImage"));
    FInfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    FVersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    FVersionLabel->setTextFormat(Qt::RichText);
    FVersionLabel->setAlignment(Qt::AlignCenter);
    // The program's version is the one the build gives the executable.
    const QString version =
        AboutVersionText(QStringLiteral(ZC_PROGRAM_VERSION), IsPreRelease, int(sizeof(void*) * 8));
    // The version is HTML-escaped because the label renders rich text.
    FVersionLabel->setText(
        QStringLiteral("<span style=\"font-family:Tahoma; font-size:10pt; color:#ffffff\"><b>%1</b></span>")
            .arg(version.toHtmlEscaped()));

    FHTMLCredit->setObjectName(QStringLiteral("HTMLCredit"));
    FHTMLCredit->setFrameShape(QFrame::NoFrame);
    FHTMLCredit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FHTMLCredit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The credits roll up by themselves and loop; a press anywhere closes the window.
    SetScrollsByItself(FHTMLCredit, Qt::Vertical);
    FHTMLCredit->viewport()->setAutoFillBackground(false);
    FCreditLabel->setObjectName(QStringLiteral("CreditLabel"));
    FCreditLabel->setTextFormat(Qt::RichText);
    FCreditLabel->setText(AboutCreditsHtml());
    FCreditLabel->setAutoFillBackground(false);
    // The scroll area takes over the parentless credit label; with widget resizing off, the label
    // keeps the height LayoutControls gives it, so text taller than the 90-pixel view leaves a
    // range for ScrollCredits to walk.
    FHTMLCredit->setWidget(FCreditLabel);
    FHTMLCredit->setWidgetResizable(false);

    FScrollTimer->setInterval(kScrollInterval);
    connect(FScrollTimer, &QTimer::timeout, this, &TAboutView::ScrollCredits);

    LoadPicture(CustomizePath);
    LayoutControls();
    // Filters go on only after every child exists; each child's key presses and mouse releases
    // then close the window through eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    TranslateComponent(this);
}

TAboutView::~TAboutView() = default;

void TAboutView::LoadPicture(const QString& CustomizePath) {
    // Both are reset first so only the branch taken below decides them.
    FHasDefaultAboutInfo = false;
    FPicture = QImage();
    if (CommandLineSwitches.HideAboutView) {
        // Same size and colour as the built-in picture but blank, and the features stay off.
        FPicture = QImage(DefaultPictureWidth, DefaultPictureHeight, QImage::Format_ARGB32);
        FPicture.fill(kHiddenPictureColor);
    } else {
        const QString file = CustomizePath.isEmpty() ? QString() : CustomizePath + kAboutFileName;
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            QImageReader reader(file, "png");
            // The size is read before any decoding, so an oversized picture is refused without
            // being loaded; a refused or unreadable file leaves FPicture null, so only the info
            // panel shows.
            const QSize size = reader.size();
            if (AboutPictureSizeAccepted(size)) {
                if (!reader.read(&FPicture))
                    qCWarning(lcDesktop).noquote() << "About: cannot read" << file << reader.errorString();
            } else {
                qCWarning(lcDesktop).noquote() << "About: the picture" << file << "is refused, its size is"
                                               << size.width() << "x" << size.height();
            }
        } else {
            // No customize folder or no about.png in it: the built-in picture, the only case that
            // shows the features.
            FPicture = DefaultAboutPicture();
            FHasDefaultAboutInfo = true;
        }
    }
    FAboutImage->setPixmap(FPicture.isNull() ? QPixmap() : QPixmap::fromImage(FPicture));
}

void TAboutView::LayoutControls() {
    const QSize picture = FPicture.isNull() ? QSize(0, 0) : FPicture.size();
    FAboutImage->setGeometry(0, 0, picture.width(), picture.height());
    // Example: the built-in 600 by 200 picture with features gives width 600 and an info panel of
    // 4 + 24 + 90 + 4 = 122, so a 600 by 322 window; a 300 by 100 custom picture gives width 360,
    // a panel of 4 + 24 + 4 = 32 and a 360 by 132 window.
    const int width = qMax(picture.width(), kMinInfoWidth);
    FVersionLabel->setGeometry(0, 4, width, kVersionHeight);
    // The label is 8 narrower than the panel, matching the scroll area placed 4 in from each side,
    // and adjustSize then gives it the height its text needs.
    FCreditLabel->setFixedWidth(width - 8);
    FCreditLabel->adjustSize();
    FHTMLCredit->setGeometry(4, 4 + kVersionHeight, width - 8, kCreditsHeight);
    const int infoHeight = 4 + kVersionHeight + (FHasDefaultAboutInfo ? kCreditsHeight + 4 : 4);
    FInfoPanel->setGeometry(0, picture.height(), width, infoHeight);
    FHTMLCredit->setVisible(FHasDefaultAboutInfo);
    setFixedSize(width, picture.height() + infoHeight);
}

void TAboutView::ScrollCredits() {
    QScrollBar* bar = FHTMLCredit->verticalScrollBar();
    // One pixel per tick, every 40 ms; at the bottom it jumps back to the top rather than
    // stopping.
    bar->setValue(bar->value() >= bar->maximum() ? bar->minimum() : bar->value() + 1);
}

void TAboutView::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Centred on the primary screen using the window's fixed size; with no primary screen it stays
    // where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // The features scroll only under our own picture.
    FHTMLCredit->setVisible(FHasDefaultAboutInfo);
    if (FHasDefaultAboutInfo)
        FScrollTimer->start();
}

void TAboutView::hideEvent(QHideEvent* Event) {
    // Stopped on hide so the credits do not keep scrolling while the window is not shown.
    FScrollTimer->stop();
    QDialog::hideEvent(Event);
}

bool TAboutView::eventFilter(QObject* Watched, QEvent* Event) {
    // Returning true swallows the event, so the child never acts on that key or click.
    if (Event->type() == QEvent::MouseButtonRelease || Event->type() == QEvent::KeyPress) {
        reject();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// These two handle events that reach the dialog itself rather than one of its children.
void TAboutView::keyPressEvent(QKeyEvent*) {
    reject();
}

void TAboutView::mouseReleaseEvent(QMouseEvent*) {
    reject();
}
