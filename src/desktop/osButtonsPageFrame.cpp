/*
 * Lays out a page with a stretching client area on the left and a fixed-width column on the right,
 * and runs the button set shown in that column. The column holds the alarms and warnings strip, a
 * report label and the button area. SetButtonsView replaces the TUIButtonsManager: the old one is
 * parked with the purgatory object, and a new vertical one is styled from UIStyleManager, filled
 * through UpdateActions and AddViewButtons, then builds its buttons in FButtonsViewArea. The
 * Update* methods pass configuration, theme, object and show updates to the strip and to every
 * frame added through AddPageFrame. The report caption follows the current view and each
 * retranslation, and resizing the button area resizes the buttons.
 */
#include "osButtonsPageFrame.h"
#include "osStyledWidgets.h"

#include "osDesktopLog.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// Height of the strip's row: its buttons are 44 high at y 8.
constexpr int kRightTopHeight = 60;
// Column width and report font size while no UI style is loaded.
constexpr int kDefaultColumnWidth = 96;
constexpr int kDefaultReportFontSize = 10;

// clNone leaves the region transparent to what lies under it.
void SetRegionColor(QWidget* Region, TColor Color) {
    if (Color == clNone) {
        Region->setAutoFillBackground(false);
        return;
    }
    QPalette pal = Region->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color));
    Region->setPalette(pal);
    // A plain QWidget paints its Window colour only with autofill on.
    Region->setAutoFillBackground(true);
}

QWidget* MakeRegion(QWidget* Parent, const char* Name) {
    auto* region = new QWidget(Parent);
    region->setObjectName(QLatin1String(Name));
    return region;
}

// No margins and no spacing, so the regions touch each other and fill their containers.
void NoMargins(QBoxLayout* Layout) {
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
}

} // namespace

// Each region is made in the initializer list as a child of its container, using earlier members
// such as FMainAreaRight and FButtonsArea as parents, so those members must be initialised first.
TButtonsPageFrame::TButtonsPageFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent)
    : QWidget(Parent), FDesktop(Desktop), FMainAreaClient(MakeRegion(this, "MainAreaClient")),
      FMainAreaRight(MakeRegion(this, "MainAreaRight")),
      FMainAreaRightTop(MakeRegion(FMainAreaRight, "MainAreaRightTop")),
      FButtonsArea(MakeRegion(FMainAreaRight, "ButtonsArea")), FButtonsViewReport(new QLabel(FButtonsArea)),
      FButtonsViewArea(MakeRegion(FButtonsArea, "ButtonsViewArea")), FAlarmsWarningsFrame(nullptr) {
    FButtonsViewReport->setObjectName(QStringLiteral("ButtonsViewReport"));
    FButtonsViewReport->setAlignment(Qt::AlignCenter);
    // Autofill lets the report's Window colour set by UpdateColumnTheme paint behind the text.
    FButtonsViewReport->setAutoFillBackground(true);

    auto* page = new QHBoxLayout(this);
    NoMargins(page);
    // The client area takes all the remaining width, because UpdateColumnTheme fixes the right
    // column's width.
    page->addWidget(FMainAreaClient, 1);
    page->addWidget(FMainAreaRight);

    auto* right = new QVBoxLayout(FMainAreaRight);
    NoMargins(right);
    right->addWidget(FMainAreaRightTop);
    right->addWidget(FButtonsArea, 1);
    FMainAreaRightTop->setFixedHeight(kRightTopHeight);

    auto* buttons = new QVBoxLayout(FButtonsArea);
    NoMargins(buttons);
    buttons->addWidget(FButtonsViewReport);
    buttons->addWidget(FButtonsViewArea, 1);

    FAlarmsWarningsFrame = new TMainMenuAlarmsWarningsFrame(Control, Desktop, FMainAreaRightTop);
    FAlarmsWarningsFrame->setObjectName(QStringLiteral("MainMenuAlarmsWarningsFrame"));
    auto* top = new QVBoxLayout(FMainAreaRightTop);
    NoMargins(top);
    top->addWidget(FAlarmsWarningsFrame);

    // The page's frames show the theme's background through the regions.
    for (QWidget* region : {FMainAreaClient, FMainAreaRight, FButtonsArea})
        SetRegionColor(region, clNone);
    // The filter resizes the buttons whenever the button area is resized; see eventFilter.
    FButtonsViewArea->installEventFilter(this);
    // No manager exists yet, so only the column colours, the report and the widths are set here;
    // ApplyButtonsStyle returns early.
    UpdateColumnTheme();

    // The report label, not the page, is registered: a page registers itself for its own
    // captions, and the manager removes registrations by component.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(FButtonsViewReport, [this] { UpdateButtonsViewReport(); });
}

