/*
 * Defines the lcView3D logging category, named "zc.view3d", that the view code logs to.
 */
#include "osView3DLog.h"

Q_LOGGING_CATEGORY(lcView3D, "zc.view3d")
