#pragma once
// Where a surface scan draws: the area box, the live points and the scanned mesh of a 3D
// view. The scan job lives beside the machine control and knows no scene; the 3D view
// hands it one of these. Every call is made on the main thread (workers hand theirs over).

#include "osMeshData.h"
#include "osSysUtils.h"

#include <QVector3D>

#include <cstddef>
#include <optional>
#include <span>

// One live point, millimetres, in its own colour.
struct TScanPoint {
    float X;
    float Y;
    float Z;
    TRGBA Color;
};

class IScan3DView {
public:
    virtual ~IScan3DView() = default;

    // The scan area box: its top corner at Position, Size across X and Y and (negative)
    // down Z, millimetres, its edges in Colour; shown.
    virtual void ShowArea(const QVector3D& Position, const QVector3D& Size, TColor Colour) = 0;
    virtual void HideArea() = 0;

    // The live points emptied, with room for Reserve of them; FixedColour is the colour of
    // points drawn in one colour.
    virtual void StartPoints(size_t Reserve, const std::optional<TColor>& FixedColour) = 0;
    virtual void AddPoints(std::span<const TScanPoint> Points) = 0;
    virtual void SetPointsVisible(bool Visible) = 0;

    // The mesh emptied and hidden, in one batch.
    virtual void ClearAndHideMesh() = 0;
    // Mesh shown at the origin, in one batch; MaterialColour, when given, colours its faces.
    virtual void ShowMesh(TGLMeshObject&& Mesh, const std::optional<TColor>& MaterialColour) = 0;
    virtual void SetMeshVisible(bool Visible) = 0;
    // The mesh shown. A worker may read it while the main thread leaves it as it is.
    virtual std::span<const TGLMeshObject> MeshObjects() const = 0;

    // The live points and the mesh emptied.
    virtual void ClearPointsAndMesh() = 0;
    // The probe's beam, the box, the mesh and the points hidden.
    virtual void HideAll() = 0;
};
