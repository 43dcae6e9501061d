/*
 * Field-by-field equality for the view's tool, kinematics and position records. Each method is one
 * chain of == joined by &&, covering every member of its record, so the first member that differs
 * ends the check.
 */
#include "osGLSceneTypes.h"

// Info is compared through its own IsEqualTo, so TNGCToolInfo's rule decides that part.
bool TGLSceneToolInfo::IsEqualTo(const TGLSceneToolInfo& ToolInfo) const {
    // LaserBeamHeight counts whatever Mode is, so a changed height alone makes two records differ.
    return Visible == ToolInfo.Visible && ShowAxes == ToolInfo.ShowAxes && Mode == ToolInfo.Mode &&
           Info.IsEqualTo(ToolInfo.Info) && LaserBeamHeight == ToolInfo.LaserBeamHeight;
}

// D, H and J compare as whole QVector4D values, all four components each.
bool TGLSceneKinematicsInfo::IsEqualTo(const TGLSceneKinematicsInfo& K) const {
    // Plain == on the numbers: a NaN never equals anything, itself included.
    return Model == K.Model && XAxisEnabled == K.XAxisEnabled && YAxisEnabled == K.YAxisEnabled &&
           ZAxisEnabled == K.ZAxisEnabled && AAxisEnabled == K.AAxisEnabled &&
           BAxisEnabled == K.BAxisEnabled && CAxisEnabled == K.CAxisEnabled && XAxisType == K.XAxisType &&
           YAxisType == K.YAxisType && ZAxisType == K.ZAxisType && AAxisType == K.AAxisType &&
           BAxisType == K.BAxisType && CAxisType == K.CAxisType && AAxisConvention == K.AAxisConvention &&
           AAxisOriginMode == K.AAxisOriginMode && AAxisOriginX == K.AAxisOriginX &&
           AAxisOriginY == K.AAxisOriginY && AAxisOriginZ == K.AAxisOriginZ &&
           AAxisParallelTo == K.AAxisParallelTo && BAxisConvention == K.BAxisConvention &&
           BAxisOriginMode == K.BAxisOriginMode && BAxisOriginX == K.BAxisOriginX &&
           BAxisOriginY == K.BAxisOriginY && BAxisOriginZ == K.BAxisOriginZ &&
           BAxisParallelTo == K.BAxisParallelTo && CAxisConvention == K.CAxisConvention &&
           CAxisOriginMode == K.CAxisOriginMode && CAxisOriginX == K.CAxisOriginX &&
           CAxisOriginY == K.CAxisOriginY && CAxisOriginZ == K.CAxisOriginZ &&
           CAxisParallelTo == K.CAxisParallelTo && D == K.D && H == K.H && J == K.J;
}

// The origin, tool offsets and ToolVisible count as well as the joints, so showing or hiding the
// tool is a change even with the machine standing still.
bool TGLSceneAxesPositions::IsEqualTo(const TGLSceneAxesPositions& P) const {
    return X == P.X && Y == P.Y && Z == P.Z && A == P.A && B == P.B && C == P.C && OX == P.OX && OY == P.OY &&
           OZ == P.OZ && TX == P.TX && TY == P.TY && TZ == P.TZ && ToolVisible == P.ToolVisible;
}
