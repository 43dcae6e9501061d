/*
 * Drives an image button with synthetic mouse and leave events, and checks three things per case.
 * These are the state it ends in, the states it reported through OnChangeState in order, and the
 * colour actually painted into its parent. The button shows one image per state from an image
 * list, and its own Color fills wherever that image is transparent. Each case builds a fresh
 * scene, so no state carries over from one case to the next.
 */
#include "osImageButton.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <vector>

namespace {

const QColor Background(0x12, 0x34, 0x56); // the parent under the button
const QColor DisabledGrey(0x80, 0x80, 0x80);
const QColor ReleasedGreen(0, 0xC0, 0);
const QColor FocusedBlue(0, 0, 0xC0);
const QColor PressedRed(0xC0, 0, 0);
const QColor ButtonYellow(0xFF, 0xFF, 0); // the button's Color
constexpr TColor ButtonYellowColor = 0x00FFFF;

// Opaque 40 by 40 images, the size of the button, so any pixel read on the button shows the image
// of the current state.
QImage Solid(const QColor& Color) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Color);
    return image;
}

// Released: green on the left half, transparent on the right.
QImage HalfGreen() {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so the fill is finished
    // before the image is returned.
    QPainter(&image).fillRect(0, 0, 20, 40, ReleasedGreen);
    return image;
}

// Press and release name the left button as the one that changed, while a move names none. Held is
// the set of buttons down after the event, which is why a release passes no buttons.
void SendMouse(QWidget& Widget, QEvent::Type Type, QPointF Point, Qt::MouseButtons Held) {
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, Point, Widget.mapToGlobal(Point), button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(&Widget, &event);
}

// Parent is declared before Button, so it already exists when the constructor hands its address to
// the new button. The button is a child of Parent and is deleted with it.
struct TButtonScene {
    QWidget Parent;
    TImageList Images{40, 40};
    TImageButton* Button;
    std::vector<TImageButtonState> Changes;

    TButtonScene() : Button(new TImageButton(&Parent)) {
        Parent.resize(100, 100);
        // The filled background makes the parent show Background wherever the button paints
        // nothing; the cases that expect Background rely on this.
        Parent.setAutoFillBackground(true);
        QPalette palette = Parent.palette();
        palette.setColor(QPalette::Window, Background);
        Parent.setPalette(palette);
        Button->setGeometry(0, 0, 40, 40);
        Button->SetColor(ButtonYellowColor);
        Button->SetImageList(&Images);
        // Add returns the new image's index, so the four states get indexes in the order the
        // images are added.
        Button->SetStateDisabledImageIndex(Images.Add(Solid(DisabledGrey)));
        Button->SetStateReleasedImageIndex(Images.Add(HalfGreen()));
        Button->SetStateFocusedImageIndex(Images.Add(Solid(FocusedBlue)));
        Button->SetStatePressedImageIndex(Images.Add(Solid(PressedRed)));
        // Records each reported state so a case can compare the whole sequence, and checks that
        // every report comes from this scene's button.
        Button->OnChangeState = [this](TCustomImageButton* Sender, TImageButtonState State) {
            EXPECT_EQ(Sender, Button);
            Changes.push_back(State);
        };
    }
    void Press(QPointF P) { SendMouse(*Button, QEvent::MouseButtonPress, P, Qt::LeftButton); }
    void Drag(QPointF P) { SendMouse(*Button, QEvent::MouseMove, P, Qt::LeftButton); }
    void Hover(QPointF P) { SendMouse(*Button, QEvent::MouseMove, P, Qt::NoButton); }
    void Release(QPointF P) { SendMouse(*Button, QEvent::MouseButtonRelease, P, Qt::NoButton); }
    void Leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(Button, &leave);
    }
};

TEST(ImageButton, StatesEventsAndPaintedImages) {
    // (10, 20) lies in the left, opaque half of the released image. (60, 60) is outside the 40 by
    // 40 button but still inside the parent.
    const QPointF in(10, 20);
    const QPointF out(60, 60);
    struct TCase {
        const char* Name;
        std::function<void(TButtonScene&)> Act;
        TImageButtonState State;
        std::vector<TImageButtonState> Changes;
        QColor Pixel; // at (10, 20)
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {"released when created", [](TButtonScene&) {},
         ibstReleased, {}, ReleasedGreen},
        {"pointer over it", [&](TButtonScene& s) { s.Hover(in); },
         ibstFocused, {ibstFocused}, FocusedBlue},
        {"pointer leaves", [&](TButtonScene& s) { s.Hover(in); s.Leave(); },
         ibstReleased, {ibstFocused, ibstReleased}, ReleasedGreen},
        {"pointer moves off", [&](TButtonScene& s) { s.Hover(in); s.Hover(out); },
         ibstReleased, {ibstFocused, ibstReleased}, ReleasedGreen},
        {"pressed", [&](TButtonScene& s) { s.Press(in); },
         ibstPressed, {ibstPressed}, PressedRed},
        {"held while sliding off", [&](TButtonScene& s) { s.Press(in); s.Drag(out); },
         ibstPressed, {ibstPressed}, PressedRed},
        {"released outside after sliding off", [&](TButtonScene& s) { s.Press(in); s.Drag(out); s.Release(out); s.Hover(out); },
         ibstReleased, {ibstPressed, ibstReleased}, ReleasedGreen},
        {"pressed and released inside", [&](TButtonScene& s) { s.Press(in); s.Release(in); },
         ibstReleased, {ibstPressed, ibstReleased}, ReleasedGreen},
        {"pressed image -1 shows nothing", [&](TButtonScene& s) { s.Button->SetStatePressedImageIndex(-1); s.Press(in); },
         ibstPressed, {ibstPressed}, Background},
        {"disabled", [](TButtonScene& s) { s.Button->setEnabled(false); },
         ibstDisabled, {ibstDisabled}, DisabledGrey},
        {"disabled ignores the pointer", [&](TButtonScene& s) { s.Button->setEnabled(false); s.Press(in); s.Hover(in); },
         ibstDisabled, {ibstDisabled}, DisabledGrey},
        {"enabled again", [](TButtonScene& s) { s.Button->setEnabled(false); s.Button->setEnabled(true); },
         ibstReleased, {ibstDisabled, ibstReleased}, ReleasedGreen},
        {"no image list paints nothing", [](TButtonScene& s) { s.Button->SetImageList(nullptr); },
         ibstReleased, {}, Background},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TButtonScene scene;
        c.Act(scene);
        EXPECT_EQ(scene.Button->State(), c.State);
        EXPECT_EQ(scene.Changes, c.Changes);
        // The pixel is read from the parent's grab, so it shows what the button painted over the
        // background. The cases with image index -1 or no image list expect the bare background
        // there, not even the button's Color.
        EXPECT_EQ(scene.Parent.grab().toImage().pixelColor(10, 20), c.Pixel);
    }
}

TEST(ImageButton, ColorShowsThroughTheImagesTransparentPart) {
    TButtonScene scene;
    const QImage image = scene.Parent.grab().toImage();
    // (30, 20) is in the transparent right half of the released image, so the button's Color shows
    // through.
    EXPECT_EQ(image.pixelColor(30, 20), ButtonYellow);
    EXPECT_EQ(image.pixelColor(60, 20), Background); // beside the button
}

TEST(ImageButton, CreatedInADisabledParentStartsDisabled) {
    QWidget parent;
    parent.setEnabled(false);
    // A child created under a disabled widget is disabled from the start, and the button reports
    // that as its state.
    TImageButton button(&parent);
    EXPECT_EQ(button.State(), ibstDisabled);
}

} // namespace
