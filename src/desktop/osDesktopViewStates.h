#pragma once
// The 3D view's switches and transparencies kept in the "view_states" element of the
// desktop section. They are read before the 3D view shows anything and applied at the
// desktop's first show; what is written is always the live view's state at closing.

#include "osGLSceneTypes.h"
#include "osIMemento.h"

#include <cstdint>

class TGLSceneFrame;

struct TGLSceneFrameInitPendingStates {
    bool MCSOriginVisible = false;
    bool WCSOriginVisible = false;
    bool FollowTool = false;
    TGLOriginArrowsMode OriginArrowsMode = gloa_None;
    bool WorkExtentsVisible = false;
    bool JointsLimitsVisible = false;
    bool GridVisible = false;
    bool MachineVisible = false;
    bool ToolVisible = false;
    bool TCPAxesReferenceVisible = false;
    bool RotaryGuideAVisible = false;
    bool RotaryGuideBVisible = false;
    bool RotaryGuideCVisible = false;
    int32_t GridTransparency = 50;
    int32_t ModelTransparency = 50;
    int32_t MachineTransparency = 50;
    int32_t ToolTransparency = 50;

    // Every switch off, no origin arrows, every transparency 50.
    void Init();

    // Each attribute of ViewStates (the "view_states" element) that can be read sets its
    // field; the others keep their values. Call Init first for the file's defaults.
    void LoadFromMemento(const IMemento& ViewStates);
    // Writes the 17 attributes into ViewStates in their fixed order. Raises as the
    // memento's putters do.
    void SaveToMemento(IMemento& ViewStates) const;

    // The live view's states. The file keeps the arrows only as "shown at the bottom
    // left" or not: any other corner is written as not shown.
    static TGLSceneFrameInitPendingStates FromView(const TGLSceneFrame& View);
    // One setter per state, in the order the desktop's first show applies them.
    void ApplyTo(TGLSceneFrame& View) const;

    bool operator==(const TGLSceneFrameInitPendingStates&) const = default;
};

// The element's name under the desktop section.
inline constexpr const char* kViewStatesElementName = "view_states";
