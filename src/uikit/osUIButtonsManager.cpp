/*
 * Lays out, styles and owns a row or column of TUIButton widgets built from TUIButtonInfo records,
 * and parks retired managers for a while before freeing them. AddButton only collects the records;
 * CreateButtons builds the widgets in the owner, places them with UIButtonsLayout and styles them,
 * and PlaceButtons redoes the geometry. Each style setter stores its value and restyles every
 * button unless a BeginUpdate is open. The purgatory manager detaches a retired manager's buttons,
 * keeps the manager until its parking time has run out and then destroys it, which deletes the
 * buttons.
 */
#include "osUIButtonsManager.h"

#include "osClock.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The first purgatory manager constructed; null before that and after it is destroyed.
TUIButtonsManagerPurgatoryManager* GPurgatory = nullptr;

// Doubles differ also when either is NaN.
bool Same(double A, double B) {
    return !(std::isnan(A) || std::isnan(B)) && A == B;
}
template <typename T> bool Same(const T& A, const T& B) {
    return A == B;
}

// Sets a point size only when it is positive, else keeps the font's default. The style bits are 1
// bold, 2 italic, 4 underline and 8 strike-out, so e.g. 5 gives bold underlined text.
QFont StyleFont(const TUIStyleManager& Style) {
    QFont font(Style.UIButtonFontName);
    if (Style.UIButtonFontSize > 0)
        font.setPointSize(Style.UIButtonFontSize);
    font.setBold(Style.UIButtonFontStyle & 1);
    font.setItalic(Style.UIButtonFontStyle & 2);
    font.setUnderline(Style.UIButtonFontStyle & 4);
    font.setStrikeOut(Style.UIButtonFontStyle & 8);
    return font;
}

} // namespace

std::vector<QRect> UIButtonsLayout(TUIButtonKind Kind, int Count, QSize Client) {
    std::vector<QRect> rects;
    if (Count <= 0)
        return rects;
    const int w = Client.width(), h = Client.height();
    if (Kind == uibkHorizontal) {
        // Six-pixel gaps go before, between and after the buttons, with four pixels above and
        // below. Example: 3 buttons in 400×60 give a width of (400 − 24) / 3 = 125, left edges 6,
        // 137 and 268 and a height of 52; the pixel lost to integer division falls at the right
        // end.
        const int bw = (w - 6 * Count - 6) / Count;
        for (int i = 0; i < Count; ++i)
            rects.emplace_back(6 + i * (bw + 6), 4, bw, h - 8);
    } else {
        // Vertically the gaps are four pixels and each button spans the width less 6 on each side.
        // Example: 2 buttons in 200×100 give a height of (100 − 12) / 2 = 44 at tops 4 and 52, and
        // a width of 188.
        const int bh = (h - 4 * Count - 4) / Count;
        for (int i = 0; i < Count; ++i)
            rects.emplace_back(6, 4 + i * (bh + 4), w - 12, bh);
    }
    return rects;
}

// ---------------------------------------------------------------------------
// TUIButtonsManager

TUIButtonsManager::TUIButtonsManager() {
    // Without a style manager every field keeps its initial value; with one, the border colours
    // and size, the inner offset and the caption and image colours still keep theirs.
    if (const TUIStyleManager* style = UIStyleManager.get()) {
        FButtonBorderOffset = style->UIButtonBorderOffset;
        FButtonBorderRadius = style->UIButtonBorderRadius;
        FButtonColor = style->UIButtonColor;
        FButtonColorTo = style->UIButtonColorTo;
        FButtonDecoratorDisabledColor = style->UIButtonDecoratorDisabledColor;
        FButtonDecoratorEnabledColor = style->UIButtonDecoratorEnabledColor;
        FButtonDownColor = style->UIButtonDownColor;
        FButtonDownColorTo = style->UIButtonDownColorTo;
        FButtonHotColor = style->UIButtonHotColor;
        FButtonHotColorTo = style->UIButtonHotColorTo;
        FFont = StyleFont(*style);
        FFontColor = style->UIButtonFontColor;
    }
}

TUIButtonsManager::~TUIButtonsManager() {
    FreeButtons();
}

