#pragma once
// The logging category of the UI kit ("zc.uikit"): failures handled here without reaching
// the operator still leave a line in the developer's log.
// With CurrentExceptionText for the catch blocks that log what they caught.

#include "osExceptionUtils.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUIKit)
