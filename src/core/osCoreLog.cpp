/*
 * Defines the core logging category that the header declares, named zc.core.
 */
#include "osCoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "zc.core")
