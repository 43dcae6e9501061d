#pragma once
// The page button bars: a page describes the buttons it wants, and a manager creates, lays out
// and styles one touch button per description inside a panel of the page. A page that changes
// its set of buttons parks the old manager in the parking object, which hides the old buttons
// at once and frees the manager a minute later (the click that switched the set may still be
// running in one of those buttons).

#include "osUIButtonsManagerTypes.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

class QWidget;
class TSVGIconImageCollection;

// The buttons' rectangles of a bar of n buttons in a client area of the given size.
std::vector<QRect> UIButtonsLayout(TUIButtonKind Kind, int Count, QSize Client);

class TUIButtonsManager {
public:
    // Styled from the global UI style when there is one.
    TUIButtonsManager();
    ~TUIButtonsManager();
    TUIButtonsManager(const TUIButtonsManager&) = delete;
    TUIButtonsManager& operator=(const TUIButtonsManager&) = delete;

    // clang-format off
    TColor ButtonBorderColor() const { return FButtonBorderColor; }
    TColor ButtonBorderColorTo() const { return FButtonBorderColorTo; }
    double ButtonBorderOffset() const { return FButtonBorderOffset; }
    double ButtonBorderRadius() const { return FButtonBorderRadius; }
    double ButtonBorderSize() const { return FButtonBorderSize; }
    TColor ButtonColor() const { return FButtonColor; }
    TColor ButtonColorTo() const { return FButtonColorTo; }
    TColor ButtonDecoratorDisabledColor() const { return FButtonDecoratorDisabledColor; }
    TColor ButtonDecoratorEnabledColor() const { return FButtonDecoratorEnabledColor; }
    TColor ButtonDownColor() const { return FButtonDownColor; }
    TColor ButtonDownColorTo() const { return FButtonDownColorTo; }
    TColor ButtonHotColor() const { return FButtonHotColor; }
    TColor ButtonHotColorTo() const { return FButtonHotColorTo; }
    double ButtonInnerOffset() const { return FButtonInnerOffset; }
    TColor CaptionDisabledColor() const { return FCaptionDisabledColor; }
    TColor CaptionEnabledColor() const { return FCaptionEnabledColor; }
    int Count() const { return static_cast<int>(FInfos.size()); }
    const QFont& Font() const { return FFont; }
    TColor FontColor() const { return FFontColor; }
    TSVGIconImageCollection* ImageCollection() const { return FImageCollection; }
    TColor ImageDisabledColor() const { return FImageDisabledColor; }
    TColor ImageEnabledColor() const { return FImageEnabledColor; }
    // clang-format on

    // Each setter stores a changed value and restyles every button unless a batch is open.
    void SetButtonBorderColor(TColor Value);
    void SetButtonBorderColorTo(TColor Value);
    void SetButtonBorderOffset(double Value);
    void SetButtonBorderRadius(double Value);
    void SetButtonBorderSize(double Value);
    void SetButtonColor(TColor Value);
    void SetButtonColorTo(TColor Value);
    void SetButtonDecoratorDisabledColor(TColor Value);
    void SetButtonDecoratorEnabledColor(TColor Value);
    void SetButtonDownColor(TColor Value);
    void SetButtonDownColorTo(TColor Value);
    void SetButtonHotColor(TColor Value);
    void SetButtonHotColorTo(TColor Value);
    void SetButtonInnerOffset(double Value);
    void SetCaptionDisabledColor(TColor Value);
    void SetCaptionEnabledColor(TColor Value);
    // The font is copied; a font or font colour set restyles the buttons.
    void SetFont(const QFont& Value);
    void SetFontColor(TColor Value);
    void SetImageCollection(TSVGIconImageCollection* Value);
    void SetImageDisabledColor(TColor Value);
    void SetImageEnabledColor(TColor Value);

    TUIButtonKind Kind = uibkHorizontal;

