/*
 * Warns, with the current exception's text, that closing a batch of scene changes raised.
 */
#include "osIGLScene.h"

#include "osView3DLog.h"

void WarnSceneBatchCloseFailed() noexcept {
    qCWarning(lcView3D).noquote() << "3D view: closing a batch of scene changes raised:"
                                  << CurrentExceptionText();
}
