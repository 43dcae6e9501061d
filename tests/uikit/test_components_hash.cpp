// Components found by their object name.

#include "osComponentsHashManager.h"

#include <gtest/gtest.h>
#include <QObject>

#include <memory>

namespace {

// Returns ownership so each test decides when the object is freed.
std::unique_ptr<QObject> Named(const char* name) {
    auto o = std::make_unique<QObject>();
    o->setObjectName(QLatin1String(name));
    return o;
}

// Adding a second object under a name already present succeeds, and Find then returns the newer
// one; a null object is refused.
TEST(ComponentsHash, FindsByExactNameTheLastAdded) {
    auto knob = Named("OVRFeedKnob");
    auto label = Named("OVRFeedLabel");
    auto second = Named("OVRFeedKnob");
    TComponentsHashManager hash;
    EXPECT_TRUE(hash.Add(knob.get()));
    EXPECT_TRUE(hash.Add(label.get()));
    EXPECT_TRUE(hash.Add(second.get()));
    EXPECT_FALSE(hash.Add(nullptr));

    const struct {
        const char* Name;
        QObject* Expected;
    } cases[] = {
        {"OVRFeedLabel", label.get()},
        {"OVRFeedKnob", second.get()}, // the same name added twice: the newer one
        {"ovrfeedknob", nullptr},      // names compare with their case
        {"OVRFeed", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(hash.Find(QLatin1String(c.Name)), c.Expected);
    }
}

// A table made for two items and unable to grow refuses a third, while a growing table or one
// sized three accepts it.
TEST(ComponentsHash, AFixedTableRefusesBeyondItsSizeAGrowingOneDoesNot) {
    auto a = Named("a");
    auto b = Named("b");
    auto c = Named("c");
    const struct {
        int NumItems;
        bool CanGrow;
        bool ThirdAdded;
    } cases[] = {
        {2, false, false},
        {2, true, true},
        {3, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.NumItems << (k.CanGrow ? " growing" : " fixed"));
        TComponentsHashManager hash(k.NumItems, k.CanGrow);
        EXPECT_TRUE(hash.Add(a.get()));
        EXPECT_TRUE(hash.Add(b.get()));
        EXPECT_EQ(hash.Add(c.get()), k.ThirdAdded);
        EXPECT_EQ(hash.Find("c"), k.ThirdAdded ? c.get() : nullptr);
        // Even after a refused Add, the earlier entries stay findable.
        EXPECT_EQ(hash.Find("a"), a.get()); // a refusal keeps what is there
    }
}

// The object is freed while still in the table, and Find is expected to return null for it, not a
// pointer to freed memory.
TEST(ComponentsHash, AFreedComponentIsNotFound) {
    TComponentsHashManager hash;
    auto gone = Named("gone");
    ASSERT_TRUE(hash.Add(gone.get()));
    gone.reset();
    EXPECT_EQ(hash.Find("gone"), nullptr);
}

} // namespace
