#pragma once
// The logging category of the configuration screens ("zc.config"): what they swallow or
// correct leaves a line in the developer's log.

#include "osExceptionUtils.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcConfig)
