/*
 * Builds the program's exception base and raising helpers, and turns the exception being handled
 * into log text: our message, or the dynamic type name for ours without one, then the standard
 * what(), then a fixed fallback.
 */
#include "osExceptionUtils.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

EException::EException(const QString& message) : FMessage(message), FWhat(message.toStdString()) {}

void RaiseAbort() {
    throw EAbort();
}
void RaiseAbortByUser() {
    throw EAbortByUser();
}
void RaiseAbortID(int32_t id) {
    throw EAbortID(id);
}
void RaiseAbortMessage(const QString& message) {
    throw EAbortMessage(message);
}

namespace {

QString TypeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is malloc'd by the runtime, so free releases it on every path.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // A failed demangle (status not zero) gives the raw type name.
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

QString CurrentExceptionText() noexcept {
    try {
        const std::exception_ptr current = std::current_exception();
        // Outside any catch there is no current exception.
        if (!current)
            return QStringLiteral("no exception");
        try {
            std::rethrow_exception(current);
        } catch (const EException& e) {
            // Ours without a message (the aborts) still name what they are.
            return e.Message().isEmpty() ? TypeName(typeid(e)) : e.Message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
    } catch (...) {
        // Out of memory while describing: the caller's log line stays short.
    }
    // Reached for thrown non-standard types and when describing itself throws.
    return QStringLiteral("unknown exception");
}
