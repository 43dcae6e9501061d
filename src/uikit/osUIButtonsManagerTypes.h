#pragma once
// One button description of a page bar, the kind of bar, and the button class the bars create.

#include "osAggButtons.h"

#include <QString>

#include <vector>

enum TUIButtonKind : uint8_t { uibkHorizontal, uibkVertical };

struct TUIButtonInfo {
    TAggButtonAction* Action = nullptr;
    TAggTextPosition CaptionPosition = tatpCenter;
    TAggDecoratorType DecoratorType = tadtNone;
    QString ImageDisabledName;
    QString ImageEnabledName;
    bool ShowCaption = false;

    // Clears every field.
    void Init();
    // Sets every field; an action also takes AShowCaption as its own ShowCaption.
    void Init(TAggButtonAction* AAction, const QString& AImageDisabledName, const QString& AImageEnabledName,
              bool AShowCaption, TAggTextPosition ACaptionPosition, TAggDecoratorType ADecoratorType);
    static TUIButtonInfo Create(TAggButtonAction* AAction, const QString& AImageDisabledName,
                                const QString& AImageEnabledName, bool AShowCaption,
                                TAggTextPosition ACaptionPosition,
                                TAggDecoratorType ADecoratorType = tadtNone);
};

using TUIButtonInfoArray = std::vector<TUIButtonInfo>;

// The empty slot of a bar: its button is made and styled like the others but has no action,
// icon or caption.
extern const TUIButtonInfo BlankUIButtonInfo;

class TUIButton : public TAggButton {
    Q_OBJECT
public:
    using TAggButton::TAggButton;
};