TButtonsPageFrame::~TButtonsPageFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        // Both registrations are removed: the page's own one from RegisterRetranslate, and the
        // report label's one from the constructor.
        manager->Remove(this);
        manager->Remove(FButtonsViewReport);
    }
    FButtonsViewArea->removeEventFilter(this);
    // A subclass has already switched to view 0; this parks a manager it left behind
    // without calling back into it.
    if (FButtonsManager) {
        if (TUIButtonsManagerPurgatoryManager* purgatory = UIButtonsPurgatory())
            purgatory->Add(std::move(FButtonsManager));
        // The reset destroys the manager when no purgatory object exists, and does nothing after a
        // move.
        FButtonsManager.reset();
    }
}

void TButtonsPageFrame::SetButtonsView(int View, bool Force) {
    // Asking for the view already shown does nothing unless Force is set, so Force rebuilds the
    // buttons in place.
    if (View == FButtonsView && !Force)
        return;
    FButtonsView = View;
    if (FButtonsManager) {
        // Without a parking object (some tests) the old buttons go at once.
        if (TUIButtonsManagerPurgatoryManager* purgatory = UIButtonsPurgatory())
            purgatory->Add(std::move(FButtonsManager));
        FButtonsManager.reset();
    }
    // ButtonsViewNone leaves the column empty after the old manager is parked.
    if (View != ButtonsViewNone) {
        auto manager = std::make_unique<TUIButtonsManager>();
        manager->Kind = uibkVertical;
        FButtonsManager = std::move(manager);
        FButtonsManager->BeginUpdate();
        try {
            // The style is applied before the buttons exist, so CreateButtons draws them with the
            // theme at once.
            ApplyButtonsStyle();
            UpdateActions();
            AddViewButtons(View, *FButtonsManager);
            FButtonsManager->CreateButtons(FButtonsViewArea);
        } catch (...) {
            // A failure while building is logged rather than passed on, so EndUpdate below still
            // runs and the buttons built so far stay.
            qCWarning(lcDesktop).noquote()
                << "Button column: building view" << View << "raised:" << CurrentExceptionText();
        }
        FButtonsManager->EndUpdate();
    }
    // The subclass hook runs before the caption update, for every view, including ButtonsViewNone.
    ButtonsViewChanged(View);
    UpdateButtonsViewReport();
}

void TButtonsPageFrame::ApplyButtonsStyle() {
    TUIButtonsManager* m = FButtonsManager.get();
    const TUIStyleManager* s = UIStyleManager.get();
    if (!m || !s)
        return;
    // This update is nested inside SetButtonsView's own BeginUpdate when called from there.
    m->BeginUpdate();
    m->SetButtonBorderColor(s->UIButtonBorderColor);
    m->SetButtonBorderColorTo(s->UIButtonBorderColorTo);
    m->SetButtonBorderOffset(s->UIButtonBorderOffset);
    m->SetButtonBorderRadius(s->UIButtonBorderRadius);
    m->SetButtonBorderSize(s->UIButtonBorderSize);
    m->SetButtonColor(s->UIButtonColor);
    m->SetButtonColorTo(s->UIButtonColorTo);
    m->SetButtonDownColor(s->UIButtonDownColor);
    m->SetButtonDownColorTo(s->UIButtonDownColorTo);
    m->SetButtonHotColor(s->UIButtonHotColor);
    m->SetButtonHotColorTo(s->UIButtonHotColorTo);
    m->SetButtonDecoratorDisabledColor(s->UIButtonDecoratorDisabledColor);
    m->SetButtonDecoratorEnabledColor(s->UIButtonDecoratorEnabledColor);
    m->SetCaptionDisabledColor(s->UIButtonCaptionDisabledColor);
    m->SetCaptionEnabledColor(s->UIButtonCaptionEnabledColor);
    m->SetFont(StyleFont(s->UIButtonFontName, s->UIButtonFontSize, s->UIButtonFontStyle));
    m->SetFontColor(s->UIButtonFontColor);
    m->SetImageCollection(SharedSVGImages());
    m->SetImageDisabledColor(s->UIButtonImageDisabledColor);
    m->SetImageEnabledColor(s->UIButtonImageEnabledColor);
    m->EndUpdate();
}

