// Failures that a guard turns into a plain result, away from the operator's screen,
// still leave a warning in their folder's category naming the place and the cause.

#include "osFirmwarePackages.h"
#include "osMRUManager.h"
#include "osXMLMemento.h"
#include "ZcFailingMemento.h"
#include "ZcLogCapture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

namespace {

struct TTraceCase {
    const char* Name;
    // Runs the failing operation; answers whether its result was the failure one.
    std::function<bool()> Fail;
    QString Category;
    QString Place;
    QString Cause; // a part of the exception's text
};

TEST(FailureTrace, SwallowedFailureIsLoggedWithCategoryAndPlace) {
    const QString missingPackage = QDir::temp().filePath(QStringLiteral("zc-no-such-package.zfw"));
    // clang-format off
    const TTraceCase cases[] = {
        {"core: malformed query",
         [] { return CreateMemento(QStringLiteral("root"))->GetChildrenByXPath(QStringLiteral("][")).empty(); },
         QStringLiteral("zc.core"), QStringLiteral("TXMLMemento::GetChildrenByXPath"), QString()},
        {"settings: storage breaks while saving",
         [] { return !TMRUManager().SaveToMemento(std::make_shared<TZcFailingMemento>()); },
         QStringLiteral("zc.settings"), QStringLiteral("TMRUManager::SaveToMemento"), TZcFailingMemento::Reason},
        {"link: package that cannot be opened",
         [&] { return TFirmwareManager().ExtractFile(missingPackage, QStringLiteral("update.xml")) == nullptr; },
         QStringLiteral("zc.link"), QStringLiteral("TFirmwareManager::ExtractFile"), QStringLiteral("zc-no-such-package.zfw")},
    };
    // clang-format on
    for (const TTraceCase& c : cases) {
        TZcLogCapture log;
        EXPECT_TRUE(c.Fail()) << c.Name;
        const auto lines = log.Of(c.Category, QtWarningMsg);
        ASSERT_EQ(lines.size(), 1u) << c.Name;
        EXPECT_TRUE(lines[0].Text.startsWith(c.Place + QStringLiteral(": ")))
            << c.Name << ": " << qPrintable(lines[0].Text);
        // Something after the place: the cause, never an empty line.
        EXPECT_GT(lines[0].Text.size(), c.Place.size() + 2) << c.Name;
        EXPECT_TRUE(lines[0].Text.contains(c.Cause)) << c.Name << ": " << qPrintable(lines[0].Text);
    }
}

} // namespace