template <typename T> void TUIButtonsManager::Store(T& Field, const T& Value) {
    // Setting the value already held does nothing; by the NaN rule a NaN always counts as a change
    // and restyles.
    if (Same(Field, Value))
        return;
    Field = Value;
    ApplyStyleToAll();
}

// clang-format off
void TUIButtonsManager::SetButtonBorderColor(TColor Value) { Store(FButtonBorderColor, Value); }
void TUIButtonsManager::SetButtonBorderColorTo(TColor Value) { Store(FButtonBorderColorTo, Value); }
void TUIButtonsManager::SetButtonBorderOffset(double Value) { Store(FButtonBorderOffset, Value); }
void TUIButtonsManager::SetButtonBorderRadius(double Value) { Store(FButtonBorderRadius, Value); }
void TUIButtonsManager::SetButtonBorderSize(double Value) { Store(FButtonBorderSize, Value); }
void TUIButtonsManager::SetButtonColor(TColor Value) { Store(FButtonColor, Value); }
void TUIButtonsManager::SetButtonColorTo(TColor Value) { Store(FButtonColorTo, Value); }
void TUIButtonsManager::SetButtonDecoratorDisabledColor(TColor Value) { Store(FButtonDecoratorDisabledColor, Value); }
void TUIButtonsManager::SetButtonDecoratorEnabledColor(TColor Value) { Store(FButtonDecoratorEnabledColor, Value); }
void TUIButtonsManager::SetButtonDownColor(TColor Value) { Store(FButtonDownColor, Value); }
void TUIButtonsManager::SetButtonDownColorTo(TColor Value) { Store(FButtonDownColorTo, Value); }
void TUIButtonsManager::SetButtonHotColor(TColor Value) { Store(FButtonHotColor, Value); }
void TUIButtonsManager::SetButtonHotColorTo(TColor Value) { Store(FButtonHotColorTo, Value); }
void TUIButtonsManager::SetButtonInnerOffset(double Value) { Store(FButtonInnerOffset, Value); }
void TUIButtonsManager::SetCaptionDisabledColor(TColor Value) { Store(FCaptionDisabledColor, Value); }
void TUIButtonsManager::SetCaptionEnabledColor(TColor Value) { Store(FCaptionEnabledColor, Value); }
void TUIButtonsManager::SetFontColor(TColor Value) { Store(FFontColor, Value); }
void TUIButtonsManager::SetImageCollection(TSVGIconImageCollection* Value) { Store(FImageCollection, Value); }
void TUIButtonsManager::SetImageDisabledColor(TColor Value) { Store(FImageDisabledColor, Value); }
void TUIButtonsManager::SetImageEnabledColor(TColor Value) { Store(FImageEnabledColor, Value); }
// clang-format on

void TUIButtonsManager::SetFont(const QFont& Value) {
    // Unlike the other setters, this one always restyles, even for an equal font.
    FFont = Value;
    ApplyStyleToAll();
}

void TUIButtonsManager::AddButton(const TUIButtonInfo& Info) {
    // Only records the info; the widgets exist after CreateButtons.
    FInfos.push_back(Info);
}

void TUIButtonsManager::AddButtons(std::initializer_list<TUIButtonInfo> Infos) {
    for (const TUIButtonInfo& info : Infos)
        AddButton(info);
}

void TUIButtonsManager::AddButtons(const TUIButtonInfoArray& Infos) {
    for (const TUIButtonInfo& info : Infos)
        AddButton(info);
}

void TUIButtonsManager::BeginUpdate() {
    ++FUpdateCount;
}

void TUIButtonsManager::EndUpdate() {
    // The count never drops below zero, and an EndUpdate with no update open still restyles once.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount <= 0)
        ApplyStyleToAll();
}

void TUIButtonsManager::FreeButtons() {
    // QPointer::data() is null for a button already deleted elsewhere, and deleting null does
    // nothing.
    for (const QPointer<TUIButton>& button : FButtons)
        delete button.data();
    FButtons.clear();
}

