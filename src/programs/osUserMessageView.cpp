/*
 * Builds and lays out the message window: a white base panel holding a word-wrapped rich-text
 * title and the base class's Stop and Continue buttons. Layout happens in UpdateObjects, which
 * showEvent calls before the base class's show handling, so text and fields set after construction
 * are in place when the window appears.
 */
#include "osUserMessageView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TUserMessageView::TUserMessageView(ICNCManager* Manager, QWidget* Parent)
    : TUserRequestView(Manager, Parent) {
    setObjectName(QStringLiteral("UserMessageView"));
    FBasePanel = new QWidget(this);
    FBasePanel->setObjectName(QStringLiteral("BasePanel"));
    FBasePanel->setStyleSheet(QStringLiteral("#BasePanel { background: white; }"));
    // The height here is provisional; UpdateObjects sets the real one.
    FBasePanel->setGeometry(Inset, Inset, PanelWidth, 200);
    FTitleLabel = new QLabel(FBasePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setTextFormat(Qt::RichText);
    FTitleLabel->setWordWrap(true);
    FTitleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    FTitleLabel->setGeometry(0, TitleTop, PanelWidth, 16);
    CreateButtons(FBasePanel);
}

void TUserMessageView::showEvent(QShowEvent* Event) {
    UpdateObjects();
    TUserRequestView::showEvent(Event);
}

void TUserMessageView::UpdateObjects() {
    const QString message = FText.trimmed();
    // Blank or whitespace-only text gives no title; otherwise the untrimmed text goes into the
    // headline.
    const QString title = message.isEmpty() ? QString() : HeadlineHtml(FText) + QStringLiteral("</FONT></P>");
    FTitleLabel->setText(MiniHtmlToRichText(title));
    // The wrapped rich text is measured at the panel width, and 16 pixels are added below it.
    const int textHeight = title.isEmpty() ? 0 : FTitleLabel->heightForWidth(PanelWidth);
    FTitleLabel->setGeometry(0, TitleTop, PanelWidth, std::max(0, textHeight) + 16);
    // Everything under the title is placed from its bottom edge.
    const int bottom = FTitleLabel->geometry().bottom() + 1;

    int panelHeight = 0;
    if (WindowType() == TypeOneInput || WindowType() == TypeNumberedInputs) {
        // The fields take what the screen leaves beside the rest of the window.
        const int rest = 2 * Inset + bottom + 10 + ButtonHeight + 21 + KeypadHeight;
        const int top = PlaceFields(bottom + 10, PanelWidth, false, ScreenArea().height() - rest);
        PlaceButtons(top, PanelWidth);
        panelHeight = top + ButtonHeight + 21;
        ShowTouchKeyboard(panelHeight, PanelWidth);
        panelHeight += KeypadHeight;
    } else {
        PlaceButtons(bottom + 10, PanelWidth);
        panelHeight = bottom + 10 + ButtonHeight + 21;
    }
    FBasePanel->setGeometry(Inset, Inset, PanelWidth, panelHeight);
    setFixedSize(PanelWidth + 2 * Inset, panelHeight + 2 * Inset);
}
