#pragma once
// Records of the numbered G-code parameters and their catalogue.
#include "osUnitsTypes.h"
#include <cstdint>
#include <QString>
#include <unordered_map>
#include <vector>

enum TNGCParameterState { npstUndefined, npstDefined };

struct TNGCParameter {
    TNGCParameterState State = npstUndefined;
    double Value = 0.0;
    TUnitsDataType Units = udtpDummy;
    QString Description;

    void Init() { *this = TNGCParameter(); }
    // Values equal when both are NaN or within max(1e-12, 1e-12 * smaller magnitude).
    bool IsEqualTo(const TNGCParameter& Other) const;
};
using TNGCParameterDynArray = std::vector<TNGCParameter>;

// One catalogue entry.
struct TNGCParameterInfo {
    uint32_t ID = 0;
    bool IsReadOnly = false;
    bool IsMandatory = false;
    TUnitsDataType Units = udtpDummy;
    double DefaultValue = 0.0;
    QString Description;

    void Init() { *this = TNGCParameterInfo(); }
};

// The catalogue of system parameters, keyed by number.
class TNGCParametersInfo {
public:
    // Adds an entry unless the number is present already.
    void AddItem(bool IsMandatory, bool IsReadOnly, TUnitsDataType Units, uint32_t ID, double DefaultValue,
                 const QString& Description);
    bool Find(uint32_t AItem, TNGCParameterInfo& AData) const;
    const TNGCParameterInfo* Find(uint32_t AItem) const;
    size_t Count() const { return FBucket.size(); }
    std::vector<uint32_t> Numbers() const;

private:
    std::unordered_map<uint32_t, TNGCParameterInfo> FBucket;
};

// The descriptions and read-only flags of the system parameters, one row per range.
// Units, defaults and the mandatory flag come from the compiler's catalogue.
struct TNGCParameterDescriptionRow {
    int32_t First;
    int32_t Last;
    bool IsReadOnly;
};
const std::vector<TNGCParameterDescriptionRow>& NGCParameterDescriptionRows();
// The English source text of a number's description, already translated; empty
// for a number without a row.
QString NGCParameterDescription(int32_t ID);
// The description of a free parameter that the program itself reads (the tool changer's
// slot count), translated; empty for every other number.
QString NGCProgramParameterDescription(int32_t ID);
