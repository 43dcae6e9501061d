/*
 * Base of the media and message windows: a frameless, modal, white dialog with Stop and Continue
 * buttons, optional numeric fields in a scroll area and a numeric keypad. Subclasses name the
 * parent of these controls and call PlaceFields, PlaceButtons and ShowTouchKeyboard from their
 * layout; fields must be added before the window shows. While it lives, the view takes the
 * manager's job-continue request handler and gives the previous one back in its destructor. A
 * timer keeps it in front and closes it as stopped once the link, block A or the running state is
 * lost. Keys reach it through an application-wide event filter installed while it shows.
 */
#include "osUserRequestView.h"

#include "osClock.h"
#include "osDialogUtils.h"
#include "osKavroDataMonitor.h"
#include "osNumericKeypad.h"
#include "osOwnColours.h"
#include "osStyledWidgets.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Border and line colour of the fields, the pressed button; the button under the pointer.
const char* const kLineColour = "#8592B5";
const char* const kHoverColour = "#B6BDD2";

// The SVG is rendered onto a transparent 64 by 64 pixmap, the button's icon size.
QIcon SvgIcon(const QString& Resource) {
    QSvgRenderer renderer(Resource);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return QIcon(pixmap);
}

QToolButton* MakeButton(QWidget* Parent, const QString& Name, const QString& Caption, const QString& Icon) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setText(Caption);
    button->setIcon(SvgIcon(Icon));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedSize(TUserRequestView::ButtonWidth, TUserRequestView::ButtonHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid %1; }"
                                         "QToolButton:hover { background: %2; border: 1px solid #0000FF; }"
                                         "QToolButton:pressed { background: %1; border: 1px solid #0000FF; }")
                              .arg(QLatin1String(kLineColour), QLatin1String(kHoverColour)));
    return button;
}

bool IsMovingState(TStateMachine State) {
    return State == smRun || State == smPause || State == smRetract;
}

} // namespace

TUserRequestView::TUserRequestView(ICNCManager* Manager, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FManager(Manager) {
    setModal(true);
    // White with black texts in every theme: the job's message is written for it.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, Qt::black);
    setPalette(palette);
    SetKeepsOwnColours(this);
    // Starting from now, the first timer tick already raises the window.
    FBringToFrontTime = MonotonicMilliseconds();
    if (FManager) {
        // The previous handler is kept for the destructor; meanwhile the manager's job-continue
        // requests come to this view.
        FOnJobContinueIsRequest = FManager->OnJobContinueIsRequest();
        FManager->SetOnJobContinueIsRequest(
            [this](TCNCManager*, bool& Handled) { JobContinueIsRequest(Handled); });
    }
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(UpdateIntervalMs);
    connect(FUpdateTimer, &QTimer::timeout, this, &TUserRequestView::UpdateTimerTimer);
    FUpdateTimer->start();
}

// The filter is removed here too when it is still installed.
TUserRequestView::~TUserRequestView() {
    if (FFilterInstalled)
        qApp->removeEventFilter(this);
    if (FManager)
        FManager->SetOnJobContinueIsRequest(FOnJobContinueIsRequest);
    delete FTouchKeyboard;
}

void TUserRequestView::CreateButtons(QWidget* Parent) {
    FStopButton = MakeButton(Parent, QStringLiteral("StopButton"), ZTr("Stop"),
                             QStringLiteral(":/images/user-stop.svg"));
    FContinueButton = MakeButton(Parent, QStringLiteral("ContinueButton"), ZTr("Continue"),
                                 QStringLiteral(":/images/user-continue.svg"));
    connect(FStopButton, &QToolButton::clicked, this, [this] { ButtonClick(false); });
    connect(FContinueButton, &QToolButton::clicked, this, [this] { ButtonClick(true); });
    // Both answer the job's request, and both close the window.
    SetClosesWindow(FStopButton, wclAnswers);
    SetClosesWindow(FContinueButton, wclAnswers);
}

QLabel* TUserRequestView::EditLabel(size_t Index) const {
    return Index < FEditLabels.size() ? FEditLabels[Index] : nullptr;
}

// Ignored once the window shows. The text "0" is only a placeholder; PlaceFields writes the stored
// value. The scroll area is made on the first call under ControlParent, and labels depend on
// FWindowType, so the type must be set before fields are added.
void TUserRequestView::AddEditField(double Value) {
    if (isVisible())
        return;
    const size_t index = FEditFields.size();
    if (!FFieldsArea) {
        FFieldsArea = new QScrollArea(ControlParent());
        FFieldsArea->setObjectName(QStringLiteral("FieldsArea"));
        FFieldsArea->setFrameShape(QFrame::NoFrame);
        FFieldsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("FieldsPanel"));
        FFieldsArea->setWidget(panel);
        FFieldsArea->viewport()->setAutoFillBackground(false);
        panel->setAutoFillBackground(false);
    }
    QWidget* parent = FFieldsArea->widget();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("EditField%1").arg(index + 1));
    edit->setGeometry(FieldLeft, 102, FieldWidth, FieldHeight);
    edit->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setBold(true);
    edit->setFont(font);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; }")
                            .arg(QLatin1String(kLineColour)));
    // The value shows selected when the field takes the focus.
    SetReadableSelection(edit);
    edit->setProperty("tag", int(index));
    edit->setText(QStringLiteral("0"));
    // The tab order follows the order of addition.
    if (index > 0)
        setTabOrder(FEditFields.back(), edit);
    FEditFields.push_back(edit);
    FEditValues.push_back(Value);
    QLabel* label = nullptr;
    if (FWindowType == TypeNumberedInputs) {
        label = new QLabel(QStringLiteral("%1: ").arg(index + 1), parent);
        label->setObjectName(QStringLiteral("EditLabel%1").arg(index + 1));
        label->setFont(font);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // A null entry keeps the labels index-aligned with the fields.
    FEditLabels.push_back(label);
}

