/*
 * A frameless modal dialog that runs the board connection sequence on a worker thread, animates
 * while it runs, and then shows the result. FormShow resets the state, clones the program's
 * settings, starts a TThreadWrapper running ConnectThreadMain, and starts the phase timer. The
 * worker locks the board, puts hand-over handlers on the connection and runs the checks,
 * publishing progress only through FJobState. The timer reads FJobState on the main thread to turn
 * the animation, show the result and buttons, or close. Status lines travel as queued calls. Waits
 * on the main thread leave the board lock through TBoardLockRelease, and destruction waits for the
 * worker.
 */
#include "osConnectView.h"

#include "osBlinkText.h"
#include "osClock.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osFirmwarePackages.h"
#include "osLinkLog.h"
#include "osMainThread.h"
#include "osNetDiscovery.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace {

constexpr int ClientWidth = 532;
constexpr int ClientHeight = 274;
// The animation box is square. Its centre is at (65, 65), the ring of dots has radius 46, and the
// result disc has radius 58.
constexpr int AnimationSize = 130;
constexpr int DefaultBoardPort = 5001;
constexpr int RequiredInterfaceLevel = TControllerSettings::CurrentVersion;

[[noreturn]] void Fail(const char* Text) {
    throw EAbortMessage(ZTr(Text));
}

// "%d" placeholders filled in order (the translated text keeps them).
QString FormatD(QString Text, std::initializer_list<int> Values) {
    for (int v : Values) {
        const qsizetype at = Text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        Text.replace(at, 2, QString::number(v));
    }
    return Text;
}

QString Centered(const QString& Html) {
    return QStringLiteral("<P align=\"center\">") + Html + QStringLiteral("</P>");
}

QString Bold(const QString& Text) {
    return QStringLiteral("<B>") + Text + QStringLiteral("</B>");
}

} // namespace

// ---------------------------------------------------------------------------------------

// The worker leaves the board lock for a wait on the main thread and takes it again
// after, also when the wait raises. The worker holds the lock exactly once.
class TConnectView::TBoardLockRelease {
public:
    // Must only be constructed while the worker holds the lock. The destructor takes the lock
    // again even when the wait raises.
    explicit TBoardLockRelease(TTargetKavroAccess* Access) : FAccess(Access) { FAccess->Unlock(); }
    ~TBoardLockRelease() { FAccess->Lock(); }
    TBoardLockRelease(const TBoardLockRelease&) = delete;
    TBoardLockRelease& operator=(const TBoardLockRelease&) = delete;

private:
    TTargetKavroAccess* FAccess;
};

