#pragma once
// The modal list of up to ten current or remembered alarms or warnings, read from the
// board every 250 ms.
//
// Each refresh asks the board for the list (page 1, then the mode's update flag) and
// waits for the board to clear that flag before it reads the arrays. The board lock is
// taken for each single read or write only, so the polling thread goes on meanwhile;
// a refresh waits at most TickWaitLimit ms of the program clock and an unanswered
// request is looked at again on the next refreshes. After AnswerTimeout ms without an
// answer the rows are emptied, the first row says that the board did not answer, and
// the next refresh asks again.

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class IMachineControl;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

enum TAlarmsWarningsMode {
    awmd_AlarmsCurrent,
    awmd_AlarmsHistory,
    awmd_WarningsCurrent,
    awmd_WarningsHistory
};

// The two cells of a row from an alarm or warning text: a text starting with "[" with
// a "]" after it gives the code up to that "]" as a bold centred paragraph and the rest
// as the text; any other text goes whole into the text cell.
void SplitAlarmWarningText(const QString& Text, QString& CodeCell, QString& TextCell);

class TAlarmsWarningsView : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 910;
    static constexpr int ClientHeight = 637;
    static constexpr int LineCount = 10;
    static constexpr int UpdateInterval = 250;
    // Program-clock bounds of the wait for the board (see above) and the pause between
    // two looks at the flag.
    static constexpr int64_t TickWaitLimit = 100;
    static constexpr int64_t AnswerTimeout = 1000;
    static constexpr int64_t FlagPollPause = 4;

    // The control gives the board exchanges and the resets; without its diagnostics
    // nothing is read.
    explicit TAlarmsWarningsView(IMachineControl& Control, QWidget* Parent = nullptr);
    ~TAlarmsWarningsView() override;

    TAlarmsWarningsMode Mode() const { return FMode; }
    // Values beyond awmd_WarningsHistory are ignored.
    void SetMode(TAlarmsWarningsMode Value);

    // One refresh of the title and the rows (what the timer runs).
    void UpdateLines();

    // The pause between two looks at the update flag; SleepMilliseconds unless a test
    // moves its manual clock instead.
    std::function<void(int64_t Milliseconds)> Pause;

    QLabel* LineCode(int Row) const { return FLinesCode[size_t(Row)]; }
    QLabel* LineText(int Row) const { return FLinesText[size_t(Row)]; }
    QLabel* TitleLabel() const { return FTitleLabel; }
    QWidget* TitleBorderLine() const { return FTitleBorderLine; }
    QPushButton* ResetButton() const { return FResetButton; }
    QPushButton* ExitButton() const { return FExitButton; }
    QTimer* UpdateTimer() const { return FUpdateTimer; }
    // A request written and not answered yet.
    bool RequestPending() const { return FRequestPending; }

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    enum TAnswer { anAnswered, anPending, anFailed };

    void FormShow();
    void ResetButtonClick();
    void UpdateTitle();
    bool WriteRequest();
    TAnswer WaitForAnswer();
    bool ReadAndShowLines();
    void ShowNoAnswer();

    IMachineControl& FControl;
    TAlarmsWarningsMode FMode = awmd_AlarmsCurrent;
    QString FSymAlarmCode;
    QString FSymAlarmPar1;
    QString FSymAlarmPar2;
    QString FSymAlarmsUpdate;
    QString FSymHistoricalAlarmsUpdate;
    QString FSymPage;
    // The flag the board clears when the requested list is ready.
    QString FWaitedFlag;
    bool FRequestPending = false;
    int64_t FRequestTime = 0;
    bool FInUpdateLines = false;

    QWidget* FTitleBorderLine = nullptr;
    QLabel* FTitleLabel = nullptr;
    std::array<QLabel*, LineCount> FLinesCode{};
    std::array<QLabel*, LineCount> FLinesText{};
    QPushButton* FResetButton = nullptr;
    QPushButton* FExitButton = nullptr;
    QTimer* FUpdateTimer = nullptr;
};

// The view while it is shown, else null.
extern TAlarmsWarningsView* AlarmsWarningsView;

// Makes the view (no owner) in AlarmsWarningsView, in Mode, shows it modally and frees
// it, clearing the variable also when showing fails. Answers the dialog's result.
int ExecuteAlarmsWarningsView(IMachineControl& Control, TAlarmsWarningsMode Mode);
