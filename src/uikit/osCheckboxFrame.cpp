/*
 * Builds the touch check box from an SVG picture widget and a label, placed side by side in a
 * horizontal layout. The frame keeps the checked state itself and watches both children through an
 * event filter. A mouse press on either child flips the state, swaps the icon, which is looked up
 * by exact name in the shared SVG collection, and calls OnClick. SetChecked takes the same path
 * without a press, but only when the state really changes, and a disabled frame ignores presses.
 */
#include "osCheckboxFrame.h"

#include "osSVGImagesRepository.h"
#include "osUIKitLog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The icon of that exact name (letter case included); empty when the shared collection
// has none.
QString ExactSharedSVGText(const QString& Name) {
    const TSVGIconImageCollection* images = SharedSVGImages();
    if (!images)
        return {};
    // A linear scan with an exact string comparison; if two icons share a name, the first one in
    // the collection wins.
    for (int i = 0; i < images->Count(); ++i)
        if (images->Name(i) == Name)
            return images->SVGText(i);
    return {};
}

} // namespace

TSVGImage::TSVGImage(QWidget* Parent) : QWidget(Parent) {}

void TSVGImage::SetSVGText(const QString& Value) {
    if (FSVGText == Value)
        return;
    FSVGText = Value;
    // An empty text keeps the renderer as it is: painting skips it.
    if (!Value.isEmpty() && !FRenderer.load(Value.toUtf8()))
        qCWarning(lcUIKit) << "SVG image not readable";
    update();
}

void TSVGImage::paintEvent(QPaintEvent*) {
    // Painting is skipped both for an empty text and for a renderer that holds no valid document.
    if (FSVGText.isEmpty() || !FRenderer.isValid())
        return;
    QPainter painter(this);
    FRenderer.render(&painter, QRectF(rect()));
}

TCheckboxFrame::TCheckboxFrame(QWidget* Parent)
    : TCheckboxFrame(Parent, QStringLiteral("checkbox-on"), QStringLiteral("checkbox-off")) {}

TCheckboxFrame::TCheckboxFrame(QWidget* Parent, const QString& OnIcon, const QString& OffIcon)
    : QWidget(Parent), FImage(new TSVGImage(this)), FText(new QLabel(this)), FOnIcon(OnIcon),
      FOffIcon(OffIcon) {
    // This sets only the starting width; the layout gives the label whatever is left after the
    // 27-pixel icon and its 8-pixel text margin.
    resize(240, IconSize);
    FImage->setFixedSize(IconSize, IconSize);

    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(15);
    font.setBold(true);
    FText->setFont(font);
    QPalette palette = FText->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    FText->setPalette(palette);
    FText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FText->setContentsMargins(8, 0, 0, 0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FImage);
    layout->addWidget(FText, 1);

    FImage->installEventFilter(this);
    FText->installEventFilter(this);
    // Shows the off icon at once, since FChecked starts false; otherwise the frame would show no
    // icon until the first toggle.
    ShowCheckedImage();
}

void TCheckboxFrame::ShowCheckedImage() {
    FImage->SetSVGText(ExactSharedSVGText(FChecked ? FOnIcon : FOffIcon));
}

void TCheckboxFrame::SetChecked(bool Value) {
    if (FChecked == Value)
        return;
    FChecked = Value;
    ShowCheckedImage();
    if (OnClick)
        OnClick(this);
}

void TCheckboxFrame::MouseDownEvent() {
    if (!isEnabled())
        return;
    // Unlike SetChecked, a press always toggles the state and always raises OnClick.
    FChecked = !FChecked;
    ShowCheckedImage();
    if (OnClick)
        OnClick(this);
}

bool TCheckboxFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if ((Watched == FImage || Watched == FText) && Event->type() == QEvent::MouseButtonPress)
        MouseDownEvent();
    // The press is passed on, not consumed, so the icon and the label still receive it.
    return QWidget::eventFilter(Watched, Event);
}
