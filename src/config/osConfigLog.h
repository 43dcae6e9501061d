#pragma once
// The logging category of the configuration screens ("zc.config").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcConfig)