void TUIButtonsManager::CreateButtons(QWidget* Owner) {
    if (!Owner)
        return;
    FOwner = Owner;
    // Buttons from an earlier call are deleted first, so calling again rebuilds from FInfos; an
    // empty list leaves the owner with no buttons.
    FreeButtons();
    if (FInfos.empty())
        return;
    for (size_t i = 0; i < FInfos.size(); ++i) {
        auto* button = new TUIButton(Owner);
        // Each button stays hidden until it has been configured and placed.
        button->hide();
        FButtons.emplace_back(button);
    }
    const std::vector<QRect> rects = UIButtonsLayout(Kind, Count(), Owner->contentsRect().size());
    // The bracket holds back ApplyStyleToAll until the loop ends; the closing EndUpdate then
    // styles every button once more and repaints the owner.
    BeginUpdate();
    for (size_t i = 0; i < FButtons.size(); ++i) {
        TUIButton* button = FButtons[i];
        const TUIButtonInfo& info = FInfos[i];
        button->BeginUpdate();
        button->setGeometry(rects[i]);
        ApplyStyle(button);
        button->SetButtonDecoratorType(info.DecoratorType);
        button->SetImageDisabledColor(FImageDisabledColor);
        button->SetImageDisabledName(info.ImageDisabledName);
        button->SetImageEnabledColor(FImageEnabledColor);
        button->SetImageEnabledName(info.ImageEnabledName);
        button->SetCaptionPosition(info.CaptionPosition);
        button->SetShowCaption(info.ShowCaption);
        button->setVisible(true);
        button->SetAction(info.Action);
        if (info.Action)
            button->SetHideContents(info.Action->HideContents());
        button->EndUpdate();
    }
    EndUpdate();
}

void TUIButtonsManager::PlaceButtons() {
    if (!FOwner)
        return;
    // Counts FButtons, not the infos, and skips buttons that have already been deleted.
    const std::vector<QRect> rects =
        UIButtonsLayout(Kind, static_cast<int>(FButtons.size()), FOwner->contentsRect().size());
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]) {
            FButtons[i]->setGeometry(rects[i]);
            FButtons[i]->update();
        }
}

void TUIButtonsManager::UpdateButtonsSizes() {
    if (FButtons.empty() || !FOwner)
        return;
    BeginUpdate();
    PlaceButtons();
    EndUpdate();
}

TUIButton* TUIButtonsManager::GetButtonFromAction(const QAction* Action) const {
    if (!Action)
        return nullptr;
    for (const QPointer<TUIButton>& button : FButtons)
        if (button && button->Action() == Action)
            return button;
    return nullptr;
}

void TUIButtonsManager::ApplyStyle(TUIButton* Button) {
    Button->BeginUpdate();
    Button->SetButtonBorderColor(FButtonBorderColor);
    Button->SetButtonBorderColorTo(FButtonBorderColorTo);
    Button->SetButtonBorderOffset(FButtonBorderOffset);
    Button->SetButtonBorderRadius(FButtonBorderRadius);
    Button->SetButtonBorderSize(FButtonBorderSize);
    Button->SetButtonColor(FButtonColor);
    Button->SetButtonColorTo(FButtonColorTo);
    Button->SetButtonDecoratorDisabledColor(FButtonDecoratorDisabledColor);
    Button->SetButtonDecoratorEnabledColor(FButtonDecoratorEnabledColor);
    Button->SetButtonDownColor(FButtonDownColor);
    Button->SetButtonDownColorTo(FButtonDownColorTo);
    Button->SetButtonHotColor(FButtonHotColor);
    Button->SetButtonHotColorTo(FButtonHotColorTo);
    Button->SetButtonInnerOffset(FButtonInnerOffset);
    Button->SetImageCollection(FImageCollection);
    Button->SetImageDisabledColor(FImageDisabledColor);
    Button->SetImageEnabledColor(FImageEnabledColor);
    Button->setFont(FFont);
    Button->SetFontColor(FFontColor);
    Button->SetCaptionDisabledColor(FCaptionDisabledColor);
    Button->SetCaptionEnabledColor(FCaptionEnabledColor);
    if (FOwner) {
        const QSize client = FOwner->contentsRect().size();
        // Keeps a styled button filling the owner's width (vertical) or height (horizontal) less
        // the margins UIButtonsLayout uses, width − 12 and height − 8.
        if (Kind == uibkVertical && Button->width() != client.width() - 12)
            Button->resize(client.width() - 12, Button->height());
        if (Kind == uibkHorizontal && Button->height() != client.height() - 8)
            Button->resize(Button->width(), client.height() - 8);
    }
    Button->EndUpdate();
}

