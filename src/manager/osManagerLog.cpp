/*
 * Defines the category the header declares, under "zc.manager".
 */
#include "osManagerLog.h"

Q_LOGGING_CATEGORY(lcManager, "zc.manager")
