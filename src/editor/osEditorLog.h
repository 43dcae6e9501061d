#pragma once
// The logging category of the G-code editor ("zc.editor"): failures that are handled
// here without reaching the operator still leave a line in the developer's log.
// With CurrentExceptionText for the catch blocks that log what they caught.

#include "osExceptionUtils.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)
