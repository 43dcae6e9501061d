#pragma once
// Types that the program settings store but that belong to later subsystems (3D view,
// scanning, jog). They are defined once here, with their ordinals, and the later
// folders use them from this header.

#include <cstdint>

// Anti-aliasing of the 3D scene.
enum TGLAntiAliasing : uint8_t {
    aaDefault,
    aaNone,
    aa2x,
    aa2xHQ,
    aa4x,
    aa4xHQ,
    aa6x,
    aa8x,
    aa16x,
    csa8x,
    csa8xHQ,
    csa16x,
    csa16xHQ
};

// Depth shading (fog) of the 3D view.
enum TGSceneNuanceMode : uint8_t { scnm_None, scnm_Fog };

// Colouring of scanned points and meshes.
enum TScanColorMode : uint8_t { sccm_FixedColor, sccm_FullSpectrum };

// Whether a spaced jog motion stops when the jog button is released.
enum TJogSpaceStopMode : uint8_t { jssmFullSpaceAtRelease, jssmStopSpaceAtRelease };

// One saved camera view of the 3D view.
struct TGLSceneCameraViewInfo {
    bool Active = false;
    float CameraX = 0;
    float CameraY = 0;
    float CameraZ = 0;
    float TargetX = 0;
    float TargetY = 0;
    float TargetZ = 0;

    void Init() { *this = TGLSceneCameraViewInfo(); }
    void Assign(const TGLSceneCameraViewInfo& source) { *this = source; }
};
