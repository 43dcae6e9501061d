/*
 * Tool changer page on TToolsPageFrame. The left column holds a machine read-out over the library
 * frame and the slots frame, and the right column holds an area for the 3D view over the
 * information strip. The button view chosen decides which of the two frames shows. Update, theme
 * and configuration calls are passed on to the child frames. Several methods return early while
 * FSetup is null, before it is created and after the destructor deletes it.
 */
#include "osPageATCManagementFrame.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osDROFrame.h"
#include "osIMachineControl.h"
#include "osStyledWidgets.h"
#include "osToolsLibraryRules.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString Tr(const char* Text) {
    return ZTr(Text);
}

// A plain widget with an object name; UpdateTheme finds "ContainersArea" by that name.
QWidget* MakeRegion(QWidget* Parent, const char* Name) {
    auto* w = new QWidget(Parent);
    w->setObjectName(QLatin1String(Name));
    return w;
}

} // namespace

TPageATCManagementFrame::TPageATCManagementFrame(QWidget* Parent, IMachineControl& Control,
                                                 IDesktopManager& Desktop)
    : TToolsPageFrame(Parent, Control, Desktop, "ATC management") {
    setObjectName(QStringLiteral("PageATCManagementFrame"));
    FLibraryAction = new TAggButtonAction(this);
    FLibraryAction->setObjectName(QStringLiteral("LibraryAction"));
    connect(FLibraryAction, &QAction::triggered, this, [this] { ShowLibrary(); });

    // Left: the read-out over the two frames; right: the 3D view over the information strip.
    auto* area = new QHBoxLayout(MainAreaClient());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    QWidget* containers = MakeRegion(MainAreaClient(), "ContainersArea");
    area->addWidget(containers);
    auto* columns = new QHBoxLayout(containers);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    FContainersAreaClient = MakeRegion(containers, "ContainersAreaClient");
    // The right column takes the spare width; ArrangeReadout fixes the left column's width.
    QWidget* right = MakeRegion(containers, "ContainersAreaRightColumn");
    columns->addWidget(FContainersAreaClient);
    columns->addWidget(right, 1);

    FContainersAreaClientTop = MakeRegion(FContainersAreaClient, "ContainersAreaClientTop");
    // Placed at (0,0) in the top strip without a layout, so ArrangeReadout sizes the strip by
    // hand.
    FDROFrame =
        new TDROFrame(FContainersAreaClientTop, Control, Desktop, drocm_Machine, false, drovm_OnlyLinearAxes);
    FDROFrame->move(0, 0);
    auto* client = new QVBoxLayout(FContainersAreaClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    client->addWidget(FContainersAreaClientTop);
    auto* frames = new QVBoxLayout;
    frames->setContentsMargins(4, 0, 2, 0);
    client->addLayout(frames, 1);
    // Both frames share one layout and start hidden; ButtonsViewChanged shows one of them. Both
    // edit Tools().
    TToolsLibraryFrame* library = CreateLibraryFrame(FContainersAreaClient);
    library->hide();
    frames->addWidget(library);
    FSetup = new TToolsSetupFrame(Control, Tools(), FContainersAreaClient);
    FSetup->setFocusPolicy(Qt::NoFocus);
    FSetup->hide();
    frames->addWidget(FSetup);

    FContainersAreaRight = MakeRegion(right, "ContainersAreaRight");
    auto* scene = new QVBoxLayout(FContainersAreaRight);
    scene->setContentsMargins(0, 0, 0, 0);
    FContainersAreaRightBottom = MakeRegion(right, "ContainersAreaRightBottom");
    FBaseInfoFrame = new TBaseInfoFrame(Control, Desktop, FContainersAreaRightBottom);
    auto* bottom = new QVBoxLayout(FContainersAreaRightBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(FBaseInfoFrame);
    // The strip's height is fixed to the information frame's height at this point.
    FContainersAreaRightBottom->setFixedHeight(FBaseInfoFrame->height());
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 36, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(FContainersAreaRight, 1);
    rightLayout->addWidget(FContainersAreaRightBottom);
    // Sizes the left column and the top strip to the read-out.
    ArrangeReadout();

    WatchEdits(FSetup);
    // "Add Tool" for a number missing from the table creates it in that slot.
    FSetup->OnRequestAddNewTool = [this](int Number, int Slot) {
        FoldOutsideChanges();
        return ATCAddToolInSlot(Tools(), Number, Slot);
    };
    // The macros' compile looks their tools up in the run's table.
    FSetup->OnMacroStarting = [this] { return HandEdits(); };
    // Runs once all child frames and actions exist.
    FinishCreation();
}

TPageATCManagementFrame::~TPageATCManagementFrame() {
    // The buttons and the slots go before the table the slots edit.
    SetButtonsView(ButtonsViewNone, false);
    delete FSetup;
    FSetup = nullptr;
}

void TPageATCManagementFrame::ArrangeReadout() {
    // The read-out sets the left column's width; its rows set the strip's height.
    FContainersAreaClient->setFixedWidth(FDROFrame->width());
    // Compared first because UpdateFrames calls this on every refresh.
    if (FContainersAreaClientTop->height() != FDROFrame->height())
        FContainersAreaClientTop->setFixedHeight(FDROFrame->height());
}

// Icon buttons use one icon name for both images with the caption below; caption buttons have no
// image and a centred caption. Each of the three lists has ten entries, with blanks keeping
// positions; other views add none.
void TPageATCManagementFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    auto icon = [](TAggButtonAction* Action, const char* Icon, TAggDecoratorType Decorator = tadtNone) {
        return TUIButtonInfo::Create(Action, QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom,
                                     Decorator);
    };
    auto caption = [](TAggButtonAction* Action) {
        return TUIButtonInfo::Create(Action, QString(), QString(), true, tatpCenter);
    };
    if (View == ButtonsViewMain) {
        Manager.AddButtons(
            {icon(FLibraryAction, "tools-library", tadtRightTopTriangle),
             caption(FSetup->Action(tsaClearSlot)), caption(FSetup->Action(tsaClearAllSlots)),
             caption(FSetup->Action(tsaManualRelease)), caption(FSetup->Action(tsaOpenCloseCart)),
             caption(FSetup->Action(tsaPickPlaceTool)), caption(FSetup->Action(tsaPresetTools)),
             caption(FSetup->Action(tsaManualLoadUnloadPosition)), icon(Action(tpaSave), "data-save"),
             icon(Action(tpaCancel), "data-cancel")});
    } else if (View == ButtonsViewLibraryMain) {
        Manager.AddButtons({icon(Action(tpaAdd), "element-add"), icon(Action(tpaInsert), "element-insert"),
                            icon(Action(tpaDelete), "element-delete"), BlankUIButtonInfo,
                            caption(Action(tpaToolsOff)), caption(Action(tpaSlotsOff)),
                            icon(Action(tpaSort), "sort", tadtRightTopTriangle), BlankUIButtonInfo,
                            BlankUIButtonInfo, icon(Action(tpaBack), "back")});
    } else if (View == ButtonsViewLibrarySort) {
        Manager.AddButtons({icon(Action(tpaSortToolID), "sort"), icon(Action(tpaSortSlotID), "sort"),
                            icon(Action(tpaSortToolType), "sort"), icon(Action(tpaSortDiameter), "sort"),
                            icon(Action(tpaSortLength), "sort"), BlankUIButtonInfo, BlankUIButtonInfo,
                            BlankUIButtonInfo, BlankUIButtonInfo, icon(Action(tpaBack), "back")});
    }
}

// Example: the sort view's title is "-> " followed by the translated "SORT".
QString TPageATCManagementFrame::ButtonsViewTitle(int View) const {
    if (View == ButtonsViewLibraryMain)
        return QStringLiteral("-> ") + Tr("LIBRARY");
    if (View == ButtonsViewLibrarySort)
        return QStringLiteral("-> ") + Tr("SORT");
    return TToolsPageFrame::ButtonsViewTitle(View);
}

// ButtonsViewNone, set by the destructor, changes nothing. The library and sort views both show
// the library frame.
void TPageATCManagementFrame::ButtonsViewChanged(int View) {
    if (!FSetup || View == ButtonsViewNone)
        return;
    // MAIN shows the slots, the library views the library.
    FSetup->setVisible(View == ButtonsViewMain);
    ToolsLibraryFrame()->setVisible(View != ButtonsViewMain);
}

void TPageATCManagementFrame::Retranslate() {
    // The text is set only when the translation differs.
    if (FLibraryAction->text() != Tr("LIBRARY"))
        FLibraryAction->setText(Tr("LIBRARY"));
    TToolsPageFrame::Retranslate();
}

void TPageATCManagementFrame::UpdateActions() {
    if (!FSetup)
        return;
    // The slots frame's actions first, then the base's.
    FSetup->UpdateActions();
    TToolsPageFrame::UpdateActions();
}

void TPageATCManagementFrame::ShowLibrary() {
    SetButtonsView(ButtonsViewLibraryMain, false);
}

// Sort goes back to the library view; every other view goes back to Main.
int TPageATCManagementFrame::BackView(int View) const {
    return View == ButtonsViewLibrarySort ? ButtonsViewLibraryMain : ButtonsViewMain;
}

void TPageATCManagementFrame::UpdateAfterSoftOnShow() {
    TToolsPageFrame::UpdateAfterSoftOnShow();
    for (IUpdateFrame* f :
         std::initializer_list<IUpdateFrame*>{FBaseInfoFrame, FDROFrame, ToolsLibraryFrame(), FSetup})
        f->UpdateAfterSoftOnShow();
}

void TPageATCManagementFrame::UpdateConfiguration() {
    // Actions first; child frames only once FSetup exists.
    UpdateActions();
    if (FSetup) {
        FBaseInfoFrame->UpdateConfiguration();
        FDROFrame->UpdateConfiguration();
        ToolsLibraryFrame()->UpdateConfiguration();
        FSetup->UpdateConfiguration();
    }
    TToolsPageFrame::UpdateConfiguration();
}

void TPageATCManagementFrame::UpdateFrames() {
    // Nothing to refresh while the slots frame does not exist.
    if (!FSetup)
        return;
    FBaseInfoFrame->UpdateObjects();
    FDROFrame->UpdateObjects();
    ArrangeReadout();
    // Hidden frames too: the library computes CanSave, the slots follow the spindle.
    ToolsLibraryFrame()->UpdateObjects();
    FSetup->UpdateObjects();
}

// Client column, information strip, outer area and 3D area each get a colour from the style
// manager when there is one. The outer area is found by name because no member keeps it.
void TPageATCManagementFrame::UpdateTheme() {
    TToolsPageFrame::UpdateTheme();
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        SetBackgroundColor(FContainersAreaClient, s->CNCInfoBackgroundColor);
        SetBackgroundColor(FContainersAreaRightBottom, s->BaseInfoColor);
        for (QWidget* w : {findChild<QWidget*>(QStringLiteral("ContainersArea")), FContainersAreaRight})
            if (w)
                SetBackgroundColor(w, s->AxisBackgroundColor);
    }
    FBaseInfoFrame->UpdateTheme();
    FDROFrame->UpdateTheme();
    ToolsLibraryFrame()->UpdateTheme();
    FSetup->UpdateTheme();
}
