/*
 * Builds the media window and lays it out around a loaded image. The constructor makes a white
 * base panel holding a top strip, an image label, a hidden notice label and a control panel that
 * receives the base class's Stop and Continue buttons. UpdateObjects, which the creator calls
 * before exec, reads the image and sets the width from it. It then places the fields, buttons and
 * keypad in the control panel and fits the image into the screen height that is left. A file that
 * gives no image gets the notice with the escaped path.
 */
#include "osUserMediaView.h"

#include "osTranslate.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

TUserMediaView::TUserMediaView(ICNCManager* Manager, QWidget* Parent) : TUserRequestView(Manager, Parent) {
    setObjectName(QStringLiteral("UserMediaView"));
    // The notice heading is left open; UpdateObjects appends the path and closes the tags.
    FNotice = HeadlineHtml(ZTr("Image File Not Found !"));
    FBasePanel = new QWidget(this);
    FBasePanel->setObjectName(QStringLiteral("BasePanel"));
    FBasePanel->setStyleSheet(QStringLiteral("#BasePanel { background: white; }"));
    FTopPanel = new QWidget(FBasePanel);
    FImageLabel = new QLabel(FBasePanel);
    FImageLabel->setObjectName(QStringLiteral("Image"));
    FImageLabel->setAlignment(Qt::AlignCenter);
    FHTMLText = new QLabel(FBasePanel);
    FHTMLText->setObjectName(QStringLiteral("HTMLText"));
    FHTMLText->setTextFormat(Qt::RichText);
    FHTMLText->setWordWrap(true);
    FHTMLText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    FHTMLText->hide();
    FControlPanel = new QWidget(FBasePanel);
    FControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    CreateButtons(FControlPanel);
}

void TUserMediaView::UpdateObjects() {
    FHTMLText->hide();
    FImageLabel->hide();
    // Both buttons are hidden first; PlaceButtons shows the ones the window type needs.
    StopButton()->hide();
    ContinueButton()->hide();

    QImageReader reader(FMedia);
    // Auto-transform applies the file's orientation metadata when reading.
    reader.setAutoTransform(true);
    // An empty path is not read and gives a null image.
    FImage = FMedia.isEmpty() ? QImage() : reader.read();
    const bool inputs = WindowType() == TypeOneInput || WindowType() == TypeNumberedInputs;
    const QRect screen = ScreenArea();
    // Around the fields: the buttons, the keypad and the smallest picture area (the notice's).
    const int aroundFields =
        2 * Inset + TopPanelHeight + NoticeHeight + 10 + ButtonHeight + 20 + KeypadHeight;

    int width = PanelWidth;
    if (!FImage.isNull())
        width = std::max(int(PanelWidth), std::min(FImage.width(), screen.width() - 2 * Inset));
    FTopPanel->setGeometry(0, 0, width, TopPanelHeight);

    int controlHeight = 0;
    if (inputs) {
        const int top = PlaceFields(10, width, true, screen.height() - aroundFields);
        PlaceButtons(top, width);
        controlHeight = top + ButtonHeight + 20;
        ShowTouchKeyboard(controlHeight, width);
        controlHeight += KeypadHeight;
    } else {
        PlaceButtons(10, width);
        controlHeight = ButtonHeight + 20;
    }

    int height = 0;
    if (!FImage.isNull()) {
        // A picture larger than the screen leaves for it shows scaled down, whole.
        const QSize room(width, screen.height() - 2 * Inset - controlHeight - TopPanelHeight);
        // Example: an 800 by 1200 image with room 800 by 700 shows at 466 by 700; an image that
        // fits shows at its own size, unscaled.
        const QSize shown = FImage.size().boundedTo(room) == FImage.size()
                                ? FImage.size()
                                : FImage.size().scaled(room, Qt::KeepAspectRatio);
        height = shown.height() + 10;
        FImageLabel->setPixmap(QPixmap::fromImage(
            shown == FImage.size() ? FImage
                                   : FImage.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        FImageLabel->setGeometry(0, TopPanelHeight, width, shown.height());
        FImageLabel->show();
    } else {
        height = 10 + NoticeHeight;
        FHTMLText->setText(
            MiniHtmlToRichText(FNotice + FMedia.toHtmlEscaped() + QStringLiteral("</FONT></P>")));
        FHTMLText->setGeometry(0, TopPanelHeight, width, NoticeHeight);
        FHTMLText->show();
    }
    FControlPanel->setGeometry(0, height, width, controlHeight);
    FBasePanel->setGeometry(Inset, Inset, width, height + controlHeight);
    setFixedSize(width + 2 * Inset, height + controlHeight + 2 * Inset);
    // Centres the window on the available screen area.
    move(screen.center() - rect().center());
}
