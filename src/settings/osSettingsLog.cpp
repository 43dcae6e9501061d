/*
 * Defines the logging category under which the settings code reports its warnings.
 */
#include "osSettingsLog.h"

Q_LOGGING_CATEGORY(lcSettings, "zc.settings")
