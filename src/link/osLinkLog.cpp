/*
 * Defines lcLink, the logging category named "zc.link".
 */
#include "osLinkLog.h"

Q_LOGGING_CATEGORY(lcLink, "zc.link")
