/*
 * Defines the desktop's logging category, which the lcDesktop warnings use.
 */
#include "osDesktopLog.h"

Q_LOGGING_CATEGORY(lcDesktop, "zc.desktop")
