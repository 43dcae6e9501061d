/*
 * Runs an access-level dialog with four password panels, one per edit mode, placed at the same
 * spot and shown one at a time. FormShow, run on every show, needs FAccessLevelManager and a known
 * FAccessLevelEditMode, otherwise the dialog is rejected; it shows the matching panel, sizes the
 * window and can add a numeric keypad under the buttons. Every text change calls EditChange, which
 * asks AccessLevelOKStates which OK buttons may be enabled, and OKClick hands the trimmed text to
 * the manager and accepts.
 */
#include "osAccessLevelView.h"

#include "osAccessLevelManager.h"
#include "osDesktopLog.h"
#include "osGNUGetTextUtils.h"
#include "osNumericKeypad.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace {
constexpr int kWindowWidth = 420;
constexpr int kMargin = 20;
constexpr int kTitleTop = 10;
constexpr int kTitleHeight = 30;
constexpr int kFirstEditTop = 50;
constexpr int kEditStep = 50;
constexpr int kEditHeight = 36;
constexpr int kButtonGap = 10;
constexpr int kButtonHeight = kTouchButtonHeight;
constexpr int kKeyboardInset = 10;
} // namespace

// Every check compares trimmed texts. Example: new " 77" and confirm "77 " make SMPOK true, while
// an empty new password keeps it false. The Change Access Level panel has no state here, so
// EditChange never touches its OK button.
TAccessLevelOKStates AccessLevelOKStates(const TAccessLevelOKInputs& In) {
    const QString& master = In.MasterPassword;
    TAccessLevelOKStates s;
    const QString smpNew = In.SMPNewPassword.trimmed();
    s.SMPOK = !smpNew.isEmpty() && smpNew == In.SMPConfirmPassword.trimmed();
    s.EMPOK = In.EMPPassword.trimmed() == master;
    // The change-master check needs the current password to match the master and the new password
    // to match its confirmation.
    s.CMPOK = In.CMPCurrentPassword.trimmed() == master &&
              In.CMPNewPassword.trimmed() == In.CMPConfirmPassword.trimmed();
    return s;
}

// Describes one panel for CreatePanel; the addresses of the member pointers let it store each
// widget it makes in its field. Edits and EditNames are read with the same index, so they must
// have the same length.
struct TAccessLevelView::TPanelInfo {
    const char* Name;
    const char* Title;
    std::vector<std::pair<QLineEdit**, const char*>> Edits; // with their empty texts
    std::vector<const char*> EditNames;
    QPushButton** OK;
    const char* OKName;
    QPushButton** Cancel;
    const char* CancelName;
};

TAccessLevelView::TAccessLevelView(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("AccessLevelView"));
    setWindowTitle(QStringLiteral("Access Level"));
    // The order here must match the four CreatePanel calls below.
    const TPanelInfo panels[] = {
        {"CALPanel",
         "Change Access Level",
         {{&FCALPassword, "Enter Password"}},
         {"CALPassword"},
         &FCALOK,
         "CALOK",
         &FCALCancel,
         "CALCancel"},
        {"SMPPanel",
         "Set Master Password",
         {{&FSMPNewPassword, "New Password"}, {&FSMPConfirmPassword, "Confirm Password"}},
         {"SMPNewPassword", "SMPConfirmPassword"},
         &FSMPOK,
         "SMPOK",
         &FSMPCancel,
         "SMPCancel"},
        {"EMPPanel",
         "Enter Master Password",
         {{&FEMPPassword, "Password"}},
         {"EMPPassword"},
         &FEMPOK,
         "EMPOK",
         &FEMPCancel,
         "EMPCancel"},
        {"CMPPanel",
         "Change Master Password",
         {{&FCMPCurrentPassword, "Current Password"},
          {&FCMPNewPassword, "New Password"},
          {&FCMPConfirmPassword, "Confirm Password"}},
         {"CMPCurrentPassword", "CMPNewPassword", "CMPConfirmPassword"},
         &FCMPOK,
         "CMPOK",
         &FCMPCancel,
         "CMPCancel"},
    };
    FCALPanel = CreatePanel(panels[0]);
    FSMPPanel = CreatePanel(panels[1]);
    FEMPPanel = CreatePanel(panels[2]);
    FCMPPanel = CreatePanel(panels[3]);
    FTouchKeyboardArea = new QWidget(this);
    FTouchKeyboardArea->setObjectName(QStringLiteral("TouchKeyboardArea"));
    FTouchKeyboardArea->hide();
    // The touch dialogs' colours of the theme in use when it shows.
    KeepWindowStyle(this);
    TranslateComponent(this);
    // Run once here so the buttons start out right; it reads every edit and OK button, so all four
    // panels must exist first. Before a manager is set the master password is an empty string.
    EditChange();
}