    void AddButton(const TUIButtonInfo& Info);
    void AddButtons(std::initializer_list<TUIButtonInfo> Infos);
    void AddButtons(const TUIButtonInfoArray& Infos);
    const TUIButtonInfoArray& Infos() const { return FInfos; }

    // The style is applied to every button once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // Frees the previous buttons and creates one per description in Owner (nothing without
    // an owner), laid out to fill its client area.
    void CreateButtons(QWidget* Owner);
    // Lays the buttons out again to the owner's client size (pages call it when resized).
    void UpdateButtonsSizes();
    // The first button of that action; nullptr for none.
    TUIButton* GetButtonFromAction(const QAction* Action) const;

    // The buttons in description order (an entry is null when its panel freed it).
    const std::vector<QPointer<TUIButton>>& Buttons() const { return FButtons; }
    QWidget* Owner() const { return FOwner; }
    // How often the style was applied to all buttons.
    int StyleApplications() const { return FStyleApplications; }

private:
    template <typename T> void Store(T& Field, const T& Value);
    void ApplyStyle(TUIButton* Button);
    void ApplyStyleToAll();
    void FreeButtons();
    void PlaceButtons();

    TColor FButtonBorderColor = clNone;
    TColor FButtonBorderColorTo = clNone;
    double FButtonBorderOffset = 0.0;
    double FButtonBorderRadius = 0.0;
    double FButtonBorderSize = 0.0;
    TColor FButtonColor = 0x808080;
    TColor FButtonColorTo = clNone;
    TColor FButtonDecoratorDisabledColor = clNone;
    TColor FButtonDecoratorEnabledColor = clNone;
    TColor FButtonDownColor = 0x808080;
    TColor FButtonDownColorTo = clNone;
    TColor FButtonHotColor = clNone;
    TColor FButtonHotColorTo = clNone;
    double FButtonInnerOffset = 10.0;
    TColor FCaptionDisabledColor = clNone;
    TColor FCaptionEnabledColor = clNone;
    QFont FFont;
    TColor FFontColor = 0x000000;
    TSVGIconImageCollection* FImageCollection = nullptr;
    TColor FImageDisabledColor = clNone;
    TColor FImageEnabledColor = clNone;

    std::vector<QPointer<TUIButton>> FButtons;
    TUIButtonInfoArray FInfos;
    QPointer<QWidget> FOwner;
    int FUpdateCount = 0;
    int FStyleApplications = 0;
};

// The parking of replaced bar managers. A parked manager's buttons are hidden, detached from
// their panel and action, and disabled at once; the manager itself is freed 60000 ms (program
// clock) after its own hand-over. One timer is armed for the earliest expiry.
//
// main() creates one before the main form and frees it after; the first instance made
// becomes the global one (UIButtonsPurgatory()) until it is freed. Tests make their own.
class TUIButtonsManagerPurgatoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t ParkingMilliseconds = 60000;

    explicit TUIButtonsManagerPurgatoryManager(QObject* parent = nullptr);
    // Frees whatever is still parked.
    ~TUIButtonsManagerPurgatoryManager() override;

    // Parks a manager (nullptr is ignored).
    void Add(std::unique_ptr<TUIButtonsManager> Manager);
    int Count() const { return static_cast<int>(FPurgatory.size()); }
    bool Contains(const TUIButtonsManager* Manager) const;

    // Frees, in the order parked, every manager whose time has come and arms the timer for
    // the next one; the timer runs it, tests call it after moving the manual clock.
    void TimerTick();
    // The program-clock time of the next freeing; -1 when nothing is parked.
    int64_t NextExpiry() const;
    const QTimer& Timer() const { return FPurgatoryTimer; }

private:
    void ArmTimer();

    struct TParked {
        std::unique_ptr<TUIButtonsManager> Manager;
        int64_t Expiry = 0;
    };
    // In the order parked, which is also the order of expiry.
    std::deque<TParked> FPurgatory;
    QTimer FPurgatoryTimer;
};

// The global parking object; nullptr when none exists.
TUIButtonsManagerPurgatoryManager* UIButtonsPurgatory();
