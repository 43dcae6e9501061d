/*
 * Shows, in a modal frameless dialog, the alarm or warning lines the board reports, in one of four
 * modes: current or history, for alarms or for warnings. SetMode binds the board symbols of the
 * chosen list. While the dialog is shown, a timer calls UpdateLines. UpdateLines writes a request
 * (page and update flag), polls the flag until the board clears it, then reads the code and
 * parameter arrays. Each entry becomes a display line through GetAlarmText or GetWarningText and
 * is split into a code cell and a text cell. A request may stay pending across timer ticks until
 * it is answered, fails, or AnswerTimeout passes. ExecuteAlarmsWarningsView runs the dialog and
 * publishes it through the global pointer while it runs.
 */
#include "osAlarmsWarningsView.h"
#include "osStyledWidgets.h"

#include "osAlarmsWarningsTexts.h"
#include "osBoardDiagnostics.h"
#include "osBoardSymbols.h"
#include "osClock.h"
#include "osGNUGetTextUtils.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osSysUtils.h"
#include "osTargetKavro.h"
#include "osTranslate.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>

// Set only while ExecuteAlarmsWarningsView runs its dialog, null otherwise.
TAlarmsWarningsView* AlarmsWarningsView = nullptr;

namespace {

constexpr TColor kBorderGrey = 0x808080;
constexpr int kBorderWidth = 2;
// Line i starts at 55 + 51 * i, so 49-pixel lines leave a 2-pixel gap; the third line starts at
// 157.
constexpr int kFirstLineTop = 55;
constexpr int kLineStep = 51;
constexpr int kLineHeight = 49;

// The board symbols of one list; the alarms and the warnings share the layout.
struct TListSymbols {
    const char* Code;
    const char* Par1;
    const char* Par2;
    const char* Update;
    const char* HistoryUpdate;
    const char* Page;
};
namespace bs = BoardSymbols;
// clang-format off
constexpr TListSymbols kAlarmSymbols{
    bs::Alarms::HmiNum,   bs::Alarms::HmiPar1,    bs::Alarms::HmiPar2,
    bs::Alarms::AlHmiUpd, bs::Alarms::HistHmiUpd, bs::Alarms::HmiPage};
constexpr TListSymbols kWarningSymbols{
    bs::Warnings::HmiNum,   bs::Warnings::HmiPar1,    bs::Warnings::HmiPar2,
    bs::Warnings::AlHmiUpd, bs::Warnings::HistHmiUpd, bs::Warnings::HmiPage};
// clang-format on

// The title and bar colour of each mode. The white title must read on its bar: red, orange
// and dark orange are darkened, keeping their hue, just enough for 4.5 : 1.
struct TModeTitle {
    // A translation key; UpdateTitle passes it through ZTr.
    const char* Title;
    TColor Bar;
    // SetMode and UpdateTitle index this table directly by the mode value, so its rows follow the
    // order of the modes.
    const TListSymbols* Symbols;
};
// clang-format off
const TModeTitle kModeTitles[] = {
    {"ALARMS",           0x0000EE, &kAlarmSymbols},   // red
    {"ALARMS HISTORY",   0x000080, &kAlarmSymbols},   // maroon
    {"WARNINGS",         0x006AA4, &kWarningSymbols}, // orange
    {"WARNINGS HISTORY", 0x0062B3, &kWarningSymbols}, // dark orange
};
// clang-format on

bool IsHistoryMode(TAlarmsWarningsMode Mode) {
    return Mode == awmd_AlarmsHistory || Mode == awmd_WarningsHistory;
}

bool IsAlarmMode(TAlarmsWarningsMode Mode) {
    return Mode == awmd_AlarmsCurrent || Mode == awmd_AlarmsHistory;
}

// Rich text is needed so the code cell's HTML markup renders.
QLabel* MakeLineLabel(QWidget* Parent, const QString& Name, int Left, int Top, int Width) {
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::RichText);
    label->setGeometry(Left, Top, Width, kLineHeight);
    label->setMargin(4);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(16);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

} // namespace

// "[A0002] Stop for emergency" gives a bold, centred "[A0002]" cell and the text " Stop for
// emergency", which keeps its leading blank. Text with no leading '[' or no ']' goes whole into
// the text cell and leaves the code cell empty.
void SplitAlarmWarningText(const QString& Text, QString& CodeCell, QString& TextCell) {
    const qsizetype close = Text.startsWith(QLatin1Char('[')) ? Text.indexOf(QLatin1Char(']'), 1) : -1;
    if (close < 0) {
        CodeCell.clear();
        TextCell = Text;
        return;
    }
    CodeCell = QStringLiteral("<P align=\"center\"><B>") + Text.left(close + 1) + QStringLiteral("</B></P>");
    TextCell = Text.mid(close + 1);
}

