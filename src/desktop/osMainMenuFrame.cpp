/*
 * The top strip of the main window: a home button, an SVG banner, a row of icon buttons (update,
 * warnings, alarms, style mode and language) and a clock label at the right edge. The free
 * functions hold the decisions (where each button goes, which actions are enabled and visible, the
 * blinking update icon's colour, the clock text and the language menu's entries) and the frame
 * feeds them from the machine control and the desktop manager. ActionMainUpdate sets the actions
 * from the status and then lays out the row, since only visible actions get a place in it.
 * UpdateObjects recomputes colours, the style icon, the language caption and the clock from the
 * current time on each call, and every triggered action goes through ActionMainExecute, which
 * dispatches on the sender.
 */
#include "osMainMenuFrame.h"

#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osClock.h"
#include "osDesktopLog.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// The colours hold red in the low byte and blue in the high one, as the RGB triples show: 0x00A5FF
// is RGB (255, 165, 0).
constexpr TColor kFrameColor = 0x1F1F1F;      // RGB (31, 31, 31)
constexpr TColor kButtonDownColor = 0x5F5F5F; // RGB (95, 95, 95)
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGrey = 0x808080;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kOrange = 0x00A5FF; // RGB (255, 165, 0)
constexpr TColor kRed = 0x0000FF;
// While the update icon blinks, each 700 ms period shows white up to 350 ms and yellow for the
// rest.
constexpr int64_t kBlinkPeriodMs = 700;
constexpr int64_t kBlinkOnMs = 350;
// Between neighbours of the right-hand row, and the extra gap before the alarm buttons.
constexpr int kRowGap = 11;
constexpr int kAlarmGap = 3;
// The language menu opens this far left of, and below, the language button.
constexpr int kMenuLeft = 20;
constexpr int kMenuBelow = 4;
constexpr int kFlagIconSize = 24;

// The banner file is looked for in the customization folder; the built-in name is the image
// repository's fallback.
const QLatin1String kBannerFileName("banner.svg");
const QLatin1String kBuiltInBanner("banner-zelvanecnc");
} // namespace

// The banner: an SVG drawn into the control's height, keeping its aspect ratio, left
// aligned.
class TMainMenuLogoImage : public QWidget {
public:
    explicit TMainMenuLogoImage(QWidget* Parent) : QWidget(Parent) {}
    // A renderer exists only for non-empty text that parses as SVG; invalid text is still kept and
    // returned by SVGText, but nothing is drawn.
    void SetSVGText(const QString& Text) {
        FText = Text;
        FRenderer = Text.isEmpty() ? nullptr : std::make_unique<QSvgRenderer>(Text.toUtf8());
        if (FRenderer && !FRenderer->isValid())
            FRenderer.reset();
        update();
    }
    const QString& SVGText() const { return FText; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FRenderer)
            return;
        const QSizeF box = FRenderer->viewBoxF().size();
        if (box.isEmpty())
            return;
        // A 200 by 40 view box in a 400 by 48 control scales by min(2, 1.2) to 240 by 48; the
        // drawing starts at x 0 and is centred vertically.
        const QSizeF fitted = box.scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        FRenderer->render(&painter, QRectF(QPointF(0, (height() - fitted.height()) / 2), fitted));
    }

private:
    QString FText;
    std::unique_ptr<QSvgRenderer> FRenderer;
};

// Walks the items in index order from Start, the clock's left edge, leftward: each visible item
// ends kRowGap before the previous one, and hidden items get no position and take no room. For
// example, from Start 1000, a World button of 84 gets 916 and a style button of 44 gets 905 - 44 =
// 861.
std::array<std::optional<int>, mmrb_Count>
MainMenuRowLefts(int Start, const std::array<TMainMenuRowItem, mmrb_Count>& Items) {
    std::array<std::optional<int>, mmrb_Count> lefts;
    int at = Start;
    for (int i = 0; i < mmrb_Count; ++i) {
        const TMainMenuRowItem& item = Items[size_t(i)];
        if (!item.Visible)
            continue;
        // The alarm buttons and the update button keep a little more distance.
        const int extra = i == mmrb_World || i == mmrb_StyleMode ? 0 : kAlarmGap;
        // The extra gap is added on the item's left side, so a visible 44-pixel alarm button after
        // the style button at 861 gets 850 - 44 - 3 = 803.
        const int left = at - item.Width - extra;
        lefts[size_t(i)] = left;
        at = left - kRowGap;
    }
    return lefts;
}

