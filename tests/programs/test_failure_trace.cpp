// A tools library that cannot be read is refused the same way whether its data is
// malformed (the silent abort, normal control flow: no warning) or its storage breaks
// (a failure: a warning in "zc.programs" naming the place and the cause).

#include "osNGCTools.h"
#include "osXMLMemento.h"
#include "ZcFailingMemento.h"
#include "ZcLogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TLoadCase {
    const char* Name;
    std::function<IMementoPtr()> Memento;
    QString Expected; // the warning, or empty for none
};

TEST(NGCToolsFailureTrace, RefusedLoadWarnsOnlyForFailures) {
    // clang-format off
    const TLoadCase cases[] = {
        {"no tools element", [] { return CreateMemento(QStringLiteral("root")); }, QString()},
        {"unknown version",
         [] {
             IMementoPtr root = CreateMemento(QStringLiteral("ngc_tools"));
             root->PutInteger(QStringLiteral("version"), 99);
             return root;
         },
         QString()},
        {"storage breaks", [] { return IMementoPtr(std::make_shared<TZcFailingMemento>()); },
         QStringLiteral("TNGCTools::LoadFromMemento: ") + TZcFailingMemento::Reason},
    };
    // clang-format on
    for (const TLoadCase& c : cases) {
        TZcLogCapture log;
        TNGCTools tools;
        tools.Add();
        EXPECT_FALSE(tools.LoadFromMemento(c.Memento())) << c.Name;
        EXPECT_EQ(tools.Count(), 0) << c.Name; // a refused load leaves an empty library
        const auto lines = log.Of(QStringLiteral("zc.programs"), QtWarningMsg);
        if (c.Expected.isEmpty()) {
            EXPECT_TRUE(lines.empty()) << c.Name;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.Name;
            EXPECT_EQ(lines[0].Text, c.Expected) << c.Name;
        }
    }
}

} // namespace
