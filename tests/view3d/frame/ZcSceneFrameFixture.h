#pragma once
// A scene frame shown frameless at 320 x 240 under Xvfb with its rendering context, on the
// manual clock, and the synthetic input the viewer gets from the mouse, wheel and fingers.

#include "ZcTestEnv.h"

#include "osClock.h"
#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <vector>

class SceneFrameFixture : public ::testing::Test {
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override {
        UseManualClock();
        Frame = std::make_unique<TGLSceneFrame>();
    }
    void TearDown() override {
        Frame.reset();
        UseRealClock();
    }

    void ShowFrame() {
        Frame->setWindowFlag(Qt::FramelessWindowHint);
        Frame->setGeometry(0, 0, W, H);
        Frame->show();
        ASSERT_TRUE(zctest::WaitUntil([&] {
            return Frame->windowHandle() && Frame->windowHandle()->isExposed() &&
                   Frame->GLSceneViewer()->isValid() && Frame->GLSceneViewer()->width() == W;
        }));
        AdvanceManualClock(TGLSceneFrame::ResizingDelayMs + 1);
        Frame->UpdateTimerTimer();
    }

    // The settings applied now, as at the end of a batch.
    void Apply() {
        Frame->BeginUpdate();
        Frame->EndUpdate();
    }

    QWidget* Viewer() const { return Frame->GLSceneViewer(); }

    void Wheel(int Delta, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        const QPointF at(W / 2, H / 2);
        QWheelEvent e(at, Viewer()->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Keys,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Viewer(), &e);
    }

    void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        QMouseEvent e(Type, QPointF(At), Viewer()->mapToGlobal(QPointF(At)), Button, Buttons, Keys);
        QCoreApplication::sendEvent(Viewer(), &e);
    }

    // Presses Button at From, moves to To in Steps and releases it there.
    void Drag(Qt::MouseButton Button, QPoint From, QPoint To, int Steps = 4,
              Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, From, Button, Button, Keys);
        for (int i = 1; i <= Steps; ++i)
            Mouse(QEvent::MouseMove, From + (To - From) * i / Steps, Qt::NoButton, Button, Keys);
        Mouse(QEvent::MouseButtonRelease, To, Button, Qt::NoButton, Keys);
    }

    // One touch event with the given fingers (ids 0, 1, ...) in their states.
    void Touch(QEvent::Type Type, const std::vector<std::pair<QPointF, QEventPoint::State>>& Points) {
        // Lives as long as the program: events keep a pointer to their device.
        static QPointingDevice* device = new QPointingDevice(
            QStringLiteral("test touch screen"), 4711, QInputDevice::DeviceType::TouchScreen,
            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
        QList<QEventPoint> list;
        int id = 0;
        for (const auto& [at, state] : Points)
            list.append(QEventPoint(id++, state, at, Viewer()->mapToGlobal(at)));
        QTouchEvent e(Type, device, Qt::NoModifier, list);
        QCoreApplication::sendEvent(Viewer(), &e);
    }

    // The pixel (top-left origin) where an absolute point shows.
    QPointF Pixel(const QVector3D& P) const {
        const QVector3D s = Frame->Camera()->Project(P, W, H);
        return QPointF(s.x(), H - s.y());
    }

    std::unique_ptr<TGLSceneFrame> Frame;
};
