/*
 * Compares parameter records, keeps the catalogue of system parameters in a hash map keyed by
 * number, and builds the translated description of each system parameter number from a table of
 * number ranges. A number is found by a linear scan of that table. The row's fill mode then
 * decides how the number enters the text: as an axis letter after translation, as a count before
 * translation, or by appending an untranslated group suffix. The same table, cut down to ranges
 * and read-only flags, is handed out as one static vector.
 */
#include "osNGCParametersTypes.h"
#include "osTranslate.h"
#include <algorithm>
#include <cmath>

// State, units and description must match exactly before the values are compared at all.
bool TNGCParameter::IsEqualTo(const TNGCParameter& Other) const {
    if (State != Other.State || Units != Other.Units || Description != Other.Description)
        return false;
    // NaN never equals itself under ==, so two NaN values count as equal here, and a NaN against
    // any number counts as different.
    if (std::isnan(Value) || std::isnan(Other.Value))
        return std::isnan(Value) && std::isnan(Other.Value);
    // The tolerance is relative to the smaller magnitude, with an absolute floor. 1e6 against 1e6
    // + 1e-7 gives a tolerance of 1e-6 and compares equal. 0 against 1e-13 falls under the floor
    // of 1e-12 and also compares equal.
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(Value), std::fabs(Other.Value)));
    return std::fabs(Value - Other.Value) <= tolerance;
}

void TNGCParametersInfo::AddItem(bool IsMandatory, bool IsReadOnly, TUnitsDataType Units, uint32_t ID,
                                 double DefaultValue, const QString& Description) {
    // The first entry for a number wins; a later call with the same number changes nothing, not
    // even the description.
    if (FBucket.count(ID))
        return;
    TNGCParameterInfo info;
    info.ID = ID;
    info.IsReadOnly = IsReadOnly;
    info.IsMandatory = IsMandatory;
    info.Units = Units;
    info.DefaultValue = DefaultValue;
    info.Description = Description;
    FBucket.emplace(ID, info);
}

// AData is written only on a hit, so on a miss the caller's record keeps whatever it held.
bool TNGCParametersInfo::Find(uint32_t AItem, TNGCParameterInfo& AData) const {
    const TNGCParameterInfo* info = Find(AItem);
    if (info)
        AData = *info;
    return info != nullptr;
}

// Pointers to unordered_map elements survive rehashing, so the result stays valid while the entry
// exists.
const TNGCParameterInfo* TNGCParametersInfo::Find(uint32_t AItem) const {
    const auto it = FBucket.find(AItem);
    return it == FBucket.end() ? nullptr : &it->second;
}

