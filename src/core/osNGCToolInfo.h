#pragma once
// One record of the machine's tool table. It sits in the core because the 3D view draws
// the tool from it and the view is a lower folder than the tools library.
#include <cstdint>
#include <QString>

enum TNGCToolType : uint8_t {
    ngctty_Generic,
    ngctty_FlatEndMill,
    ngctty_BallNoseEndMill,
    ngctty_Drill,
    ngctty_Probe,
    ngctty_Saw,
    ngctty_Plasma,
    ngctty_DragKnife,
    ngctty_Lathe,
    ngctty_Laser,
    ngctty_Waterjet
};

enum TNGCToolSortMode { ngctsm_ToolID, ngctsm_SlotID, ngctsm_ToolType, ngctsm_Diameter, ngctsm_OffsetZ };

enum TNGCToolInfoField {
    ngctif_ToolID,
    ngctif_SlotID,
    ngctif_Diameter,
    ngctif_OffsetX,
    ngctif_OffsetY,
    ngctif_OffsetZ,
    ngctif_ToolType,
    ngctif_ToolParam01,                           // to ngctif_ToolParam10 = ngctif_ToolParam01 + 9
    ngctif_ToolParam51 = ngctif_ToolParam01 + 10, // to ngctif_ToolParam60
    ngctif_Description = ngctif_ToolParam51 + 10
};
static_assert(ngctif_Description == 27);

// A set of TNGCToolInfoField, member n as bit n.
using TNGCToolInfoFields = uint32_t;
constexpr TNGCToolInfoFields NGCToolField(TNGCToolInfoField f) {
    return TNGCToolInfoFields(1) << unsigned(f);
}

// The free parameters are numbered 1 to 10 and 51 to 60.
constexpr bool IsNGCToolParamNumber(int Number) {
    return (Number >= 1 && Number <= 10) || (Number >= 51 && Number <= 60);
}

struct TNGCToolInfo {
    int32_t ToolID = 0;
    int32_t SlotID = 0;
    double Diameter = 0.0;
    double OffsetX = 0.0;
    double OffsetY = 0.0;
    double OffsetZ = 0.0;
    TNGCToolType ToolType = ngctty_Generic;
    double ToolParam01 = 0, ToolParam02 = 0, ToolParam03 = 0, ToolParam04 = 0, ToolParam05 = 0,
           ToolParam06 = 0, ToolParam07 = 0, ToolParam08 = 0, ToolParam09 = 0, ToolParam10 = 0;
    double ToolParam51 = 0, ToolParam52 = 0, ToolParam53 = 0, ToolParam54 = 0, ToolParam55 = 0,
           ToolParam56 = 0, ToolParam57 = 0, ToolParam58 = 0, ToolParam59 = 0, ToolParam60 = 0;
    QString Description;
    TNGCToolInfoFields ModifiedFields = 0;

    void Init() { *this = TNGCToolInfo(); }
    void Assign(const TNGCToolInfo& Source) { *this = Source; }
    // Every field, ModifiedFields included; doubles by plain equality (NaN never equal).
    bool IsEqualTo(const TNGCToolInfo& Other) const;
    // The free parameter Number (1..10, 51..60); the field of a bad number is 0.0 / ignored.
    double ToolParam(int Number) const;
    void SetToolParamField(int Number, double Value);
};
using PNGCToolInfo = TNGCToolInfo*;

// The free parameters in order 01..10, 51..60, as members.
using TNGCToolParamMember = double TNGCToolInfo::*;
inline constexpr TNGCToolParamMember NGCToolParamMembers[20] = {
    &TNGCToolInfo::ToolParam01, &TNGCToolInfo::ToolParam02, &TNGCToolInfo::ToolParam03,
    &TNGCToolInfo::ToolParam04, &TNGCToolInfo::ToolParam05, &TNGCToolInfo::ToolParam06,
    &TNGCToolInfo::ToolParam07, &TNGCToolInfo::ToolParam08, &TNGCToolInfo::ToolParam09,
    &TNGCToolInfo::ToolParam10, &TNGCToolInfo::ToolParam51, &TNGCToolInfo::ToolParam52,
    &TNGCToolInfo::ToolParam53, &TNGCToolInfo::ToolParam54, &TNGCToolInfo::ToolParam55,
    &TNGCToolInfo::ToolParam56, &TNGCToolInfo::ToolParam57, &TNGCToolInfo::ToolParam58,
    &TNGCToolInfo::ToolParam59, &TNGCToolInfo::ToolParam60};

// Slot in NGCToolParamMembers of a parameter number; -1 for a bad number.
constexpr int NGCToolParamSlot(int Number) {
    if (Number >= 1 && Number <= 10)
        return Number - 1;
    if (Number >= 51 && Number <= 60)
        return Number - 41;
    return -1;
}
