/*
 * Builds the origin arrows gizmo and keeps it in step with the main view. The constructor adds the
 * gizmo's own camera, aimed at the gizmo, and a hidden cube that holds three small unlit arrows,
 * one per axis. DoRender runs each time the scene draws the gizmo: it takes the scene's camera
 * once and moves the sprite when its computed place differs from the stored one. UpdateAll runs
 * after each view render: it puts the gizmo's camera 10 units from the origin, looking the way the
 * main camera looks, and moves ImageVersion only when that direction changed, so the viewer
 * renders the image again only then.
 */
#include "osGLOriginArrows.h"

#include "osGLSceneObjects.h"

namespace {

// Distance of the gizmo's camera from the arrows.
constexpr float NavCameraDistance = 10;

struct TArrowLook {
    QVector3D Position;
    int Axis;
    TGLColor Color;
    TGLColor Specular;
};

} // namespace

TGLOriginArrows::TGLOriginArrows(const QString& AName) : TGLBaseSceneObject(AName) {
    // Targeting the gizmo keeps the camera looking at the arrows' origin wherever DoRender or
    // UpdateAll moves it.
    FNavCamera = AddNewChild<TGLCamera>(QStringLiteral("NavCamera"));
    FNavCamera->SetFocalLength(55);
    FNavCamera->SetTargetObject(this);

    // The cube is hidden in the main view: its arrows are drawn only into the image.
    FCube = AddNewChild<TGLDummyCube>(QStringLiteral("Cube"));
    FCube->SetCubeSize(10);
    FCube->SetVisible(false);

    // clang-format off
    const TArrowLook looks[3] = {
        {{0.25f, 0, 0}, 0, {1, 0, 0, 1},    {0, 0, 0, 1}},
        {{0, 0.25f, 0}, 1, {0, 0.5f, 0, 1}, {0, 0.5f, 0, 1}},
        {{0, 0, 0.25f}, 2, {0, 0, 1, 1},    {0, 0, 1, 1}},
    };
    // clang-format on
    static const char* const names[3] = {"ArrowX", "ArrowY", "ArrowZ"};
    // Each arrow is shaped in its own units and then scaled by 0.1, so a height of 5 becomes 0.5;
    // its Position puts it 0.25 out along its axis.
    for (int i = 0; i < 3; ++i) {
        auto* arrow = FCube->AddNewChild<TGLArrowLine>(QString::fromLatin1(names[i]));
        arrow->SetBottomArrowHeadHeight(0.5f);
        arrow->SetBottomArrowHeadRadius(0.2f);
        arrow->SetBottomRadius(0.5f);
        arrow->SetHeight(5);
        arrow->SetSlices(16);
        arrow->SetTopArrowHeadHeight(5);
        arrow->SetTopArrowHeadRadius(1);
        arrow->SetTopRadius(0.5f);
        arrow->SetScale(0.1f, 0.1f, 0.1f);
        arrow->SetPosition(looks[i].Position);
        AimAlongAxis(arrow, looks[i].Axis);
        TGLMaterial material;
        material.FrontProperties.Ambient = TGLColor{0, 0, 0, 1};
        material.FrontProperties.Diffuse = looks[i].Color;
        material.FrontProperties.Emission = looks[i].Color;
        material.FrontProperties.Specular = looks[i].Specular;
        // The material is unlit, and Diffuse and Emission both carry the look's colour.
        material.Lighting = false;
        arrow->SetMaterial(material);
        FArrows[i] = arrow;
    }
    // No corner yet: hidden until a mode is set.
    SetVisible(false);
}

void TGLOriginArrows::SetMode(TGLOriginArrowsMode Value) {
    // The same mode returns early, so it causes no visibility change and no notification.
    if (FMode == Value)
        return;
    FMode = Value;
    SetVisible(Value != gloa_None);
}

void TGLOriginArrows::SetOffsetX(float Value) {
    FOffsetX = Value;
}

void TGLOriginArrows::SetOffsetY(float Value) {
    FOffsetY = Value;
}

void TGLOriginArrows::SetViewerSize(int Width, int Height) {
    FViewerWidth = Width;
    FViewerHeight = Height;
}

// For example, with CornerOffset 45 and no offsets, gloa_TopLeft gives (45, 45), and
// gloa_BottomRight in an 800 x 600 viewer gives (755, 555).
QPointF TGLOriginArrows::SpritePosition(int Width, int Height) const {
    const float w = float(Width), h = float(Height), c = float(CornerOffset);
    switch (FMode) {
    case gloa_TopLeft:
        return QPointF(c + FOffsetX, c + FOffsetY);
    case gloa_TopRight:
        return QPointF(w - c + FOffsetX, c); // the Y offset is not applied here
    case gloa_BottomLeft:
        return QPointF(c + FOffsetX, h - c + FOffsetY);
    case gloa_BottomRight:
        return QPointF(w - c + FOffsetX, h - c + FOffsetY);
    case gloa_FullOffset:
        return QPointF(FOffsetX, FOffsetY);
    case gloa_None:
        break;
    }
    // gloa_None, and any mode the switch does not name, keeps the sprite where it is.
    return QPointF(FSpriteX, FSpriteY);
}

void TGLOriginArrows::DoRender() {
    // The camera is adopted only once. Until the first UpdateAll, the gizmo's camera is placed
    // along the direction of that camera's position.
    if (!FCamera && Scene() && Scene()->CurrentCamera()) {
        FCamera = Scene()->CurrentCamera();
        FNavCamera->SetPosition(FCamera->Position().normalized() * NavCameraDistance);
    }
    // With no viewer size there is nowhere to place the sprite.
    if (FViewerWidth <= 0 || FViewerHeight <= 0)
        return;
    const QPointF p = SpritePosition(FViewerWidth, FViewerHeight);
    // An unchanged place returns early, so a still sprite sends the scene no change on every
    // frame.
    if (float(p.x()) == FSpriteX && float(p.y()) == FSpriteY)
        return;
    FSpriteX = float(p.x());
    FSpriteY = float(p.y());
    NotifyChange();
}

// For example, with the camera at (0, 0, 10) looking at the origin, v3 is (0, 0, -10), and the
// gizmo's camera goes to (0, 0, 10).
void TGLOriginArrows::UpdateAll() {
    if (!FCamera)
        return;
    const QVector3D v3 =
        (FCamera->AbsoluteTargetPosition() - FCamera->AbsolutePosition()).normalized() * NavCameraDistance;
    const QVector4D v(v3, 0);
    // The flag makes the first call always go through, even though the stored position starts out
    // as a zero vector.
    if (FNavCameraPosAvailable && v == FNavCameraPos)
        return;
    FNavCameraPos = v;
    FNavCameraPosAvailable = true;
    // Seen from the side the main camera looks from, with the same up.
    FNavCamera->SetUp(FCamera->Up());
    FNavCamera->SetPosition(-v3);
    ++FImageVersion;
    NotifyChange();
}
