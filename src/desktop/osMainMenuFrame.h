#pragma once
// The bar across the top of the home view: the home button, the banner, and at the
// right end a row of small buttons (program update, warnings, alarms, style mode,
// language) beside the time and date. Its icons blink while alarms, warnings or an
// update wait. It also keeps the desktop's go-home query.

#include "osCNCTypes.h"
#include "osDesktopTypes.h"
#include "osIUpdateFrame.h"
#include "osSysUtils.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class IDesktopManager;
class IMachineControl;
class QDateTime;
class QLabel;
class QMenu;
class TAggButton;
class TAggButtonAction;
class TMainMenuLogoImage;

// The right-hand row, right to left from the time label: world, style mode, alarms,
// warnings, update.
enum TMainMenuRowButton { mmrb_World, mmrb_StyleMode, mmrb_Alarms, mmrb_Warnings, mmrb_Update, mmrb_Count };
struct TMainMenuRowItem {
    int Width = 0;
    bool Visible = false;
};
// The left edge of each visible button of the row, starting at Start (the time label's
// left edge); hidden buttons take no place and get no position.
std::array<std::optional<int>, mmrb_Count>
MainMenuRowLefts(int Start, const std::array<TMainMenuRowItem, mmrb_Count>& Items);

// What the actions' update reads, and what it makes of it: the alarm buttons show
// (enabled and visible together) while connected with alarms or warnings pending and not
// compiling; the update button shows while an update waits, enabled unless compiling.
struct TMainMenuActionInputs {
    bool Compiling = false;
    TConnectionState State = cncs_Disconnected;
    bool AlarmsInBuffer = false;
    bool WarningsInBuffer = false;
    bool HasUpdate = false;
};
struct TMainMenuActionStates {
    bool Warnings = false;
    bool Alarms = false;
    bool UpdateVisible = false;
    bool UpdateEnabled = false;
    bool operator==(const TMainMenuActionStates&) const = default;
};
TMainMenuActionStates MainMenuActionStates(const TMainMenuActionInputs& In);

// The update icon's colour at Now (program clock ms): it blinks yellow and white from the
// first refresh that finds an update (HasUpdateTime 0 is set to Now + UpdateBlinkTime)
// until HasUpdateTime, then stays yellow; clNone (the icon's own colours) when disabled.
TColor MainMenuUpdateIconColor(bool Enabled, int64_t& HasUpdateTime, int64_t Now);

// The time label's text: the time "hh:mm" in white over the date "dd-mm-yy" in light grey.
QString MainMenuTimeDateHtml(const QDateTime& Now);
// The minute of a wall-clock time in milliseconds since the epoch. The clock's text
// changes only when it does: every time zone is a whole number of minutes off UTC.
int64_t MainMenuClockMinute(int64_t MsSinceEpoch);

// One entry of the language menu: the catalog's language code, the caption (the English
// name of the language) and the flag icon name.
struct TMainMenuLanguageItem {
    QString Code;
    QString Caption;
    QString Flag;
    bool operator==(const TMainMenuLanguageItem&) const = default;
};
// The menu's entries for the installed languages, in their order. A code of 5 characters
// without a name takes its language's; a 2-letter code without a name is left out, any
// other is offered under the code itself. HasFlag tells whether the flags collection has an icon of that
// name.
std::vector<TMainMenuLanguageItem> MainMenuLanguageItems(const QStringList& Codes,
                                                         const std::function<bool(const QString&)>& HasFlag);
// The languages the menu offers: the installed catalogs and, in its sorted place, English,
// the language of the texts themselves, which needs no catalog to be chosen again.
QStringList MainMenuLanguageCodes(const QStringList& Installed);

class TMainMenuFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameHeight = 60;
    static constexpr uint32_t ResetPressTime = 750;
    static constexpr int64_t UpdateBlinkTime = 300000;
    static constexpr int TimeDateLabelWidth = 110;

    // Control: the machine the buttons read and command; Desktop: the style, the language
    // and the update check. Both outlive the frame.
    TMainMenuFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent = nullptr);
    ~TMainMenuFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // The desktop's go-home query, kept here (cleared at creation and destruction).
    TGoToMainHomeQueryEvent GetOnGoToMainHomeQuery() const { return FOnGoToMainHomeQuery; }
    void SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent Value) { FOnGoToMainHomeQuery = std::move(Value); }

    // The desktop binds its home action to this button.
    TAggButton* HomeButton() const { return FHomeButton; }
    TAggButton* UpdateProgramButton() const { return FUpdateProgramButton; }
    TAggButton* ShowWarningsButton() const { return FShowWarningsButton; }
    TAggButton* ShowAlarmsButton() const { return FShowAlarmsButton; }
    TAggButton* StyleModeButton() const { return FStyleModeButton; }
    TAggButton* WorldButton() const { return FWorldButton; }
    TAggButtonAction* UpdateProgramAction() const { return FUpdateProgramAction; }
    TAggButtonAction* ShowWarningsAction() const { return FShowWarningsAction; }
    TAggButtonAction* ShowAlarmsAction() const { return FShowAlarmsAction; }
    TAggButtonAction* StyleModeAction() const { return FStyleModeAction; }
    // A plain action in effect: no long press, its caption shown at the icon's right.
    TAggButtonAction* WorldAction() const { return FWorldAction; }
    QLabel* TimeDateLabel() const { return FTimeDateLabel; }
    QMenu* LanguagesPopupMenu() const { return FLanguagesPopupMenu; }
    // The banner's SVG text (empty when there is none).
    QString LogoSVGText() const;
    QWidget* LogoImage() const;

    // The action update of the five actions, then the row layout.
    void ActionMainUpdate();
    // What a tap (or a held press) of a button's action does.
    void ActionMainExecute(QObject* Sender);

    // Opens the alarms and warnings view modally on the current alarms (Warnings false)
    // or warnings and frees it. By default the real view; tests put their own.
    std::function<void(bool Warnings)> OpenAlarmsWarningsView;
    // The wall clock in milliseconds since the epoch; tests put their own.
    std::function<int64_t()> WallClock;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void LoadBanner();
    void ShowLanguagesMenu();
    void LanguageMenuItemClick(int Tag);
    void LayoutRow();

    IMachineControl& FControl;
    IDesktopManager& FDesktop;
    TGoToMainHomeQueryEvent FOnGoToMainHomeQuery;
    int64_t FHasUpdateTime = 0;

    TAggButton* FHomeButton;
    TMainMenuLogoImage* FLogoImage;
    TAggButton* FUpdateProgramButton;
    TAggButton* FShowWarningsButton;
    TAggButton* FShowAlarmsButton;
    TAggButton* FStyleModeButton;
    TAggButton* FWorldButton;
    TAggButtonAction* FUpdateProgramAction;
    TAggButtonAction* FShowWarningsAction;
    TAggButtonAction* FShowAlarmsAction;
    TAggButtonAction* FStyleModeAction;
    TAggButtonAction* FWorldAction;
    QLabel* FTimeDateLabel;
    QMenu* FLanguagesPopupMenu;
    // Read at each configuration: listing the catalogs on every refresh tick is waste.
    QStringList FLanguageCodes;
    // Whether there is a language to choose, with the codes.
    bool FLanguageChoice = false;
    // The minute the clock's text shows; the local time is looked up only when it passes.
    int64_t FTimeDateMinute = std::numeric_limits<int64_t>::min();
};
