#pragma once
// The manager folder's log category ("zc.manager"): the start's refused steps and
// what a guarded step caught go to the developer's log, beside the operator's dialog.

#include "osExceptionUtils.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcManager)
