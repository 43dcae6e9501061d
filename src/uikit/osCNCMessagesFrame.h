#pragma once
// The message strip of the work pages: one line with the most urgent current alarm,
// else warning, else (when asked) the running program's head-up message, scrolling back
// and forth when it is too long. It reads only cached values: the machine cycle's record
// and the subscribed newest alarm and warning (BoardSymbols::Intfmon::AlarmWarningInfoRange).

#include "osIUpdateFrame.h"
#include "osStripScroller.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class IMachineControl;
class QLabel;
class TMessagesManager;

// What the line is made of.
struct TCNCMessageInputs {
    bool Alarms = false;   // alarms in the board's buffer (the values are valid)
    bool Warnings = false; // warnings in the buffer
    // Alarm code, Par1, Par2, warning code, Par1, Par2.
    std::array<int32_t, 6> Info{};
    bool ShowHUDUserMessage = false;
    QString HUDUserMessage;
};
// The HTML line; empty when there is nothing to show.
QString CNCMessageLine(const TCNCMessageInputs& Inputs, const TMessagesManager* Messages);

class TCNCMessagesFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    explicit TCNCMessagesFrame(IMachineControl& Control, QWidget* Parent = nullptr);
    ~TCNCMessagesFrame() override;

    bool ShowHUDUserMessage() const { return FShowHUDUserMessage; }
    void SetShowHUDUserMessage(bool Value) { FShowHUDUserMessage = Value; }

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override {}
    void UpdateObjects() override;
    void UpdateTheme() override;

    QLabel* MessageLabel() const { return FMessageLabel; }
    bool HasAlarmWarningInfoSymbol() const { return FHasAlarmWarningInfoSymbol; }
    const TStripScroll& Scroll() const { return FScroller.Scroll(); }

private:
    // The inputs of the line; false when there is nothing to show from the board.
    bool ReadBoard(TCNCMessageInputs& Inputs);
    void DropSymbol();

    IMachineControl& FControl;
    QLabel* FMessageLabel;
    TStripScroller FScroller;
    bool FShowHUDUserMessage = false;
    bool FReadyToUpdateObjects = false;
    bool FHasAlarmWarningInfoSymbol = false;
};
