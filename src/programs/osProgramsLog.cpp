/*
 * Defines the logging category that the program-management code writes its warnings to.
 */
#include "osProgramsLog.h"

Q_LOGGING_CATEGORY(lcPrograms, "zc.programs")
