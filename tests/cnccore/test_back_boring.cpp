// Back boring (G87) and the levels of the drilling cycles under scaling.

#include "CncTestUtil.h"
#include "GoldenCorpus.h"

using namespace cnctest;

namespace {

CompileSetup Prog(const char* text) {
    CompileSetup s;
    s.program = text;
    return s;
}

// Hole at X10 Y10, cleared by I-3; the part lies between Z-8 and Z2 (R), the
// tool goes down to Z-12 and cuts up to K-8.
const char* const kBackBore = "G0 X0 Y0 Z20\n"                            // 1
                              "M3 S1000\n"                                // 2
                              "G98 G87 X10 Y10 I-3 J0 R2 Z-12 K-8 F100\n" // 3
                              "G80\n";                                    // 4

struct Golden {
    const char* name;
    CompileSetup setup;
    std::string expected; // after the BEGIN and ORIGIN lines
};

std::vector<Golden> Cases() {
    return {
        {"g87_back_boring", Prog(kBackBore),
         "3 1 RAPID X0 Y0 Z20\n"
         "4 2 SPINDLE M3 S1000\n"
         "5 3 FEED 100\n"
         "6 3 RAPID X10 Y10 Z20\n"
         "7 3 SPINDLE M5 S1000\n"
         "8 3 SPINDLE_ORIENT 0 0\n"
         "9 3 RAPID X7 Y10 Z20\n"
         "10 3 RAPID X7 Y10 Z2\n"
         "11 3 RAPID X7 Y10 Z-12\n"
         "12 3 RAPID X10 Y10 Z-12\n"
         "13 3 SPINDLE M3 S1000\n"
         "14 3 LINEAR X10 Y10 Z-8\n"
         "15 3 SPINDLE M5 S1000\n"
         "16 3 SPINDLE_ORIENT 0 0\n"
         "17 3 RAPID X7 Y10 Z-8\n"
         "18 3 RAPID X7 Y10 Z20\n"
         "19 3 RAPID X10 Y10 Z20\n"
         "20 3 SPINDLE M3 S1000\n"
         "21 4 END 0\n"},
        // G99 leaves at R; under G91 R counts from the chain's initial Z, Z from R
        // and K from Z; the dwell P waits at the top; the second hole keeps R, Z,
        // K, I, J and P and bores at the first one's levels (already at R, it
        // goes straight down past it).
        {"g87_incremental_r_plane_and_repeat",
         Prog("G0 X0 Y0 Z5\nM3 S500\nG91 G99 G87 X4 J2 R-3 Z-10 K2 P0.5 F50\nX4\n"),
         "3 1 RAPID X0 Y0 Z5\n"
         "4 2 SPINDLE M3 S500\n"
         "5 3 FEED 50\n"
         "6 3 RAPID X4 Y0 Z5\n"
         "7 3 SPINDLE M5 S500\n"
         "8 3 SPINDLE_ORIENT 0 0\n"
         "9 3 RAPID X4 Y2 Z5\n"
         "10 3 RAPID X4 Y2 Z2\n"
         "11 3 RAPID X4 Y2 Z-8\n"
         "12 3 RAPID X4 Y0 Z-8\n"
         "13 3 SPINDLE M3 S500\n"
         "14 3 LINEAR X4 Y0 Z-6\n"
         "15 3 DWELL 500\n"
         "16 3 SPINDLE M5 S500\n"
         "17 3 SPINDLE_ORIENT 0 0\n"
         "18 3 RAPID X4 Y2 Z-6\n"
         "19 3 RAPID X4 Y2 Z2\n"
         "20 3 RAPID X4 Y0 Z2\n"
         "21 3 SPINDLE M3 S500\n"
         "22 4 RAPID X8 Y0 Z2\n"
         "23 4 SPINDLE M5 S500\n"
         "24 4 SPINDLE_ORIENT 0 0\n"
         "25 4 RAPID X8 Y2 Z2\n"
         "26 4 RAPID X8 Y2 Z-8\n"
         "27 4 RAPID X8 Y0 Z-8\n"
         "28 4 SPINDLE M3 S500\n"
         "29 4 LINEAR X8 Y0 Z-6\n"
         "30 4 DWELL 500\n"
         "31 4 SPINDLE M5 S500\n"
         "32 4 SPINDLE_ORIENT 0 0\n"
         "33 4 RAPID X8 Y2 Z-6\n"
         "34 4 RAPID X8 Y2 Z2\n"
         "35 4 RAPID X8 Y0 Z2\n"
         "36 4 SPINDLE M3 S500\n"
         "37 4 END 0\n"},
        // Scaling about the origin by 2: the holes and every level double, the
        // peck too (two pecks of 2 from R2 down to Z-2).
        {"drilling_levels_scaled",
         Prog("G0 Z20\nG51 X0 Y0 Z0 P2\nG81 X5 Y5 R1 Z-3 F100\nG83 X10 R1 Z-1 Q1\n"),
         "3 1 RAPID X0 Y0 Z20\n"
         "4 3 FEED 100\n"
         "5 3 RAPID X10 Y10 Z20\n"
         "6 3 RAPID X10 Y10 Z2\n"
         "7 3 LINEAR X10 Y10 Z-6\n"
         "8 3 RAPID X10 Y10 Z20\n"
         "9 4 RAPID X20 Y10 Z20\n"
         "10 4 RAPID X20 Y10 Z2\n"
         "11 4 LINEAR X20 Y10 Z0\n"
         "12 4 RAPID X20 Y10 Z2\n"
         "13 4 RAPID X20 Y10 Z0.5\n"
         "14 4 LINEAR X20 Y10 Z-2\n"
         "15 4 RAPID X20 Y10 Z20\n"
         "16 4 END 0\n"},
        // Under G91 the start is a program point too: Z10 is program 5, R-3
        // program 2 (machine 4), Z-4 program -2 (machine -4).
        {"drilling_levels_scaled_incremental", Prog("G0 Z10\nG51 X0 Y0 Z0 P2\nG91 G81 X5 R-3 Z-4 F100\n"),
         "3 1 RAPID X0 Y0 Z10\n"
         "4 3 FEED 100\n"
         "5 3 RAPID X10 Y0 Z10\n"
         "6 3 RAPID X10 Y0 Z4\n"
         "7 3 LINEAR X10 Y0 Z-4\n"
         "8 3 RAPID X10 Y0 Z10\n"
         "9 3 END 0\n"},
        // The clearing offset turns with the program: R90 makes I-3 a step of Y-3.
        {"g87_under_rotation", Prog("G0 Z20\nM3 S1000\nG68 X0 Y0 R90\nG87 X10 Y0 I-3 R2 Z-12 K-8 F100\n"),
         "3 1 RAPID X0 Y0 Z20\n"
         "4 2 SPINDLE M3 S1000\n"
         "5 4 FEED 100\n"
         "6 4 RAPID X0 Y10 Z20\n"
         "7 4 SPINDLE M5 S1000\n"
         "8 4 SPINDLE_ORIENT 0 0\n"
         "9 4 RAPID X0 Y7 Z20\n"
         "10 4 RAPID X0 Y7 Z2\n"
         "11 4 RAPID X0 Y7 Z-12\n"
         "12 4 RAPID X0 Y10 Z-12\n"
         "13 4 SPINDLE M3 S1000\n"
         "14 4 LINEAR X0 Y10 Z-8\n"
         "15 4 SPINDLE M5 S1000\n"
         "16 4 SPINDLE_ORIENT 0 0\n"
         "17 4 RAPID X0 Y7 Z-8\n"
         "18 4 RAPID X0 Y7 Z20\n"
         "19 4 RAPID X0 Y10 Z20\n"
         "20 4 SPINDLE M3 S1000\n"
         "21 4 END 0\n"},
    };
}

std::vector<CorpusProgram> CorpusOf(const std::vector<Golden>& cases) {
    std::vector<CorpusProgram> out;
    for (const auto& c : cases)
        out.push_back({c.name, c.setup});
    return out;
}

const AddToCorpus kCorpus{CorpusOf(Cases())};

TEST(BackBoring, ListingsByHand) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        CompileRun r = Compile(c.setup);
        ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
        EXPECT_EQ(r.listing, std::string(kStart) + c.expected);
    }
}

// A mirrored Z turns the levels over: R ends up below Z.
TEST(BackBoring, MirroredZPutsRBelowTheBottom) {
    CompileRun r = Compile(Prog("G51 X0 Y0 Z0 I1 J1 K-1\nG81 X1 R1 Z-3 F100\n"));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 150);
    EXPECT_EQ(r.errorLine, 2);
}

} // namespace
