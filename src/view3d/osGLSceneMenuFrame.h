#pragma once
// The strip of three icon buttons over the 3D view's top right corner; each opens the
// controls frame in its mode, or closes it when it already shows that mode.

#include "osGLSceneControlsFrame.h"
#include "osIUpdateFrame.h"

#include <QPointer>
#include <QWidget>

class TAggButton;

class TGLSceneMenuFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameWidth = 154;
    static constexpr int FrameHeight = 52;

    explicit TGLSceneMenuFrame(QWidget* AParent = nullptr);
    ~TGLSceneMenuFrame() override;

    TGLSceneControlsFrame* ControlsFrame() const { return FGLSceneControlsFrame; }
    void SetControlsFrame(TGLSceneControlsFrame* Value) { FGLSceneControlsFrame = Value; }
    void HideControls();

    TAggButton* Show3DViewsButton() const { return FShow3DViewsButton; }
    TAggButton* Show3DVisibilitiesButton() const { return FShow3DVisibilitiesButton; }
    TAggButton* Show3DOptionsButton() const { return FShow3DOptionsButton; }

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override {}
    void UpdateTheme() override;

private:
    // The buttons act on pressing, not on release.
    void Show3DMouseDown(TAggButton* Sender);

    QWidget* FControlsButtonPanel = nullptr;
    TAggButton* FShow3DViewsButton = nullptr;
    TAggButton* FShow3DVisibilitiesButton = nullptr;
    TAggButton* FShow3DOptionsButton = nullptr;
    QPointer<TGLSceneControlsFrame> FGLSceneControlsFrame;
};
