// The code and word tables, with an index built once for constant-time lookups.

#include "CodeTable.h"

#include <array>
#include <cstddef>

namespace zccore {

namespace {

// Builds a word mask by OR-ing Bit for each letter, at compile time, so the tables hold plain
// constants. For example, W("PQ") is (1<<15)|(1<<16) = 0x18000, and W("") is 0. Only 'A'..'Z' give
// a shift in the range 0..25.
constexpr uint32_t W(const char* letters) {
    uint32_t m = 0;
    for (const char* c = letters; *c; ++c)
        m |= Bit(*c);
    return m;
}

// The six axis letters X Y Z A B C. Most motion rows take kAxes plus their own letters, as G81
// takes kAxes | W("RZL").
constexpr uint32_t kAxes = kAxisBits;
// A filler for the missing column. In both tables every row holding kNone has needs 0, so missing
// matters only for rows such as G4, G68, G100 and M61 that set a needs bit. G65 and G66 take ~0u,
// which sets all 32 bits, so they accept any letter.
constexpr ZcCompileError kNone = ZC_ERR_INTERNAL; // no word required

// clang-format off
constexpr CodeInfo kGCodes[] = {
    // code  group          step             takes                     needs     missing
    {G0,    GrMotion,     Step::Motion,   kAxes,                    0,        kNone},
    {G1,    GrMotion,     Step::Motion,   kAxes,                    0,        kNone},
    {G2,    GrMotion,     Step::Motion,   kAxes | W("IJKRP"),       0,        kNone},
    {G3,    GrMotion,     Step::Motion,   kAxes | W("IJKRP"),       0,        kNone},
    {G4,    GrNonModal,   Step::Dwell,    W("P"),                   W("P"),   ZC_ERR_P_WORD_MISSING},
    {G9,    GrNonModal,   Step::Modal,    0,                        0,        kNone},
    {G10,   GrNonModal,   Step::NonModal, kAxes | W("LPRQV"),       0,        kNone},
    {G15,   GrPolar,      Step::Modal,    0,                        0,        kNone},
    {G16,   GrPolar,      Step::Modal,    0,                        0,        kNone},
    {G17,   GrPlane,      Step::Modal,    0,                        0,        kNone},
    {G18,   GrPlane,      Step::Modal,    0,                        0,        kNone},
    {G19,   GrPlane,      Step::Modal,    0,                        0,        kNone},
    {G20,   GrUnits,      Step::Modal,    0,                        0,        kNone},
    {G21,   GrUnits,      Step::Modal,    0,                        0,        kNone},
    {G28,   GrNonModal,   Step::NonModal, kAxes,                    0,        kNone},
    {G281,  GrNonModal,   Step::NonModal, 0,                        0,        kNone},
    {G30,   GrNonModal,   Step::NonModal, kAxes,                    0,        kNone},
    {G301,  GrNonModal,   Step::NonModal, 0,                        0,        kNone},
    {G382,  GrMotion,     Step::Motion,   kAxes,                    0,        kNone},
    {G383,  GrMotion,     Step::Motion,   kAxes,                    0,        kNone},
    {G384,  GrMotion,     Step::Motion,   kAxes,                    0,        kNone},
    {G385,  GrMotion,     Step::Motion,   kAxes,                    0,        kNone},
    {G40,   GrCutter,     Step::Modal,    0,                        0,        kNone},
    // cutter radius compensation: D a tool (G41, G42) or a diameter with a lathe orientation L
    {G41,   GrCutter,     Step::Modal,    W("D"),                   0,        kNone},
    {G411,  GrCutter,     Step::Modal,    W("DL"),                  0,        kNone},
    {G42,   GrCutter,     Step::Modal,    W("D"),                   0,        kNone},
    {G421,  GrCutter,     Step::Modal,    W("DL"),                  0,        kNone},
    {G43,   GrLength,     Step::Modal,    W("H"),                   0,        kNone},
    {G431,  GrLength,     Step::Modal,    kAxes,                    0,        kNone},
    {G432,  GrLength,     Step::Modal,    W("H"),                   0,        kNone},
    {G434,  GrLength,     Step::Modal,    W("H"),                   0,        kNone},
    {G437,  GrLength,     Step::Modal,    kAxes,                    0,        kNone},
    {G49,   GrLength,     Step::Modal,    0,                        0,        kNone},
    {G50,   GrScale,      Step::Modal,    0,                        0,        kNone},
    {G51,   GrScale,      Step::Modal,    W("XYZIJKP"),             0,        kNone},
    {G52,   GrNonModal,   Step::NonModal, kAxes,                    0,        kNone},
    {G53,   GrNonModal,   Step::Motion,   0,                        0,        kNone},
    {540,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {550,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {560,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {570,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {580,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {590,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {591,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {592,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {593,   GrWcs,        Step::Modal,    0,                        0,        kNone},
    {G61,   GrPath,       Step::Modal,    0,                        0,        kNone},
    {G611,  GrPath,       Step::Modal,    0,                        0,        kNone},
    {G64,   GrPath,       Step::Modal,    W("PQ"),                  0,        kNone},
    {G65,   GrNonModal,   Step::Call,     ~0u,                      0,        kNone},
    {G66,   GrMacroCall,  Step::Call,     ~0u,                      0,        kNone},
    {G67,   GrMacroCall,  Step::Modal,    0,                        0,        kNone},
    {G68,   GrRotation,   Step::Modal,    W("XYZR"),                W("R"),   ZC_ERR_G68_R_MISSING},
    {G682,  GrRotation,   Step::Modal,    W("XYZIJK"),              0,        kNone},
    {G69,   GrRotation,   Step::Modal,    0,                        0,        kNone},
    {G73,   GrMotion,     Step::Motion,   kAxes | W("RZQPL"),       0,        kNone},
    {G74,   GrMotion,     Step::Motion,   kAxes | W("RZPL"),        0,        kNone},
    {G80,   GrMotion,     Step::Motion,   0,                        0,        kNone},
    {G81,   GrMotion,     Step::Motion,   kAxes | W("RZL"),         0,        kNone},
    {G82,   GrMotion,     Step::Motion,   kAxes | W("RZPL"),        0,        kNone},
    {G83,   GrMotion,     Step::Motion,   kAxes | W("RZQL"),        0,        kNone},
    {G84,   GrMotion,     Step::Motion,   kAxes | W("RZPL"),        0,        kNone},
    {G85,   GrMotion,     Step::Motion,   kAxes | W("RZL"),         0,        kNone},
    {G86,   GrMotion,     Step::Motion,   kAxes | W("RZPL"),        0,        kNone},
    {G87,   GrMotion,     Step::Motion,   kAxes | W("RZIJKPL"),     0,        kNone},
    {G88,   GrMotion,     Step::Motion,   kAxes | W("RZPL"),        0,        kNone},
    {G89,   GrMotion,     Step::Motion,   kAxes | W("RZPL"),        0,        kNone},
    {G90,   GrDistance,   Step::Modal,    0,                        0,        kNone},
    {G901,  GrArcDistance,Step::Modal,    0,                        0,        kNone},
    {G91,   GrDistance,   Step::Modal,    0,                        0,        kNone},
    {G911,  GrArcDistance,Step::Modal,    0,                        0,        kNone},
    {G92,   GrNonModal,   Step::NonModal, kAxes,                    0,        kNone},
    {G921,  GrNonModal,   Step::NonModal, 0,                        0,        kNone},
    {G922,  GrNonModal,   Step::NonModal, 0,                        0,        kNone},
    {G923,  GrNonModal,   Step::NonModal, 0,                        0,        kNone},
    {G93,   GrFeedMode,   Step::Feed,     0,                        0,        kNone},
    {G94,   GrFeedMode,   Step::Feed,     0,                        0,        kNone},
    {G98,   GrRetract,    Step::Modal,    0,                        0,        kNone},
    {G99,   GrRetract,    Step::Modal,    0,                        0,        kNone},
    {G100,  GrNonModal,   Step::NonModal, W("PQRXYZA"),             W("P"),   ZC_ERR_P_WORD_MISSING},
    {G101,  GrNonModal,   Step::NonModal, kAxes,                    0,        kNone},
    {G102,  GrNonModal,   Step::NonModal, kAxes,                    0,        kNone},
    {G103,  GrNonModal,   Step::NonModal, W("P"),                   0,        kNone},
    {G104,  GrNonModal,   Step::NonModal, W("PQR"),                 0,        kNone},
};

// M codes are stored as written, with group always GrNone. For example, M61 needs Q and names
// ZC_ERR_Q_WORD_MISSING, while M67, M68 and M167 need E and name
// ZC_ERR_REQUIRED_PARAMETER_MISSING. The rows need not be in code order, since Index places each
// one by its code.
constexpr CodeInfo kMCodes[] = {
    // code  group   step               takes            needs     missing
    {0,     GrNone, Step::Stop,       0,               0,        kNone},
    {1,     GrNone, Step::Stop,       0,               0,        kNone},
    {2,     GrNone, Step::End,        0,               0,        kNone},
    {3,     GrNone, Step::Machine,    0,               0,        kNone},
    {4,     GrNone, Step::Machine,    0,               0,        kNone},
    {5,     GrNone, Step::Machine,    0,               0,        kNone},
    {6,     GrNone, Step::ToolChange, 0,               0,        kNone},
    {7,     GrNone, Step::Machine,    0,               0,        kNone},
    {8,     GrNone, Step::Machine,    0,               0,        kNone},
    {9,     GrNone, Step::Machine,    0,               0,        kNone},
    {17,    GrNone, Step::Machine,    0,               0,        kNone},
    {18,    GrNone, Step::Machine,    0,               0,        kNone},
    {19,    GrNone, Step::Machine,    W("RQ"),         0,        kNone},
    {30,    GrNone, Step::End,        0,               0,        kNone},
    {34,    GrNone, Step::Machine,    kAxes,           0,        kNone},
    {35,    GrNone, Step::Machine,    kAxes,           0,        kNone},
    {36,    GrNone, Step::Machine,    kAxes,           0,        kNone},
    {37,    GrNone, Step::Machine,    kAxes,           0,        kNone},
    {47,    GrNone, Step::End,        0,               0,        kNone},
    {48,    GrNone, Step::Machine,    0,               0,        kNone},
    {49,    GrNone, Step::Machine,    0,               0,        kNone},
    {50,    GrNone, Step::Machine,    W("P"),          0,        kNone},
    {51,    GrNone, Step::Machine,    W("P"),          0,        kNone},
    {60,    GrNone, Step::Stop,       0,               0,        kNone},
    {61,    GrNone, Step::ToolChange, W("Q"),          W("Q"),   ZC_ERR_Q_WORD_MISSING},
    {62,    GrNone, Step::Machine,    W("P"),          W("P"),   ZC_ERR_P_WORD_MISSING},
    {63,    GrNone, Step::Machine,    W("P"),          W("P"),   ZC_ERR_P_WORD_MISSING},
    {66,    GrNone, Step::Data,       W("PLQ"),        W("P"),   ZC_ERR_P_WORD_MISSING},
    {67,    GrNone, Step::Data,       W("ELQ"),        W("E"),   ZC_ERR_REQUIRED_PARAMETER_MISSING},
    {68,    GrNone, Step::Machine,    W("EQ"),         W("E"),   ZC_ERR_REQUIRED_PARAMETER_MISSING},
    {98,    GrNone, Step::Call,       W("PL"),         0,        kNone},
    {99,    GrNone, Step::Call,       0,               0,        kNone},
    {102,   GrNone, Step::End,        0,               0,        kNone},
    {106,   GrNone, Step::ToolChange, 0,               0,        kNone},
    {107,   GrNone, Step::ToolChange, 0,               0,        kNone},
    {108,   GrNone, Step::ToolChange, 0,               0,        kNone},
    {109,   GrNone, Step::Data,       W("PQL"),        0,        kNone},
    {120,   GrNone, Step::Data,       W("PQL"),        0,        kNone},
    {166,   GrNone, Step::Data,       W("P"),          W("P"),   ZC_ERR_P_WORD_MISSING},
    {167,   GrNone, Step::Data,       W("E"),          W("E"),   ZC_ERR_REQUIRED_PARAMETER_MISSING},
};

// One row per letter A..Z, found by position rather than by search.
struct WordInfo {
    // Kept only so that LettersInOrder can check the row order at compile time.
    char letter;
    // G, M, N and O hold ZC_ERR_INTERNAL here instead of a per-letter doubled-word error.
    ZcCompileError doubled;
    // Most letters share ZC_ERR_BAD_CHARACTER_USED; A, C, E, F, L, R, S, T and W have their own
    // unknown-word errors.
    ZcCompileError unknown;
    // The local parameter a macro argument fills. The numbers do not follow the alphabet: I, J and
    // K are 4, 5 and 6, D is 7 and Q is 17. G, L, N, O and P get 0, meaning no slot.
    int8_t arg;
};

// Indexed by letter - 'A'.
constexpr WordInfo kWords[26] = {
    {'A', ZC_ERR_MULTIPLE_A_WORDS,    ZC_ERR_UNKNOWN_WORD_A,      1},
    {'B', ZC_ERR_MULTIPLE_B_WORDS,    ZC_ERR_BAD_CHARACTER_USED,  2},
    {'C', ZC_ERR_MULTIPLE_C_WORDS,    ZC_ERR_UNKNOWN_WORD_C,      3},
    {'D', ZC_ERR_MULTIPLE_D_WORDS,    ZC_ERR_BAD_CHARACTER_USED,  7},
    {'E', ZC_ERR_MULTIPLE_E_WORDS,    ZC_ERR_UNKNOWN_WORD_E,      8},
    {'F', ZC_ERR_MULTIPLE_F_WORDS,    ZC_ERR_UNKNOWN_WORD_F,      9},
    {'G', ZC_ERR_INTERNAL,            ZC_ERR_BAD_CHARACTER_USED,  0},
    {'H', ZC_ERR_MULTIPLE_H_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 11},
    {'I', ZC_ERR_MULTIPLE_I_WORDS,    ZC_ERR_BAD_CHARACTER_USED,  4},
    {'J', ZC_ERR_MULTIPLE_J_WORDS,    ZC_ERR_BAD_CHARACTER_USED,  5},
    {'K', ZC_ERR_MULTIPLE_K_WORDS,    ZC_ERR_BAD_CHARACTER_USED,  6},
    {'L', ZC_ERR_MULTIPLE_L_WORDS,    ZC_ERR_UNKNOWN_WORD_L,      0},
    {'M', ZC_ERR_INTERNAL,            ZC_ERR_BAD_CHARACTER_USED, 13},
    {'N', ZC_ERR_INTERNAL,            ZC_ERR_BAD_CHARACTER_USED,  0},
    {'O', ZC_ERR_INTERNAL,            ZC_ERR_BAD_CHARACTER_USED,  0},
    {'P', ZC_ERR_MULTIPLE_P_WORDS,    ZC_ERR_BAD_CHARACTER_USED,  0},
    {'Q', ZC_ERR_MULTIPLE_Q_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 17},
    {'R', ZC_ERR_MULTIPLE_R_WORDS,    ZC_ERR_UNKNOWN_WORD_R,     18},
    {'S', ZC_ERR_MULTIPLE_S_WORDS,    ZC_ERR_UNKNOWN_WORD_S,     19},
    {'T', ZC_ERR_MULTIPLE_T_WORDS,    ZC_ERR_UNKNOWN_WORD_T,     20},
    {'U', ZC_ERR_MULTIPLE_U_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 21},
    {'V', ZC_ERR_MULTIPLE_V_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 22},
    {'W', ZC_ERR_MULTIPLE_W_WORDS,    ZC_ERR_UNKNOWN_WORD_W,     23},
    {'X', ZC_ERR_MULTIPLE_X_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 24},
    {'Y', ZC_ERR_MULTIPLE_Y_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 25},
    {'Z', ZC_ERR_MULTIPLE_Z_WORDS,    ZC_ERR_BAD_CHARACTER_USED, 26},
};
// clang-format on

constexpr bool LettersInOrder() {
    // Compares each row's letter with 'A' + i and returns false on the first mismatch.
    for (int i = 0; i < 26; ++i)
        if (kWords[i].letter != 'A' + i)
            return false;
    return true;
}
// A moved, missing or repeated row fails the build, because Word reaches a row by letter - 'A' and
// would otherwise return another letter's errors.
static_assert(LettersInOrder(), "the word table is indexed by letter");

// The largest code in kGCodes, G104 = 1040, so the G index has 1041 slots. It has to stay at least
// the largest code, because Index stores each row at its code. The work-system rows 540..593 are
// written as numbers on the same times-ten scale.
constexpr int kMaxG = G104;
// M167 is the largest M code, so the M index has 168 slots.
constexpr int kMaxM = 167;

// Returns a dense array with one pointer per possible code. idx{} starts every slot as nullptr,
// and each row's address is then stored at its code, so gaps between codes stay nullptr. If two
// rows shared a code, the later row would win. Each lookup is then one range check and one array
// read.
template <size_t N, size_t Size> std::array<const CodeInfo*, Size> Index(const CodeInfo (&rows)[N]) {
    std::array<const CodeInfo*, Size> idx{};
    for (const CodeInfo& r : rows)
        idx[static_cast<size_t>(r.code)] = &r;
    return idx;
}

// Returns nullptr for any character outside 'A'..'Z', lowercase included; the three lookups below
// turn that into their own fallback.
const WordInfo* Word(char letter) {
    return (letter >= 'A' && letter <= 'Z') ? &kWords[letter - 'A'] : nullptr;
}

} // namespace

// The index is built once, on the first call, as a thread-safe static. For example, FindG(810)
// gives the G81 row; FindG(815) gives nullptr because there is no such row; and 1050 or any
// negative value fails the range check and also gives nullptr.
const CodeInfo* FindG(int g) {
    // N comes from std::size of the table and Size is kMaxG + 1, both fixed at compile time.
    static const auto idx = Index<std::size(kGCodes), kMaxG + 1>(kGCodes);
    return (g >= 0 && g <= kMaxG) ? idx[static_cast<size_t>(g)] : nullptr;
}

// The same scheme over kMCodes. For example, FindM(6) gives the M6 tool-change row, FindM(10)
// gives nullptr as a gap, and FindM(200) gives nullptr by the range check.
const CodeInfo* FindM(int m) {
    static const auto idx = Index<std::size(kMCodes), kMaxM + 1>(kMCodes);
    return (m >= 0 && m <= kMaxM) ? idx[static_cast<size_t>(m)] : nullptr;
}

// Letters outside 'A'..'Z' give ZC_ERR_INTERNAL, the same value the table holds for G, M, N and O.
ZcCompileError DoubledWordError(char letter) {
    const WordInfo* w = Word(letter);
    return w ? w->doubled : ZC_ERR_INTERNAL;
}

// Letters outside 'A'..'Z' give ZC_ERR_BAD_CHARACTER_USED, the same error most table letters
// carry.
ZcCompileError UnknownWordError(char letter) {
    const WordInfo* w = Word(letter);
    return w ? w->unknown : ZC_ERR_BAD_CHARACTER_USED;
}

// Returns 0 both for a non-letter and for a letter without an argument slot, so callers cannot
// tell the two apart. For example, 'Q' gives 17 and 'P' gives 0.
int ArgNumber(char letter) {
    const WordInfo* w = Word(letter);
    return w ? w->arg : 0;
}

} // namespace zccore
