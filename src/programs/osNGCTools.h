#pragma once
// The machine's tool table: up to 9999 records with tool number, changer slot,
// diameter, offsets, type, twenty free parameters and a description. Kept in
// "zelvanecnc1.ctf" (with a backup copy) and exchanged with the compiler as a
// tab-separated table ("board.tol").
#include "osIMemento.h"
#include <cstdint>
#include <QString>
#include <vector>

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

// The named accessors of the free parameters (GetToolParam01 ... SetToolParam60).
#define ZC_NGC_TOOL_PARAM(NN)                                                                                \
    double GetToolParam##NN(int32_t Index) const {                                                           \
        return GetToolParam(Index, 1##NN - 100);                                                             \
    }                                                                                                        \
    void SetToolParam##NN(int32_t Index, double Value) {                                                     \
        SetToolParam(Index, 1##NN - 100, Value);                                                             \
    }

class TNGCTools {
public:
    static constexpr int32_t MaxTools = 9999;

    TNGCTools() = default;

    QString BackupPath() const { return FBackupPath; }
    void SetBackupPath(const QString& Value) { FBackupPath = Value; }
    int32_t Count() const { return int32_t(FInfos.size()); }

    void Clear() { FInfos.clear(); }
    void Assign(const TNGCTools& Source);
    TNGCTools* Clone() const;
    bool IsEqualTo(const TNGCTools& NGCTools) const;
    void ClearModifiedFields();
    bool Sort(TNGCToolSortMode Mode);

    int32_t Add() { return Insert(Count()); }
    int32_t Insert(int32_t Index);
    void Delete(int32_t Index);

    int32_t GetToolID(int32_t Index) const;
    int32_t GetSlotID(int32_t Index) const;
    double GetDiameter(int32_t Index) const;
    double GetOffsetX(int32_t Index) const;
    double GetOffsetY(int32_t Index) const;
    double GetOffsetZ(int32_t Index) const;
    double GetToolParam(int32_t Index, int Number) const;
    ZC_NGC_TOOL_PARAM(01)
    ZC_NGC_TOOL_PARAM(02)
    ZC_NGC_TOOL_PARAM(03)
    ZC_NGC_TOOL_PARAM(04)
    ZC_NGC_TOOL_PARAM(05)
    ZC_NGC_TOOL_PARAM(06)
    ZC_NGC_TOOL_PARAM(07)
    ZC_NGC_TOOL_PARAM(08)
    ZC_NGC_TOOL_PARAM(09)
    ZC_NGC_TOOL_PARAM(10)
    ZC_NGC_TOOL_PARAM(51)
    ZC_NGC_TOOL_PARAM(52)
    ZC_NGC_TOOL_PARAM(53)
    ZC_NGC_TOOL_PARAM(54)
    ZC_NGC_TOOL_PARAM(55)
    ZC_NGC_TOOL_PARAM(56)
    ZC_NGC_TOOL_PARAM(57)
    ZC_NGC_TOOL_PARAM(58)
    ZC_NGC_TOOL_PARAM(59)
    ZC_NGC_TOOL_PARAM(60)
    TNGCToolType GetToolType(int32_t Index) const;
    QString GetDescription(int32_t Index) const;
    TNGCToolInfoFields GetModifiedFields(int32_t Index) const;
    TNGCToolInfo GetToolInfo(int32_t Index) const;
    QString GetToolTypeName(int32_t Index) const;
    QString GetToolInfoAsText(int32_t Index, const QString& EOL) const;

    void SetToolID(int32_t Index, int32_t Value);
    void SetSlotID(int32_t Index, int32_t Value);
    void SetDiameter(int32_t Index, double Value);
    void SetOffsetX(int32_t Index, double Value);
    void SetOffsetY(int32_t Index, double Value);
    void SetOffsetZ(int32_t Index, double Value);
    void SetToolParam(int32_t Index, int Number, double Value);
    void SetToolType(int32_t Index, TNGCToolType Value);
    void SetDescription(int32_t Index, const QString& Value);

    int32_t GetToolIndex(int32_t ATool) const;
    int32_t GetSlotIndex(int32_t ASlot) const;
    int32_t GetToolFree() const;
    int32_t GetSlotFree() const;
    static QString GetToolTypeEnumName(TNGCToolType ToolType);

    bool LoadFromFile(const QString& FileName);
    bool SaveToFile(const QString& FileName);
    bool LoadFromMemento(const IMementoPtr& Memento);
    bool SaveToMemento(const IMementoPtr& Memento) const;
    bool ExportValuesToFile(const QString& FileName, int32_t LoadedTool, bool UseSlotID) const;
    bool ImportValuesFromFile(const QString& FileName, bool IgnoreNewTools);

private:
    bool Valid(int32_t Index) const { return Index >= 0 && Index < Count(); }
    void SetDouble(int32_t Index, double TNGCToolInfo::*Field, TNGCToolInfoField Member, double Value);

    QString FBackupPath;
    std::vector<TNGCToolInfo> FInfos;
};

#undef ZC_NGC_TOOL_PARAM
