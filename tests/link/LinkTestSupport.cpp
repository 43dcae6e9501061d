#include "LinkTestSupport.h"

#include "ZcTestEnv.h"

QString BoardTest::NewCacheFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return zctest::MakeSubDir(QStringLiteral("cache-%1-%2")
                                  .arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name())));
}