void TUIButtonsManager::ApplyStyleToAll() {
    if (FUpdateCount > 0)
        return;
    // FStyleApplications counts only the passes not held back by an open update.
    ++FStyleApplications;
    for (const QPointer<TUIButton>& button : FButtons)
        if (button)
            ApplyStyle(button);
    if (FOwner)
        FOwner->update();
}

// ---------------------------------------------------------------------------
// TUIButtonsManagerPurgatoryManager

TUIButtonsManagerPurgatoryManager::TUIButtonsManagerPurgatoryManager(QObject* parent) : QObject(parent) {
    FPurgatoryTimer.setSingleShot(true);
    // The timer is single shot; ArmTimer starts it again for the next expiry after each tick.
    FPurgatoryTimer.setInterval(static_cast<int>(ParkingMilliseconds));
    connect(&FPurgatoryTimer, &QTimer::timeout, this, &TUIButtonsManagerPurgatoryManager::TimerTick);
    if (!GPurgatory)
        GPurgatory = this;
}

TUIButtonsManagerPurgatoryManager::~TUIButtonsManagerPurgatoryManager() {
    // The timer is stopped and disconnected first, so no TimerTick runs while the parked managers
    // are destroyed; clearing the list destroys each parked manager and, with it, its buttons.
    FPurgatoryTimer.stop();
    disconnect(&FPurgatoryTimer, nullptr, this, nullptr);
    FPurgatory.clear();
    if (GPurgatory == this)
        GPurgatory = nullptr;
}

bool TUIButtonsManagerPurgatoryManager::Contains(const TUIButtonsManager* Manager) const {
    return std::any_of(FPurgatory.begin(), FPurgatory.end(),
                       [Manager](const TParked& p) { return p.Manager.get() == Manager; });
}

void TUIButtonsManagerPurgatoryManager::Add(std::unique_ptr<TUIButtonsManager> Manager) {
    if (!Manager)
        return;
    FPurgatoryTimer.stop();
    for (const QPointer<TUIButton>& button : Manager->Buttons()) {
        if (!button)
            continue;
        // The buttons leave the owner widget and their actions, so they are neither shown nor
        // triggered while parked; the manager still owns them and deletes them when it is
        // destroyed.
        button->setVisible(false);
        button->setParent(nullptr);
        button->SetAction(nullptr);
        button->setVisible(false);
        button->setEnabled(false);
    }
    // Every entry is parked for the same time, so the list stays in order of expiry and its front
    // is the next one due.
    FPurgatory.push_back({std::move(Manager), MonotonicMilliseconds() + ParkingMilliseconds});
    ArmTimer();
}

int64_t TUIButtonsManagerPurgatoryManager::NextExpiry() const {
    // -1 for an empty list.
    return FPurgatory.empty() ? -1 : FPurgatory.front().Expiry;
}

void TUIButtonsManagerPurgatoryManager::ArmTimer() {
    FPurgatoryTimer.stop();
    if (FPurgatory.empty())
        return;
    // Example: an expiry already past gives 0, so the tick runs on the next pass of the event
    // loop; the clamp also keeps the wait within one parking period.
    const int64_t wait = std::clamp<int64_t>(NextExpiry() - MonotonicMilliseconds(), 0, ParkingMilliseconds);
    FPurgatoryTimer.start(static_cast<int>(wait));
}

void TUIButtonsManagerPurgatoryManager::TimerTick() {
    const int64_t now = MonotonicMilliseconds();
    // Frees every entry due by now in one tick, front first, then arms the timer for the next one.
    while (!FPurgatory.empty() && FPurgatory.front().Expiry <= now) {
        // Taken out of the list before it is freed, so that nothing sees it half gone.
        std::unique_ptr<TUIButtonsManager> manager = std::move(FPurgatory.front().Manager);
        FPurgatory.pop_front();
        manager.reset();
    }
    ArmTimer();
}

TUIButtonsManagerPurgatoryManager* UIButtonsPurgatory() {
    return GPurgatory;
}
