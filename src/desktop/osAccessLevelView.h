#pragma once
// The access-level window: change the current access level by its password, or set,
// enter or change the master password that switches the protection on. The levels,
// their passwords and the protected features belong to the access level manager; the
// window only asks and hands the texts over. Shown modally by its caller, who frees it:
// the result is Accepted when a change was made or the master password was confirmed.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TAccessLevelManager;
class TNumericKeypad;

enum TAccessLevelEditMode : int {
    alem_ChangeAccessLevel,
    alem_SetMasterPassword,
    alem_EnterMasterPassword,
    alem_ChangeMasterPassword
};

// The edit fields' texts as typed (trimmed by the rules) and the manager's master password.
struct TAccessLevelOKInputs {
    QString SMPNewPassword;
    QString SMPConfirmPassword;
    QString EMPPassword;
    QString CMPCurrentPassword;
    QString CMPNewPassword;
    QString CMPConfirmPassword;
    QString MasterPassword;
};
// Which OK buttons may be pressed: a new master password must not be empty and must be
// confirmed; the entered one must be the master password; a change needs the current
// master password and a confirmed new one (empty switches the protection off).
struct TAccessLevelOKStates {
    bool SMPOK = false;
    bool EMPOK = false;
    bool CMPOK = false;
    bool operator==(const TAccessLevelOKStates&) const = default;
};
TAccessLevelOKStates AccessLevelOKStates(const TAccessLevelOKInputs& In);

class TAccessLevelView : public QDialog {
    Q_OBJECT
public:
    static constexpr int KeyboardAreaHeight = 230;
    static constexpr int KeyboardExtraHeight = 236;
    static constexpr int BottomMargin = 26;

    explicit TAccessLevelView(QWidget* Parent = nullptr);
    ~TAccessLevelView() override;

    TAccessLevelEditMode AccessLevelEditMode() const { return FAccessLevelEditMode; }
    void SetAccessLevelEditMode(TAccessLevelEditMode Value) { FAccessLevelEditMode = Value; }
    // Not owned; without one the window closes as soon as it shows.
    TAccessLevelManager* AccessLevelManager() const { return FAccessLevelManager; }
    void SetAccessLevelManager(TAccessLevelManager* Value) { FAccessLevelManager = Value; }
    bool TouchKeyboardVisible() const { return FTouchKeyboardVisible; }
    void SetTouchKeyboardVisible(bool Value) { FTouchKeyboardVisible = Value; }

    // The four panels by edit mode, and their controls.
    QWidget* Panel(TAccessLevelEditMode Mode) const;
    QWidget* CALPanel() const { return FCALPanel; }
    QLineEdit* CALPassword() const { return FCALPassword; }
    QPushButton* CALOK() const { return FCALOK; }
    QPushButton* CALCancel() const { return FCALCancel; }
    QWidget* SMPPanel() const { return FSMPPanel; }
    QLineEdit* SMPNewPassword() const { return FSMPNewPassword; }
    QLineEdit* SMPConfirmPassword() const { return FSMPConfirmPassword; }
    QPushButton* SMPOK() const { return FSMPOK; }
    QPushButton* SMPCancel() const { return FSMPCancel; }
    QWidget* EMPPanel() const { return FEMPPanel; }
    QLineEdit* EMPPassword() const { return FEMPPassword; }
    QPushButton* EMPOK() const { return FEMPOK; }
    QPushButton* EMPCancel() const { return FEMPCancel; }
    QWidget* CMPPanel() const { return FCMPPanel; }
    QLineEdit* CMPCurrentPassword() const { return FCMPCurrentPassword; }
    QLineEdit* CMPNewPassword() const { return FCMPNewPassword; }
    QLineEdit* CMPConfirmPassword() const { return FCMPConfirmPassword; }
    QPushButton* CMPOK() const { return FCMPOK; }
    QPushButton* CMPCancel() const { return FCMPCancel; }
    QWidget* TouchKeyboardArea() const { return FTouchKeyboardArea; }
    // Made when the window shows with the keyboard; null before.
    TNumericKeypad* TouchKeyboard() const { return FTouchKeyboard; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    struct TPanelInfo;
    QWidget* CreatePanel(const TPanelInfo& Info);
    // Shows the panel of the edit mode with its keyboard; false when the window must close.
    bool FormShow();
    void EditChange();
    void OKClick(QPushButton* Button);

    TAccessLevelEditMode FAccessLevelEditMode = alem_ChangeAccessLevel;
    TAccessLevelManager* FAccessLevelManager = nullptr;
    bool FTouchKeyboardVisible = false;
    TNumericKeypad* FTouchKeyboard = nullptr;

    QWidget* FCALPanel = nullptr;
    QLineEdit* FCALPassword = nullptr;
    QPushButton* FCALOK = nullptr;
    QPushButton* FCALCancel = nullptr;
    QWidget* FSMPPanel = nullptr;
    QLineEdit* FSMPNewPassword = nullptr;
    QLineEdit* FSMPConfirmPassword = nullptr;
    QPushButton* FSMPOK = nullptr;
    QPushButton* FSMPCancel = nullptr;
    QWidget* FEMPPanel = nullptr;
    QLineEdit* FEMPPassword = nullptr;
    QPushButton* FEMPOK = nullptr;
    QPushButton* FEMPCancel = nullptr;
    QWidget* FCMPPanel = nullptr;
    QLineEdit* FCMPCurrentPassword = nullptr;
    QLineEdit* FCMPNewPassword = nullptr;
    QLineEdit* FCMPConfirmPassword = nullptr;
    QPushButton* FCMPOK = nullptr;
    QPushButton* FCMPCancel = nullptr;
    QWidget* FTouchKeyboardArea = nullptr;
};