class TConnectView::TAnimationBox : public QWidget {
public:
    explicit TAnimationBox(TConnectView* View) : QWidget(View), FView(View) {
        setFixedSize(AnimationSize, AnimationSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.translate(0, 1);
        // Reads the view's step directly. The phase timer changes it and then calls update.
        PaintAnimationPicture(painter, FView->FAnimationStep);
    }

private:
    TConnectView* FView;
};

void TConnectView::PaintAnimationPicture(QPainter& Painter, int Picture) {
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(AnimationSize / 2.0, AnimationSize / 2.0);
    // Steps from 0 up to TurningPictures - 1 draw the spinner. Every other value draws a result
    // disc.
    if (Picture >= 0 && Picture < TurningPictures) {
        // Twelve dots on a ring; the lead dot is the strongest, the ones behind it fade.
        Painter.setPen(Qt::NoPen);
        for (int i = 0; i < TurningPictures; ++i) {
            // Adding TurningPictures keeps the modulo non-negative. With TurningPictures 12 and
            // Picture 0, dot 3 is (0 - 3 + 12) % 12 = 9 steps behind, and dot 0 has behind 0, so
            // it leads.
            const int behind = (Picture - i + TurningPictures) % TurningPictures;
            // Subtracting 90 degrees puts dot 0 at the top. Because y points down, higher indices
            // follow clockwise.
            const double angle = (i * 30.0 - 90.0) * std::numbers::pi / 180.0;
            const QPointF at(centre.x() + 46.0 * std::cos(angle), centre.y() + 46.0 * std::sin(angle));
            QColor colour(0x1E, 0x64, 0xC8);
            // The lead dot is opaque, and the others fade by 0.09 per step with a floor of 0.12.
            // Behind 1 gives 0.76, behind 5 gives 0.40, and behind 9 would give 0.04 but is held
            // at 0.12.
            colour.setAlphaF(behind == 0 ? 1.0 : std::max(0.12, 0.85 - behind * 0.09));
            Painter.setBrush(colour);
            const double radius = behind == 0 ? 10.0 : 8.0;
            Painter.drawEllipse(at, radius, radius);
        }
        // The board in the middle.
        Painter.setBrush(QColor(0x3C, 0x3C, 0x3C));
        Painter.drawRoundedRect(QRectF(centre.x() - 18, centre.y() - 14, 36, 28), 4, 4);
        Painter.setBrush(QColor(0xE0, 0xC0, 0x40));
        // Four pads, 4 wide and spaced 8 apart, at x offsets -14, -6, 2 and 10, drawn just below
        // the board body.
        for (int k = 0; k < 4; ++k)
            Painter.drawRect(QRectF(centre.x() - 14 + k * 8, centre.y() + 8, 4, 6));
    } else {
        QColor disc;
        // Connected and error each get their own colour. Any other picture, including the aborted
        // one, falls to the default.
        switch (Picture) {
        case PictureConnected:
            disc = QColor(0x2E, 0xA0, 0x43);
            break;
        case PictureError:
            disc = QColor(0xD0, 0x30, 0x30);
            break;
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
        // The mark is a tick for connected, a cross for error, and a single bar for anything else.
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
    // Undoes the translation, pen, brush and antialiasing, so the caller's painter is left as it
    // was.
    Painter.restore();
}

// ---------------------------------------------------------------------------------------

TConnectView::TConnectView(const TConnectContext& Context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FContext(Context) {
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
    AnimationBox->move((ClientWidth - AnimationSize) / 2, 56);

    StatusShape = new QWidget(this);
    StatusShape->setObjectName(QStringLiteral("StatusShape"));
    StatusShape->setAutoFillBackground(true);
    StatusShape->setBackgroundRole(QPalette::Dark);
    StatusShape->setGeometry(16, 194, ClientWidth - 32, 2);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::RichText);
    StatusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    StatusLabel->setWordWrap(true);
    StatusLabel->setGeometry(16, 200, ClientWidth - 32, 64);
    FStatusBlink = new TBlinkText(this);
    FStatusBlink->SetBlinkEnabled(false);
    FStatusBlink->SetLabel(StatusLabel);

    OK = new QPushButton(ZTr("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    // Placed at y = ClientHeight, just below the visible area. ShowEndButtons later grows the
    // window so the button becomes visible.
    OK->setGeometry((ClientWidth - 100) / 2, ClientHeight, 100, 34);
    OK->hide();
    UpdateFirmware = new QPushButton(this);
    UpdateFirmware->setObjectName(QStringLiteral("UpdateFirmware"));
    // Starts on OK's spot. It is moved beside OK only when the update choice is offered.
    UpdateFirmware->setGeometry(OK->geometry());
    UpdateFirmware->hide();
    connect(OK, &QPushButton::clicked, this, [this] { ButtonClick(OK); });
    connect(UpdateFirmware, &QPushButton::clicked, this, [this] { ButtonClick(UpdateFirmware); });

    PhaseTimer = new QTimer(this);
    // A precise timer keeps the animation steps evenly spaced.
    PhaseTimer->setTimerType(Qt::PreciseTimer);
    PhaseTimer->setInterval(PhaseTimerInterval);
    connect(PhaseTimer, &QTimer::timeout, this, [this] { PhaseTimerTimer(); });

    // Centred on the primary screen. Without a screen, the dialog keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
}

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

bool TConnectView::WorkerFinished() const {
    // Having no worker yet counts as finished.
    return !FThread || FThread->Finished();
}

void TConnectView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows from the window system do not restart the run, and neither does a show
    // while a worker already exists.
    if (!event->spontaneous() && !FThread)
        FormShow();
}

void TConnectView::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Dark), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The window has no frame, so a 2-pixel border is drawn 1 pixel inside its edge.
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
}

void TConnectView::reject() {
    // Escape is the OK button, and only once that shows: the worker is never left behind.
    if (FJobState.load() == jbstRun || !OK->isVisible())
        return;
    // Once OK is showing, Escape accepts the dialog like OK instead of rejecting it.
    ButtonClick(OK);
}

void TConnectView::FormShow() {
    // Every field is reset, so a dialog shown again starts fresh.
    FAnimationStep = 0;
    FJobState = jbstRun;
    FNeedUpdateFirmware = false;
    FSettingsAreChanged = false;
    FOnCheckSymbols = nullptr;
    FOnConnectionPhaseLog = nullptr;
    FOnConnectionStateChange = nullptr;
    // Even a fast success stays on screen until this time passes, unless fast mode is on.
    FTime = MonotonicMilliseconds() + MinimumShowTime;
    FUserAnswer = usanAbort;
    FDoneShown = false;
    FEnded = false;
    if (FContext.ControllerSettings)
        FWorkSettings = FContext.ControllerSettings->Clone();
    // The entry point is set before Start, so the thread never runs without it.
    FThread = std::make_unique<TThreadWrapper>(true);
    FThread->MainEntryPoint = [this](TThreadWrapper* Thread) { ConnectThreadMain(Thread); };
    FThread->Start();
    // Started after the worker, so the first tick already finds jbstRun.
    PhaseTimer->start();
}

void TConnectView::ButtonClick(QPushButton* Button) {
    // Both buttons accept the dialog; only the update button also sets the flag that the caller
    // reads afterwards.
    if (Button == UpdateFirmware)
        FNeedUpdateFirmware = true;
    done(QDialog::Accepted);
}

void TConnectView::SetStatusLine(const QString& Html) {
    // The last status text is kept as well as shown.
    FStatusText = Html;
    FStatusBlink->SetText(Html);
}

void TConnectView::ShowEndButtons(bool WithUpdate) {
    const int top = OK->y();
    if (WithUpdate) {
        UpdateFirmware->setText(ZTr("Update the Firmware ..."));
        UpdateFirmware->resize(UpdateFirmware->fontMetrics().horizontalAdvance(UpdateFirmware->text()) + 32,
                               OK->height());
        // For example, update text 150 pixels wide makes the button 182 wide. Then left = (532 -
        // 100 - 182 - 16) / 2 = 117, so OK sits at 117 and the update button at 233.
        const int left = (ClientWidth - OK->width() - UpdateFirmware->width() - 16) / 2;
        OK->move(left, top);
        UpdateFirmware->move(OK->x() + OK->width() + 16, top);
        UpdateFirmware->show();
    }
    OK->show();
    OK->setFocus();
    // With OK at y 274 and height 34, the window grows to 318, which makes the buttons visible.
    setFixedSize(ClientWidth, OK->y() + OK->height() + 10);
}

void TConnectView::PhaseTimerTimer() {
    switch (FJobState.load()) {
    case jbstRun:
        ++FAnimationStep;
        // Wraps after the last spinner step, and restarts from 0 if the step held any value
        // outside the spinner range.
        if (FAnimationStep < 0 || FAnimationStep >= TurningPictures)
            FAnimationStep = 0;
        AnimationBox->update();
        break;
    case jbstDone:
        // Success has two stages. The first tick after the minimum show time shows the connected
        // picture, and a later tick after SuccessShowTime closes the dialog. Fast mode skips both
        // waits.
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
            // The done path is the only one that closes the dialog on its own.
            done(QDialog::Accepted);
        }
        break;
    case jbstAbort:
    case jbstError:
        PhaseTimer->stop();
        // Aborted and error runs leave the dialog open with OK, so the message can be read.
        FAnimationStep = FJobState.load() == jbstAbort ? PictureAborted : PictureError;
        AnimationBox->update();
        ShowEndButtons(false);
        FEnded = true;
        break;
    case jbstNeedUpdate:
        PhaseTimer->stop();
        TitleLabel->setText(ZTr("Connected with CNC Board"));
        // Turns on the status blink for the line that announces a newer firmware, and offers the
        // update button.
        FStatusBlink->SetBlinkEnabled(true);
        FAnimationStep = PictureConnected;
        AnimationBox->update();
        ShowEndButtons(true);
        FEnded = true;
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Hand-overs. Status and state changes are queued in order; the main thread never
// waits for them, and the worker never waits for it while holding the board lock.

void TConnectView::HandOverPhaseLog(TTargetKavro* Sender, TConnectionPhase Phase, const QString& Text) {
    // The text is captured by value and runs later on the main thread, in the order posted, so the
    // worker never waits here. The connection's own handler is called after the status line has
    // changed.
    QMetaObject::invokeMethod(
        this,
        [this, Sender, Phase, Text] {
            SetStatusLine(Centered(Text));
            if (FOnConnectionPhaseLog)
                FOnConnectionPhaseLog(Sender, Phase, Text);
        },
        Qt::QueuedConnection);
}

void TConnectView::HandOverStateChange(TTargetKavro* Sender, TConnectionState State) {
    QMetaObject::invokeMethod(
        this,
        [this, Sender, State] {
            // Maps the state to a translated name that replaces the status line, then passes the
            // state to the connection's own handler.
            static const char* const Names[] = {"Disconnected", "Connecting", "Connected", "Error"};
            SetStatusLine(Centered(ZTr(Names[State])));
            if (FOnConnectionStateChange)
                FOnConnectionStateChange(Sender, State);
        },
        Qt::QueuedConnection);
}

// Unlike the other hand-overs, the worker waits here for the main thread, with the lock released.
// Valid is copied through a local and written back after the lock is taken again.
void TConnectView::HandOverCheckSymbols(TTargetKavro* Sender, bool& Valid) {
    if (!FOnCheckSymbols)
        return;
    bool valid = Valid;
    {
        TBoardLockRelease release(FContext.TargetKavroAccess);
        RunOnMainThread([&] { FOnCheckSymbols(Sender, valid); });
    }
    Valid = valid;
}

void TConnectView::Status(const QString& Text) {
    HandOverPhaseLog(nullptr, cncp_Information, Text);
}

TUserAnswer TConnectView::AskUserAnswer() {
    // The lock stays released for the whole function, including the mapping of the answer.
    TBoardLockRelease release(FContext.TargetKavroAccess);
    const int result = ShowCustomMessage(ZTr("Settings Data Not Aligned"), ZTr("Select Desired Option:"),
                                         ZTr("CNC Board and PC Settings are different."),
                                         ZTr("The settings stored in PC's recipe are differents than the "
                                             "settings stored in CNC Board.\\n\\nUpload: "
                                             "Copy Settings from CNC Board to PC.\\nDownload: Copy Settings "
                                             "from PC to CNC Board.\\nAbort: Stop "
                                             "Connection Procedure."),
                                         {ZTr("Upload"), ZTr("Download"), ZTr("Abort")}, tiQuestion);
    // Only the first two buttons choose a transfer. The third button, or closing the question any
    // other way, aborts.
    switch (result) {
    case TaskDialogFirstButtonResult:
        return usanUpload;
    case TaskDialogFirstButtonResult + 1:
        return usanDownload;
    default:
        return usanAbort;
    }
}

void TConnectView::AssignProgramSettings(const TControllerSettings& Source) {
    if (!FContext.ControllerSettings)
        return;
    // The live set is changed only on the main thread, with the board lock free while that call
    // runs.
    TBoardLockRelease release(FContext.TargetKavroAccess);
    RunOnMainThread([&] { FContext.ControllerSettings->Assign(Source); });
}

// ---------------------------------------------------------------------------------------
// The worker.

void TConnectView::ConnectThreadMain(TThreadWrapper*) {
    TTargetKavroAccess* access = FContext.TargetKavroAccess;
    // Returns before locking, so no handler is touched and no unlock is owed.
    if (!access || !FWorkSettings) {
        FJobState = jbstError;
        return;
    }
    TTargetKavro* target = nullptr;
    try {
        // If Lock raises, target stays null, and neither the restore below nor Unlock runs.
        target = access->Lock();
        FOnCheckSymbols = target->OnCheckSymbols;
        FOnConnectionPhaseLog = target->OnConnectionPhaseLog;
        FOnConnectionStateChange = target->OnConnectionStateChange;
        // Each handler forwards to a hand-over. All three capture this and are replaced again
        // before the lock is given up.
        target->OnCheckSymbols = [this](TTargetKavro* Sender, bool& Valid) {
            HandOverCheckSymbols(Sender, Valid);
        };
        target->OnConnectionPhaseLog = [this](TTargetKavro* Sender, TConnectionPhase Phase,
                                              const QString& Text) { HandOverPhaseLog(Sender, Phase, Text); };
        target->OnConnectionStateChange = [this](TTargetKavro* Sender, TConnectionState State) {
            HandOverStateChange(Sender, State);
        };
        target->SetAttempts(3);
        RunConnection(*target);
    } catch (const EAbortMessage& e) {
        try {
            target->Disconnect();
        } catch (...) {
            qCWarning(lcLink).noquote()
                << "TConnectView::ConnectThreadMain (disconnect):" << CurrentExceptionText();
        }
        // The abort text becomes the last status line, logged with the error phase.
        HandOverPhaseLog(nullptr, cncp_Error, e.Message());
        FJobState = jbstError;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TConnectView::ConnectThreadMain:" << CurrentExceptionText();
        if (target) {
            try {
                target->Disconnect();
            } catch (...) {
                qCWarning(lcLink).noquote()
                    << "TConnectView::ConnectThreadMain (disconnect):" << CurrentExceptionText();
            }
        }
        FJobState = jbstError;
    }
    // Handlers and attempts are restored before Unlock, so no other user of the board ever sees
    // the worker's handlers.
    if (target) {
        target->OnCheckSymbols = FOnCheckSymbols;
        target->OnConnectionPhaseLog = FOnConnectionPhaseLog;
        target->OnConnectionStateChange = FOnConnectionStateChange;
        target->SetAttempts(1);
        access->Unlock();
    }
}

void TConnectView::RunConnection(TTargetKavro& Target) {
    TTargetKavroAccess* access = FContext.TargetKavroAccess;
    TNetURI uri;
    if (!uri.InitFromString(FContext.ResourceIP))
        Fail("Invalid IP address.");
    Target.KavroPC()->Device()->SetTCPHost(uri.Host);
    // An address without a port connects to DefaultBoardPort.
    Target.KavroPC()->Device()->SetTCPPort(uri.HasPort ? uri.Port : DefaultBoardPort);

    // Polling stays off from here on. Only the aligned branch and ReadBoardSettings turn it on
    // again.
    access->SetRefreshDataEnabled(false);
    Target.Connect();
    // Any non-zero error code counts as a failed connection.
    if (Target.ErrorCode() != 0)
        Fail("Unable to get connection with CNC Board.");
    if (Target.GetKavroMode() != 3)
        Fail("CNC Board in wrong state. Reboot it and connect again.");

    // The answer text repeats the command, then two hexadecimal digits per data byte.
    if (Target.ExecuteCommand(QStringLiteral("IB"), QString()) != 0)
        Fail("CNC Board info recovering error !");
    bool ok = false;
    const QString ib = Target.KavroPC()->GetKvrAnsw();
    // The first two characters repeat the command, and the next two are the first data byte. For
    // example, an answer beginning "IB52" gives 0x52. An answer shorter than four characters
    // leaves ok false and fails.
    const int cpuID = ib.size() >= 4 ? ib.mid(2, 2).toInt(&ok, 16) : 0;
    if (!ok)
        Fail("CNC Board info recovering error !");
    if (cpuID != 0x52 && cpuID != 0x55)
        Fail("Connected board is not a valid CNC Board !");

    if (Target.ExecuteCommand(QStringLiteral("MF10"), QString()) != 0)
        Fail("CNC Board info recovering error !");
    const QString mf = Target.KavroPC()->GetKvrAnsw();
    // The length check guarantees that all four characters read at offset 66 exist.
    if (mf.size() < 70)
        Fail("CNC Board info recovering error !");
    // These four characters are the low 16 bits of the customer code, which must read "0000".
    if (mf.mid(66, 4) != QLatin1String("0000"))
        Fail("Connected board is not a valid CNC Board !");

    const TApplicationInfo& info = Target.ApplicationInfo();
    // Any project other than these two is reported as a board without firmware.
    if (info.ProjectID != QLatin1String("ZelvaneCNC-1") && info.ProjectID != QLatin1String("ZelvaneCNC-A"))
        throw EAbortMessage(ZTr("The CNC Board is empty and without Firmware.") + QStringLiteral("<BR>") +
                            ZTr("Use the Board Firmware Manager menu to download one!"));
    // The interface level must match exactly, and the message names both levels through FormatD.
    if (info.InterfaceLevel != RequiredInterfaceLevel)
        throw EAbortMessage(
            FormatD(ZTr("PC Control Software do not match CNC Board protocol. Found v%d instead of v%d !"),
                    {int(info.InterfaceLevel), RequiredInterfaceLevel}) +
            QStringLiteral("<BR>") + ZTr("Update CNC Board with a compatible Firmware."));

    if (Target.LoadSymbols(QString(), true) != 0)
        Fail("Error during CNC Board symbols uploading !");
    // The board lock may have been left for the check-symbols handler.
    if (!Target.Connected())
        Fail("Unable to get connection with CNC Board.");

    Status(ZTr("Recovering settings..."));
    // There are three outcomes: aligned goes on to the firmware check, not aligned asks or
    // downloads, and not available reads the board's set.
    switch (CheckSymbolsState(*FWorkSettings, Target)) {
    case symsAligned:
        // Polling is turned on before the firmware check, so it can run while the lock is released
        // to read the packages.
        access->SetRefreshDataEnabled(true);
        CheckNewerFirmware(Target, cpuID);
        break;
    case symsNotAligned:
        // With overwriting enabled, the question is skipped and the PC set is always sent.
        FUserAnswer = FContext.EnableOverwriteCNCBoardSettingsAtConnection ? usanDownload : AskUserAnswer();
        // The question left the board lock, so the link may have been closed meanwhile.
        if (!Target.Connected())
            Fail("Unable to get connection with CNC Board.");
        switch (FUserAnswer) {
        case usanUpload:
            Status(ZTr("Uploading data settings from CNC Board..."));
            ReadBoardSettings(Target, false);
            break;
        case usanDownload: {
            Status(ZTr("Downloading settings to CNC Board..."));
            TSettingsTransferFailure failure;
            if (!SaveToTarget(*FWorkSettings, Target, &failure, FContext.PreRelease)) {
                {
                    // The failure dialog is shown with the lock released, and the lock is taken
                    // again before Fail raises.
                    TBoardLockRelease release(access);
                    ShowSettingsTransferFailure(failure);
                }
                Fail("Error during CNC Board data settings downloading !");
            }
            Status(ZTr("Verifing settings sent to CNC Board..."));
            // Reading back with AfterDownload true tells the operator if the board changed any
            // value.
            ReadBoardSettings(Target, true);
            break;
        }
        case usanAbort:
            // Ends without raising, so no error line is logged. Polling stays off, and the state
            // is jbstAbort.
            Target.Disconnect();
            FJobState = jbstAbort;
            Status(Bold(ZTr("Connection aborted !")));
            break;
        }
        break;
    case symsNotAvailable:
        // Takes the board's set just as an upload does, but without a status line first.
        ReadBoardSettings(Target, false);
        break;
    }
}

// Reads the board's set; after a download a difference means the board corrected
// some values, which the operator is told once.
void TConnectView::ReadBoardSettings(TTargetKavro& Target, bool AfterDownload) {
    TTargetKavroAccess* access = FContext.TargetKavroAccess;
    auto board = std::make_unique<TControllerSettings>();
    TSettingsTransferFailure failure;
    if (!LoadFromTarget(*board, Target, false, &failure, FContext.PreRelease)) {
        {
            TBoardLockRelease release(access);
            ShowSettingsTransferFailure(failure);
        }
        Fail("Error during CNC Board data settings uploading !");
    }
    // Sets with equal CRCs count as equal, and then neither set is touched.
    const bool changed = board->CRC32() != FWorkSettings->CRC32();
    if (changed) {
        if (AfterDownload) {
            // The lock is released only for the message; the assignment below releases it
            // separately.
            TBoardLockRelease release(access);
            ShowCustomMessage(
                ZTr("Info about settings check"), ZTr("Press OK button to continue"),
                ZTr("CNC Board has changed some settings !"),
                ZTr("Some data has been arbitrarily changed from the CNC Board data checkings engine. "
                    "This is not an issue but a right behaviour. Settings has been reloaded to match "
                    "working CNC Board settings."),
                {ZTr("OK")}, tiInformation);
        }
        FSettingsAreChanged = true;
        AssignProgramSettings(*board);
        // The work copy takes the board values too, so it matches what was just assigned to the
        // live set.
        FWorkSettings->Assign(*board);
    }
    // The waits above left the lock, so the link is checked again before polling is turned on.
    if (!Target.Connected())
        Fail("Unable to get connection with CNC Board.");
    access->SetRefreshDataEnabled(true);
    Status(Bold(ZTr("Connected and aligned !")));
    // Set last, so the timer never sees jbstDone before the status line is posted.
    FJobState = jbstDone;
}

void TConnectView::CheckNewerFirmware(TTargetKavro& Target, int CPUID) {
    // A copy is taken while locked, so it stays valid while the lock is released for the package
    // scan.
    const TApplicationInfo info = Target.ApplicationInfo();
    int latest = 0;
    if (!FContext.UserDataPath.isEmpty()) {
        // Reading the packages needs no board: polling goes on meanwhile.
        TBoardLockRelease release(FContext.TargetKavroAccess);
        latest = TFirmwareManager::GetLatestFirmware(
            QDir(FContext.UserDataPath).filePath(QStringLiteral("firmware")), CPUID, int(info.Version));
    }
    // Others had the board meanwhile: a link they closed is not reported as connected.
    if (!Target.Connected()) {
        // Polling was turned on in the aligned branch, so it is turned off again before failing.
        FContext.TargetKavroAccess->SetRefreshDataEnabled(false);
        Fail("Unable to get connection with CNC Board.");
    }
    // Without a user data path, latest stays 0 and the result is jbstDone for any Release of 0 or
    // more. Release 4 against a latest of 6 gives jbstNeedUpdate.
    if (info.Release < latest) {
        Status(Bold(ZTr("Connected and aligned !")) + QStringLiteral("<BR><BLINK>") +
               ZTr("PS: There is a new firmware version !!!"));
        FJobState = jbstNeedUpdate;
    } else {
        Status(Bold(ZTr("Connected and aligned !")));
        FJobState = jbstDone;
    }
}
