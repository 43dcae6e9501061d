/*
 * Holds the 3D view's display states (switches, transparencies and origin-arrow mode) as one
 * record that can be read from or written to a "view_states" memento, taken from a live view, or
 * pushed into one. Loading and saving both walk the same attribute table, so names and write order
 * always match between the two. FromView and ApplyTo copy the same states member by member through
 * the view's getters and setters, with no table.
 */
#include "osDesktopViewStates.h"

#include "osGLSceneFrame.h"

namespace {

using S = TGLSceneFrameInitPendingStates;

// One attribute of "view_states": a switch, a transparency, or (neither member) the
// origin arrows, which the file keeps as "shown at the bottom left" or not.
struct TViewStateAttribute {
    // Exactly one of Switch and Percent is set for a switch or a transparency; both null marks the
    // origin arrows, which have no plain member to point to.
    const char* Name;
    bool S::*Switch;
    int32_t S::*Percent;
};

// In the order they are written.
// clang-format off
const TViewStateAttribute kViewStateAttributes[] = {
    {"show_mcs_origin",              &S::MCSOriginVisible,        nullptr},
    {"show_wcs_origin",              &S::WCSOriginVisible,        nullptr},
    {"show_follow_tool",             &S::FollowTool,              nullptr},
    {"show_axes_arrows",             nullptr,                     nullptr},
    {"show_tcp_feed_extents",        &S::WorkExtentsVisible,      nullptr},
    {"show_xyz_joints_limits",       &S::JointsLimitsVisible,     nullptr},
    {"show_grid",                    &S::GridVisible,             nullptr},
    {"show_machine",                 &S::MachineVisible,          nullptr},
    {"show_tool",                    &S::ToolVisible,             nullptr},
    {"show_tcp_axes_reference",      &S::TCPAxesReferenceVisible, nullptr},
    {"show_rotary_guide_for_axis_a", &S::RotaryGuideAVisible,     nullptr},
    {"show_rotary_guide_for_axis_b", &S::RotaryGuideBVisible,     nullptr},
    {"show_rotary_guide_for_axis_c", &S::RotaryGuideCVisible,     nullptr},
    {"grid_transparency",            nullptr,                     &S::GridTransparency},
    {"model_transparency",           nullptr,                     &S::ModelTransparency},
    {"machine_transparency",         nullptr,                     &S::MachineTransparency},
    {"tool_transparency",            nullptr,                     &S::ToolTransparency},
};
// clang-format on

} // namespace

// Resets every state to the record's default-constructed values.
void TGLSceneFrameInitPendingStates::Init() {
    *this = TGLSceneFrameInitPendingStates();
}

// Each attribute is read into its member through the member pointer. An attribute missing from the
// memento is left to GetBoolean or GetInteger, except the origin arrows, which change only when
// their attribute reads.
void TGLSceneFrameInitPendingStates::LoadFromMemento(const IMemento& ViewStates) {
    for (const TViewStateAttribute& a : kViewStateAttributes) {
        const QString name = QLatin1String(a.Name);
        if (a.Switch) {
            ViewStates.GetBoolean(name, this->*a.Switch);
        } else if (a.Percent) {
            ViewStates.GetInteger(name, this->*a.Percent);
        } else {
            // Starts false so a failed read cannot decide the mode; the mode is only assigned when
            // GetBoolean reports success.
            bool shown = false;
            if (ViewStates.GetBoolean(name, shown))
                OriginArrowsMode = shown ? gloa_BottomLeft : gloa_None;
        }
    }
}

// Writes all 17 attributes in table order. Only gloa_BottomLeft saves as true, so any other arrow
// mode saves as false and loads back as gloa_None.
void TGLSceneFrameInitPendingStates::SaveToMemento(IMemento& ViewStates) const {
    for (const TViewStateAttribute& a : kViewStateAttributes) {
        const QString name = QLatin1String(a.Name);
        if (a.Switch)
            ViewStates.PutBoolean(name, this->*a.Switch);
        else if (a.Percent)
            ViewStates.PutInteger(name, this->*a.Percent);
        else
            ViewStates.PutBoolean(name, OriginArrowsMode == gloa_BottomLeft);
    }
}

// Captures the live view's current states, for example so they can be saved while the view exists.
TGLSceneFrameInitPendingStates TGLSceneFrameInitPendingStates::FromView(const TGLSceneFrame& View) {
    S s;
    s.MCSOriginVisible = View.MCSOriginVisible();
    s.WCSOriginVisible = View.WCSOriginVisible();
    s.FollowTool = View.FollowTool();
    s.OriginArrowsMode = View.OriginArrowsMode();
    s.WorkExtentsVisible = View.WorkExtentsVisible();
    s.JointsLimitsVisible = View.JointsLimitsVisible();
    s.GridVisible = View.GridVisible();
    s.MachineVisible = View.MachineVisible();
    s.ToolVisible = View.ToolVisible();
    s.TCPAxesReferenceVisible = View.TCPAxesReferenceVisible();
    s.RotaryGuideAVisible = View.RotaryGuideAVisible();
    s.RotaryGuideBVisible = View.RotaryGuideBVisible();
    s.RotaryGuideCVisible = View.RotaryGuideCVisible();
    s.GridTransparency = View.GridTransparency();
    s.ModelTransparency = View.ModelTransparency();
    s.MachineTransparency = View.MachineTransparency();
    s.ToolTransparency = View.ToolTransparency();
    return s;
}

// Sets every state on the view through its setters, including OriginArrowsMode as held, even a
// mode the file cannot express.
void TGLSceneFrameInitPendingStates::ApplyTo(TGLSceneFrame& View) const {
    View.SetMCSOriginVisible(MCSOriginVisible);
    View.SetWCSOriginVisible(WCSOriginVisible);
    View.SetFollowTool(FollowTool);
    View.SetOriginArrowsMode(OriginArrowsMode);
    View.SetWorkExtentsVisible(WorkExtentsVisible);
    View.SetJointsLimitsVisible(JointsLimitsVisible);
    View.SetGridVisible(GridVisible);
    View.SetMachineVisible(MachineVisible);
    View.SetToolVisible(ToolVisible);
    View.SetTCPAxesReferenceVisible(TCPAxesReferenceVisible);
    View.SetRotaryGuideAVisible(RotaryGuideAVisible);
    View.SetRotaryGuideBVisible(RotaryGuideBVisible);
    View.SetRotaryGuideCVisible(RotaryGuideCVisible);
    View.SetGridTransparency(GridTransparency);
    View.SetModelTransparency(ModelTransparency);
    View.SetMachineTransparency(MachineTransparency);
    View.SetToolTransparency(ToolTransparency);
}
