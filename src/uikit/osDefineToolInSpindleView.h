#pragma once
// The operator declares which tool sits in the spindle: a tool number from the tools
// library (0: none) and whether to apply its length compensation (G43). SET runs the
// control's declaration (an MDI program); the window closes with Accepted after a short pause on
// success and with Rejected otherwise. A machine whose tool change type is 0 has no
// such declaration: the window then closes as soon as it is shown.

#include "osKeypadDialog.h"

#include <QString>

#include <cstdint>
#include <functional>

class IMachineControl;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;
class TAggButton;
class TAggButtonAction;
class TCheckboxFrame;

// The check of an entered tool number.
enum TToolEntryError { teeNone, teeInvalidTool, teeInvalidFormat };
struct TToolEntry {
    TToolEntryError Error = teeNone;
    int16_t Tool = 0; // the accepted number (0 with an error)
};
// The text trimmed: empty gives 0; otherwise an integer is needed (else
// teeInvalidFormat); 0 is taken as is, another number only when InLibrary holds it
// (else teeInvalidTool).
TToolEntry CheckToolEntry(const QString& Text, const std::function<bool(int32_t ToolID)>& InLibrary);

class TDefineToolInSpindleView : public TKeypadDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 400;
    static constexpr int ClientHeight = 203;
    static constexpr int KeyboardGrowth = 236;
    static constexpr int CloseAfterSetDelay = 300;
    static constexpr int ActionUpdateInterval = 100;

    // Reads the tool in use and the board's "ToolChangeType" from the control.
    explicit TDefineToolInSpindleView(IMachineControl& Control, QWidget* Parent = nullptr);
    ~TDefineToolInSpindleView() override;

    bool EnableG43Compensation() const { return FEnableG43Compensation; }
    void SetEnableG43Compensation(bool Value) { FEnableG43Compensation = Value; }

    // The tool number the window holds now.
    int16_t LoadedToolID() const { return FLoadedTool; }
    int32_t ToolChangeType() const { return FToolChangeType; }

    QLineEdit* LoadedTool() const { return FLoadedToolEdit; }
    TCheckboxFrame* EnableG43CompensationFrame() const { return FEnableG43CompensationFrame; }
    TAggButton* SetButton() const { return FSetButton; }
    TAggButton* CancelButton() const { return FCancelButton; }
    TAggButtonAction* SetAction() const { return FSetAction; }
    // The pause between a successful SET and the close.
    QTimer* CloseTimer() const { return FCloseTimer; }

    // Runs the actions' update (the timer does it while shown).
    void UpdateActions();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormShow();
    void ApplyTheme();
    void ShowLoadedTool();
    // Checks the edit; false (after its dialog) when the entry was refused.
    bool CheckEditField();
    void SetActionExecute();
    void CancelActionExecute();

    IMachineControl& FControl;
    bool FEnableG43Compensation = false;
    int16_t FLoadedTool = 0;
    int32_t FToolChangeType = 0;
    bool FEditFieldHasGotAnError = false;
    bool FEditFieldRequireCheck = false;
    bool FInUpdate = false;

    QLabel* FLoadedToolLabel = nullptr;
    QLineEdit* FLoadedToolEdit = nullptr;
    TCheckboxFrame* FEnableG43CompensationFrame = nullptr;
    TAggButtonAction* FSetAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
    TAggButton* FSetButton = nullptr;
    TAggButton* FCancelButton = nullptr;
    QTimer* FActionUpdateTimer = nullptr;
    QTimer* FCloseTimer = nullptr;
};
