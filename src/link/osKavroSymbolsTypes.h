#pragma once
// Value and description types of the board's symbols, the value carrier
// TJzwVariant with its conversions, and the hexadecimal text helpers.

#include <cstdint>
#include <QString>
#include <vector>

enum TJzwSymbolType { symtp_Flag, symtp_Byte, symtp_Word, symtp_Long, symtp_Single, symtp_Double };
enum TJzwSymbolGroup {
    symgr_Const,
    symgr_System,
    symgr_Global,
    symgr_ArrSys,
    symgr_ArrGbl,
    symgr_Static,
    symgr_Index,
    symgr_Timer,
    symgr_InputOutput,
    symgr_Parameter,
    symgr_Command
};
enum TJzwSymbolAccess { symac_Read, symac_Write, symac_ReadWrite };

using JZW_BYTE_DynArray = std::vector<int8_t>;
using JZW_WORD_DynArray = std::vector<int16_t>;
using JZW_LONG_DynArray = std::vector<int32_t>;
using JZW_SINGLE_DynArray = std::vector<float>;
using JZW_DOUBLE_DynArray = std::vector<double>;

inline bool IsArrayGroup(TJzwSymbolGroup Group) {
    return Group == symgr_ArrSys || Group == symgr_ArrGbl;
}
// Bytes of one element on the wire.
int SymbolTypeWidth(TJzwSymbolType Type);

struct TJzwSymbolInfo {
    QString HexAddress;
    QString HexMask;
    QString HexType;
    QString HexTypeMultiple;
    uint32_t DataAddress = 0;
    uint32_t DataMask = 0;
    uint32_t DataItems = 0;
    TJzwSymbolType DataType = symtp_Flag;
    TJzwSymbolGroup DataGroup = symgr_System;
    TJzwSymbolAccess DataAccess = symac_ReadWrite;

    void Init() { *this = TJzwSymbolInfo(); }
};

struct TJzwSymbolData {
    QString Symbol;
    TJzwSymbolInfo Info;
    void Init() {
        Symbol.clear();
        Info.Init();
    }
};

struct TJzwReferenceSymbols {
    QString Base;
    QString First;
    QString Second;
    void Init() { *this = TJzwReferenceSymbols(); }
};

struct TJzwVariant {
    bool F = false;
    int8_t B = 0;
    int16_t W = 0;
    int32_t L = 0;
    float S = 0;
    double D = 0;
    JZW_BYTE_DynArray A_B;
    JZW_WORD_DynArray A_W;
    JZW_LONG_DynArray A_L;
    JZW_SINGLE_DynArray A_S;
    JZW_DOUBLE_DynArray A_D;
    bool HasData = false;
    TJzwSymbolType SymbolType = symtp_Long;
    TJzwSymbolGroup SymbolGroup = symgr_Const;

    void Init() { *this = TJzwVariant(); }

    // The value as the target type (see the conversion rules in the .cpp); false
    // without data, and for arrays also when the variant holds a flag or no element.
    bool Normalized(bool& Value) const;
    bool Normalized(int8_t& Value) const;
    bool Normalized(int16_t& Value) const;
    bool Normalized(int32_t& Value) const;
    bool Normalized(float& Value) const;
    bool Normalized(double& Value) const;
    bool Normalized(JZW_BYTE_DynArray& Value) const;
    bool Normalized(JZW_WORD_DynArray& Value) const;
    bool Normalized(JZW_LONG_DynArray& Value) const;
    bool Normalized(JZW_SINGLE_DynArray& Value) const;
    bool Normalized(JZW_DOUBLE_DynArray& Value) const;

    // Number of elements of the array field chosen by SymbolType (0 for a flag).
    size_t ArrayLength() const;
};

// Hexadecimal text, upper case, most significant digit first.
QString ByteToHex(uint8_t Value);
QString WordToHex(uint16_t Value);
QString LongToHex(uint32_t Value);
QString BoolToHex(bool Value);
QString SingleToHex(float Value);
QString DoubleToHex(double Value);
// 8 digits to a single, 16 to a double; any other length (or a bad digit) gives
// the not-a-number patterns FFC00000 and FFF8000000000000.
float HexToSingle(QStringView Hex);
double HexToDouble(QStringView Hex);
// Strict: every character an upper- or lower-case hexadecimal digit, 1 to 16 of them.
bool TryHexToUInt64(QStringView Hex, uint64_t& Value);