// Warnings and alarms are set only when not compiling and connected with something in the
// monitor's buffer. The update action is visible whenever an update exists, but enabled only
// outside compiling.
TMainMenuActionStates MainMenuActionStates(const TMainMenuActionInputs& In) {
    TMainMenuActionStates s;
    if (!In.Compiling) {
        const bool connected = In.State == cncs_Connected;
        s.Warnings = connected && In.WarningsInBuffer;
        s.Alarms = connected && In.AlarmsInBuffer;
    }
    s.UpdateVisible = In.HasUpdate;
    s.UpdateEnabled = In.HasUpdate && !In.Compiling;
    return s;
}

// A zero HasUpdateTime means blinking has not started: the first enabled call sets the deadline to
// Now plus UpdateBlinkTime, and after it the icon stays yellow. The disabled branch does not reset
// the deadline, so a later re-enable does not blink again. With Now 1100, 1100 % 700 = 400 > 350,
// which gives yellow.
TColor MainMenuUpdateIconColor(bool Enabled, int64_t& HasUpdateTime, int64_t Now) {
    if (!Enabled)
        return clNone;
    if (HasUpdateTime == 0)
        HasUpdateTime = Now + TMainMenuFrame::UpdateBlinkTime;
    if (Now > HasUpdateTime)
        return kYellow;
    return Now % kBlinkPeriodMs > kBlinkOnMs ? kYellow : kWhite;
}

// Two centred lines: a 24-hour "hh:mm" in white over a grey "dd-MM-yy".
QString MainMenuTimeDateHtml(const QDateTime& Now) {
    return QStringLiteral("<p align=\"center\" style=\"margin:0\">"
                          "<span style=\"color:#ffffff; font-size:18pt\">%1</span><br>"
                          "<span style=\"color:#c0c0c0; font-size:14pt\">%2</span></p>")
        .arg(Now.toString(QStringLiteral("hh:mm")), Now.toString(QStringLiteral("dd-MM-yy")));
}

// Floor division: C++ division truncates toward zero, so -1 ms would land in minute 0 together
// with +1 ms; the correction moves it to minute -1. For -60000, the remainder is 0 and the result
// stays -1.
int64_t MainMenuClockMinute(int64_t MsSinceEpoch) {
    constexpr int64_t minute = 60000;
    return MsSinceEpoch / minute - (MsSinceEpoch % minute < 0 ? 1 : 0);
}

// A code of two characters is a bare language; for longer codes the first two characters are the
// language and the last two the country, so "xx_YY" gives xx and YY. Two-letter codes without a
// name are dropped.
std::vector<TMainMenuLanguageItem> MainMenuLanguageItems(const QStringList& Codes,
                                                         const std::function<bool(const QString&)>& HasFlag) {
    std::vector<TMainMenuLanguageItem> items;
    for (const QString& code : Codes) {
        const QString language = code.length() == 2 ? code : code.left(2);
        const QString country = code.length() == 2 ? QString() : code.right(2);
        QString caption = GetTranslationLanguageName(code);
        if (caption.isEmpty() && code.length() == 5)
            caption = GetTranslationLanguageName(language);
        if (caption.isEmpty()) {
            if (code.length() == 2)
                continue;
            // A longer code without any name still offers its catalog, under its code.
            caption = code;
        }
        // The country's flag is used when the repository has it; otherwise the language's mapped
        // flag, which is not checked against HasFlag, then the language's own flag, then
        // "international".
        QString flag;
        if (!country.isEmpty() && HasFlag(country))
            flag = country;
        else {
            flag = LanguageFlagName(language);
            if (flag.isEmpty())
                flag = HasFlag(language) ? language : QStringLiteral("international");
        }
        items.push_back({code, caption, flag});
    }
    return items;
}

