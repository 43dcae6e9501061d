#pragma once
// The box that holds everything visible under a node, and placing the camera so that this
// box fills the view from one of fourteen directions.

#include "osGLSceneTypes.h"

#include <QVector3D>

#include <functional>

class TGLBaseSceneObject;
class TGLCamera;

// An axis-aligned box in absolute coordinates that grows by points and boxes.
struct TGLExtents {
    bool Empty = true;
    QVector3D Min;
    QVector3D Max;

    void Add(const QVector3D& Point);
    void Add(const QVector3D& BoxMin, const QVector3D& BoxMax);
    QVector3D Center() const { return (Min + Max) / 2; }
    // Half the distance between the two corners.
    float Radius() const { return (Max - Min).length() / 2; }
};

// One object: a lines object adds its nodes' box moved by the translation of its absolute
// matrix (its rotation and scale are not applied); a free form adds the box of its mesh
// box's eight corners turned by its absolute matrix; anything else adds nothing.
void AddObjectExtents(const TGLBaseSceneObject* Obj, TGLExtents& Extents);
// Each visible child in order, then its children; a hidden child hides its subtree.
void AddChildrenExtents(const TGLBaseSceneObject* Obj, TGLExtents& Extents);
// The box of all visible lines and meshes under Root; False when none was found.
bool GetVisibleExtents(const TGLBaseSceneObject* Root, TGLExtents& Extents);

// Moves the camera along the line from its target to Distance from it, then calls
// AdjustNearPlaneBias; nothing when it already stands there.
void SetCameraDistance(TGLCamera* Camera, float Distance, const std::function<void()>& AdjustNearPlaneBias);

// The factor k: the camera distance per millimetre of extent that fills the smaller side
// of a ViewerWidth x ViewerHeight view.
double ZoomFactor(float FocalLength, int ViewerWidth, int ViewerHeight);

// Places the camera and its target object so that the visible objects under Root fill the
// view from Mode's direction. False (nothing moved) without a root, a camera or its target,
// with an empty extent or a mode out of range.
bool ZoomToFitObjects(const std::function<void()>& AdjustNearPlaneBias, TGLCamera* Camera, int ViewerWidth,
                      int ViewerHeight, const TGLBaseSceneObject* Root, TGLZoomMode Mode);
