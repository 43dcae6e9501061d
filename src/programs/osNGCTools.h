#pragma once
// The machine's tool table: up to 9999 records with tool number, changer slot,
// diameter, offsets, type, twenty free parameters and a description. Kept in
// "zelvanecnc1.ctf" (with a backup copy) and exchanged with the compiler as a
// tab-separated table ("board.tol").
#include "osIMemento.h"
#include "osNGCToolInfo.h"
#include <cstdint>
#include <QString>
#include <vector>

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
    // The compiler's tool table: the first column carries slots when UseSlotID, else
    // tool numbers; the first row names the tool in the spindle (LoadedTool) with 0.
    bool ExportValuesToFile(const QString& FileName, int32_t LoadedTool, bool UseSlotID) const;
    // Reads back a table of that form after a job, UseSlotID as it was exported. A tool's
    // slot changes only where the compiler moved the tool away from the slot it went out
    // with (a tool change); tool numbers and the spindle row never become slots. Tools
    // the program defined are added unless IgnoreNewTools.
    bool ImportValuesFromFile(const QString& FileName, bool IgnoreNewTools, bool UseSlotID);

private:
    bool Valid(int32_t Index) const { return Index >= 0 && Index < Count(); }
    void SetDouble(int32_t Index, double TNGCToolInfo::*Field, TNGCToolInfoField Member, double Value);

    QString FBackupPath;
    std::vector<TNGCToolInfo> FInfos;
};

#undef ZC_NGC_TOOL_PARAM
