#pragma once
// The G and M codes and the words of a block as data: modal group, when a code
// runs within its block, the words it takes and needs, and the errors for
// missing, doubled and unknown words. New codes extend the tables, not a switch.

#include "cnccore_errors.h"

#include <cstddef>
#include <cstdint>

namespace zccore {

// G codes times ten.
enum : int {
    G0 = 0,
    G1 = 10,
    G2 = 20,
    G3 = 30,
    G4 = 40,
    G9 = 90,
    G10 = 100,
    G15 = 150,
    G16 = 160,
    G17 = 170,
    G18 = 180,
    G19 = 190,
    G20 = 200,
    G21 = 210,
    G28 = 280,
    G281 = 281,
    G30 = 300,
    G301 = 301,
    G40 = 400,
    G41 = 410,
    G411 = 411,
    G42 = 420,
    G421 = 421,
    G43 = 430,
    G431 = 431,
    G432 = 432,
    G434 = 434,
    G437 = 437,
    G49 = 490,
    G50 = 500,
    G51 = 510,
    G52 = 520,
    G53 = 530,
    G61 = 610,
    G611 = 611,
    G64 = 640,
    G65 = 650,
    G66 = 660,
    G67 = 670,
    G68 = 680,
    G682 = 682,
    G69 = 690,
    G73 = 730,
    G74 = 740,
    G80 = 800,
    G81 = 810,
    G82 = 820,
    G83 = 830,
    G84 = 840,
    G85 = 850,
    G86 = 860,
    G87 = 870,
    G88 = 880,
    G89 = 890,
    G382 = 382,
    G383 = 383,
    G384 = 384,
    G385 = 385,
    G90 = 900,
    G901 = 901,
    G91 = 910,
    G911 = 911,
    G92 = 920,
    G921 = 921,
    G922 = 922,
    G923 = 923,
    G93 = 930,
    G94 = 940,
    G98 = 980,
    G99 = 990,
    G100 = 1000,
    G101 = 1010,
    G102 = 1020,
    G103 = 1030,
    G104 = 1040
};

enum Group {
    GrNone = -1,
    GrNonModal = 0,
    GrMotion,
    GrPlane,
    GrDistance,
    GrArcDistance,
    GrFeedMode,
    GrUnits,
    GrCutter,
    GrLength,
    GrRetract,
    GrWcs,
    GrPath,
    GrScale,    // G50 / G51
    GrRotation, // G68 / G69
    GrPolar,    // G15 / G16
    // G66 / G67
    GrMacroCall,
    GrCount
};

// When a code runs within its block, in this order.
enum class Step : uint8_t {
    Feed,       // feed mode, F, S, T
    ToolChange, // M6, M61, M106..M108
    Machine,    // spindle, coolant, overrides, THC, axis groups, outputs
    Data,       // run-time data requests
    Dwell,      // G4
    Modal,      // plane, units, G40, tool length, work system, path control, distances,
                // polar, scaling, rotation, G9
    NonModal,   // the non-modal code
    Motion,     // the motion code
    Stop,       // M0, M1, M60
    Call,       // G65, M98, M99, user codes
    End         // M2, M30, M102, M47
};
inline constexpr size_t kStepCount = static_cast<size_t>(Step::End) + 1;

constexpr uint32_t Bit(char c) {
    return 1u << (c - 'A');
}
constexpr uint32_t kAxisBits = Bit('X') | Bit('Y') | Bit('Z') | Bit('A') | Bit('B') | Bit('C');

struct CodeInfo {
    int code;               // G times ten, M as written
    Group group;            // G: its modal group (GrNonModal for group 0); M: GrNone
    Step step;              // when it runs within the block
    uint32_t takes;         // the words it reads
    uint32_t needs;         // the words it cannot go without
    ZcCompileError missing; // raised when one of them is absent
};

// The entry of a built-in code; nullptr for none (a user code or an unknown one).
const CodeInfo* FindG(int gTimesTen);
const CodeInfo* FindM(int m);

inline Group GroupOf(int g) {
    const CodeInfo* c = FindG(g);
    return c ? c->group : GrNone;
}
inline bool IsBuiltinM(int m) {
    return FindM(m) != nullptr;
}
inline bool IsDataM(int m) {
    const CodeInfo* c = FindM(m);
    return c && c->step == Step::Data;
}

// Per letter: the error for the word given twice, for a letter that does not
// start a word, and the local parameter it fills as a macro argument (0: none).
ZcCompileError DoubledWordError(char letter);
ZcCompileError UnknownWordError(char letter);
int ArgNumber(char letter);

} // namespace zccore
