/*
 * Builds a 154 by 52 strip of three icon buttons that open a shared controls frame, shown in the
 * mode that matches the pressed button. The constructor lays out the buttons and wires each press
 * to Show3DMouseDown, which shows, switches or hides the controls frame. The controls frame is set
 * from outside through SetControlsFrame. UpdateTheme restyles the buttons whenever the
 * configuration is refreshed.
 */
#include "osGLSceneMenuFrame.h"

#include "osAggButtons.h"
#include "osUIStyleManager.h"

// In the controls frame's unit: the scene menu look of both frames' buttons.
void ApplyGLSceneMenuButtonStyle(TAggButton* Button);

TGLSceneMenuFrame::TGLSceneMenuFrame(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("GLSceneMenuFrame"));
    resize(FrameWidth, FrameHeight);
    FControlsButtonPanel = new QWidget(this);
    FControlsButtonPanel->setObjectName(QStringLiteral("ControlsButtonPanel"));
    FControlsButtonPanel->setGeometry(0, 0, FrameWidth, FrameHeight);
    // The press is handled on mouse down, and the sender tells the buttons apart. Because the
    // handler compares the sender against the stored pointers, those fields must be assigned
    // before any press arrives.
    const auto makeButton = [this](const char* Name, int X, int Width) {
        auto* button = new TAggButton(FControlsButtonPanel);
        button->setObjectName(QLatin1String(Name));
        button->setGeometry(X, 0, Width, FrameHeight);
        button->OnMouseDown = [this](TAggButton* Sender, QMouseEvent*) { Show3DMouseDown(Sender); };
        return button;
    };
    // Side by side, each next to the other: a pixel shared by two buttons would take the
    // presses of both.
    FShow3DViewsButton = makeButton("Show3DViewsButton", 0, 51);
    FShow3DVisibilitiesButton = makeButton("Show3DVisibilitiesButton", 51, 51);
    // The last button is FrameHeight (52) wide, so the three widths add up to FrameWidth: 51 + 51
    // + 52 = 154.
    FShow3DOptionsButton = makeButton("Show3DOptionsButton", 102, FrameHeight);
    UpdateConfiguration();
}

TGLSceneMenuFrame::~TGLSceneMenuFrame() {
    FGLSceneControlsFrame = nullptr;
}

void TGLSceneMenuFrame::HideControls() {
    if (FGLSceneControlsFrame)
        FGLSceneControlsFrame->hide();
}

void TGLSceneMenuFrame::Show3DMouseDown(TAggButton* Sender) {
    TGLSceneControlsFrame* controls = FGLSceneControlsFrame;
    // With no controls frame set, or after that frame has been destroyed (the QPointer then reads
    // null), a press does nothing.
    if (!controls)
        return;
    const TGLSceneControlsMode mode = Sender == FShow3DViewsButton          ? glscm_Views
                                      : Sender == FShow3DVisibilitiesButton ? glscm_Visibilities
                                                                            : glscm_Options;
    if (controls->isVisible() && controls->Mode() == mode) {
        controls->hide();
        return;
    }
    controls->SetMode(mode);
    const QRect menu = geometry();
    // Aligns the controls frame's right edge with the strip's right edge, one pixel below it. With
    // the strip at (800, 10) and a controls frame 300 wide, this gives x = 800 + 154 - 300 = 654
    // and y = 10 + 52 + 1 = 63.
    controls->move(menu.left() + menu.width() - controls->width(), menu.top() + menu.height() + 1);
    if (mode == glscm_Options)
        controls->UpdateToolsList();
    controls->show();
    controls->raise();
}

void TGLSceneMenuFrame::UpdateConfiguration() {
    UpdateTheme();
    UpdateObjects();
}

void TGLSceneMenuFrame::UpdateTheme() {
    const TUIStyleManager* style = UIStyleManager.get();
    const struct {
        TAggButton* Button;
        const char* Icon;
    } buttons[] = {{FShow3DViewsButton, "3d-views"},
                   {FShow3DVisibilitiesButton, "monitor-b"},
                   {FShow3DOptionsButton, "3d-options"}};
    for (const auto& b : buttons) {
        ApplyGLSceneMenuButtonStyle(b.Button);
        // BeginUpdate and EndUpdate bracket the property changes. An image colour is set only when
        // a style manager exists; otherwise the previous colour stays.
        b.Button->BeginUpdate();
        b.Button->SetShowCaption(false);
        b.Button->SetCaptionEnabledColor(clNone);
        b.Button->SetCaptionDisabledColor(clNone);
        b.Button->SetCaptionPosition(tatpBottom);
        if (style)
            b.Button->SetImageEnabledColor(style->SceneMenuButtonImageEnabledColor);
        b.Button->SetImageDisabledColor(clNone);
        b.Button->SetImageDisabledName(QString());
        b.Button->SetImageEnabledName(QLatin1String(b.Icon));
        b.Button->EndUpdate();
    }
}
