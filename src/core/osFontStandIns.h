#pragma once
// Every face the screens name draws with a definite installed face, whichever other fonts
// the computer has. A named face that is not installed gets the first installed of its
// likenesses (faces that scripts/install-deps installs) as a font substitution, said once in
// the log. Left alone, a missing face would draw with whatever fontconfig prefers for its
// kind, which differs from one computer to the next (a taller fixed face cuts the read-outs).
// The program installs the stand-ins before its first window and names them in its log once
// the log file is open; every test program that builds screens installs them as well.

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

// A face that is not installed, and the installed face that draws in its place. SystemFace:
// none of its likenesses is installed, the system's face of its kind stands in.
struct TFontStandIn {
    QString Face;
    QString StandIn;
    bool SystemFace = false;
    bool operator==(const TFontStandIn&) const = default;
};

// The faces the screens name: in their code, in the shipped style files and in the
// settings' defaults.
QStringList ScreenFaces();

// For each face of ScreenFaces missing from Installed, the first installed of its
// likenesses, else SystemFixed (a monospaced face) or SystemGeneral. Case is ignored.
std::vector<TFontStandIn> ChooseFontStandIns(const QStringList& Installed, const QString& SystemFixed,
                                             const QString& SystemGeneral);

// Each missing face gets its stand-in as a font substitution (a font asked for by that name
// draws with the stand-in); a face installed since an earlier call loses its stand-in.
// Answers what it registered.
std::vector<TFontStandIn> InstallFontStandIns();

// One log line for each stand-in, a warning when only the system's face is left: once the
// program's log file is open.
void LogFontStandIns(const std::vector<TFontStandIn>& StandIns);

// The font of a monospaced face: the face when installed or standing in, else (a face of
// the settings that no one installed) the read-outs' face.
QFont MonospacedFace(const QString& Face);
