#include "osExceptionUtils.h"

EException::EException(const QString& message) : FMessage(message), FWhat(message.toStdString()) {}

void RaiseAbort() { throw EAbort(); }
void RaiseAbortByUser() { throw EAbortByUser(); }
void RaiseAbortID(int32_t id) { throw EAbortID(id); }
void RaiseAbortMessage(const QString& message) { throw EAbortMessage(message); }
