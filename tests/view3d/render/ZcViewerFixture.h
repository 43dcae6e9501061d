#pragma once
// A viewer shown frameless at a fixed size under Xvfb, a camera looking down -Z at the
// origin, and probes of grabbed frames at projected points.

#include "osGLSceneViewer.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QVector3D>

#include <memory>

class ViewerTest : public ::testing::Test {
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;
    static constexpr float EyeZ = 500;

    void SetUp() override;
    void TearDown() override;

    // Shows the viewer and waits for its first frame.
    void ShowViewer(TGLSceneViewer& Viewer);
    // A fresh frame.
    QImage Grab();
    // The pixel (top-left origin) where a world point lands with the camera of the last frame.
    QPoint Project(const QVector3D& World) const;
    QColor PixelAt(const QImage& Image, const QVector3D& World) const;

    std::unique_ptr<TGLSceneViewer> Viewer;
};

// Colours equal within Tolerance per channel; the message names both.
::testing::AssertionResult ColorNear(const QColor& Actual, const QColor& Expected, int Tolerance = 4);