TAccessLevelView::~TAccessLevelView() = default;

QWidget* TAccessLevelView::CreatePanel(const TPanelInfo& Info) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QLatin1String(Info.Name));
    // Hidden until FormShow picks it.
    panel->hide();
    auto* title = new QLabel(QLatin1String(Info.Title), panel);
    title->setObjectName(QLatin1String(Info.Name) + QStringLiteral("Title"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(14);
    title->setFont(bold);
    title->setGeometry(kMargin, kTitleTop, kWindowWidth - 2 * kMargin, kTitleHeight);
    int top = kFirstEditTop;
    // Example: the three edits of the change-master panel sit at 50, 100 and 150, leaving top at
    // 200, so its buttons go at 210; each button is (420 - 60) / 2 = 180 wide, OK at x 20 and
    // Cancel at x 220.
    for (size_t i = 0; i < Info.Edits.size(); ++i) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(Info.EditNames[i]));
        edit->setEchoMode(QLineEdit::Password);
        // The empty text is not among what the retranslation walks, so it is looked up here.
        edit->setPlaceholderText(ZTr(Info.Edits[i].second));
        edit->setGeometry(kMargin, top, kWindowWidth - 2 * kMargin, kEditHeight);
        // Each change re-evaluates the OK buttons of every panel, not only this one's.
        connect(edit, &QLineEdit::textChanged, this, &TAccessLevelView::EditChange);
        *Info.Edits[i].first = edit;
        top += kEditStep;
    }
    const int buttonWidth = (kWindowWidth - 3 * kMargin) / 2;
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(QLatin1String(Info.OKName));
    ok->setGeometry(kMargin, top + kButtonGap, buttonWidth, kButtonHeight);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QLatin1String(Info.CancelName));
    cancel->setGeometry(2 * kMargin + buttonWidth, top + kButtonGap, buttonWidth, kButtonHeight);
    // The lambda passes the button so OKClick can tell which panel was confirmed.
    connect(ok, &QPushButton::clicked, this, [this, ok] { OKClick(ok); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetClosesWindow(cancel);
    *Info.OK = ok;
    *Info.Cancel = cancel;
    // Leaves BottomMargin below the buttons; FormShow sets the final height on each show.
    panel->resize(kWindowWidth, top + kButtonGap + kButtonHeight + BottomMargin);
    return panel;
}

// A mode outside the four gives null, which makes FormShow fail and the dialog close.
QWidget* TAccessLevelView::Panel(TAccessLevelEditMode Mode) const {
    switch (Mode) {
    case alem_ChangeAccessLevel:
        return FCALPanel;
    case alem_SetMasterPassword:
        return FSMPPanel;
    case alem_EnterMasterPassword:
        return FEMPPanel;
    case alem_ChangeMasterPassword:
        return FCMPPanel;
    }
    return nullptr;
}

void TAccessLevelView::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (!FormShow()) {
        // Not from inside the show: the modal loop has not started yet.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

bool TAccessLevelView::FormShow() {
    if (!FAccessLevelManager)
        return false;
    QWidget* panel = Panel(FAccessLevelEditMode);
    if (!panel)
        return false;
    // Only the chosen panel stays visible, since all four share the same place.
    for (QWidget* p : {FCALPanel, FSMPPanel, FEMPPanel, FCMPPanel})
        p->setVisible(p == panel);
    // The OK button's name comes from the panel's by replacing "Panel" with "OK", so "CMPPanel"
    // gives "CMPOK"; objectName returns a copy, so the panel keeps its own name.
    QPushButton* ok = panel->findChild<QPushButton*>(
        panel->objectName().replace(QLatin1String("Panel"), QLatin1String("OK")));
    int height = (ok ? ok->geometry().bottom() + 1 : panel->height()) + BottomMargin;
    // The keypad area moves into whichever panel is shown, so it always sits in the visible one;
    // it is hidden first and shown again only when the keypad is wanted.
    FTouchKeyboardArea->setParent(panel);
    FTouchKeyboardArea->hide();
    if (FTouchKeyboardVisible) {
        FTouchKeyboardArea->setGeometry(kKeyboardInset, height, kWindowWidth - 2 * kKeyboardInset,
                                        KeyboardAreaHeight);
        height += KeyboardExtraHeight;
        // Made on first need only; later shows reuse the same keypad.
        if (!FTouchKeyboard) {
            FTouchKeyboard = new TNumericKeypad(FTouchKeyboardArea);
            FTouchKeyboard->setObjectName(QStringLiteral("NumPadQ01"));
            auto* layout = new QVBoxLayout(FTouchKeyboardArea);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(FTouchKeyboard);
            // On its grey gradient in every theme; made after the window took its style.
            StyleGreyTouchKeypad(FTouchKeyboard, StyleOrBuiltIn());
        }
        FTouchKeyboard->FollowFocusIn(panel);
        FTouchKeyboardArea->show();
    }
    panel->setGeometry(0, 0, kWindowWidth, height);
    setFixedSize(kWindowWidth, height);
    // Focus goes to the first line edit found in the panel, and the keypad, once made, is pointed
    // at it.
    if (QLineEdit* first = panel->findChild<QLineEdit*>()) {
        first->setFocus();
        if (FTouchKeyboard)
            FTouchKeyboard->SetTarget(first);
    }
    // Recomputed now that the manager's master password can be read.
    EditChange();
    return true;
}

void TAccessLevelView::EditChange() {
    TAccessLevelOKInputs in;
    in.SMPNewPassword = FSMPNewPassword->text();
    in.SMPConfirmPassword = FSMPConfirmPassword->text();
    in.EMPPassword = FEMPPassword->text();
    in.CMPCurrentPassword = FCMPCurrentPassword->text();
    in.CMPNewPassword = FCMPNewPassword->text();
    in.CMPConfirmPassword = FCMPConfirmPassword->text();
    if (FAccessLevelManager)
        in.MasterPassword = FAccessLevelManager->MasterPassword();
    const TAccessLevelOKStates s = AccessLevelOKStates(in);
    FSMPOK->setEnabled(s.SMPOK);
    // A match against the master password needs a manager, so these two buttons also require one;
    // the set-master button does not.
    FEMPOK->setEnabled(s.EMPOK && FAccessLevelManager);
    FCMPOK->setEnabled(s.CMPOK && FAccessLevelManager);
}

void TAccessLevelView::OKClick(QPushButton* Button) {
    if (!FAccessLevelManager) {
        reject();
        return;
    }
    // Both master-password panels pass the new password; the enter-master panel calls nothing and
    // only accepts, its password having been matched by EditChange before OK could be pressed.
    if (Button == FCALOK)
        FAccessLevelManager->ChangeAccessLevel(FCALPassword->text().trimmed());
    else if (Button == FSMPOK)
        FAccessLevelManager->ChangeMasterPassowrd(FSMPNewPassword->text().trimmed());
    else if (Button == FCMPOK)
        FAccessLevelManager->ChangeMasterPassowrd(FCMPNewPassword->text().trimmed());
    // The dialog is accepted after whichever call above ran.
    accept();
}
