#pragma once
// Catalogue of the numbered system parameters (5001..5804): unit kinds, flags
// and defaults. Descriptions live with the operator program (translated there).
// Self-contained: only <cstdint> and <cmath>.

#include <cmath>
#include <cstdint>

namespace zcparams {

// Same order as the program's unit kinds.
enum Units : uint8_t { Space = 0, Angle = 1, Speed = 2, Dummy = 3 };

struct Info {
    int32_t id;
    Units units;
    bool mandatory;
    bool readOnly;
    double defaultValue;
};

namespace detail {
// Unit patterns of a range row.
enum Pattern : uint8_t {
    PSpace,
    PAngle,
    PSpeed,
    PDummy,
    PAxis /* X-Z space, A-C angle */,
    PToolOffset /* X-A space, B-C angle */
};
struct Row {
    int32_t first, last;
    Pattern pattern;
    bool mandatory, readOnly;
    double def;
};
constexpr double kNaN = __builtin_nan("");
constexpr Row kRows[] = {
    {5001, 5006, PAxis, true, false, 0},       {5081, 5086, PAxis, true, false, 0},
    {5091, 5096, PAxis, true, false, 0},       {5100, 5100, PDummy, false, true, 0},
    {5101, 5101, PDummy, true, true, 80},      {5102, 5102, PDummy, true, true, 17},
    {5103, 5103, PDummy, true, true, 90},      {5104, 5104, PDummy, true, true, 91.1},
    {5105, 5105, PDummy, true, true, 94},      {5106, 5106, PDummy, true, true, 21},
    {5107, 5107, PDummy, true, true, 40},      {5108, 5108, PDummy, true, true, 49},
    {5109, 5109, PDummy, false, true, 0},      {5110, 5110, PDummy, true, true, 98},
    {5111, 5111, PDummy, true, true, 50},      {5112, 5112, PDummy, true, true, 54},
    {5113, 5113, PDummy, true, true, 64},      {5114, 5115, PDummy, false, true, 0},
    {5116, 5116, PDummy, true, true, 69},      {5117, 5117, PDummy, true, true, 15},
    {5120, 5121, PDummy, true, true, kNaN},    {5127, 5129, PDummy, true, true, kNaN},
    {5130, 5130, PSpeed, true, true, 300},     {5131, 5131, PDummy, true, true, 3000},
    {5132, 5133, PDummy, true, true, 0},       {5134, 5135, PDummy, false, true, 0},
    {5136, 5137, PDummy, true, true, 1},       {5138, 5138, PSpeed, true, true, 0},
    {5139, 5139, PDummy, true, true, 0},       {5140, 5140, PSpace, true, true, 0.02},
    {5141, 5141, PSpace, true, true, 0.001},   {5148, 5149, PDummy, false, true, 0},
    {5150, 5150, PDummy, false, true, 0},      {5151, 5151, PDummy, true, true, 5},
    {5152, 5152, PDummy, false, true, 0},      {5153, 5154, PDummy, true, true, 9},
    {5155, 5155, PDummy, true, true, 50},      {5156, 5156, PDummy, true, true, 51},
    {5161, 5166, PAxis, true, false, 0},       {5181, 5186, PAxis, true, false, 0},
    {5201, 5206, PAxis, false, true, 0},       {5210, 5210, PDummy, false, true, 0},
    {5211, 5216, PAxis, true, false, 0},       {5220, 5220, PDummy, true, true, 1},
    {5221, 5226, PAxis, true, false, 0},       {5241, 5246, PAxis, true, false, 0},
    {5261, 5266, PAxis, true, false, 0},       {5281, 5286, PAxis, true, false, 0},
    {5301, 5306, PAxis, true, false, 0},       {5321, 5326, PAxis, true, false, 0},
    {5341, 5346, PAxis, true, false, 0},       {5361, 5366, PAxis, true, false, 0},
    {5381, 5386, PAxis, true, false, 0},       {5400, 5400, PDummy, false, true, 0},
    {5401, 5406, PToolOffset, false, true, 0}, {5410, 5410, PSpace, false, true, 0},
    {5411, 5411, PDummy, false, true, 0},      {5412, 5414, PSpace, false, true, 0},
    {5420, 5425, PAxis, true, true, 0},        {5426, 5427, PDummy, true, true, 0},
    {5501, 5503, PDummy, true, true, 1},       {5504, 5506, PSpace, true, true, 0},
    {5510, 5510, PDummy, true, true, 17},      {5511, 5513, PDummy, true, true, 0},
    {5514, 5516, PSpace, true, true, 0},       {5700, 5700, PDummy, false, true, 0},
    {5701, 5706, PAxis, false, true, 0},       {5711, 5716, PAxis, false, true, 0},
    {5720, 5722, PDummy, false, true, 0},      {5730, 5755, PDummy, false, true, 0},
    {5800, 5804, PDummy, false, true, 0},
};
} // namespace detail

// The catalogue entry of a number; false when the number has none.
constexpr bool Find(int32_t id, Info& out) {
    for (const auto& r : detail::kRows) {
        if (id < r.first || id > r.last)
            continue;
        const int axis = (id - r.first) % 6; // 0 X ... 5 C for the axis rows
        Units u = Dummy;
        switch (r.pattern) {
        case detail::PSpace:
            u = Space;
            break;
        case detail::PAngle:
            u = Angle;
            break;
        case detail::PSpeed:
            u = Speed;
            break;
        case detail::PDummy:
            u = Dummy;
            break;
        case detail::PAxis:
            u = axis < 3 ? Space : Angle;
            break;
        case detail::PToolOffset:
            u = axis < 4 ? Space : Angle;
            break;
        }
        out = Info{id, u, r.mandatory, r.readOnly, r.def};
        return true;
    }
    return false;
}

// The numbers the compiler reads and writes. Ranges name their first entry
// (X, or the first of the list); the others follow in order.
enum Number : int32_t {
    CurrentPosition = 5001,  // 5001..5006, work coordinates
    RestartPosition = 5081,  // 5081..5086, machine position when restarting
    LastStopPosition = 5091, // 5091..5096, machine position where a stopped job ended
    ModalMotion = 5101,      // group 1 (G0 ... G89, times one: 80 = G80)
    ModalPlane = 5102,       // 17 / 18 / 19
    ModalDistance = 5103,    // 90 / 91
    ModalArcDistance = 5104, // 90.1 / 91.1
    ModalFeedMode = 5105,    // 93 / 94
    ModalUnits = 5106,       // 20 / 21
    ModalCutter = 5107,      // 40
    ModalToolLength = 5108,  // 43, 43.1, 43.2, 49
    ModalRetract = 5110,     // 98 / 99
    ModalWorkSystem = 5112,  // 54 ... 59.3
    ModalPathControl = 5113, // 61, 61.1, 64
    Jerk = 5127,
    MaxAcceleration = 5128,
    MaxDeceleration = 5129,
    Feed = 5130,         // the programmed feed (mm/min)
    SpindleSpeed = 5131, // S
    SelectedTool = 5132, // T
    SelectedSlot = 5133,
    CurrentTool = 5134, // the tool in the spindle
    CurrentSlot = 5135,
    FeedOverrideMode = 5136,     // M50 P
    SpindleOverrideMode = 5137,  // M51 P
    TraverseRate = 5138,         // G103 P (0: the maximum)
    UserToolChange = 5139,       // 1 between M107 and M108
    PathTolerance = 5140,        // G64 P
    PointsThreshold = 5141,      // G64 Q
    ModalMacroCalls = 5148,      // calls made by G66 since it was given
    InMacroFile = 5149,          // 1 while a macro file runs
    ModalStop = 5150,            // M0, M2, M30, M47, M60
    ModalSpindle = 5151,         // M3 / M4 / M5
    ModalToolChange = 5152,      // M6, M106
    ModalMist = 5153,            // M7 / M9
    ModalFlood = 5154,           // M8 / M9
    ModalFeedOverride = 5155,    // M48 / M49 / M50
    ModalSpindleOverride = 5156, // M48 / M49 / M51
    G28Position = 5161,          // 5161..5166
    G30Position = 5181,          // 5181..5186
    G52Offset = 5201,            // 5201..5206
    G92State = 5210,             // 1 while the G92 offsets apply
    G92Offset = 5211,            // 5211..5216
    WorkSystem = 5220,           // 1..9
    ToolId = 5400,               // the tool in the spindle, from the table
    ToolOffset = 5401,           // 5401..5406
    ToolDiameter = 5410,
    ToolType = 5411,
    ToolParameter = 5412,    // 5412..5414
    ToolCompensation = 5420, // 5420..5425, the active tool length offsets
    ToolCompensationId = 5426,
    ToolCompensationType = 5427,
    ProbeState = 5700,
    ProbedWork = 5701,    // 5701..5706
    ProbedMachine = 5711, // 5711..5716
    InputValue = 5720,    // M66 / M67
    WindowValue = 5721,   // M109 / M120
    InputStatus = 5722,
    WindowValues = 5730,     // 5730..5739
    InputGroupValues = 5740, // 5740..5755
    ModalMacroMotion = 5800,
};

// Numbers a program and the parameter files may use (besides the locals 1..33).
constexpr bool IsValidNumber(int32_t id) {
    return (id >= 100 && id <= 499) || (id >= 4000 && id <= 7999);
}

// Number of the entry of axis (1..6) in work coordinate system k (1..9).
constexpr int32_t CoordSystemIndex(int k, int axis) {
    return WorkSystem - 20 + 20 * k + axis;
}

} // namespace zcparams
