/*
 * Compares tool records field by field and reaches the twenty free parameters through the
 * NGCToolParamMembers table, so a parameter number turns into a member by way of NGCToolParamSlot.
 */
#include "osNGCToolInfo.h"

bool TNGCToolInfo::IsEqualTo(const TNGCToolInfo& Other) const {
    if (ToolID != Other.ToolID || SlotID != Other.SlotID || Diameter != Other.Diameter ||
        OffsetX != Other.OffsetX || OffsetY != Other.OffsetY || OffsetZ != Other.OffsetZ ||
        ToolType != Other.ToolType || Description != Other.Description ||
        ModifiedFields != Other.ModifiedFields)
        return false;
    for (TNGCToolParamMember m : NGCToolParamMembers)
        if (this->*m != Other.*m)
            return false;
    return true;
}

double TNGCToolInfo::ToolParam(int Number) const {
    const int slot = NGCToolParamSlot(Number);
    // A bad number such as 11 gives slot -1 and reads 0.0; number 55 gives slot 14, ToolParam55.
    return slot < 0 ? 0.0 : this->*NGCToolParamMembers[slot];
}

void TNGCToolInfo::SetToolParamField(int Number, double Value) {
    const int slot = NGCToolParamSlot(Number);
    if (slot >= 0)
        this->*NGCToolParamMembers[slot] = Value;
}
