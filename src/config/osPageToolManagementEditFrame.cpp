/*
 * Builds the tool management edit page on top of the tools page base. The constructor fills the
 * main area with the library frame the base creates, then calls FinishCreation. AddViewButtons
 * lays out the main and sort button columns from the base's actions. The update methods pass show,
 * configuration, object and theme updates on to the library frame, next to the base's own
 * handling.
 */
#include "osPageToolManagementEditFrame.h"

#include "osAggButtons.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"

#include <QVBoxLayout>

TPageToolManagementEditFrame::TPageToolManagementEditFrame(QWidget* Parent, IMachineControl& Control,
                                                           IDesktopManager& Desktop)
    : TToolsPageFrame(Parent, Control, Desktop, "Tool management") {
    setObjectName(QStringLiteral("PageToolManagementEditFrame"));
    // The vertical layout is set on the main area client so that the library frame fills it, with
    // a 4 px margin on the left and 2 px on the right.
    auto* layout = new QVBoxLayout(MainAreaClient());
    layout->setContentsMargins(4, 0, 2, 0);
    layout->addWidget(CreateLibraryFrame(MainAreaClient()));
    FinishCreation();
}

void TPageToolManagementEditFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    // An icon button shows its image with the caption below and an optional decorator; the caption
    // lambda below makes a text-only button with the caption centred.
    auto icon = [this](TToolsPageAction Id, const char* Icon, TAggDecoratorType Decorator = tadtNone) {
        return TUIButtonInfo::Create(Action(Id), QLatin1String(Icon), QLatin1String(Icon), true, tatpBottom,
                                     Decorator);
    };
    auto caption = [this](TToolsPageAction Id) {
        return TUIButtonInfo::Create(Action(Id), QString(), QString(), true, tatpCenter);
    };
    if (View == ButtonsViewMain) {
        // Each view gives ten places, and blanks keep the gaps. SORT carries the right-top
        // triangle because it opens the sort view instead of acting.
        Manager.AddButtons({icon(tpaAdd, "element-add"), icon(tpaInsert, "element-insert"),
                            icon(tpaDelete, "element-delete"), BlankUIButtonInfo, caption(tpaToolsOff),
                            caption(tpaSlotsOff), icon(tpaSort, "sort", tadtRightTopTriangle),
                            BlankUIButtonInfo, icon(tpaSave, "data-save"), icon(tpaCancel, "data-cancel")});
    } else if (View == ButtonsViewSort) {
        // Five sort keys, four blanks and BACK, the same ten places as the main view.
        Manager.AddButtons({icon(tpaSortToolID, "sort"), icon(tpaSortSlotID, "sort"),
                            icon(tpaSortToolType, "sort"), icon(tpaSortDiameter, "sort"),
                            icon(tpaSortLength, "sort"), BlankUIButtonInfo, BlankUIButtonInfo,
                            BlankUIButtonInfo, BlankUIButtonInfo, icon(tpaBack, "back")});
    }
}

QString TPageToolManagementEditFrame::ButtonsViewTitle(int View) const {
    // For example, the sort view's title reads "-> " followed by the translated SORT.
    if (View == ButtonsViewSort)
        return QStringLiteral("-> ") + ZTr("SORT");
    return TToolsPageFrame::ButtonsViewTitle(View);
}

void TPageToolManagementEditFrame::UpdateAfterSoftOnShow() {
    TToolsPageFrame::UpdateAfterSoftOnShow();
    ToolsLibraryFrame()->UpdateAfterSoftOnShow();
}

void TPageToolManagementEditFrame::UpdateConfiguration() {
    // Of these forwarding methods, only this one checks that a library frame exists before calling
    // it.
    UpdateActions();
    if (ToolsLibraryFrame())
        ToolsLibraryFrame()->UpdateConfiguration();
    TToolsPageFrame::UpdateConfiguration();
}

void TPageToolManagementEditFrame::UpdateFrames() {
    ToolsLibraryFrame()->UpdateObjects();
}

void TPageToolManagementEditFrame::UpdateTheme() {
    TToolsPageFrame::UpdateTheme();
    ToolsLibraryFrame()->UpdateTheme();
}