void TUserRequestView::PlaceButtons(int Top, int Width) {
    // TypeStopContinue and the input types take the default: both buttons centred as a pair with a
    // 10-pixel gap.
    switch (FWindowType) {
    case TypeContinue:
        FStopButton->hide();
        FContinueButton->move((Width - ButtonWidth) / 2, Top);
        FContinueButton->show();
        break;
    case TypeStop:
        FContinueButton->hide();
        FStopButton->move((Width - ButtonWidth) / 2, Top);
        FStopButton->show();
        break;
    default: {
        const int left = (Width - 2 * ButtonWidth - 10) / 2;
        FStopButton->move(left, Top);
        FContinueButton->move(left + ButtonWidth + 10, Top);
        FStopButton->show();
        FContinueButton->show();
        break;
    }
    }
}

// Returns the y under the fields. Three fields of height h with enough room take 3(h + 10) and no
// scroll bar. A room smaller than h + 10 still gets h + 10, showing one field with a scroll bar.
int TUserRequestView::PlaceFields(int Top, int Width, bool Centred, int Room) {
    if (FEditFields.empty())
        return Top;
    int y = 0;
    for (size_t i = 0; i < FEditFields.size(); ++i) {
        QLineEdit* edit = FEditFields[i];
        // Field texts are rewritten from the stored values on every layout.
        edit->setText(ValueToText(FEditValues[i]));
        edit->move(Centred ? (Width - edit->width()) / 2 : FieldLeft, y);
        if (QLabel* label = EditLabel(i))
            label->setGeometry(0, y, edit->x() - 2, FieldHeight);
        y += edit->height() + 10;
    }
    FFieldsArea->widget()->resize(Width, y);
    // At least one field shows, whatever the screen.
    const int height = std::min(y, std::max(Room, FieldHeight + 10));
    FFieldsArea->setVerticalScrollBarPolicy(height < y ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FFieldsArea->setGeometry(0, Top, Width, height);
    FFieldsArea->show();
    return Top + height;
}

QRect TUserRequestView::ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A fixed rectangle stands in when there is no primary screen.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

void TUserRequestView::ShowTouchKeyboard(int Top, int Width) {
    // Area and keypad are made once; later calls only move and resize the area, and the keypad's
    // size is set only when it is made.
    if (!FTouchKeyboardArea) {
        FTouchKeyboardArea = new QWidget(ControlParent());
        FTouchKeyboardArea->setObjectName(QStringLiteral("TouchKeyboardArea"));
    }
    FTouchKeyboardArea->setGeometry(0, Top, Width, KeypadHeight);
    FTouchKeyboardArea->show();
    if (!FTouchKeyboard) {
        FTouchKeyboard = new TNumericKeypad(FTouchKeyboardArea);
        FTouchKeyboard->setGeometry(0, 0, Width, KeypadHeight);
        FTouchKeyboard->FollowFocusIn(ControlParent());
        StyleGreyTouchKeypad(FTouchKeyboard, StyleOrBuiltIn());
        // The keypad first types into the first field.
        if (!FEditFields.empty())
            FTouchKeyboard->SetTarget(FEditFields.front());
        // Made while the window shows (the message view lays out then): a new child of a
        // shown area stays hidden unless told.
        FTouchKeyboard->show();
    }
}

// ---- mini-HTML ----

QString TUserRequestView::MiniHtmlToRichText(const QString& Html) {
    // Example: <FONT  size="20" face="Tahoma"> becomes <font  style="font-size:20pt"
    // face="Tahoma">. Only the first size attribute of each tag is rewritten, and text outside
    // font tags is copied as it is.
    static const QRegularExpression Tag(QStringLiteral("<font\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression Size(QStringLiteral("\\bsize\\s*=\\s*\"?\\s*(\\d+)\\s*\"?"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype from = 0;
    auto it = Tag.globalMatch(Html);
    while (it.hasNext()) {
        const QRegularExpressionMatch tag = it.next();
        result += Html.mid(from, tag.capturedStart() - from);
        QString attributes = tag.captured(1);
        const QRegularExpressionMatch size = Size.match(attributes);
        if (size.hasMatch())
            attributes.replace(size.capturedStart(), size.capturedLength(),
                               QStringLiteral("style=\"font-size:%1pt\"").arg(size.captured(1)));
        result += QStringLiteral("<font") + attributes + QLatin1Char('>');
        from = tag.capturedEnd();
    }
    result += Html.mid(from);
    return result;
}

QString TUserRequestView::HeadlineHtml(const QString& Headline) {
    // The result ends inside an open size-9 FONT within the P, so callers append the body and
    // close with </FONT></P>.
    return QStringLiteral("<P align=\"center\"><FONT  size=\"20\" face=\"Tahoma\">") + Headline +
           QStringLiteral("</FONT><BR><BR><FONT  size=\"9\" face=\"Tahoma\">");
}

// ---- numbers ----

bool TUserRequestView::TextToValue(const QString& Text, double& Value) {
    bool ok = false;
    // The C locale makes the dot the decimal separator whatever the system locale; on failure
    // Value keeps its old value.
    const double value = QLocale::c().toDouble(Text.trimmed(), &ok);
    if (ok)
        Value = value;
    return ok;
}

QString TUserRequestView::ValueToText(double Value) {
    // The shortest text that reads back as the same double: 0.1 gives "0.1", 2.0 gives "2".
    return QString::number(Value, 'g', QLocale::FloatingPointShortest);
}

// ---- closing ----

void TUserRequestView::Finish(int Result) {
    // Once FFinishing is set, the timer and the event filter stop acting.
    FFinishing = true;
    done(Result);
}

void TUserRequestView::reject() {
    // Esc and the close box go through the key table only.
}

void TUserRequestView::Stop() {
    Finish(QDialog::Rejected);
}

void TUserRequestView::Continue() {
    // A window without fields accepts at once; one with fields accepts only when every field
    // parses.
    if (FWindowType != TypeOneInput && FWindowType != TypeNumberedInputs) {
        Finish(QDialog::Accepted);
        return;
    }
    if (Validate())
        Finish(QDialog::Accepted);
}

void TUserRequestView::ButtonClick(bool ContinuePressed) {
    if (ContinuePressed)
        Continue();
    else
        Stop();
}

// Validation stops at the first bad field, where EditExit shows the error and refocuses. Values
// are committed all or none. FInValidate keeps the focus change caused by the error dialog from
// running EditExit again, and makes job-continue requests wait.
bool TUserRequestView::Validate() {
    FInValidate = true;
    std::vector<double> values(FEditFields.size());
    bool valid = true;
    for (size_t i = 0; i < FEditFields.size(); ++i) {
        if (TextToValue(FEditFields[i]->text(), values[i]))
            continue;
        EditExit(i);
        valid = false;
        break;
    }
    if (valid)
        FEditValues = values;
    FInValidate = false;
    return valid;
}

bool TUserRequestView::EditExit(size_t Index) {
    // Guards against re-entry while the error dialog moves the focus.
    if (Index >= FEditFields.size() || FInEditExit)
        return true;
    FInEditExit = true;
    QLineEdit* edit = FEditFields[Index];
    const QString text = edit->text().trimmed();
    double value = 0;
    const bool valid = TextToValue(text, value);
    if (valid) {
        FEditValues[Index] = value;
    } else {
        ShowErrorMessage(ZTr("Invalid data format"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The entered value ' %s ' is not in a valid data format !"), {text}),
                         QString());
        edit->setFocus(Qt::OtherFocusReason);
    }
    // The text is always rewritten from the stored value: " 1.50 " becomes "1.5", and an invalid
    // text reverts.
    edit->setText(ValueToText(FEditValues[Index]));
    edit->selectAll();
    FInEditExit = false;
    return valid;
}

void TUserRequestView::JobContinueIsRequest(bool& Handled) {
    // The request counts as handled in every case, including the ignored ones below.
    Handled = true;
    if (FWindowType == TypeStop || FInValidate || !isVisible())
        return;
    Continue();
}

void TUserRequestView::UpdateTimerTimer() {
    if (!isVisible() || FFinishing)
        return;
    TKavroDataMonitor* monitor = FManager ? FManager->KavroDataMonitor() : nullptr;
    // Closes as Stop when the link is down, the monitor is missing, block A is invalid or the job
    // is no longer moving.
    if (!FManager || FManager->GetConnectionState() != cncs_Connected || !monitor ||
        !IsValidSymbolValueState(monitor->ValueStateBlockA()) || !IsMovingState(monitor->StateMachine())) {
        Stop();
        return;
    }
    const int64_t now = MonotonicMilliseconds();
    // Raised and activated at most once every BringToFrontIntervalMs.
    if (now > FBringToFrontTime) {
        raise();
        activateWindow();
        FBringToFrontTime = now + BringToFrontIntervalMs;
    }
}

// ---- keys and focus ----

bool TUserRequestView::OwnsWidget(QObject* Object) const {
    auto* widget = qobject_cast<QWidget*>(Object);
    return widget && (widget == this || isAncestorOf(widget));
}

void TUserRequestView::showEvent(QShowEvent* Event) {
    if (!FFilterInstalled) {
        // The application-wide filter sees the events of every widget; OwnsWidget limits handling
        // to this window's own.
        qApp->installEventFilter(this);
        FFilterInstalled = true;
    }
    QDialog::showEvent(Event);
    if (!FEditFields.empty()) {
        // The first field takes the focus with its value selected, so typing replaces it.
        FEditFields.front()->setFocus(Qt::OtherFocusReason);
        FEditFields.front()->selectAll();
    }
}

void TUserRequestView::hideEvent(QHideEvent* Event) {
    if (FFilterInstalled) {
        qApp->removeEventFilter(this);
        FFilterInstalled = false;
    }
    QDialog::hideEvent(Event);
}

bool TUserRequestView::eventFilter(QObject* Watched, QEvent* Event) {
    if (FFinishing || !OwnsWidget(Watched))
        return QDialog::eventFilter(Watched, Event);
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Space continues unless the window is Stop-only, and Escape stops unless it is
        // Continue-only. Both keys are consumed either way.
        switch (key->key()) {
        case Qt::Key_Space:
            if (FWindowType != TypeStop)
                Continue();
            return true;
        case Qt::Key_Escape:
            if (FWindowType != TypeContinue)
                Stop();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter acts only from an input field.
            auto* edit = qobject_cast<QLineEdit*>(Watched);
            if (edit && std::find(FEditFields.begin(), FEditFields.end(), edit) != FEditFields.end())
                Continue();
            return true;
        }
        default:
            break;
        }
    } else if (Event->type() == QEvent::FocusOut && !FInValidate) {
        auto* focus = static_cast<QFocusEvent*>(Event);
        auto it = std::find(FEditFields.begin(), FEditFields.end(), qobject_cast<QLineEdit*>(Watched));
        // Another window taking the focus (the error dialog among them) is no exit.
        if (it != FEditFields.end() && focus->reason() != Qt::ActiveWindowFocusReason &&
            focus->reason() != Qt::PopupFocusReason && isVisible())
            EditExit(size_t(it - FEditFields.begin()));
    }
    return QDialog::eventFilter(Watched, Event);
}
