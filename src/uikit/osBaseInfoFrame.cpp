/*
 * Shows the desktop's last compile message in a one-line label that a TStripScroller scrolls, in
 * the error colour when the message starts with "[". A left click on the label moves the active
 * editor. UpdateAfterSoftOnShow sizes the label and enables UpdateObjects. On each tick
 * UpdateObjects rereads the message, sets the colour and advances the scroll. UpdateTheme clears
 * the cached colour so the next tick applies it again.
 */
#include "osBaseInfoFrame.h"

#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int kStillLeft = 8;
constexpr int kLabelTop = 3;
// Rows kept between the error line and the editor window's edge.
constexpr int kEditorLineLimits = 2;
} // namespace

TBaseInfoFrame::TBaseInfoFrame(const IMachineControl& Control, const IDesktopManager& Desktop,
                               QWidget* Parent)
    : QWidget(Parent), FControl(Control), FDesktop(Desktop), FInfoLabel(new QLabel(this)),
      FScroller(FInfoLabel, kStillLeft) {
    setObjectName(QStringLiteral("BaseInfoFrame"));
    setAutoFillBackground(true);
    resize(1080, 34);
    FInfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    FInfoLabel->setTextFormat(Qt::RichText);
    FInfoLabel->setWordWrap(false);
    FInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FInfoLabel->setAttribute(Qt::WA_TranslucentBackground);
    FInfoLabel->installEventFilter(this);
    UpdateTheme();
    if (TGNURetranslateManager* r = GNURetranslateManager()) {
        // The registered action is empty, and the destructor removes the registration again.
        r->Add(this, [] {});
        r->Retranslate();
    }
}

TBaseInfoFrame::~TBaseInfoFrame() {
    if (TGNURetranslateManager* r = GNURetranslateManager())
        r->Remove(this);
}

void TBaseInfoFrame::UpdateAfterSoftOnShow() {
    // The label keeps its width and is inset kLabelTop above and below. qMax gives a height of 0
    // when the frame is under 6 pixels high.
    FInfoLabel->setGeometry(kStillLeft, kLabelTop, FInfoLabel->width(), qMax(0, height() - 2 * kLabelTop));
    FReadyToUpdateObjects = true;
    // On the first tick after showing, the scroller takes its text as new even when it equals the
    // last one.
    FNeedForcedUpdate = true;
}

void TBaseInfoFrame::UpdateTheme() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(UIStyleManager ? UIStyleManager->BaseInfoColor : 0));
    setPalette(pal);
    QFont font = FInfoLabel->font();
    font.setPointSize(12);
    FInfoLabel->setFont(font);
    // An invalid colour equals no real one, so the next UpdateObjects sets the new theme's text
    // colour.
    FInfoColor = QColor();
    UpdateObjects();
}

void TBaseInfoFrame::UpdateObjects() {
    if (!FReadyToUpdateObjects)
        return;
    try {
        const QString text = FDesktop.GetCompileMessage();
        TColor color = 0xFFFFFF;
        if (UIStyleManager)
            color = text.startsWith(QLatin1Char('[')) ? UIStyleManager->BaseInfoTextErrorColor
                                                      : UIStyleManager->BaseInfoTextColor;
        const QColor qcolor = ColorToQColor(color);
        // Asking the label for its palette costs more than the rest of the tick.
        if (qcolor != FInfoColor && FInfoLabel->palette().color(QPalette::WindowText) != qcolor) {
            QPalette pal = FInfoLabel->palette();
            pal.setColor(QPalette::WindowText, qcolor);
            FInfoLabel->setPalette(pal);
        }
        FInfoColor = qcolor;
        // Escaped because the label is rich text: a "<" in the message would otherwise be read as
        // markup.
        FScroller.SetText(text.toHtmlEscaped(), FNeedForcedUpdate);
        FNeedForcedUpdate = false;
        FScroller.Advance();
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "Information strip: the refresh raised:" << CurrentExceptionText();
    }
}

void TBaseInfoFrame::InfoLabelClick() {
    IGCodeEditor* editor = FControl.ActiveGCodeEditor();
    if (!editor || FControl.Status().InRun)
        return;
    // A line of 0 means there is no error line, and the editor stays where it is.
    if (const int line = FDesktop.GetCompileErrorLine(); line != 0)
        editor->MoveToLineAndCenter(line, kEditorLineLimits);
}

bool TBaseInfoFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // Acts on a release inside the label, so a press dragged off the label jumps nowhere. The
    // event is never swallowed.
    if (Watched == FInfoLabel && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
        FInfoLabel->rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint()))
        InfoLabelClick();
    return QWidget::eventFilter(Watched, Event);
}