// "en" is added and the list sorted only when it is missing; an installed list that already holds
// it keeps its order.
QStringList MainMenuLanguageCodes(const QStringList& Installed) {
    QStringList codes = Installed;
    const QString english = QStringLiteral("en");
    if (!codes.contains(english)) {
        codes << english;
        std::sort(codes.begin(), codes.end());
    }
    return codes;
}

// Every child is created in the initializer list with the frame as parent, so Qt deletes them with
// it.
TMainMenuFrame::TMainMenuFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent)
    : QWidget(Parent), FControl(Control), FDesktop(Desktop), FHomeButton(new TAggButton(this)),
      FLogoImage(new TMainMenuLogoImage(this)), FUpdateProgramButton(new TAggButton(this)),
      FShowWarningsButton(new TAggButton(this)), FShowAlarmsButton(new TAggButton(this)),
      FStyleModeButton(new TAggButton(this)), FWorldButton(new TAggButton(this)),
      FUpdateProgramAction(new TAggButtonAction(this)), FShowWarningsAction(new TAggButtonAction(this)),
      FShowAlarmsAction(new TAggButtonAction(this)), FStyleModeAction(new TAggButtonAction(this)),
      FWorldAction(new TAggButtonAction(this)), FTimeDateLabel(new QLabel(this)),
      FLanguagesPopupMenu(new QMenu(this)) {
    setObjectName(QStringLiteral("MainMenuFrame"));
    setAutoFillBackground(true);
    resize(1920, FrameHeight);
    FOnGoToMainHomeQuery = nullptr;
    // Zero: the update icon's blinking has not started (see MainMenuUpdateIconColor).
    FHasUpdateTime = 0;
    // The default opens the alarms or warnings view over the control; it is only called when set
    // (see ActionMainExecute).
    OpenAlarmsWarningsView = [this](bool Warnings) {
        ExecuteAlarmsWarningsView(FControl, Warnings ? awmd_WarningsCurrent : awmd_AlarmsCurrent);
    };

    FHomeButton->setObjectName(QStringLiteral("HomeButton"));
    FHomeButton->setGeometry(6, 6, 68, 48);
    FHomeButton->SetImageEnabledName(QStringLiteral("menu"));
    FHomeButton->SetImageDisabledName(QStringLiteral("menu"));
    FHomeButton->SetShowCaption(false);
    FHomeButton->SetButtonInnerOffset(4);
    FLogoImage->setObjectName(QStringLiteral("LogoImage"));
    FLogoImage->setGeometry(90, 6, 400, 48);

    // One table sets up the five row buttons alike: 44 pixels high at y 8, with x left to
    // LayoutRow. World is wider to hold its caption at the right of the globe.
    const struct {
        TAggButton* Button;
        TAggButtonAction* Action;
        const char* Name;
        const char* ActionName;
        const char* Icon;
        int Width;
    } buttons[] = {
        {FUpdateProgramButton, FUpdateProgramAction, "UpdateProgramButton", "UpdateProgramAction", "update",
         44},
        {FShowWarningsButton, FShowWarningsAction, "ShowWarningsButton", "ShowWarningsAction", "warnings",
         44},
        {FShowAlarmsButton, FShowAlarmsAction, "ShowAlarmsButton", "ShowAlarmsAction", "alarms", 44},
        {FStyleModeButton, FStyleModeAction, "StyleModeButton", "StyleModeAction", "mode-dark", 44},
        {FWorldButton, FWorldAction, "WorldButton", "WorldAction", "world", 84},
    };
    // Each action's update hook reruns ActionMainUpdate, and each trigger reaches
    // ActionMainExecute with the action as its sender.
    for (const auto& b : buttons) {
        b.Button->setObjectName(QLatin1String(b.Name));
        b.Button->resize(b.Width, 44);
        b.Button->move(0, 8);
        b.Button->SetImageEnabledName(QLatin1String(b.Icon));
        b.Button->SetImageDisabledName(QLatin1String(b.Icon));
        b.Button->SetShowCaption(false);
        b.Button->SetButtonInnerOffset(4);
        b.Action->setObjectName(QLatin1String(b.ActionName));
        b.Action->SetShowCaption(false);
        b.Action->OnUpdate = [this](TAggButtonAction*) { ActionMainUpdate(); };
        TAggButtonAction* action = b.Action;
        connect(b.Action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        b.Button->SetAction(b.Action);
    }
    // The language caption stands at the right of the globe.
    FWorldAction->SetShowCaption(true);
    FWorldButton->SetShowCaption(true);
    FWorldButton->SetCaptionPosition(tatpRight);
    // A long press on the alarm or warning button resets them instead of opening the view (see
    // ActionMainExecute).
    FShowAlarmsButton->SetLongPressTime(ResetPressTime);
    FShowWarningsButton->SetLongPressTime(ResetPressTime);

    FTimeDateLabel->setObjectName(QStringLiteral("TimeDateLabel"));
    FTimeDateLabel->setTextFormat(Qt::RichText);
    FTimeDateLabel->setAlignment(Qt::AlignCenter);
    FLanguagesPopupMenu->setObjectName(QStringLiteral("LanguagesPopupMenu"));

    LoadBanner();
    UpdateConfiguration();
}

TMainMenuFrame::~TMainMenuFrame() {
    FOnGoToMainHomeQuery = nullptr;
}

// Falls back to the built-in banner when the folder is unset, the file is missing or unreadable,
// or its content is empty.
void TMainMenuFrame::LoadBanner() {
    QString text;
    const QString customize = FControl.Status().Folders.Customize;
    if (!customize.isEmpty()) {
        // The folder is joined to the file name as it stands, so it has to end in a separator.
        QFile file(customize + kBannerFileName);
        if (file.exists()) {
            if (file.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(file.readAll());
            else
                qCWarning(lcDesktop).noquote() << "Main menu: cannot read" << file.fileName();
        }
    }
    if (text.isEmpty())
        text = GetSVGTextByName(kBuiltInBanner);
    FLogoImage->SetSVGText(text);
}

QString TMainMenuFrame::LogoSVGText() const {
    return FLogoImage->SVGText();
}

QWidget* TMainMenuFrame::LogoImage() const {
    return FLogoImage;
}

// FLanguageChoice has to be set before ActionMainUpdate, which enables the World action from it.
void TMainMenuFrame::UpdateConfiguration() {
    FLanguageCodes = MainMenuLanguageCodes(GetInstalledTranslationLanguages());
    // With one language there is nothing to choose; an empty popup would only grab the
    // next tap.
    FLanguageChoice = MainMenuLanguageItems(FLanguageCodes, [](const QString&) { return false; }).size() > 1;
    ActionMainUpdate();
    UpdateTheme();
    UpdateObjects();
}

// The strip uses fixed dark colours whatever the style mode; BeginUpdate and EndUpdate group each
// button's changes.
void TMainMenuFrame::UpdateTheme() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(kFrameColor));
    setPalette(pal);
    for (TAggButton* b : {FHomeButton, FUpdateProgramButton, FShowWarningsButton, FShowAlarmsButton,
                          FStyleModeButton, FWorldButton}) {
        b->BeginUpdate();
        b->SetColor(kFrameColor);
        b->SetButtonColor(kFrameColor);
        b->SetButtonDownColor(kButtonDownColor);
        b->SetImageCollection(SharedSVGImages());
        b->SetCaptionEnabledColor(kWhite);
        b->EndUpdate();
    }
    FStyleModeButton->SetImageDisabledColor(kGrey);
    FStyleModeButton->SetImageEnabledColor(kWhite);
    UpdateObjects();
}

