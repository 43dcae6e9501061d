/*
 * Routes the refresh calls of IUpdateFrame to a QWidget that also implements it, with an optional
 * visibility check.
 */
#include "osIUpdateFrame.h"

#include <QWidget>

namespace {

IUpdateFrame* FrameToUpdate(QWidget* Frame, bool OnlyVisible) {
    if (!Frame || (OnlyVisible && !Frame->isVisible()))
        return nullptr;
    // IUpdateFrame is not a QObject, so a dynamic cast across the widget's bases is needed. A
    // widget without the interface yields null.
    return dynamic_cast<IUpdateFrame*>(Frame);
}

} // namespace

void UpdateFrameAfterSoftOnShow(QWidget* Frame, bool OnlyVisible) {
    if (IUpdateFrame* frame = FrameToUpdate(Frame, OnlyVisible))
        frame->UpdateAfterSoftOnShow();
}

void UpdateFrameConfiguration(QWidget* Frame, bool OnlyVisible) {
    if (IUpdateFrame* frame = FrameToUpdate(Frame, OnlyVisible))
        frame->UpdateConfiguration();
}

void UpdateFrameObjects(QWidget* Frame, bool OnlyVisible) {
    if (IUpdateFrame* frame = FrameToUpdate(Frame, OnlyVisible))
        frame->UpdateObjects();
}

void UpdateFrameTheme(QWidget* Frame, bool OnlyVisible) {
    if (IUpdateFrame* frame = FrameToUpdate(Frame, OnlyVisible))
        frame->UpdateTheme();
}
