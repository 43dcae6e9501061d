// Modal macros: G66 gives a macro and its words, every block with axis words
// at that level moves and then calls it, G67 ends it.

#include "CncTestUtil.h"
#include "GoldenCorpus.h"

using namespace cnctest;

namespace {

// O100 plunges to the G66 line's Z (#26) at its F (#9) and comes back to its R (#18).
const char* const kPlungeSub = "M30\n"                                    // 7
                               "O100\n"                                   // 8
                               "G1 Z#26 F#9\n"                            // 9
                               "G0 Z#18\n"                                // 10
                               "M99\n";                                   // 11
const std::string kRapidProgram = std::string("G0 X0 Y0 Z10\n"            // 1
                                              "G66 P100 L2 Z-3 R2 F150\n" // 2
                                              "X10\n"                     // 3
                                              "G1 X20 F300\n"             // 4
                                              "G67\n"                     // 5
                                              "X30\n"                     // 6
                                              ) +
                                  kPlungeSub;

CompileSetup RapidType() {
    CompileSetup s;
    s.program = kRapidProgram;
    return s;
}

// A macro file; the calls move in feed (option 1), an explicit G0 still wins.
CompileSetup FeedType() {
    CompileSetup s;
    s.program = "F200\n"                   // 1
                "G66 P\"drill.ngc\" Z-2\n" // 2
                "G0 X5\n"                  // 3
                "Y5\n"                     // 4
                "G67\n"                    // 5
                "Y0\n";                    // 6
    s.macros = {{"drill.ngc", "G1 Z#26\nG0 Z0\n"}};
    s.options = {{"modal_macro_motion_type", "1"}};
    return s;
}

const AddToCorpus kCorpus{{{"g66_rapid_type_l2", RapidType()}, {"g66_feed_type_macro_file", FeedType()}}};

TEST(ModalMacro, RapidTypeCallsTwicePerBlockWithTheG66Words) {
    CompileRun r = Compile(RapidType());
    ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    // The block moves first (rapid as option 0 says, or its own G1), then the
    // macro runs twice; the macro's own moves call nothing, and after G67 the
    // modal motion the macro left (G0) moves plainly.
    EXPECT_EQ(r.listing, std::string(kStart) + "3 1 RAPID X0 Y0 Z10\n"
                                               "4 3 RAPID X10 Y0 Z10\n"
                                               "5 9 FEED 150\n"
                                               "6 9 LINEAR X10 Y0 Z-3\n"
                                               "7 10 RAPID X10 Y0 Z2\n"
                                               "8 9 LINEAR X10 Y0 Z-3\n"
                                               "9 10 RAPID X10 Y0 Z2\n"
                                               "10 4 FEED 300\n"
                                               "11 4 LINEAR X20 Y0 Z2\n"
                                               "12 9 FEED 150\n"
                                               "13 9 LINEAR X20 Y0 Z-3\n"
                                               "14 10 RAPID X20 Y0 Z2\n"
                                               "15 9 LINEAR X20 Y0 Z-3\n"
                                               "16 10 RAPID X20 Y0 Z2\n"
                                               "17 6 RAPID X30 Y0 Z2\n"
                                               "18 7 END 30\n");
}

TEST(ModalMacro, FeedTypeMovesInFeedAndAnExplicitG0Wins) {
    CompileRun r = Compile(FeedType());
    ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    // inside a macro file the command carries the calling line
    EXPECT_EQ(r.listing, std::string(kStart) + "3 1 FEED 200\n"
                                               "4 3 RAPID X5 Y0 Z0\n"
                                               "5 3 LINEAR X5 Y0 Z-2\n"
                                               "6 3 RAPID X5 Y0 Z0\n"
                                               "7 4 LINEAR X5 Y5 Z0\n"
                                               "8 4 LINEAR X5 Y5 Z-2\n"
                                               "9 4 RAPID X5 Y5 Z0\n"
                                               "10 6 RAPID X5 Y0 Z0\n"
                                               "11 6 END 0\n");
    EXPECT_NE(r.parNew.find("5800 1.000000"), std::string::npos) << "the motion type is kept in 5800";
}

// 5148 counts every run of the macro (L runs per block) and is 0 again after G67;
// the macro shows it as its Y position.
TEST(ModalMacro, CallCountIn5148) {
    CompileSetup s;
    s.program = "G66 P\"count.ngc\" L2\n"
                "X1\n"
                "X2\n"
                "G67\n"
                "#100 = #5148\n"
                "G0 Z[#100 + 1]\n";
    s.macros = {{"count.ngc", "G0 Y#5148\n"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 2 RAPID X1 Y0 Z0\n"
                                               "4 2 RAPID X1 Y1 Z0\n"
                                               "5 2 RAPID X1 Y2 Z0\n"
                                               "6 3 RAPID X2 Y2 Z0\n"
                                               "7 3 RAPID X2 Y3 Z0\n"
                                               "8 3 RAPID X2 Y4 Z0\n"
                                               "9 6 RAPID X2 Y4 Z1\n"
                                               "10 6 END 0\n");
}

// Blocks without axis words, blocks whose axis words belong to another code,
// blocks of a deeper call level and a G67 block make no call.
TEST(ModalMacro, OnlyMovesAtTheG66LevelCall) {
    CompileSetup s;
    s.program = "G66 P\"mark.ngc\"\n" // 1
                "F100 M8\n"           // 2: no axis words
                "G92 X0\n"            // 3: G92 owns them
                "M98 P20\n"           // 4: the sub's move is a level deeper
                "G0 X3\n"             // 5
                "G67 G0 X4\n"         // 6: the region ends before the move
                "M30\n"               // 7
                "O20\n"               // 8
                "G0 X7\n"             // 9
                "M99\n";
    s.macros = {{"mark.ngc", "M62 P1\n"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 2 FEED 100\n"
                                               "4 2 COOLANT 0 1\n"
                                               "5 9 RAPID X7 Y0 Z0\n"
                                               "6 5 RAPID X3 Y0 Z0\n"
                                               "7 5 DIGITAL_OUTPUT 1 1 1\n"
                                               "8 6 RAPID X4 Y0 Z0\n"
                                               "9 7 END 30\n");
}

// The words of the calling block other than its axes are not the macro's: an
// arc word on an implicit move is unused; an explicit arc is an arc.
TEST(ModalMacro, ArcWordsNeedAnExplicitArc) {
    CompileSetup s;
    s.macros = {{"m.ngc", "M62 P2\n"}};
    s.program = "G66 P\"m.ngc\"\nG2 F100\nX10 I5\n";
    CompileRun r = Compile(s);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 88);
    EXPECT_EQ(r.errorLine, 3);
    s.program = "G66 P\"m.ngc\"\nG2 X10 I5 F100\n";
    r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 2 FEED 100\n"
                                               "4 2 ARC X10 Y0 Z0 CENTER 5,0 TURNS -1 PLANE 17\n"
                                               "5 2 DIGITAL_OUTPUT 2 1 1\n"
                                               "6 2 END 0\n");
}

} // namespace