// Any exception is logged rather than passed to the caller, so one failed refresh leaves the strip
// as it was.
void TMainMenuFrame::UpdateObjects() {
    try {
        // Blinking runs on the monotonic clock, and all three icons read the same now, which keeps
        // them in phase; the clock display uses the wall clock.
        const int64_t now = MonotonicMilliseconds();
        // 1 to 3: the blinking icons, all in phase.
        FUpdateProgramButton->SetImageEnabledColor(
            MainMenuUpdateIconColor(FUpdateProgramAction->isEnabled(), FHasUpdateTime, now));
        FShowWarningsButton->SetImageEnabledColor(
            AlarmsStripIconColor(FShowWarningsAction->isEnabled(), kOrange, now));
        FShowAlarmsButton->SetImageEnabledColor(
            AlarmsStripIconColor(FShowAlarmsAction->isEnabled(), kRed, now));
        // 4: the style icon names the current mode.
        switch (FDesktop.GetStyleMode()) {
        case uism_Dark:
            FStyleModeButton->SetImageEnabledName(QStringLiteral("mode-dark"));
            FStyleModeButton->SetImageDisabledName(QStringLiteral("mode-dark"));
            break;
        case uism_Light:
            FStyleModeButton->SetImageEnabledName(QStringLiteral("mode-light"));
            FStyleModeButton->SetImageDisabledName(QStringLiteral("mode-light"));
            break;
        case uism_Designer:
            break;
        }
        // 5: the language caption.
        const QString language = GetTranslationLanguage().left(2).toUpper();
        if (FWorldAction->text() != language) {
            FWorldAction->setText(language);
            FWorldButton->update();
        }
        // 6: time and date, formatted when the minute has passed (the local time's lookup
        // reads the zone file each time).
        const int64_t wallNow = WallClock ? WallClock() : QDateTime::currentMSecsSinceEpoch();
        if (const int64_t minute = MainMenuClockMinute(wallNow); minute != FTimeDateMinute) {
            FTimeDateMinute = minute;
            const QString timeDate = MainMenuTimeDateHtml(QDateTime::fromMSecsSinceEpoch(wallNow));
            if (FTimeDateLabel->text() != timeDate)
                FTimeDateLabel->setText(timeDate);
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Main menu: the refresh raised:" << CurrentExceptionText();
    }
}

// The layout runs last because the new visibility of the actions decides which buttons get a place
// in the row.
void TMainMenuFrame::ActionMainUpdate() {
    TMainMenuActionInputs in;
    const TMachineStatus& status = FControl.Status();
    in.Compiling = status.InCompiling;
    in.State = status.ConnectionState;
    in.AlarmsInBuffer = status.Monitor.ThereAreAlarmsInBuffer();
    in.WarningsInBuffer = status.Monitor.ThereAreWarningsInBuffer();
    in.HasUpdate = FDesktop.GetHasUpdate();
    const TMainMenuActionStates s = MainMenuActionStates(in);
    FShowWarningsAction->setEnabled(s.Warnings);
    FShowWarningsAction->setVisible(s.Warnings);
    FShowAlarmsAction->setEnabled(s.Alarms);
    FShowAlarmsAction->setVisible(s.Alarms);
    FUpdateProgramAction->setVisible(s.UpdateVisible);
    FUpdateProgramAction->setEnabled(s.UpdateEnabled);
    FStyleModeAction->setEnabled(true);
    FWorldAction->setEnabled(FLanguageChoice);
    LayoutRow();
}

// The clock is pinned to the right edge at full height, and the row is laid out again because it
// starts from the clock's left edge.
void TMainMenuFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FTimeDateLabel->setGeometry(width() - TimeDateLabelWidth, 0, TimeDateLabelWidth, height());
    LayoutRow();
}

