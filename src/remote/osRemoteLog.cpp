/*
 * Defines the remote interfaces' logging category under the name "zc.remote".
 */
#include "osRemoteLog.h"

Q_LOGGING_CATEGORY(lcRemote, "zc.remote")
