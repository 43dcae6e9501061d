#pragma once
// The manager folder's log category ("zc.manager"): the start's refused steps and
// what a guarded step caught go to the developer's log, beside the operator's dialog.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcManager)

// What the exception being handled says: the message of one of ours, what() of a
// standard one, or that it was of an unknown kind. Meant for catch blocks.
QString CurrentExceptionText();
