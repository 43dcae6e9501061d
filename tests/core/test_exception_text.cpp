// What a catch block that goes on writes to the log: the text of the exception being
// handled, and the line a failed worker leaves behind.

#include "osExceptionUtils.h"
#include "osTThreadWrapper.h"
#include "ZcLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct TThrownCase {
    const char* Name;
    std::function<void()> Throw;
    QString Expected;
};

TEST(CurrentExceptionText, DescribesWhatIsBeingHandled) {
    // clang-format off
    const TThrownCase cases[] = {
        {"ours",            [] { throw EException(QStringLiteral("Cannot open \"a.xml\"")); }, QStringLiteral("Cannot open \"a.xml\"")},
        {"ours, derived",   [] { throw EConvertError(QStringLiteral("'x' is not a number")); }, QStringLiteral("'x' is not a number")},
        {"standard",        [] { throw std::runtime_error("socket closed"); },                  QStringLiteral("socket closed")},
        {"standard, UTF-8", [] { throw std::runtime_error("p\xC5\x99\xC3\xADkaz"); },           QString::fromUtf8("p\xC5\x99\xC3\xADkaz")},
        {"ours, no text",   [] { RaiseAbortByUser(); },                                         QStringLiteral("EAbortByUser")},
        {"int",             [] { throw 1; },                                                    QStringLiteral("unknown exception")},
    };
    // clang-format on
    for (const TThrownCase& c : cases) {
        QString text;
        try {
            c.Throw();
        } catch (...) {
            text = CurrentExceptionText();
        }
        EXPECT_EQ(text, c.Expected) << c.Name;
    }
}

TEST(CurrentExceptionText, OutsideACatchBlock) {
    EXPECT_EQ(CurrentExceptionText(), QStringLiteral("no exception"));
}

TEST(CurrentExceptionText, NestedHandlerDescribesTheInnerException) {
    QString outer;
    QString inner;
    try {
        throw std::runtime_error("outer");
    } catch (...) {
        try {
            throw EException(QStringLiteral("inner"));
        } catch (...) {
            inner = CurrentExceptionText();
        }
        outer = CurrentExceptionText();
    }
    EXPECT_EQ(inner, QStringLiteral("inner"));
    EXPECT_EQ(outer, QStringLiteral("outer"));
}

// A worker whose body fails is kept for its owner, and the failure is in the log even
// when no owner ever asks.
TEST(WorkerFailureTrace, FailedBodyIsLogged) {
    TZcLogCapture log;
    {
        TThreadWrapper worker(true);
        worker.MainEntryPoint = [](TThreadWrapper*) { throw std::runtime_error("scan head not found"); };
        worker.Start();
        worker.WaitFor();
        EXPECT_TRUE(worker.FatalException());
    }
    const auto lines = log.Of(QStringLiteral("zc.core"), QtWarningMsg);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Text, QStringLiteral("TThreadWrapper thread body: scan head not found"));
}

} // namespace
