/*
 * Draws a surface scan into objects the 3D view already holds and this class never owns: the area
 * box, a point cloud, a mesh and an optional probe beam. The constructor refuses an incomplete
 * set, so every method may use the scene, area, mesh and points without checks; only the beam is
 * tested. Changes that set several properties of the area or the mesh run inside one
 * TGLSceneUpdateGuard batch on the scene.
 */
#include "osScan3DSceneView.h"

#include "osGLScene.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osIGLScene.h"

#include <stdexcept>
#include <vector>

// Copies the frame's pointers. Any of them may be null; Complete decides afterwards.
TScan3DSceneObjects TScan3DSceneObjects::FromSceneFrame(const TGLSceneFrame& Frame) {
    TScan3DSceneObjects o;
    o.Scene = Frame.GLScene();
    o.AnalogBeam = Frame.ToolScanAnalogBeam();
    o.Area = Frame.ScanArea();
    o.Mesh = Frame.ScanMesh();
    o.Points = Frame.ScanPoints();
    return o;
}

TScan3DSceneView::TScan3DSceneView(const TScan3DSceneObjects& Objects) : FObjects(Objects) {
    if (!FObjects.Complete())
        throw std::invalid_argument("a scan view needs the scene, the area, the mesh and the points");
    TGLMaterial material = FObjects.Mesh->Material();
    // Face culling is turned off once here. ShowMesh edits a copy of this material, so the setting
    // stays.
    material.FaceCulling = fcNoCull;
    FObjects.Mesh->SetMaterial(material);
}

void TScan3DSceneView::ShowArea(const QVector3D& Position, const QVector3D& Size, TColor Colour) {
    TGLLines& area = *FObjects.Area;
    const TGLSceneUpdateGuard batch(FObjects.Scene);
    // Old edges are removed first, so each call replaces the box.
    area.DeleteNodes();
    area.SetMode(lmSegments);
    area.SetLineWidth(1);
    area.SetLineColor(ColorToGLColor(Colour, 1.0f));
    // Nodes are relative to Position, so corners run from 0 to Size.
    area.SetPosition(Position.x(), Position.y(), Position.z());
    // The 12 edges: four around the top (z 0), four around the bottom, four upright.
    const float sx = Size.x(), sy = Size.y(), sz = Size.z();
    const QVector3D corners[4] = {{0, 0, 0}, {sx, 0, 0}, {sx, sy, 0}, {0, sy, 0}};
    // Each pass adds three segments (six nodes): the edge at z 0, the same edge at Size.z and the
    // upright at corner a. Four passes give 24 nodes.
    for (int i = 0; i < 4; ++i) {
        const QVector3D& a = corners[i];
        const QVector3D& b = corners[(i + 1) % 4];
        area.AddNode(a.x(), a.y(), 0);
        area.AddNode(b.x(), b.y(), 0);
        area.AddNode(a.x(), a.y(), sz);
        area.AddNode(b.x(), b.y(), sz);
        area.AddNode(a.x(), a.y(), 0);
        area.AddNode(a.x(), a.y(), sz);
    }
    area.SetVisible(true);
}

void TScan3DSceneView::HideArea() {
    FObjects.Area->SetVisible(false);
}

void TScan3DSceneView::StartPoints(size_t Reserve, const std::optional<TColor>& FixedColour) {
    TGLPoints& points = *FObjects.Points;
    points.SetStyle(psSquare);
    points.SetDepthWrite(true);
    points.Clear();
    points.Reserve(Reserve);
    if (FixedColour)
        points.SetColor(ColorToRGBA(*FixedColour, 1.0f));
}

void TScan3DSceneView::AddPoints(std::span<const TScanPoint> Points) {
    // Each call converts its points into a new node array before handing them over.
    std::vector<TCNCLinesNode> nodes;
    nodes.reserve(Points.size());
    for (const TScanPoint& p : Points)
        nodes.push_back(TCNCLinesNode{p.X, p.Y, p.Z, p.Color});
    FObjects.Points->AddPoints(nodes);
}

void TScan3DSceneView::SetPointsVisible(bool Visible) {
    FObjects.Points->SetVisible(Visible);
}

void TScan3DSceneView::ClearAndHideMesh() {
    const TGLSceneUpdateGuard batch(FObjects.Scene);
    FObjects.Mesh->Clear();
    FObjects.Mesh->SetVisible(false);
}

void TScan3DSceneView::ShowMesh(TGLMeshObject&& Mesh, const std::optional<TColor>& MaterialColour) {
    TGLFreeForm& form = *FObjects.Mesh;
    const TGLSceneUpdateGuard batch(FObjects.Scene);
    std::vector<TGLMeshObject> objects;
    // The mesh is moved in; the caller's object is left moved-from.
    objects.push_back(std::move(Mesh));
    form.SetMeshObjects(std::move(objects));
    // Without a colour, the previous diffuse colour stays.
    if (MaterialColour) {
        TGLMaterial material = form.Material();
        material.FrontProperties.Diffuse = ColorToGLColor(*MaterialColour, 1.0f);
        form.SetMaterial(material);
    }
    form.SetPosition(0, 0, 0);
    form.SetVisible(true);
}

void TScan3DSceneView::SetMeshVisible(bool Visible) {
    FObjects.Mesh->SetVisible(Visible);
}

std::span<const TGLMeshObject> TScan3DSceneView::MeshObjects() const {
    return FObjects.Mesh->MeshObjects();
}

// Clears without a batch and leaves visibility as it was.
void TScan3DSceneView::ClearPointsAndMesh() {
    FObjects.Points->Clear();
    FObjects.Mesh->Clear();
}

void TScan3DSceneView::HideAll() {
    if (FObjects.AnalogBeam)
        FObjects.AnalogBeam->SetVisible(false);
    FObjects.Area->SetVisible(false);
    FObjects.Mesh->SetVisible(false);
    FObjects.Points->SetVisible(false);
}
