#include "LinkTestSupport.h"

#include "ZcTestEnv.h"

#include <QDir>

QString BoardTest::CacheFolder() {
    const QString path = zctest::DataDir() + QStringLiteral("/cache");
    QDir().mkpath(path);
    return path;
}