TAlarmsWarningsView::TAlarmsWarningsView(IMachineControl& Control, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FControl(Control) {
    setObjectName(QStringLiteral("AlarmsWarningsView"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // WaitForAnswer calls Pause between flag reads; if Pause is empty, it polls without waiting.
    Pause = [](int64_t Milliseconds) { SleepMilliseconds(Milliseconds); };

    FTitleBorderLine = new QWidget(this);
    FTitleBorderLine->setObjectName(QStringLiteral("TitleBorderLine"));
    FTitleBorderLine->setGeometry(8, 8, 894, 46);
    FTitleBorderLine->setAutoFillBackground(true);
    FTitleLabel = new QLabel(FTitleBorderLine);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setGeometry(0, 0, 894, 46);
    FTitleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("Roboto"));
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    FTitleLabel->setFont(titleFont);
    FTitleLabel->setStyleSheet(QStringLiteral("color: white;"));

    // The labels are named Line01Code, Line01Text and so on, numbered from 1.
    for (int i = 0; i < LineCount; ++i) {
        const int top = kFirstLineTop + i * kLineStep;
        const QString number = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        FLinesCode[size_t(i)] = MakeLineLabel(this, QStringLiteral("Line%1Code").arg(number), 8, top, 100);
        FLinesText[size_t(i)] = MakeLineLabel(this, QStringLiteral("Line%1Text").arg(number), 108, top, 793);
    }

    FResetButton = new QPushButton(QStringLiteral("RESET"), this);
    FResetButton->setObjectName(QStringLiteral("ResetButton"));
    FResetButton->setGeometry(8, 569, 120, 60);
    connect(FResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
    FExitButton = new QPushButton(QStringLiteral("EXIT"), this);
    FExitButton->setObjectName(QStringLiteral("ExitButton"));
    FExitButton->setGeometry(782, 569, 120, 60);
    connect(FExitButton, &QPushButton::clicked, this, [this] { reject(); });
    SetClosesWindow(FExitButton);
    if (const TUIStyleManager* style = UIStyleManager.get())
        for (QPushButton* button : {FResetButton, FExitButton})
            StyleDialogPushButton(button, *style);

    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    FUpdateTimer->setInterval(UpdateInterval);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { UpdateLines(); });

    TranslateComponent(this);
    // Starts on current alarms; ExecuteAlarmsWarningsView sets the requested mode afterwards.
    SetMode(awmd_AlarmsCurrent);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
}

TAlarmsWarningsView::~TAlarmsWarningsView() = default;

// Values outside the four modes are ignored; the screen follows the new mode on the next
// UpdateLines.
void TAlarmsWarningsView::SetMode(TAlarmsWarningsMode Value) {
    if (Value < awmd_AlarmsCurrent || Value > awmd_WarningsHistory)
        return;
    FMode = Value;
    const TListSymbols& symbols = *kModeTitles[Value].Symbols;
    FSymAlarmCode = QString::fromLatin1(symbols.Code);
    FSymAlarmPar1 = QString::fromLatin1(symbols.Par1);
    FSymAlarmPar2 = QString::fromLatin1(symbols.Par2);
    FSymAlarmsUpdate = QString::fromLatin1(symbols.Update);
    FSymHistoricalAlarmsUpdate = QString::fromLatin1(symbols.HistoryUpdate);
    FSymPage = QString::fromLatin1(symbols.Page);
    // A request of the former mode is not waited for any more.
    FRequestPending = false;
}

void TAlarmsWarningsView::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TAlarmsWarningsView::hideEvent(QHideEvent* Event) {
    // Stopping the timer stops board traffic while the dialog is hidden.
    FUpdateTimer->stop();
    QDialog::hideEvent(Event);
}

// Refreshes at once, so the lines do not wait one full interval after showing.
void TAlarmsWarningsView::FormShow() {
    UpdateLines();
    FUpdateTimer->start();
}

// Only sends the reset to the board; the lines change on a later refresh.
void TAlarmsWarningsView::ResetButtonClick() {
    switch (FMode) {
    case awmd_AlarmsCurrent:
        FControl.ResetAlarms();
        break;
    case awmd_AlarmsHistory:
        FControl.ResetAlarmsHistory();
        break;
    case awmd_WarningsCurrent:
        FControl.ResetWarnings();
        break;
    case awmd_WarningsHistory:
        FControl.ResetWarningsHistory();
        break;
    }
}

void TAlarmsWarningsView::UpdateTitle() {
    const TModeTitle& title = kModeTitles[FMode];
    FTitleLabel->setText(ZTr(title.Title));
    QPalette palette = FTitleBorderLine->palette();
    palette.setColor(QPalette::Window, ColorToQColor(title.Bar));
    FTitleBorderLine->setPalette(palette);
}

void TAlarmsWarningsView::UpdateLines() {
    // A pause that runs events must not start a second refresh inside this one.
    if (FInUpdateLines)
        return;
    // TDone clears the flag on every way out of the method, including the early returns and the
    // catch.
    FInUpdateLines = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FInUpdateLines};
    try {
        UpdateTitle();
        // Without a board, the title is still updated but the lines keep their content and the
        // Reset button is not touched.
        if (!FControl.BoardDiagnostics())
            return;
        // A new request is written only when none is pending, so a slow answer is awaited across
        // ticks rather than requested again; FRequestTime marks when it was written.
        if (!FRequestPending) {
            if (!WriteRequest())
                return;
            FRequestPending = true;
            FRequestTime = MonotonicMilliseconds();
        }
        FResetButton->setEnabled(true);
        FResetButton->setVisible(true);
        switch (WaitForAnswer()) {
        case anAnswered:
            FRequestPending = false;
            ReadAndShowLines();
            break;
        case anPending:
            // The timeout counts from the write, not from this tick; after it the no-answer text
            // shows and the next tick writes a new request.
            if (MonotonicMilliseconds() - FRequestTime >= AnswerTimeout) {
                FRequestPending = false;
                ShowNoAnswer();
            }
            break;
        case anFailed:
            // A failed flag read drops the request, so the next tick writes it again.
            FRequestPending = false;
            break;
        }
    } catch (...) {
        // Any exception drops the pending request and is only logged, so the timer keeps running.
        FRequestPending = false;
        qCWarning(lcUIKit).noquote() << "TAlarmsWarningsView::UpdateLines:" << CurrentExceptionText();
    }
}

// Writes page 1, then sets exactly one of the two update flags: in history mode Update is false
// and HistoryUpdate true. FWaitedFlag names the flag just set true. The chain stops at the first
// failed write.
bool TAlarmsWarningsView::WriteRequest() {
    IBoardDiagnostics& board = *FControl.BoardDiagnostics();
    const bool history = IsHistoryMode(FMode);
    FWaitedFlag = history ? FSymHistoricalAlarmsUpdate : FSymAlarmsUpdate;
    return board.WriteValue(FSymPage, int8_t(1)) && board.WriteValue(FSymAlarmsUpdate, !history) &&
           board.WriteValue(FSymHistoricalAlarmsUpdate, history);
}

// The board clearing the flag means the data are ready. Each call polls for at most TickWaitLimit
// ms, and each pause is capped at the time left: with a 50 ms limit and 30 ms gone, it pauses at
// most 20.
TAlarmsWarningsView::TAnswer TAlarmsWarningsView::WaitForAnswer() {
    IBoardDiagnostics& board = *FControl.BoardDiagnostics();
    const int64_t start = MonotonicMilliseconds();
    for (;;) {
        bool flag = true;
        if (!board.ReadValue(FWaitedFlag, flag))
            return anFailed;
        if (!flag)
            return anAnswered;
        const int64_t waited = MonotonicMilliseconds() - start;
        if (waited >= TickWaitLimit)
            return anPending;
        if (Pause)
            Pause(std::min(FlagPollPause, TickWaitLimit - waited));
    }
}

// Reads entries 1..LineCount of the three arrays; if any read fails, the lines keep what they
// showed. A code of 0 or below is an empty slot and clears both of its cells.
bool TAlarmsWarningsView::ReadAndShowLines() {
    IBoardDiagnostics& board = *FControl.BoardDiagnostics();
    JZW_LONG_DynArray codes, par1, par2;
    auto read = [&](JZW_LONG_DynArray& Values, const QString& Symbol) {
        return board.ReadRange(Symbol, 1, LineCount, Values);
    };
    if (!read(codes, FSymAlarmCode) || !read(par1, FSymAlarmPar1) || !read(par2, FSymAlarmPar2))
        return false;
    const bool alarms = IsAlarmMode(FMode);
    const TMessagesManager* messages = FControl.MessagesManager();
    for (size_t i = 0; i < size_t(LineCount); ++i) {
        QString code, text;
        if (codes[i] > 0)
            SplitAlarmWarningText(alarms ? GetAlarmText(codes[i], par1[i], par2[i], messages)
                                         : GetWarningText(codes[i], par1[i], par2[i], messages),
                                  code, text);
        UpdateHTMLabelText(code, FLinesCode[i], true);
        UpdateHTMLabelText(text, FLinesText[i], true);
    }
    return true;
}

// Only the first line carries the message; the other lines are cleared.
void TAlarmsWarningsView::ShowNoAnswer() {
    for (size_t i = 0; i < size_t(LineCount); ++i) {
        UpdateHTMLabelText(QString(), FLinesCode[i], true);
        UpdateHTMLabelText(i == 0 ? ZTr("The CNC board did not answer") : QString(), FLinesText[i], true);
    }
}

void TAlarmsWarningsView::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    QPainter painter(this);
    painter.setPen(QPen(ColorToQColor(kBorderGrey), kBorderWidth));
    // The rectangle is inset by one pixel so the 2-pixel pen stays inside the dialog.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// Returns the result of exec(). TClear is declared after view, so the global pointer is cleared
// before the dialog is destroyed.
int ExecuteAlarmsWarningsView(IMachineControl& Control, TAlarmsWarningsMode Mode) {
    std::unique_ptr<TAlarmsWarningsView> view = std::make_unique<TAlarmsWarningsView>(Control);
    AlarmsWarningsView = view.get();
    struct TClear {
        ~TClear() { AlarmsWarningsView = nullptr; }
    } clear;
    view->SetMode(Mode);
    return view->exec();
}
