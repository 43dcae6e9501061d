#include "osUserMediaView.h"

#include "osTranslate.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

TUserMediaView::TUserMediaView(ICNCManager* Manager, QWidget* Parent) : TUserRequestView(Manager, Parent) {
    setObjectName(QStringLiteral("UserMediaView"));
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
    StopButton()->hide();
    ContinueButton()->hide();

    QImageReader reader(FMedia);
    reader.setAutoTransform(true);
    FImage = FMedia.isEmpty() ? QImage() : reader.read();
    int width = PanelWidth;
    int height = 0;
    if (!FImage.isNull()) {
        height = FImage.height() + 10;
        width = std::max(FImage.width(), int(PanelWidth));
        FImageLabel->setPixmap(QPixmap::fromImage(FImage));
        FImageLabel->setGeometry(0, TopPanelHeight, width, FImage.height());
        FImageLabel->show();
    } else {
        height = 10 + NoticeHeight;
        FHTMLText->setText(
            MiniHtmlToRichText(FNotice + FMedia.toHtmlEscaped() + QStringLiteral("</FONT></P>")));
        FHTMLText->setGeometry(0, TopPanelHeight, width, NoticeHeight);
        FHTMLText->show();
    }
    FTopPanel->setGeometry(0, 0, width, TopPanelHeight);

    int controlHeight = 0;
    if (WindowType() == TypeOneInput || WindowType() == TypeNumberedInputs) {
        int top = 10;
        for (size_t i = 0; i < EditFields().size(); ++i) {
            QLineEdit* edit = EditFields()[i];
            edit->setText(ValueToText(Values()[i]));
            edit->move((width - edit->width()) / 2, top);
            if (QLabel* label = EditLabel(i))
                label->setGeometry(0, top, edit->x() - 2, FieldHeight);
            top += edit->height() + 10;
        }
        PlaceButtons(top, width);
        controlHeight = top + ButtonHeight + 20;
        ShowTouchKeyboard(controlHeight, width);
        controlHeight += KeypadHeight;
    } else {
        PlaceButtons(10, width);
        controlHeight = ButtonHeight + 20;
    }
    FControlPanel->setGeometry(0, height, width, controlHeight);
    FBasePanel->setGeometry(Inset, Inset, width, height + controlHeight);
    setFixedSize(width + 2 * Inset, height + controlHeight + 2 * Inset);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
