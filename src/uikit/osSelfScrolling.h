#pragma once
// A scroll area that moves its content itself, such as rolling credits: it shows no scroll
// bar and needs none, since every part of the content comes into view on its own. The
// program marks such an area, so that whoever looks for content out of reach knows it.

#include <QAbstractScrollArea>
#include <QVariant>

inline constexpr const char* kScrollsByItselfProperty = "zcScrollsByItself";

inline void SetScrollsByItself(QAbstractScrollArea* Area, Qt::Orientations Orientations) {
    Area->setProperty(kScrollsByItselfProperty, QVariant::fromValue(Orientations.toInt()));
}

inline bool ScrollsByItself(const QAbstractScrollArea* Area, Qt::Orientation Orientation) {
    return (Area->property(kScrollsByItselfProperty).toInt() & Orientation) != 0;
}
