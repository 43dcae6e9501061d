/*
 * Runs the connect-to-board window. FormShow starts a TConnectJob on a TThreadWrapper worker and a
 * PhaseTimer that polls the job's state every PhaseTimerInterval ms. While the job runs, the timer
 * turns a twelve-dot ring. Its end state either closes the window after a minimum and a success
 * showing time, or shows an end picture with OK and, when an update is needed, an Update Firmware
 * button. The job's reports come in on the worker thread: status lines and state changes are
 * queued to the main thread, symbol checks run there, and messages go to the shared dialog
 * helpers. FAnimationStep is the state shared with the paint code.
 */
#include "osConnectView.h"

#include "osBlinkText.h"
#include "osClock.h"
#include "osControllerSettingsTransfer.h"
#include "osDialogUtils.h"
#include "osMainThread.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The fixed window size before the end buttons show; ShowEndButtons only ever grows the height.
constexpr int ClientWidth = 532;
constexpr int ClientHeight = 274;
// Side of the square animation box; PaintAnimationPicture draws around its centre (65, 65).
constexpr int AnimationSize = 130;

// Wraps a status text in a centred paragraph for the rich-text status label.
QString Centered(const QString& Html) {
    return QStringLiteral("<P align=\"center\">") + Html + QStringLiteral("</P>");
}

} // namespace

// ---------------------------------------------------------------------------------------

