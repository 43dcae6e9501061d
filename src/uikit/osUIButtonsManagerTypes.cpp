/*
 * Builds bar button descriptions: a shared default-constructed blank, a reset to defaults, and a
 * setter that fills every field and also hands the caption flag to the action; Create is that
 * setter applied to a fresh description.
 */
#include "osUIButtonsManagerTypes.h"

const TUIButtonInfo BlankUIButtonInfo{};

void TUIButtonInfo::Init() {
    *this = TUIButtonInfo{};
}

void TUIButtonInfo::Init(TAggButtonAction* AAction, const QString& AImageDisabledName,
                         const QString& AImageEnabledName, bool AShowCaption,
                         TAggTextPosition ACaptionPosition, TAggDecoratorType ADecoratorType) {
    Action = AAction;
    CaptionPosition = ACaptionPosition;
    DecoratorType = ADecoratorType;
    ImageDisabledName = AImageDisabledName;
    ImageEnabledName = AImageEnabledName;
    ShowCaption = AShowCaption;
    // Only ShowCaption is written back into the action; with a null action the description is
    // still filled and nothing else changes.
    if (AAction)
        AAction->SetShowCaption(AShowCaption);
}

TUIButtonInfo TUIButtonInfo::Create(TAggButtonAction* AAction, const QString& AImageDisabledName,
                                    const QString& AImageEnabledName, bool AShowCaption,
                                    TAggTextPosition ACaptionPosition, TAggDecoratorType ADecoratorType) {
    TUIButtonInfo info;
    info.Init(AAction, AImageDisabledName, AImageEnabledName, AShowCaption, ACaptionPosition, ADecoratorType);
    return info;
}
