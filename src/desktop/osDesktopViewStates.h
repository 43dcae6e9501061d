#pragma once
// The 3D view's switches and transparencies kept in the "view_states" element of the
// desktop section. They are read before the 3D view shows anything and applied at the
// desktop's first show; what is written is always the live view's state at closing.

#include "osGLSceneTypes.h"
#include "osIMemento.h"

#include <cstdint>

class TGLSceneFrame;

struct TGLSceneFrameInitPendingStates {
    // A first start (no file, or a file without the attribute) shows the machine, the
    // grid, the tool, both origins and the origin arrows; the rest is off.
    bool MCSOriginVisible = true;
    bool WCSOriginVisible = true;
    bool FollowTool = false;
    TGLOriginArrowsMode OriginArrowsMode = gloa_BottomLeft;
    bool WorkExtentsVisible = false;
    bool JointsLimitsVisible = false;
    bool GridVisible = true;
    bool MachineVisible = true;
    bool ToolVisible = true;
    bool TCPAxesReferenceVisible = false;
    bool RotaryGuideAVisible = false;
    bool RotaryGuideBVisible = false;
    bool RotaryGuideCVisible = false;
    int32_t GridTransparency = 50;
    int32_t ModelTransparency = 50;
    int32_t MachineTransparency = 50;
    int32_t ToolTransparency = 100;

    // The first start's states above.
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
