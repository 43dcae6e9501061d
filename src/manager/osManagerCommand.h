#pragma once
// How the central manager's commands answer and log, shared by the units that carry them
// out: a command answers False on any exception, and an operator command leaves one line
// in the log with what it was asked and what it answered.

#include "osExceptionUtils.h"
#include "osManagerLog.h"

#include <QString>
#include <QStringList>

#include <type_traits>
#include <utility>

namespace {

inline void LogCommandFailure(const char* Command) {
    qCWarning(lcManager).noquote() << "TCNCManager::" << Command << "raised:" << CurrentExceptionText();
}

// A command answers False on any exception; the log names the command.
template <typename TBody> bool Guarded(const char* Command, TBody&& Body) {
    try {
        return Body();
    } catch (...) {
        LogCommandFailure(Command);
        return false;
    }
}

// What an operator command is given, for its log line.
inline QString Args() {
    return QString();
}
template <typename T> QString Arg(const T& Value) {
    if constexpr (std::is_convertible_v<T, QString>) {
        const QString text = QString(Value).simplified();
        return text.size() > 80 ? text.left(80) + QStringLiteral("...") : text;
    } else {
        return QString::number(Value);
    }
}
template <typename... T> QString Args(const T&... Values) {
    return QStringList{Arg(Values)...}.join(QStringLiteral(", "));
}

// An operator command: as Guarded, and it leaves one line in the log with what it was
// asked and what it answered.
template <typename TBody> bool Command(const char* Name, const QString& Arguments, TBody&& Body) {
    const bool done = Guarded(Name, std::forward<TBody>(Body));
    qCInfo(lcManager).noquote() << QStringLiteral("Command %1(%2): %3")
                                       .arg(QLatin1String(Name), Arguments,
                                            done ? QStringLiteral("done") : QStringLiteral("refused"));
    return done;
}

} // namespace
