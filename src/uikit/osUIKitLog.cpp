/*
 * Defines the UI kit's logging category that its header declares.
 */
#include "osUIKitLog.h"

Q_LOGGING_CATEGORY(lcUIKit, "zc.uikit")
