// The frame refresh helpers: which frames they reach and which they skip.

#include "osIUpdateFrame.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <array>
#include <functional>

namespace {

// A widget that is also an update frame and counts each operation it receives, so a test can see
// which operation a helper reached.
class TCountingFrame : public QWidget, public IUpdateFrame {
public:
    // Calls per operation, in the interface's order.
    std::array<int, 4> Calls{};
    void UpdateAfterSoftOnShow() override { ++Calls[0]; }
    void UpdateConfiguration() override { ++Calls[1]; }
    void UpdateObjects() override { ++Calls[2]; }
    void UpdateTheme() override { ++Calls[3]; }
};

using THelper = void (*)(QWidget*, bool);
// Kept in the same order as Calls, so helper i must raise only Calls[i].
const std::array<THelper, 4> kHelpers = {UpdateFrameAfterSoftOnShow, UpdateFrameConfiguration,
                                         UpdateFrameObjects, UpdateFrameTheme};

// The expected counts after only the helper at index has run once.
std::array<int, 4> OnlyCall(size_t index) {
    std::array<int, 4> calls{};
    calls[index] = 1;
    return calls;
}

// A fresh frame per helper, so counts left by one helper cannot hide another's.
TEST(UpdateFrame, EachHelperCallsItsOwnOperation) {
    for (size_t i = 0; i < kHelpers.size(); ++i) {
        TCountingFrame frame;
        kHelpers[i](&frame, false);
        EXPECT_EQ(frame.Calls, OnlyCall(i)) << "helper " << i;
    }
}

TEST(UpdateFrame, VisibilityMattersOnlyWhenAsked) {
    const struct {
        bool shown;
        bool onlyVisible;
        bool called;
    } cases[] = {{false, true, false}, {false, false, true}, {true, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        for (size_t i = 0; i < kHelpers.size(); ++i) {
            QWidget page;
            // Owned by page through its parent, so it is deleted with page on every round.
            auto* frame = new TCountingFrame;
            frame->setParent(&page);
            if (c.shown) {
                page.show();
                ASSERT_TRUE(frame->isVisible());
            }
            kHelpers[i](frame, c.onlyVisible);
            EXPECT_EQ(frame->Calls, (c.called ? OnlyCall(i) : std::array<int, 4>{}))
                << "shown " << c.shown << " onlyVisible " << c.onlyVisible << " helper " << i;
        }
    }
}

TEST(UpdateFrame, HiddenFrameOnShownPageIsSkippedWhenAsked) {
    QWidget page;
    auto* frame = new TCountingFrame;
    frame->setParent(&page);
    page.show();
    // Hidden on its own on a visible page, so isVisible is false although the page shows.
    frame->hide();
    UpdateFrameObjects(frame, true);
    EXPECT_EQ(frame->Calls[2], 0);
    UpdateFrameObjects(frame, false);
    EXPECT_EQ(frame->Calls[2], 1);
}

TEST(UpdateFrame, NullAndPlainWidgetsAreSkipped) {
    QWidget plain;
    plain.show();
    auto* child = new TCountingFrame; // a frame inside the plain widget is not reached
    child->setParent(&plain);
    child->show();
    for (THelper helper : kHelpers) {
        helper(nullptr, false);
        helper(nullptr, true);
        helper(&plain, false);
        helper(&plain, true);
    }
    // Sixteen calls in all, and the child's counts all stay zero.
    EXPECT_EQ(child->Calls, (std::array<int, 4>{}));
}

} // namespace
