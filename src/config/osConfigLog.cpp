/*
 * Holds the one definition of lcConfig, the category the header declares.
 */
#include "osConfigLog.h"

Q_LOGGING_CATEGORY(lcConfig, "zc.config")
