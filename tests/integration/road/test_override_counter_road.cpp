// The feed override's change counter along every road that changes it: the knob of each
// work page, the API, and the knob of a program started anew against the same board. The
// board takes a value only with a counter it has not seen: each change must raise the
// board's one counter by one, whoever makes it.

#include "RoadFixture.h"

#include "osMainControlsFrame.h"
#include "osOverridesFrame.h"

#include <functional>

namespace {

class OverrideCounterRoadTest : public roadtest::RoadTestOn<ManagerBoardTest> {
public:
    void SetUp() override {
        RoadTestOn::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    }

    void ConnectIdle() {
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smIdle; }));
    }
    // The program closes (the pages and the server with it) and starts again on the same
    // data folder, as its entry makes the manager, and connects to the same board.
    void RestartTheProgram() {
        pages.clear();
        manager->APITCPEngineServer()->SetActive(false);
        manager->SetActiveGCodeEditor(nullptr);
        manager->DetachActivities(true);
        manager.reset();
        manager = std::make_unique<TCNCManager>();
        ASSERT_TRUE(manager->InitAndCheckFolders());
        ASSERT_TRUE(manager->InitAndCheckModules());
        manager->UpdateTimerTick();
        ReadyTheManager();
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    }
    // The board's value has reached the monitor; one machine cycle, the pages refreshed.
    void ShowTheBoardsFeed(int Feed) {
        ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().FeedOverride() == Feed; }))
            << "the monitor reads " << Monitor().FeedOverride();
        manager->UpdateTimerTick();
        RefreshPages();
    }
    static TAggKnob* FeedKnob(TPageProjectWorkFrame& Page) {
        return Page.MainControlsFrame()->OverridesFrame()->Knob(ovrk_Feed);
    }
    int BoardsFeed() { return board().machine().OverrideValue(boardsim::kOvrFeed); }
};

TEST_F(OverrideCounterRoadTest, EachChangeOnAnyRoadRaisesTheBoardsOneCounterOnce) {
    TPageProjectWorkFrame* work = &MakePage<TPageProjectWorkFrame>();
    TPageProjectWorkFrame* work3D = &MakePage<TPageProjectWork3DFrame>();
    const std::optional<double> counter = board().Value("INTFMON.FeedOverrideChangeEvent");
    ASSERT_TRUE(counter);
    const int32_t first = int32_t(*counter);
    board().ClearLog();

    struct Step {
        const char* what;
        std::function<void()> change;
        int32_t feed; // the value the change asks for
    };
    const std::vector<Step> steps = {
        {"a touch on the work page's FEED plus", [&] { TapKnob(FeedKnob(*work)); }, 101},
        {"a touch on the 3D work page's FEED plus", [&] { TapKnob(FeedKnob(*work3D)); }, 102},
        {"the API sets the feed override",
         [&] {
             EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":110})"
                           "\n"),
                       roadtest::kTrue);
         },
         110},
        {"the program starts again; a touch on its work page's FEED plus",
         [&] {
             ASSERT_NO_FATAL_FAILURE(RestartTheProgram());
             work = &MakePage<TPageProjectWorkFrame>();
             ASSERT_NO_FATAL_FAILURE(ShowTheBoardsFeed(110));
             TapKnob(FeedKnob(*work));
         },
         111},
    };
    int32_t shown = 100;
    std::vector<int32_t> values;
    std::vector<int32_t> counters;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(ShowTheBoardsFeed(shown));
        ASSERT_NO_FATAL_FAILURE(step.change());
        values.push_back(step.feed);
        counters.push_back(first + int32_t(counters.size()) + 1);
        // The value, then the counter raised from what the board holds: never a value again.
        EXPECT_EQ(zctest::WrittenValues(Log(), "INTFMON.FeedOverride"), values);
        EXPECT_EQ(zctest::WrittenValues(Log(), "INTFMON.FeedOverrideChangeEvent"), counters);
        // The board took it.
        ASSERT_EQ(BoardsFeed(), step.feed);
        shown = step.feed;
    }
}

} // namespace
