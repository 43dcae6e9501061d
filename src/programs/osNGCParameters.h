#pragma once
// The numbered G-code parameters of the machine (100..499 and 4000..7999) with the
// catalogue of system parameters. Kept in "zelvanecnc1.cpf" (with a backup copy)
// and exchanged with the compiler as "board.par" lines "%d %.6f".
#include "osIMemento.h"
#include "osNGCParametersTypes.h"

class TNGCParameters {
public:
    TNGCParameters();

    QString BackupPath() const { return FBackupPath; }
    void SetBackupPath(const QString& Value) { FBackupPath = Value; }
    int32_t Count() const { return 8000; }
    TUnitsMode UnitsMode() const;
    const TNGCParametersInfo& ParametersInfo() const { return FParametersInfo; }

    static bool IsValidNumber(int32_t Index);

    void ResetToDefaults();
    void Assign(const TNGCParameters& Source);
    TNGCParameters* Clone() const;
    bool IsEqualTo(const TNGCParameters& NGCParameters) const;

    double GetValue(int32_t Index) const;
    void SetValue(int32_t ID, double Value);
    TNGCParameterState GetState(int32_t Index) const;
    void SetState(int32_t ID, TNGCParameterState Value);
    TUnitsDataType GetUnits(int32_t Index) const;
    void SetUnits(int32_t ID, TUnitsDataType Value);
    QString GetDescription(int32_t Index) const;
    void SetDescription(int32_t ID, const QString& Value);
    bool IsMandatory(int32_t Index) const;
    bool IsReadOnly(int32_t Index) const;

    // The silent abort for an axis outside 1..6 or an active system outside 1..9.
    int32_t GetCoordSystemIndex(int32_t AxisNumber) const;
    double GetCoordSystem(int32_t AxisNumber) const;
    int32_t GetG92OffsetIndex(int32_t AxisNumber) const;
    double GetG92Offset(int32_t AxisNumber) const;
    static QString GetWCSName(int32_t Index);

    bool LoadFromFile(const QString& FileName);
    bool SaveToFile(const QString& FileName);
    bool LoadFromMemento(const IMementoPtr& Memento);
    bool SaveToMemento(const IMementoPtr& Memento) const;
    bool ExportValuesToFile(const QString& FileName);
    bool ImportValuesFromFile(const QString& FileName);

private:
    void InitParametersInfo();
    const TNGCParameterInfo* GetParameterInfo(int32_t ID) const { return FParametersInfo.Find(uint32_t(ID)); }
    void HoldCoordSystemNumber();
    void ClearVolatile();

    QString FBackupPath;
    TNGCParameterDynArray FParameters;
    TNGCParametersInfo FParametersInfo;
};