void TButtonsPageFrame::UpdateColumnTheme() {
    const TUIStyleManager* s = UIStyleManager.get();
    // For example, a style font size of 0, or no style at all, gives 10, so the report is 18 high.
    const int reportSize =
        s && s->UIButtonReportFontSize > 0 ? s->UIButtonReportFontSize : kDefaultReportFontSize;
    if (s) {
        SetRegionColor(FMainAreaRight, s->UIButtonBackgroundColor);
        SetRegionColor(FButtonsViewArea, s->UIButtonBackgroundColor);
        QPalette pal = FButtonsViewReport->palette();
        pal.setColor(QPalette::Window, ColorToQColor(s->UIButtonReportBackgroundColor));
        pal.setColor(QPalette::WindowText, ColorToQColor(s->UIButtonReportFontColor));
        FButtonsViewReport->setPalette(pal);
        FButtonsViewReport->setFont(
            StyleFont(s->UIButtonReportFontName, reportSize, s->UIButtonReportFontStyle));
    }
    FButtonsViewReport->setFixedHeight(reportSize + 8);
    // The width falls back to 96 when no style is loaded or the style's width is 0.
    FMainAreaRight->setFixedWidth(s && s->UIButtonAreaWidth > 0 ? s->UIButtonAreaWidth : kDefaultColumnWidth);
    // This restyles the current buttons too, so a theme change reaches the buttons already shown.
    ApplyButtonsStyle();
}

void TButtonsPageFrame::UpdateButtonsViewReport() {
    FButtonsViewReport->setText(ButtonsViewTitle(FButtonsView));
}

QString TButtonsPageFrame::ButtonsViewTitle(int View) const {
    // Only the main view has a report caption; every other view shows an empty report.
    return View == ButtonsViewMain ? ZTr("MAIN") : QString();
}

void TButtonsPageFrame::AddPageFrame(QWidget* Frame) {
    FPageFrames.emplace_back(Frame);
}

void TButtonsPageFrame::RegisterRetranslate() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] {
            Retranslate();
            UpdateButtonsViewReport();
        });
}

void TButtonsPageFrame::UpdateAfterSoftOnShow() {
    UpdateFrameAfterSoftOnShow(FAlarmsWarningsFrame, false);
    for (QWidget* frame : FPageFrames)
        UpdateFrameAfterSoftOnShow(frame, false);
}

void TButtonsPageFrame::UpdateConfiguration() {
    // Actions are updated first, then the frames' configuration, then the theme, and the objects
    // last.
    UpdateActions();
    UpdateFrameConfiguration(FAlarmsWarningsFrame, false);
    for (QWidget* frame : FPageFrames)
        UpdateFrameConfiguration(frame, false);
    UpdateTheme();
    UpdateObjects();
}

void TButtonsPageFrame::UpdateObjects() {
    UpdateFrameObjects(FAlarmsWarningsFrame, false);
    for (QWidget* frame : FPageFrames)
        UpdateFrameObjects(frame, false);
}

void TButtonsPageFrame::UpdateTheme() {
    UpdateColumnTheme();
    UpdateFrameTheme(FAlarmsWarningsFrame, false);
    for (QWidget* frame : FPageFrames)
        UpdateFrameTheme(frame, false);
}

bool TButtonsPageFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // Nothing happens while there is no manager, for example before the first SetButtonsView call
    // or after ButtonsViewNone.
    if (Watched == FButtonsViewArea && Event->type() == QEvent::Resize && FButtonsManager)
        FButtonsManager->UpdateButtonsSizes();
    return QWidget::eventFilter(Watched, Event);
}
