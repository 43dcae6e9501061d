#pragma once
// The monospaced faces the screens name (those of the start-up fonts) are not all
// installed on every computer: each missing one gets an installed face that draws in its
// place, said once in the log, so that no screen falls back to a proportional face.

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

// A face that is not installed, and the installed face that draws in its place.
struct TFontStandIn {
    QString Face;
    QString StandIn;
    bool operator==(const TFontStandIn&) const = default;
};

// For each face of the start-up fonts (and the names the screens give them) missing from
// Installed, the first installed of its likenesses, else SystemFixed. Case is ignored.
std::vector<TFontStandIn> ChooseFontStandIns(const QStringList& Installed, const QString& SystemFixed);

// At start-up: each missing face gets its stand-in as a font substitution (a font asked
// for by that name draws with the stand-in) and one log line. Answers what it registered.
std::vector<TFontStandIn> InstallFontStandIns();

// The font of a monospaced face: the face when installed or standing in through the
// start-up's substitution, else the system's fixed face.
QFont MonospacedFace(const QString& Face);
