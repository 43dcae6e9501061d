#pragma once
// The 3D view's side of a surface scan: the scene objects the scan job draws into.

#include "osIScan3DView.h"

class TGLFreeForm;
class TGLLines;
class TGLPoints;
class TGLScene;
class TGLSceneFrame;

// The scene objects a scan draws into.
struct TScan3DSceneObjects {
    TGLScene* Scene = nullptr;
    TGLLines* AnalogBeam = nullptr; // the laser beam of the scan probe tool
    TGLLines* Area = nullptr;       // the scan area box
    TGLFreeForm* Mesh = nullptr;    // the scanned surface
    TGLPoints* Points = nullptr;    // the live points

    // The 3D view's scan objects.
    static TScan3DSceneObjects FromSceneFrame(const TGLSceneFrame& Frame);
    // Every object but the beam is there.
    bool Complete() const { return Scene && Area && Mesh && Points; }
};

class TScan3DSceneView : public IScan3DView {
public:
    // The objects are not owned and must be complete; the mesh is made visible from below
    // as well (a scanned surface is an open sheet).
    explicit TScan3DSceneView(const TScan3DSceneObjects& Objects);

    void ShowArea(const QVector3D& Position, const QVector3D& Size, TColor Colour) override;
    void HideArea() override;
    void StartPoints(size_t Reserve, const std::optional<TColor>& FixedColour) override;
    void AddPoints(std::span<const TScanPoint> Points) override;
    void SetPointsVisible(bool Visible) override;
    void ClearAndHideMesh() override;
    void ShowMesh(TGLMeshObject&& Mesh, const std::optional<TColor>& MaterialColour) override;
    void SetMeshVisible(bool Visible) override;
    std::span<const TGLMeshObject> MeshObjects() const override;
    void ClearPointsAndMesh() override;
    void HideAll() override;

private:
    TScan3DSceneObjects FObjects;
};
