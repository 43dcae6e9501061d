#pragma once
// The logging category of the core folder ("zc.core"): failures that are handled
// here without reaching the operator still leave a line in the developer's log.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
