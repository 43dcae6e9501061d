#include "osManagerLog.h"

#include "osExceptionUtils.h"

#include <exception>

Q_LOGGING_CATEGORY(lcManager, "zc.manager")

QString CurrentExceptionText() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("no exception");
    try {
        std::rethrow_exception(current);
    } catch (const EException& e) {
        return e.Message().isEmpty() ? QStringLiteral("exception without message") : e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
