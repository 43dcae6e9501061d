#pragma once
// The origin arrows gizmo: three arrows (X red, Y green, Z blue) seen from the main
// camera's direction, rendered off screen into a 128 x 128 transparent image that a corner
// of the view shows. This is the scene side: the arrows, the gizmo's own camera, where the
// image goes, and when it must be rendered again. The viewer renders the arrows under
// Cube() through NavCamera() into its image whenever ImageVersion() moves, and draws the
// image centred at (SpriteX, SpriteY) while the gizmo is visible.

#include "osGLCamera.h"
#include "osGLSceneTypes.h"

#include <QPointF>

class TGLArrowLine;
class TGLDummyCube;

class TGLOriginArrows : public TGLBaseSceneObject {
public:
    static constexpr int ImageSize = 128;
    // Distance of the sprite's centre from the view's edges in the corner modes.
    static constexpr int CornerOffset = 45;

    explicit TGLOriginArrows(const QString& AName = QStringLiteral("OriginArrows"));

    TGLOriginArrowsMode Mode() const { return FMode; }
    // Shows the gizmo exactly when the mode is not gloa_None.
    void SetMode(TGLOriginArrowsMode Value);
    float OffsetX() const { return FOffsetX; }
    void SetOffsetX(float Value);
    float OffsetY() const { return FOffsetY; }
    void SetOffsetY(float Value);

    // The main camera the gizmo follows (not owned); taken from the scene at the first
    // rendering when none was given.
    TGLCamera* Camera() const { return FCamera; }
    void SetCamera(TGLCamera* Value) { FCamera = Value; }
    // The viewer's size in pixels; 0 x 0 means no viewer (the sprite is not placed).
    void SetViewerSize(int Width, int Height);

    // Each time the scene draws the gizmo: takes the scene's camera when it has none yet
    // and places the sprite from the mode, offsets and viewer size.
    void DoRender();
    // After each render of the view: when the main camera's direction changed, the
    // gizmo's camera follows it and the image must be rendered again (ImageVersion + 1).
    void UpdateAll();

    // The sprite's centre in pixels, origin top left, for a viewer of Width x Height; the
    // current place for gloa_None (not moved).
    QPointF SpritePosition(int Width, int Height) const;
    float SpriteX() const { return FSpriteX; }
    float SpriteY() const { return FSpriteY; }

    // Holder of the three arrows; hidden in the main view, rendered only into the image.
    TGLDummyCube* Cube() const { return FCube; }
    TGLArrowLine* ArrowX() const { return FArrows[0]; }
    TGLArrowLine* ArrowY() const { return FArrows[1]; }
    TGLArrowLine* ArrowZ() const { return FArrows[2]; }
    // The gizmo's own camera (focal length 55, looking at the gizmo's origin).
    TGLCamera* NavCamera() const { return FNavCamera; }
    // Moves each time the image must be rendered again.
    uint64_t ImageVersion() const { return FImageVersion; }

private:
    TGLCamera* FCamera = nullptr;
    TGLDummyCube* FCube = nullptr;
    TGLArrowLine* FArrows[3] = {};
    TGLCamera* FNavCamera = nullptr;
    TGLOriginArrowsMode FMode = gloa_None;
    QVector4D FNavCameraPos;
    bool FNavCameraPosAvailable = false;
    float FOffsetX = 0;
    float FOffsetY = 0;
    int FViewerWidth = 0;
    int FViewerHeight = 0;
    float FSpriteX = -200;
    float FSpriteY = 50;
    uint64_t FImageVersion = 0;
};
