#include "osIPositionSink.h"

#include <QString>

#include <utility>

namespace {
// Main thread only: set at start-up, read when the desktop is built.
TPositionSinkFactory& Factory() {
    static TPositionSinkFactory factory;
    return factory;
}
} // namespace

void SetPositionSinkFactory(TPositionSinkFactory AFactory) {
    Factory() = std::move(AFactory);
}

std::unique_ptr<IPositionSink> CreatePositionSink(const QString& FileName) {
    if (!Factory())
        return nullptr;
    return Factory()(FileName);
}
