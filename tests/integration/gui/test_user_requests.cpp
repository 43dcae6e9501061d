// The running program's user message and media requests end to end: the compiler's
// M109 and M120 commands executed by the emulated board, the request read and shown by
// the project manager, the window answered, the values handed to the compiler and the
// board acknowledged.

#include "UserWindowFixture.h"

#include "osCompileRuntimeDataManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "ZcTap.h"

#include <QImage>

namespace {

// The job and request writes that make up an answer to a request, compared in order through
// WritesOf.
const std::vector<std::string> kAcknowledgement = {"INTFMON.StopJob", "INTFMON.ResumeJob",
                                                   "INTFMON.UserMessageRequest", "INTFMON.UserMessageDone"};

} // namespace

// TD gives the tool's description or a not-found text, with any case or spaces inside the token.
// Unknown or malformed tokens lose their brackets and @ and are upper-cased. An unclosed token or
// a plain '<' stays as written.
TEST_F(UserWindowTest, MessageTokensExpandToToolData) {
    TNGCTools& tools = *manager->NGCTools();
    if (tools.GetToolIndex(5) < 0)
        tools.SetToolID(tools.Add(), 5);
    tools.SetDescription(tools.GetToolIndex(5), QStringLiteral("Ball 6mm"));
    // TI expands to the multi-line tool info. The assert makes sure that case really compares a
    // text with <BR> separators.
    const QString info = tools.GetToolInfoAsText(tools.GetToolIndex(5), QStringLiteral("<BR>"));
    ASSERT_TRUE(info.contains(QStringLiteral("<BR>")));
    struct Case {
        const char* text;
        QString expected;
    };
    const Case cases[] = {
        {"Load <@TD=5> now", QStringLiteral("Load Ball 6mm now")},
        {"Load <@TD=7> now", QStringLiteral("Load Tool Not Found in Library ! now")},
        {"<@td = 5>", QStringLiteral("Ball 6mm")},
        {"<@XX=5>", QStringLiteral("XX=5")},
        {"a <@TD> b", QStringLiteral("a TD b")},
        {"<@TD=>", QStringLiteral("TD=")},
        {"<@TD=x5>", QStringLiteral("TD=X5")},
        {"1 < 2 <", QStringLiteral("1 < 2 <")},
        {"Load <@TD=5 and go", QStringLiteral("Load <@TD=5 and go")},
        {"<@TI=5>", info},
        {"", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pm->ExpandMessageText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(UserWindowTest, AProgramAsksThroughItsWindowsAndRunsToItsEnd) {
    // An 800 by 600 image is saved under the media path, so the M120 window can load part.png.
    QImage png(800, 600, QImage::Format_RGB32);
    png.fill(Qt::darkCyan);
    ASSERT_TRUE(png.save(manager->MachineMediaPath() + QStringLiteral("part.png")));
    // Parameter 5721 preset to 2.5 shows in the Q3 window's field; the typed 3 then replaces it.
    manager->NGCParameters()->SetValue(5721, 2.5);
    // Three answers for three windows: the Q4 line sets the head-up text and opens no window.
    Then(Press(true));
    Then(Type({QStringLiteral("3")}));
    Then(Press(true));
    ASSERT_NO_FATAL_FAILURE(Run("G21 G90\n"
                                "M109 P\"Start <@XX=1>\" Q0\n"
                                "M109 P\"Depth\" Q3\n"
                                "M109 P\"$Cutting\" Q4\n"
                                "M120 P\"part.png\" Q2\n"
                                "G1 X#5721 F600\n"
                                "M2\n"));
    ASSERT_TRUE(WaitForBooking());
    EXPECT_TRUE(Written("INTFMON.StopJob").empty());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[0].media);
    EXPECT_EQ(shown[0].type, 0);
    // XX is not a known token, so it shows as plain XX=1.
    EXPECT_EQ(shown[0].text, QStringLiteral("Start XX=1"));
    EXPECT_EQ(shown[1].type, 3);
    EXPECT_EQ(shown[1].edits, std::vector<QString>{QStringLiteral("2.5")}) << "preset from 5721";
    EXPECT_TRUE(shown[2].media);
    EXPECT_EQ(shown[2].type, 2);
    EXPECT_TRUE(shown[2].imageLoaded);
    EXPECT_EQ(pm->HUDUserMessage(), QStringLiteral("Cutting"));
    EXPECT_EQ(manager->GetHUDUserMessage(), QStringLiteral("Cutting"));
    // The answer reached the compiler: the move after it went to #5721.
    const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
    // One runtime data item with one element: the 3 typed into the Q3 window.
    ASSERT_EQ(data.Count(), 1);
    EXPECT_EQ(data.GetItem(0).Data.UserMediaMessageElements, 1u);
    EXPECT_EQ(data.GetItem(0).Data.D01(), 3);
    // X went to 3, read back as 3000 on the first axis; the 2.5 preset would have given 2500.
    EXPECT_EQ(board().machine().Positions()[0], 3000);
    // Each of the four requests acknowledged, then ended.
    EXPECT_EQ(Written("INTFMON.UserMessageRequest"), (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(Written("INTFMON.UserMessageDone"), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(Written("INTFMON.UserMediaRequest"), std::vector<int32_t>{2});
    EXPECT_EQ(Written("INTFMON.UserMediaDone"), std::vector<int32_t>{1});
    EXPECT_FALSE(pm->UserMessageViewPending());
    EXPECT_FALSE(pm->UserMediaViewPending());
}

TEST_F(UserWindowTest, RequestsAreAnsweredAcknowledgedOrRefused) {
    struct Case {
        const char* what;
        const char* program;
        std::vector<Answer> answers;
        // Runs before Run, so its faults are in place when the job starts.
        std::function<void(UserWindowTest&)> before; // faults, from the moment the job starts
        // With the job held at the request: what must have happened (then the faults go).
        std::function<bool(UserWindowTest&)> held;
        std::vector<std::string> writes; // the job and request writes, in order
        size_t windows;
        bool finished; // else stopped
    };
    const Case cases[] = {
        {"Continue while paused continues the job",
         "G21 G90\nM109 P\"Go\" Q0\nG1 X2 F600\nM2\n",
         {Press(true)},
         nullptr,
         nullptr,
         {"INTFMON.UserMessageRequest=2", "INTFMON.UserMessageDone=1", "INTFMON.ResumeJob=1"},
         1,
         true},
        {"Stop stops the job, then acknowledges",
         "G21 G90\nM109 P\"Go\" Q2\nG1 X2 F600\nM2\n",
         {Press(false)},
         nullptr,
         nullptr,
         {"INTFMON.StopJob=1", "INTFMON.UserMessageRequest=2", "INTFMON.UserMessageDone=1"},
         1,
         false},
        {"an ID that reads 0 is neither shown nor acknowledged",
         "G21 G90\nM109 P\"Go\" Q0\nG1 X2 F600\nM2\n",
         {Press(true)},
         [](UserWindowTest& t) {
             // The ID reads 0, so the request is skipped pass after pass until held has seen three
             // reads. Once the faults are cleared, the request shows and is answered as in the
             // first case.
             t.SetFaults([](boardsim::MachineFaults& f) { f.windowIdReadsZero = true; });
         },
         [](UserWindowTest& t) {
             // Posted pass after pass, read each time.
             return t.CountLog("R", "INTFMON.UserMessageID") >= 3 && t.shown.empty() &&
                    t.Written("INTFMON.UserMessageRequest").empty();
         },
         {"INTFMON.UserMessageRequest=2", "INTFMON.UserMessageDone=1", "INTFMON.ResumeJob=1"},
         1,
         true},
        {"a failed read acknowledges without a window",
         "G21 G90\nM109 P\"Go\" Q0\nG1 X2 F600\nM2\n",
         {},
         [](UserWindowTest& t) {
             t.SetFaults([](boardsim::MachineFaults& f) {
                 // Reading the argument count fails, so the request is acknowledged and the job
                 // resumes without a window; the case therefore queues no answers.
                 f.unreadableWindowSymbol = "INTFMON.UserMessageInputArgumentsNum";
             });
         },
         nullptr,
         {"INTFMON.UserMessageRequest=2", "INTFMON.UserMessageDone=1", "INTFMON.ResumeJob=1"},
         0,
         true},
        {"a failed stop acknowledges nothing",
         "G21 G90\nM109 P\"Go\" Q1\nG1 X2 F600\nM2\n",
         {[&](TUserRequestView* v) {
              // The board refuses this Stop, so the request stays and a second window shows. The
              // second answer checks that nothing was acknowledged, clears the fault and stops
              // again, which makes two windows.
              SetFaults([](boardsim::MachineFaults& f) { f.refusedWrites = {"INTFMON.StopJob"}; });
              ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->StopButton()));
          },
          [&](TUserRequestView* v) {
              // The request stayed and shows again; the stop was tried, nothing else.
              EXPECT_GE(RefusedWrites("INTFMON.StopJob"), 1);
              EXPECT_EQ(CountLog("W", "INTFMON.UserMessageRequest"), 0);
              EXPECT_EQ(CountLog("W", "INTFMON.UserMessageDone"), 0);
              SetFaults([](boardsim::MachineFaults& f) { f.refusedWrites.clear(); });
              ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->StopButton()));
          }},
         nullptr,
         nullptr,
         {"INTFMON.StopJob=1", "INTFMON.UserMessageRequest=2", "INTFMON.UserMessageDone=1"},
         2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // Each case starts with no recorded windows and only its own answers queued.
        answers.assign(c.answers.begin(), c.answers.end());
        if (c.before)
            c.before(*this);
        ASSERT_NO_FATAL_FAILURE(Run(c.program));
        // Faults are cleared as soon as the held condition is met, so the job can go on.
        if (c.held) {
            ASSERT_TRUE(zctest::WaitUntil([&] { return c.held(*this); }, 20000));
            SetFaults([](boardsim::MachineFaults& f) { f = boardsim::MachineFaults{}; });
        }
        ASSERT_TRUE(WaitForBooking());
        // Cleared again after every case, so no fault carries into the next.
        SetFaults([](boardsim::MachineFaults& f) { f = boardsim::MachineFaults{}; });
        EXPECT_EQ(WritesOf(kAcknowledgement), c.writes);
        EXPECT_EQ(shown.size(), c.windows);
        // Position 2000 means the G1 X2 after the request ran; a stopped job leaves the axis at
        // its starting 0.
        EXPECT_EQ(board().machine().Positions()[0] == 2000, c.finished);
        EXPECT_FALSE(pm->UserMessageViewPending());
        EXPECT_FALSE(pm->UserMediaViewPending());
        // Resets the axes, so the next case's X2 check starts from 0.
        board().machine().SetPositions({0, 0, 0, 0, 0, 0});
    }
}

TEST_F(UserWindowTest, TypedValuesAndTheHeadUpTextReachTheirPlaces) {
    // The presets 1, 2 and 3 become the three fields' initial texts.
    manager->NGCParameters()->SetValue(5730, 1);
    manager->NGCParameters()->SetValue(5731, 2);
    manager->NGCParameters()->SetValue(5732, 3);
    // The typed 7, -8.5 and 9 replace the presets. The move goes to their sum, 7 - 8.5 + 9 = 7.5,
    // read back as 7500.
    Then(Type({QStringLiteral("7"), QStringLiteral("-8.5"), QStringLiteral("9")}));
    ASSERT_NO_FATAL_FAILURE(Run("G21 G90\n"
                                "M109 P\"$Hello\" Q4\n"
                                "M109 P\"Three\" Q100 L3\n"
                                "G1 X[#5730 + #5731 + #5732] F600\n"
                                "M2\n"));
    // The head-up text is checked once the window has shown; the Q4 line before it sets that text.
    ASSERT_TRUE(zctest::WaitUntil([&] { return shown.size() == 1; }, 20000));
    EXPECT_EQ(pm->HUDUserMessage(), QStringLiteral("Hello"));
    ASSERT_TRUE(WaitForBooking());
    EXPECT_EQ(shown[0].edits,
              (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    const TCompileRuntimeDataManager& data = pm->CompileRuntimeDataManager();
    ASSERT_EQ(data.Count(), 1);
    const TCNCRuntimeData answer = data.GetItem(0).Data;
    EXPECT_EQ(answer.UserMediaMessageElements, 3u);
    EXPECT_EQ(answer.D01(), 7);
    EXPECT_EQ(answer.D02(), -8.5);
    EXPECT_EQ(answer.D03(), 9);
    // Only three elements arrived, so the fourth slot stays 0.
    EXPECT_EQ(answer.D04(), 0);
    EXPECT_EQ(board().machine().Positions()[0], 7500);

    // An empty head-up text hides it.
    ASSERT_NO_FATAL_FAILURE(Run("G21 G90\nM109 P\"$\" Q4\nM2\n"));
    ASSERT_TRUE(WaitForBooking());
    EXPECT_EQ(pm->HUDUserMessage(), QString());
}