class TConnectView::TAnimationBox : public QWidget {
public:
    // A child of the view that paints the view's current FAnimationStep, so PhaseTimerTimer only
    // changes that field and calls update().
    explicit TAnimationBox(TConnectView* View) : QWidget(View), FView(View) {
        setFixedSize(AnimationSize, AnimationSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Every picture is drawn one pixel lower than the box's origin.
        painter.translate(0, 1);
        PaintAnimationPicture(painter, FView->FAnimationStep);
    }

private:
    TConnectView* FView;
};

void TConnectView::PaintAnimationPicture(QPainter& Painter, int Picture) {
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(AnimationSize / 2.0, AnimationSize / 2.0);
    // Steps 0..11 draw the turning ring. Every other value draws a full disc with a mark: a tick
    // for PictureConnected, a cross for PictureError, and a bar for PictureAborted or any other
    // value.
    if (Picture >= 0 && Picture < TurningPictures) {
        // Twelve dots on a ring; the lead dot is the strongest, the ones behind it fade.
        Painter.setPen(Qt::NoPen);
        for (int i = 0; i < TurningPictures; ++i) {
            // How many places dot i trails the lead dot. For Picture 3: dot 3 gives 0, so it is
            // the lead; dot 2 gives 1; dot 4 gives (3 - 4 + 12) % 12 = 11, the furthest behind.
            const int behind = (Picture - i + TurningPictures) % TurningPictures;
            // 30 degrees per dot. Starting at -90 degrees puts dot 0 straight above the centre,
            // because y grows downwards; the ring then runs clockwise.
            const double angle = (i * 30.0 - 90.0) * std::numbers::pi / 180.0;
            const QPointF at(centre.x() + 46.0 * std::cos(angle), centre.y() + 46.0 * std::sin(angle));
            QColor colour(0x1E, 0x64, 0xC8);
            // The lead dot is opaque. Each place behind takes 0.09 off 0.85, down to a floor of
            // 0.12. Example: 1 behind gives 0.76, 8 behind gives 0.13, and 9 to 11 behind hold at
            // 0.12.
            colour.setAlphaF(behind == 0 ? 1.0 : std::max(0.12, 0.85 - behind * 0.09));
            Painter.setBrush(colour);
            const double radius = behind == 0 ? 10.0 : 8.0;
            Painter.drawEllipse(at, radius, radius);
        }
        // The board in the middle.
        Painter.setBrush(QColor(0x3C, 0x3C, 0x3C));
        // A 36 x 28 rounded board centred in the ring, with four 4 x 6 contacts along its lower
        // edge, 8 px apart.
        Painter.drawRoundedRect(QRectF(centre.x() - 18, centre.y() - 14, 36, 28), 4, 4);
        Painter.setBrush(QColor(0xE0, 0xC0, 0x40));
        for (int k = 0; k < 4; ++k)
            Painter.drawRect(QRectF(centre.x() - 14 + k * 8, centre.y() + 8, 4, 6));
    } else {
        QColor disc;
        switch (Picture) {
        case PictureConnected:
            disc = QColor(0x2E, 0xA0, 0x43);
            break;
        case PictureError:
            disc = QColor(0xD0, 0x30, 0x30);
            break;
        // PictureAborted and any unknown picture share this disc colour.
        default:
            disc = QColor(0xE0, 0x90, 0x20);
            break;
        }
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(disc);
        Painter.drawEllipse(centre, 58.0, 58.0);
        QPen mark(Qt::white, 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        Painter.setPen(mark);
        Painter.setBrush(Qt::NoBrush);
        if (Picture == PictureConnected) {
            QPainterPath tick;
            tick.moveTo(centre + QPointF(-28, 2));
            tick.lineTo(centre + QPointF(-8, 22));
            tick.lineTo(centre + QPointF(28, -18));
            Painter.drawPath(tick);
        } else if (Picture == PictureError) {
            Painter.drawLine(centre + QPointF(-24, -24), centre + QPointF(24, 24));
            Painter.drawLine(centre + QPointF(24, -24), centre + QPointF(-24, 24));
        } else {
            Painter.drawLine(centre + QPointF(-28, 0), centre + QPointF(28, 0));
        }
    }
    // Restores the painter, so the antialiasing, pen and brush set here do not leak to the caller.
    Painter.restore();
}

// ---------------------------------------------------------------------------------------

TConnectView::TConnectView(const TConnectContext& Context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FContext(Context) {
    // Modal and frameless; the window draws its own frame in paintEvent.
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    setFont(font);

    TitleLabel = new QLabel(ZTr("Connecting with CNC Board"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(27);
    TitleLabel->setFont(titleFont);
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setGeometry(8, 8, ClientWidth - 16, 44);

    AnimationBox = new TAnimationBox(this);
    AnimationBox->setObjectName(QStringLiteral("AnimationBox"));
    // Centred horizontally: (532 - 130) / 2 = 201. The box spans y 56..186, above the line at 194.
    AnimationBox->move((ClientWidth - AnimationSize) / 2, 56);

    StatusShape = new QWidget(this);
    StatusShape->setObjectName(QStringLiteral("StatusShape"));
    StatusShape->setAutoFillBackground(true);
    StatusShape->setBackgroundRole(QPalette::Dark);
    // A 2-pixel rule under the picture, filled with the Dark role, which KeepWindowStyle sets to
    // the title colour.
    StatusShape->setGeometry(16, 194, ClientWidth - 32, 2);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::RichText);
    StatusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    StatusLabel->setWordWrap(true);
    StatusLabel->setGeometry(16, 200, ClientWidth - 32, 64);
    // The status text goes through TBlinkText. Blinking stays off until the job needs a firmware
    // update.
    FStatusBlink = new TBlinkText(this);
    FStatusBlink->SetBlinkEnabled(false);
    FStatusBlink->SetLabel(StatusLabel);

    OK = new QPushButton(ZTr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    // A finger's size, as the other dialogs' buttons.
    OK->setGeometry((ClientWidth - kTouchButtonWidth) / 2, ClientHeight, kTouchButtonWidth,
                    kTouchButtonHeight);
    OK->hide();
    UpdateFirmware = new QPushButton(this);
    UpdateFirmware->setObjectName(QStringLiteral("UpdateFirmware"));
    // Starts in OK's place; ShowEndButtons resizes it and sets the two buttons side by side.
    UpdateFirmware->setGeometry(OK->geometry());
    UpdateFirmware->hide();
    connect(OK, &QPushButton::clicked, this, [this] { ButtonClick(OK); });
    connect(UpdateFirmware, &QPushButton::clicked, this, [this] { ButtonClick(UpdateFirmware); });
    SetClosesWindow(OK);
    SetClosesWindow(UpdateFirmware, wclAnswers);
    // The touch dialogs' colours, in either theme: the frame and the line under the picture
    // in the title colour.
    KeepWindowStyle(this, [this](const TUIStyleManager& s) {
        QPalette frame = palette();
        frame.setColor(QPalette::Dark, ColorToQColor(s.CNCInfoTitleBackgroundColor));
        setPalette(frame);
    });

    PhaseTimer = new QTimer(this);
    // A precise timer, so the animation steps and the MinimumShowTime/SuccessShowTime checks keep
    // close to the 83 ms interval.
    PhaseTimer->setTimerType(Qt::PreciseTimer);
    PhaseTimer->setInterval(PhaseTimerInterval);
    connect(PhaseTimer, &QTimer::timeout, this, [this] { PhaseTimerTimer(); });

    // Centres the window on the primary screen. Without one it keeps the position Qt gives it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
}

// Done in the body, so the worker ends while FJob and every member it reports to are still alive.
TConnectView::~TConnectView() {
    // Waits for the worker, serving its hand-overs meanwhile.
    FThread.reset();
}

QString TConnectView::Title() const {
    return TitleLabel->text();
}

bool TConnectView::StatusBlinking() const {
    return FStatusBlink->IsBlinking();
}

TJobState TConnectView::JobState() const {
    // Before FormShow has made a job, the state reads as running, so reject ignores Escape then.
    return FJob ? FJob->State() : jbstRun;
}

bool TConnectView::SettingsAreChanged() const {
    return FJob && FJob->SettingsAreChanged();
}

bool TConnectView::WorkerFinished() const {
    return !FThread || FThread->Finished();
}

void TConnectView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Starts the job only on the application's own show, not on a show from the window system, and
    // only once: after that FThread exists.
    if (!event->spontaneous() && !FThread)
        FormShow();
}

void TConnectView::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // A 2-pixel frame in the Dark colour, inset one pixel so that the whole stroke falls inside
    // the window.
    QPen pen(palette().color(QPalette::Dark), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
}

void TConnectView::reject() {
    // Escape is the OK button, and only once that shows: the worker is never left behind.
    if (JobState() == jbstRun || !OK->isVisible())
        return;
    // Escape then acts as the OK button: the dialog ends with Accepted, not Rejected.
    ButtonClick(OK);
}

void TConnectView::FormShow() {
    // It closes itself once connected; OK shows where it does not.
    SetClosesByItself(this, true);
    FAnimationStep = 0;
    FNeedUpdateFirmware = false;
    // The earliest moment the success picture may appear, so a fast connection still leaves the
    // ring visible for MinimumShowTime.
    FTime = MonotonicMilliseconds() + MinimumShowTime;
    FDoneShown = false;
    FEnded = false;
    // The view is the job's listener, so PhaseLog, StateChange and the rest are called on the
    // worker thread.
    FJob = std::make_unique<TConnectJob>(FContext, static_cast<IConnectJobListener&>(*this));
    FThread = std::make_unique<TThreadWrapper>(true);
    FThread->MainEntryPoint = [this](TThreadWrapper*) { FJob->Run(); };
    FThread->Start();
    // From here on the timer drives the animation and reacts to the job's state.
    PhaseTimer->start();
}

void TConnectView::ButtonClick(QPushButton* Button) {
    if (Button == UpdateFirmware)
        FNeedUpdateFirmware = true;
    // Both buttons accept the dialog. The opener tells them apart with NeedUpdateFirmware.
    done(QDialog::Accepted);
}

void TConnectView::SetStatusLine(const QString& Html) {
    FStatusText = Html;
    FStatusBlink->SetText(Html);
}

void TConnectView::ShowEndButtons(bool WithUpdate) {
    const int top = OK->y();
    if (WithUpdate) {
        UpdateFirmware->setText(ZTr("Update the Firmware ..."));
        UpdateFirmware->resize(
            std::max(kTouchButtonWidth,
                     UpdateFirmware->fontMetrics().horizontalAdvance(UpdateFirmware->text()) + 32),
            OK->height());
        // Centres the pair with a 16-pixel gap. With both buttons 150 wide: (532 - 150 - 150 - 16)
        // / 2 = 108, so OK sits at 108 and Update Firmware at 274.
        const int left = (ClientWidth - OK->width() - UpdateFirmware->width() - 16) / 2;
        OK->move(left, top);
        UpdateFirmware->move(OK->x() + OK->width() + 16, top);
        UpdateFirmware->show();
    }
    OK->show();
    OK->setFocus();
    SetClosesByItself(this, false);
    // Grows the window to 10 px below the buttons, which were placed at the old bottom edge and
    // were hidden until now.
    setFixedSize(ClientWidth, OK->y() + OK->height() + 10);
}

// Polls the job's state on each tick. Only jbstDone keeps the timer going after the end; every
// other end state stops it at once and waits for the operator.
void TConnectView::PhaseTimerTimer() {
    const TJobState state = JobState();
    switch (state) {
    case jbstRun:
        ++FAnimationStep;
        // Wraps the ring 11 → 0. It also restarts from 0 if an end picture was left in the field.
        if (FAnimationStep < 0 || FAnimationStep >= TurningPictures)
            FAnimationStep = 0;
        AnimationBox->update();
        break;
    case jbstDone:
        // Two phases. First it waits for FTime from FormShow, then shows the connected picture and
        // sets FTime SuccessShowTime ahead; the next phase closes the window. Example: a job done
        // after 500 ms shows success at about 2000 ms and closes at about 3500 ms. Fast mode skips
        // both waits.
        if (!FDoneShown) {
            if (!FFastMode && MonotonicMilliseconds() <= FTime)
                return;
            TitleLabel->setText(ZTr("Connected with CNC Board"));
            FAnimationStep = PictureConnected;
            AnimationBox->update();
            FTime = MonotonicMilliseconds() + SuccessShowTime;
            FDoneShown = true;
        } else {
            if (!FFastMode && MonotonicMilliseconds() <= FTime)
                return;
            PhaseTimer->stop();
            FEnded = true;
            done(QDialog::Accepted);
        }
        break;
    case jbstAbort:
    case jbstError:
        // Abort and error keep the window open with only OK, so the operator sees the last status
        // line.
        PhaseTimer->stop();
        FAnimationStep = state == jbstAbort ? PictureAborted : PictureError;
        AnimationBox->update();
        ShowEndButtons(false);
        FEnded = true;
        break;
    case jbstNeedUpdate:
        PhaseTimer->stop();
        TitleLabel->setText(ZTr("Connected with CNC Board"));
        // The status line blinks, and the window offers OK and Update Firmware instead of closing
        // by itself.
        FStatusBlink->SetBlinkEnabled(true);
        FAnimationStep = PictureConnected;
        AnimationBox->update();
        ShowEndButtons(true);
        FEnded = true;
        break;
    }
}

// ---------------------------------------------------------------------------------------
// The job's reports. Status and state changes are queued in order; the main thread
// never waits for them, and the job never waits for it while holding the board lock.

void TConnectView::PhaseLog(const TConnectionPhaseLogEvent& Own, TTargetKavro* Sender, TConnectionPhase Phase,
                            const QString& Text) {
    // Captures everything by value and queues it, so the worker never waits for the main thread.
    // Lines show in the order they were sent, and the page's own handler runs afterwards on the
    // main thread.
    QMetaObject::invokeMethod(
        this,
        [this, Own, Sender, Phase, Text] {
            SetStatusLine(Centered(Text));
            if (Own)
                Own(Sender, Phase, Text);
        },
        Qt::QueuedConnection);
}

void TConnectView::StateChange(const TConnectionStateChangeEvent& Own, TTargetKavro* Sender,
                               TConnectionState State) {
    QMetaObject::invokeMethod(
        this,
        [this, Own, Sender, State] {
            // The state's value indexes these four names, whose translation becomes the status
            // line.
            static const char* const Names[] = {"Disconnected", "Connecting", "Connected", "Error"};
            SetStatusLine(Centered(ZTr(Names[State])));
            if (Own)
                Own(Sender, State);
        },
        Qt::QueuedConnection);
}

void TConnectView::CheckSymbols(const TCheckSymbolsEvent& Own, TTargetKavro* Sender, bool& Valid) {
    // Runs the page's handler on the main thread. Valid is captured by reference, so the handler's
    // answer lands in the worker's variable.
    RunOnMainThread([&] { Own(Sender, Valid); });
}

// Shows the job's message with the shared custom-message dialog and returns its result to the job.
int TConnectView::ShowMessage(const TDialogRequest& Request) {
    return ShowCustomMessage(Request.Title, Request.Instruction, Request.Content, Request.Details,
                             Request.Buttons, Request.Icon);
}

void TConnectView::ShowTransferFailure(const TSettingsTransferFailure& Failure) {
    ShowSettingsTransferFailure(Failure);
}