// The map iterates in no defined order, so the numbers are sorted ascending to give callers a
// stable sequence.
std::vector<uint32_t> TNGCParametersInfo::Numbers() const {
    std::vector<uint32_t> numbers;
    numbers.reserve(FBucket.size());
    for (const auto& entry : FBucket)
        numbers.push_back(entry.first);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

namespace {

// How the number fills a description.
enum TFill {
    fNone,   // the text as it is
    fAxis,   // "%s" takes the axis letter Base + (ID - First)
    fNumber, // "%d" takes Base + (ID - First), put in before translation
    fSuffix, // the text followed by the group's suffix (untranslated)
    // Puts Base itself into "%d", translates, then appends the separately translated note about
    // #5721; only the row of 5730 uses it.
    fFirstReturn
};

// One inclusive range First..Last sharing a read-only flag, a fill mode, the Base that the offset
// from First is added to, and the English text.
struct TRow {
    int32_t First, Last;
    bool ReadOnly;
    TFill Fill;
    int Base;
    const char* Text;
};

// Rows are ascending and do not overlap, so each number finds at most one row. Numbers in the
// gaps, such as 5007..5080, find none and get an empty description.
constexpr TRow kRows[] = {
    {5001, 5006, false, fAxis, 0, "Current TCP position %s"},
    {5081, 5086, false, fAxis, 0, "Current TCP position when restarting %s"},
    {5091, 5096, false, fAxis, 0, "Last stop TCP position %s"},
    {5100, 5100, true, fNone, 0, "Active G-codes: Sequence number"},
    {5101, 5117, true, fSuffix, 0, "Active G-codes - group"},
    {5120, 5120, true, fNone, 0, "Interpolated/Grouped axes mask"},
    {5121, 5121, true, fNone, 0,
     "Locked axes mask (cannot be moved nor by the interpolator nor commands like Jog/Homing)"},
    {5127, 5127, true, fNone, 0, "Active jerk %"},
    {5128, 5128, true, fNone, 0, "Active max acceleration"},
    {5129, 5129, true, fNone, 0, "Active max deceleration"},
    {5130, 5130, true, fNone, 0, "Active feed rate (F)"},
    {5131, 5131, true, fNone, 0, "Active spindle speed (S)"},
    {5132, 5132, true, fNone, 0, "Selected tool (T)"},
    {5133, 5133, true, fNone, 0, "Selected slot"},
    {5134, 5134, true, fNone, 0, "Current tool"},
    {5135, 5135, true, fNone, 0, "Current slot"},
    {5136, 5136, true, fNone, 0, "Active feed rate override mode, P argument of M50"},
    {5137, 5137, true, fNone, 0, "Active spindle speed override mode, P argument of M51"},
    {5138, 5138, true, fNone, 0,
     "Active traverse rate: target speed during G0 commands. 0 = use the max.possible speed"},
    {5139, 5139, true, fNone, 0,
     "Active user tool change procedure: 1 = procedure active (Between M107 and M108)"},
    {5140, 5140, true, fNone, 0, "Tolerance set with G64 P"},
    {5141, 5141, true, fNone, 0, "Points removal threshold set with G64 Q"},
    {5148, 5148, true, fNone, 0,
     "While a modal macro is active it stores how many times a modal macro (G66) has been called"},
    {5149, 5149, true, fNone, 0,
     "Executing external file: set to 1 if compiler is executing a sub-program file"},
    {5150, 5156, true, fSuffix, 0, "Active M-codes:"},
    {5161, 5166, false, fAxis, 0, "G28.1 position %s"},
    {5181, 5186, false, fAxis, 0, "G30.1 position %s"},
    {5201, 5206, true, fAxis, 0, "G52 offset %s"},
    {5210, 5210, true, fNone, 0, "G92 state"},
    {5211, 5216, false, fAxis, 0, "G92 offset %s"},
    {5220, 5220, true, fNone, 0, "Coordinate system number"},
    {5221, 5226, false, fAxis, 0, "Coordinate system 1 %s"},
    {5241, 5246, false, fAxis, 0, "Coordinate system 2 %s"},
    {5261, 5266, false, fAxis, 0, "Coordinate system 3 %s"},
    {5281, 5286, false, fAxis, 0, "Coordinate system 4 %s"},
    {5301, 5306, false, fAxis, 0, "Coordinate system 5 %s"},
    {5321, 5326, false, fAxis, 0, "Coordinate system 6 %s"},
    {5341, 5346, false, fAxis, 0, "Coordinate system 7 %s"},
    {5361, 5366, false, fAxis, 0, "Coordinate system 8 %s"},
    {5381, 5386, false, fAxis, 0, "Coordinate system 9 %s"},
    {5400, 5400, true, fNone, 0, "Current tool id"},
    {5401, 5406, true, fAxis, 0, "Current tool offset %s"},
    {5410, 5410, true, fNone, 0, "Current tool diameter"},
    {5411, 5411, true, fNone, 0, "Current tool type"},
    {5412, 5414, true, fNumber, 1, "Current tool parameter %d"},
    {5420, 5425, true, fAxis, 0,
     "Tool compensation offset %s (Set using G43, G43.1, G43.2, G43.4, G43.7, G49)"},
    {5426, 5426, true, fNone, 0,
     "The id of the tool used for tool compensation (G43, G43.1, G43.2, G43.4, G43.7)"},
    {5427, 5427, true, fNone, 0, "Tool type used for compensation"},
    {5501, 5503, true, fAxis, 0, "G51 scaling factor %s"},
    {5504, 5506, true, fAxis, 0, "G51 offset %s"},
    {5510, 5510, true, fNone, 0, "G68 rotation plane"},
    {5511, 5511, true, fNone, 0, "G68 rotation XY"},
    {5512, 5512, true, fNone, 0, "G68 rotation XZ"},
    {5513, 5513, true, fNone, 0, "G68 rotation YZ"},
    {5514, 5516, true, fAxis, 0, "G68 offset %s"},
    {5700, 5700, true, fNone, 0, "Probe state at the end of a G38.X"},
    {5701, 5706, true, fAxis, 0,
     "Probed position %s loaded at the end of a G38.X with respect to the active WCS"},
    {5711, 5716, true, fAxis, 0,
     "Probed position %s loaded at the end of a G38.X with respect to machine coordinates"},
    {5720, 5720, true, fNone, 0, "Return value for M66"},
    {5721, 5721, true, fNone, 0, "Return value for M109 and M120"},
    {5722, 5722, true, fNone, 0, "Status of the last M66 (0 -> Success, 1-> Failure)"},
    {5730, 5730, true, fFirstReturn, 1,
     "Return value %d for M109 and M120 (Set using G10 L100 P<parameter> V<value>), "},
    {5731, 5739, true, fNumber, 2,
     "Return value %d for M109 and M120 (Set using G10 L100 P<parameter> V<value>)"},
    {5740, 5755, true, fNumber, 1, "Return value %d for M166 and M167"},
    {5800, 5800, true, fNone, 0, "The motion mode used when G66 is enabled (0 -> G0; 1 -> G1)"},
    {5801, 5801, true, fNone, 0, "Rotary axis modulus used for the rollover"},
    {5802, 5804, true, fAxis, 3, "Axis %s rotary mode"},
};

// Every number of the two fSuffix ranges has a case here, and any other number gets an empty
// suffix.
const char* GroupSuffix(int32_t id) {
    switch (id) {
    case 5101:
        return " 01: G0, G1, G2, G3, G38.X, G73, G80, G81, G82, G83, G84, G85, G86, G87, G88, G89";
    case 5102:
        return " 02: G17, G18, G19";
    case 5103:
        return " 03: G90, G91";
    case 5104:
        return " 04: G90.1, G91.1";
    case 5105:
        return " 05: G93, G94";
    case 5106:
        return " 06: G20, G21";
    case 5107:
        return " 07: G40, G41, G41.1, G42, G42.1";
    case 5108:
        return " 08: G43, G43.1, G43.2, G43.4, G43.7, G49";
    case 5109:
        return " 09:";
    case 5110:
        return " 10: G98, G99";
    case 5111:
        return " 11: G50, G51";
    case 5112:
        return " 12: G54, G55, G56, G57, G58, G59, G59.1, G59.2, G59.3";
    case 5113:
        return " 13: G61, G61.1, G64";
    case 5114:
        return " 14:";
    case 5115:
        return " 15:";
    case 5116:
        return " 16: G68, G69";
    case 5117:
        return " 17: G15, G16";
    case 5150:
        return " M0, M2, M30, M47, M60";
    case 5151:
        return " M3, M4, M5";
    case 5152:
        return " M6, M106";
    case 5153:
        return " M7, M9";
    case 5154:
        return " M8, M9";
    case 5155:
        return " M48, M49, M50";
    case 5156:
        return " M48, M49, M51";
    default:
        return "";
    }
}

// Scans the whole table for each lookup; returns null when the number falls in no range.
const TRow* FindRow(int32_t id) {
    for (const TRow& r : kRows)
        if (id >= r.First && id <= r.Last)
            return &r;
    return nullptr;
}

} // namespace

// Built on the first call and kept for the program's life. C++ initialises a local static once,
// even under concurrent first calls, so the returned reference stays valid.
const std::vector<TNGCParameterDescriptionRow>& NGCParameterDescriptionRows() {
    static const std::vector<TNGCParameterDescriptionRow> rows = [] {
        std::vector<TNGCParameterDescriptionRow> out;
        for (const TRow& r : kRows)
            out.push_back({r.First, r.Last, r.ReadOnly});
        return out;
    }();
    return rows;
}

// Only 6060 has a text; every other number, including every system parameter, gets an empty
// string.
QString NGCProgramParameterDescription(int32_t ID) {
    // The installer sets it in the parameters library; the page it serves opens only where
    // the board uses slots.
    if (ID == 6060)
        return ZTr("Tool changer slots: the number of slots ATC SETUP shows (ATC SETUP needs the board "
                   "settings \"Tool Change Type\" and \"Enable Slot ID\")");
    return QString();
}

QString NGCParameterDescription(int32_t ID) {
    const TRow* r = FindRow(ID);
    if (!r)
        return QString();
    // Axis letters are indexed by Base + offset modulo 6. For 5003 the offset is 2, which gives Z;
    // for 5802..5804 the Base of 3 gives A, B and C.
    static const char kAxes[] = "XYZABC";
    const int offset = ID - r->First;
    switch (r->Fill) {
    case fNone:
        return ZTr(r->Text);
    case fAxis:
        // The text is translated with "%s" still in it, so one translation serves every axis of
        // the range, and the letter goes in afterwards.
        return ZTr(r->Text).replace(QLatin1String("%s"), QString(QLatin1Char(kAxes[(r->Base + offset) % 6])));
    case fNumber:
        // Here the number replaces "%d" before translation, so each number is its own translation
        // key. 5412 gives "Current tool parameter 1", and 5731 with Base 2 gives "Return value 2
        // ...".
        return ZTr(
            QString::fromLatin1(r->Text).replace(QLatin1String("%d"), QString::number(r->Base + offset)));
    case fSuffix:
        // 5102 gives the translated "Active G-codes - group" followed by " 02: G17, G18, G19".
        return ZTr(r->Text) + QString::fromLatin1(GroupSuffix(ID));
    case fFirstReturn:
        // 5730 reads "Return value 1 for M109 and M120 ...". Its text ends in a comma and space so
        // that the translated note can follow it.
        return ZTr(QString::fromLatin1(r->Text).replace(QLatin1String("%d"), QString::number(r->Base))) +
               ZTr("same value of #5721");
    }
    return QString();
}