// The row's order must match the item indexes MainMenuRowLefts tests, with the first entry nearest
// the clock. A button without an action counts as hidden and is not moved; y is kept.
void TMainMenuFrame::LayoutRow() {
    // The buttons follow their actions' visibility; the frame itself may not be shown yet.
    TAggButton* const row[mmrb_Count] = {FWorldButton, FStyleModeButton, FShowAlarmsButton,
                                         FShowWarningsButton, FUpdateProgramButton};
    // Positions come from the buttons' current widths, so a button's resize takes effect at the
    // next layout.
    std::array<TMainMenuRowItem, mmrb_Count> items;
    for (int i = 0; i < mmrb_Count; ++i)
        items[size_t(i)] = {row[i]->width(), row[i]->Action() && row[i]->Action()->isVisible()};
    const auto lefts = MainMenuRowLefts(FTimeDateLabel->x(), items);
    for (int i = 0; i < mmrb_Count; ++i)
        if (lefts[size_t(i)])
            row[i]->move(*lefts[size_t(i)], row[i]->y());
}

// The sender is compared by pointer against the frame's own actions; anything else does nothing,
// and exceptions are logged.
void TMainMenuFrame::ActionMainExecute(QObject* Sender) {
    try {
        if (Sender == FUpdateProgramAction) {
            FDesktop.CheckForUpdates();
        } else if (Sender == FShowAlarmsAction || Sender == FShowWarningsAction) {
            const bool warnings = Sender == FShowWarningsAction;
            TAggButton* button = warnings ? FShowWarningsButton : FShowAlarmsButton;
            // A held press resets through the control instead of opening the view.
            if (button->LongPressTimeReached()) {
                warnings ? FControl.ResetWarnings() : FControl.ResetAlarms();
            } else if (OpenAlarmsWarningsView) {
                OpenAlarmsWarningsView(warnings);
            }
        } else if (Sender == FStyleModeAction) {
            // Toggles between dark and light; designer mode is left alone.
            switch (FDesktop.GetStyleMode()) {
            case uism_Dark:
                FDesktop.SetStyleMode(uism_Light);
                break;
            case uism_Light:
                FDesktop.SetStyleMode(uism_Dark);
                break;
            case uism_Designer:
                break;
            }
        } else if (Sender == FWorldAction) {
            ShowLanguagesMenu();
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Main menu: the action raised:" << CurrentExceptionText();
    }
}

// Rebuilds the menu on each open from the languages installed now, each entry with its flag drawn
// into a transparent 24 by 24 icon.
void TMainMenuFrame::ShowLanguagesMenu() {
    FLanguagesPopupMenu->clear();
    const TSVGImagesRepository* repository = SVGImagesRepository();
    const auto hasFlag = [repository](const QString& Name) {
        return repository && repository->SVGFlagsImages.IndexOf(Name) >= 0;
    };
    const QStringList codes = MainMenuLanguageCodes(GetInstalledTranslationLanguages());
    const std::vector<TMainMenuLanguageItem> items = MainMenuLanguageItems(codes, hasFlag);
    // With fewer than two entries the menu stays cleared and does not open, matching the disabled
    // World action.
    if (items.size() < 2)
        return;
    for (const TMainMenuLanguageItem& item : items) {
        QAction* action = FLanguagesPopupMenu->addAction(item.Caption);
        if (repository) {
            const int index = repository->SVGFlagsImages.IndexOf(item.Flag);
            if (index >= 0) {
                // Rendered without a target rectangle, so the flag is stretched over the whole
                // square pixmap.
                QSvgRenderer renderer(repository->SVGFlagsImages.SVGText(index).toUtf8());
                QPixmap pixmap(kFlagIconSize, kFlagIconSize);
                pixmap.fill(Qt::transparent);
                QPainter painter(&pixmap);
                renderer.render(&painter);
                painter.end();
                action->setIcon(QIcon(pixmap));
            }
        }
        // The tag is the code's place in the list of installed languages.
        const int tag = int(codes.indexOf(item.Code));
        // The tag is resolved against a freshly computed code list when clicked (see
        // LanguageMenuItemClick).
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { LanguageMenuItemClick(tag); });
    }
    // The menu opens 20 pixels left of the button's left edge and 4 pixels below its bottom, in
    // global coordinates.
    const QPoint at = FWorldButton->mapToGlobal(QPoint(-kMenuLeft, FWorldButton->height() + kMenuBelow));
    FLanguagesPopupMenu->popup(at);
}

// An out-of-range tag changes nothing. The menu is cleared on the next event-loop pass, because
// clearing it now would delete the action still delivering its triggered signal.
void TMainMenuFrame::LanguageMenuItemClick(int Tag) {
    try {
        const QStringList codes = MainMenuLanguageCodes(GetInstalledTranslationLanguages());
        if (Tag >= 0 && Tag < codes.size())
            FDesktop.ChangeLanguage(codes.at(Tag));
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Main menu: changing the language raised:" << CurrentExceptionText();
    }
    // Not while the clicked item is still delivering its signal.
    QTimer::singleShot(0, FLanguagesPopupMenu, &QMenu::clear);
}
