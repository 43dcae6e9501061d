// Where requests run: one API handler on the main thread at a time, even when it waits
// inside a compilation; the connection-thread queries need no main thread at all.

#include "ApiServerFixture.h"

#include "osAPITCPServerContext.h"
#include "osIGCodeEditor.h"
#include "osMainThread.h"
#include "osProjectManager.h"

#include <QDeadlineTimer>

#include <thread>

using apitest::ApiMachineTest;
using apitest::TClient;

namespace {

class ApiThreadsTest : public ApiMachineTest {
public:
    void SetUp() override {
        ApiMachineTest::SetUp();
        if (HasFatalFailure())
            return;
        editor.SetText(QStringLiteral("G21 G90\r\nG1 X2 F600\r\nM2"));
        manager->SetActiveGCodeEditor(&editor);
    }
    void TearDown() override {
        if (manager) {
            manager->SetOnCompileBegin(nullptr);
            manager->SetActiveGCodeEditor(nullptr);
        }
        if (other.joinable()) {
            zctest::WaitUntil([&] { return otherDone.load(); }, 10000);
            other.join();
        }
        ApiMachineTest::TearDown();
    }
    // A second client, connected beforehand (accepting needs the main thread's event
    // loop), whose request goes out on a thread of its own.
    void ConnectOther() {
        ASSERT_TRUE(apitest::OffMainThread([this] { return otherClient.Connect(port); }));
        ASSERT_EQ(apitest::OffMainThread([this] { return otherClient.Exchange("{\"get\":\"none\"}\n"); }),
                  "{\"res\":null}\r\n");
    }
    void AskFromOtherThread(const std::string& request) {
        other = std::thread([this, request] {
            otherReply = otherClient.Exchange(request);
            otherDone = true;
        });
    }

    apitest::TTestEditor editor;
    TClient otherClient;
    std::thread other;
    std::atomic<bool> otherDone{false};
    std::string otherReply;
};

TEST_F(ApiThreadsTest, ARequestWaitsWhileAnotherHandlerCompiles) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    ASSERT_NO_FATAL_FAILURE(ConnectOther());
    bool sawWaiting = false;
    bool answeredInside = true;
    manager->SetOnCompileBegin([&](TProjectManager*, TCompileMode) {
        if (other.joinable())
            return;
        // Inside "cnc.start": a second client asks a main-thread query meanwhile.
        AskFromOtherThread("{\"get\":\"compile.info\"}\n");
        QDeadlineTimer deadline(10000);
        ServeMainThreadHandOversUntil([&] {
            return APIRequestsWaitingForTheirTurn() > 0 || otherDone.load() || deadline.hasExpired();
        });
        sawWaiting = APIRequestsWaitingForTheirTurn() > 0;
        ServeMainThreadHandOvers();
        answeredInside = otherDone.load();
    });
    EXPECT_EQ(Ask("{\"cmd\":\"cnc.start\"}\n"), "{\"res\":true}\r\n");
    EXPECT_TRUE(sawWaiting);
    EXPECT_FALSE(answeredInside);
    ASSERT_TRUE(zctest::WaitUntil([&] { return otherDone.load(); }, 10000));
    EXPECT_EQ(otherReply.rfind("{\"res\":{\"code\":", 0), 0u) << otherReply;
}

TEST_F(ApiThreadsTest, EnabledCommandsIsAnsweredWhileAnAnalysisHoldsTheMainThread) {
    ASSERT_NO_FATAL_FAILURE(ConnectOther());
    bool answered = false;
    manager->SetOnCompileBegin([&](TProjectManager*, TCompileMode Mode) {
        if (Mode != cmmd_ProgramForAnalysis || other.joinable())
            return;
        AskFromOtherThread("{\"get\":\"enabled.commands\"}\n");
        // The main thread serves nothing here: the query must not need it.
        QDeadlineTimer deadline(10000);
        while (!otherDone.load() && !deadline.hasExpired())
            std::this_thread::yield();
        answered = otherDone.load();
    });
    EXPECT_EQ(Ask("{\"cmd\":\"program.analysis\"}\n"), "{\"res\":true}\r\n");
    ASSERT_TRUE(zctest::WaitUntil([&] { return other.joinable(); }, 10000));
    EXPECT_TRUE(answered);
    EXPECT_EQ(otherReply.rfind("{\"res\":{\"cnc.continue\":", 0), 0u) << otherReply;
}

} // namespace
