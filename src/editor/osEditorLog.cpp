/*
 * Defines the editor logging category that the header declares.
 */
#include "osEditorLog.h"

Q_LOGGING_CATEGORY(lcEditor, "zc.editor")
