#pragma once
// The logging category of the remote interfaces (API server).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRemote)
