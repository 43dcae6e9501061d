#pragma once
// How every operation leaves early: the silent abort and three carriers.
// Guarded operations catch at their top and turn any exception into their result.

#include "osCoreLog.h"

#include <cstdint>
#include <exception>
#include <QString>
#include <string>

// Common base of the program's exceptions: a user-readable message.
class EException : public std::exception {
public:
    explicit EException(const QString& message = QString());
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FWhat.c_str(); }

private:
    QString FMessage;
    std::string FWhat;
};

// The silent abort: never shown to the user.
class EAbort : public EException {
public:
    EAbort() : EException(QStringLiteral("Operation aborted")) {}
};

class EAbortID : public EException {
public:
    explicit EAbortID(int32_t id) : FID(id) {}
    int32_t ID() const noexcept { return FID; }

private:
    int32_t FID;
};

class EAbortByUser : public EException {};

class EAbortMessage : public EException {
public:
    explicit EAbortMessage(const QString& message) : EException(message) {}
};

// Conversion failures of the text helpers (StrToCardinal, HexPairsToText, ...).
class EConvertError : public EException {
public:
    using EException::EException;
};

// File and operating-system failures of the helpers that let them pass.
class EOSError : public EException {
public:
    using EException::EException;
};

[[noreturn]] void RaiseAbort();
[[noreturn]] void RaiseAbortByUser();
[[noreturn]] void RaiseAbortID(int32_t id);
[[noreturn]] void RaiseAbortMessage(const QString& message);

// Inside a catch block: what the exception being handled says (the message of ours, the
// standard what(), or "unknown exception"), for the log of a catch that goes on.
QString CurrentExceptionText() noexcept;

// A failure that repeats every tick leaves one log line: Changed() answers true when the
// text differs from the last failure; Clear() after a success lets the next one through.
class TRepeatedFailure {
public:
    bool Changed(const QString& Text) {
        if (Text == FLast)
            return false;
        FLast = Text;
        return true;
    }
    void Clear() { FLast.clear(); }

private:
    QString FLast;
};

// Runs f and answers its result; any exception gives fallback.
template <class F, class R> R GuardedCall(F&& f, R fallback) noexcept {
    try {
        return f();
    } catch (...) {
        qCWarning(lcCore).noquote() << "GuardedCall:" << CurrentExceptionText();
        return fallback;
    }
}
