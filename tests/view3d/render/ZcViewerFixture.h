#pragma once
// A scene with a camera at (0, 0, 500) looking at the origin (X right, Y up on the
// screen), drawn by a viewer shown frameless at 320 x 240 under Xvfb; frames are grabbed
// and probed at projected points.

#include "osGLCamera.h"
#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QVector3D>

#include <memory>

class ViewerTest : public ::testing::Test {
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override;
    void TearDown() override;

    // Shows a top-level viewer and waits until it is exposed.
    static void ShowViewer(QWidget& Widget);
    // A fresh frame.
    QImage Grab();
    // The pixel (origin top left) where an absolute point lands with the last frame's camera.
    QPoint Project(const QVector3D& World) const;
    QColor PixelAt(const QImage& Image, const QVector3D& World) const;
    // An unlit material of one colour.
    static TGLMaterial Unlit(const TGLColor& Color);

    TGLScene Scene;
    TGLCamera* Camera = nullptr;
    TGLDummyCube* Target = nullptr;
    std::unique_ptr<TGLSceneViewer> Viewer;
};

// Colours equal within Tolerance per channel; the message names both.
::testing::AssertionResult ColorNear(const QColor& Actual, const QColor& Expected, int Tolerance = 4);
