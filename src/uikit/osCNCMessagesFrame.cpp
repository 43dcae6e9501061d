/*
 * UpdateObjects gathers the line's inputs from the cached machine status. While the monitor
 * reports alarms or warnings, it also reads the subscribed alarm-and-warning range symbol. It then
 * gives the HTML from CNCMessageLine to a TStripScroller. ReadBoard subscribes the symbol on
 * demand, and DropSymbol removes it once nothing is pending or the frame goes.
 * FHasAlarmWarningInfoSymbol records the subscription so it is removed only once. Nothing is read
 * before UpdateAfterSoftOnShow.
 */
#include "osCNCMessagesFrame.h"

#include "osAlarmsWarningsTexts.h"
#include "osBoardDiagnostics.h"
#include "osBoardSymbols.h"
#include "osFontStandIns.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osProgramSettings.h"
#include "osUIKitLog.h"

#include <QLabel>

namespace {
constexpr int kStillLeft = 3;
constexpr TColor kHUDColor = 0x00FFFF; // yellow
} // namespace

QString CNCMessageLine(const TCNCMessageInputs& Inputs, const TMessagesManager* Messages) {
    // Alarm and warning lines are right-aligned and bold, and their text is escaped before it
    // enters the markup.
    const auto urgent = [](const QString& Color, const QString& Text) {
        return QStringLiteral("<P align=\"right\"><FONT color=\"%1\"><B>").arg(Color) + Text.toHtmlEscaped() +
               QStringLiteral("</B></FONT></P>");
    };
    const auto& v = Inputs.Info;
    // Alarms take precedence. The first three values feed the alarm text and the last three the
    // warning text.
    if (Inputs.Alarms)
        return urgent(QStringLiteral("#FF0000"), GetAlarmText(v[0], v[1], v[2], Messages));
    if (Inputs.Warnings)
        return urgent(QStringLiteral("#BC3B00"), GetWarningText(v[3], v[4], v[5], Messages));
    const QString hud = Inputs.HUDUserMessage.trimmed();
    // A message made only of blanks counts as none.
    if (!Inputs.ShowHUDUserMessage || hud.isEmpty())
        return QString();
    QString tag;
    BuildHTMLFontTag(QString(), kHUDColor, 0, tag, 0);
    return QStringLiteral("<P align=\"left\">") + tag + QStringLiteral("<B>HUD: ") + hud.toHtmlEscaped() +
           QStringLiteral("</B></FONT></P>");
}

TCNCMessagesFrame::TCNCMessagesFrame(IMachineControl& Control, QWidget* Parent)
    : QWidget(Parent), FControl(Control), FMessageLabel(new QLabel(this)),
      FScroller(FMessageLabel, kStillLeft) {
    setObjectName(QStringLiteral("CNCMessagesFrame"));
    resize(700, 36);
    FMessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    FMessageLabel->setTextFormat(Qt::RichText);
    FMessageLabel->setWordWrap(false);
    FMessageLabel->setAttribute(Qt::WA_TranslucentBackground);
    // Inset 3 at the left and 5 above and below. UpdateAfterSoftOnShow sets the height again once
    // the frame has its final size.
    FMessageLabel->setGeometry(kStillLeft, 5, width() - 4, height() - 10);
    UpdateTheme();
}

TCNCMessagesFrame::~TCNCMessagesFrame() {
    DropSymbol();
}

void TCNCMessagesFrame::UpdateAfterSoftOnShow() {
    FReadyToUpdateObjects = true;
    FMessageLabel->setGeometry(FMessageLabel->x(), 5, FMessageLabel->width(), qMax(0, height() - 10));
}

void TCNCMessagesFrame::UpdateTheme() {
    QFont font = MonospacedFace(QStringLiteral("Klartext Mono"));
    font.setPointSize(15);
    FMessageLabel->setFont(font);
    const TProgramSettings* settings = FControl.ProgramSettings();
    QPalette pal = FMessageLabel->palette();
    // Without program settings the text is white.
    pal.setColor(QPalette::WindowText,
                 ColorToQColor(settings ? settings->UserMessageTextColor : TColor(0xFFFFFF)));
    FMessageLabel->setPalette(pal);
}

void TCNCMessagesFrame::DropSymbol() {
    // Repeat calls do nothing, so the board gets one removal per subscription. With no board
    // diagnostics only the flag is cleared.
    if (!FHasAlarmWarningInfoSymbol)
        return;
    FHasAlarmWarningInfoSymbol = false;
    if (IBoardDiagnostics* board = FControl.BoardDiagnostics())
        board->RemoveSymbol(QLatin1String(BoardSymbols::Intfmon::AlarmWarningInfoRange));
}

bool TCNCMessagesFrame::ReadBoard(TCNCMessageInputs& Inputs) {
    const TKavroDataMonitorReadings& monitor = FControl.Status().Monitor;
    IBoardDiagnostics* board = FControl.BoardDiagnostics();
    // Block A valid holds only while connected.
    const bool pending = board && monitor.HasValueBlockA() &&
                         (monitor.ThereAreAlarmsInBuffer() || monitor.ThereAreWarningsInBuffer());
    // With nothing pending, the subscription is dropped until alarms or warnings return.
    if (!pending) {
        DropSymbol();
        return false;
    }
    JZW_LONG_DynArray values;
    const TSymbolValueState state =
        board->SymbolValuesState(QLatin1String(BoardSymbols::Intfmon::AlarmWarningInfoRange), values);
    if (state == svstSymbolNotAddedInList) {
        // Subscribed now; the polling thread brings the values for a later refresh.
        board->AddSymbol(QLatin1String(BoardSymbols::Intfmon::AlarmWarningInfoRange));
        FHasAlarmWarningInfoSymbol = true;
        return false;
    }
    // An invalid state or fewer than six values leaves Inputs as they were, so the line falls back
    // to the head-up message or stays empty.
    if (!IsValidSymbolValueState(state) || values.size() < Inputs.Info.size())
        return false;
    std::copy_n(values.begin(), Inputs.Info.size(), Inputs.Info.begin());
    Inputs.Alarms = monitor.ThereAreAlarmsInBuffer();
    // Warnings are set only when there are no alarms, the same priority CNCMessageLine keeps.
    Inputs.Warnings = !Inputs.Alarms && monitor.ThereAreWarningsInBuffer();
    return true;
}

void TCNCMessagesFrame::UpdateObjects() {
    if (!FReadyToUpdateObjects)
        return;
    try {
        TCNCMessageInputs inputs;
        // The result is not needed: a failed read leaves Alarms and Warnings false.
        ReadBoard(inputs);
        inputs.ShowHUDUserMessage = FShowHUDUserMessage;
        if (FShowHUDUserMessage)
            inputs.HUDUserMessage = FControl.Status().HUDUserMessage;
        FScroller.SetText(CNCMessageLine(inputs, FControl.MessagesManager()));
        FScroller.Advance();
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "Message strip: the refresh raised:" << CurrentExceptionText();
    }
}
