/*
 * Keeps a fixed table of the screens' faces, each with up to two look-alike faces in order of
 * preference, and turns it into Qt font substitutions. ChooseFontStandIns makes the choice from a
 * given list of installed families, so it can run without the font database. InstallFontStandIns
 * first drops the substitutions of every face in the table. It then passes the database's families
 * and the system's fixed and general faces to the choice, and registers each result.
 * LogFontStandIns reports that result, and MonospacedFace relies on the registered substitutions
 * through Known.
 */
#include "osFontStandIns.h"

#include "osCoreLog.h"

#include <QFontDatabase>

namespace {

// The faces the screens name, each with the open faces Debian packages that look most like
// it, in order of preference (scripts/install-deps installs them all).
struct TFontLikeness {
    const char* Face;
    bool Monospaced;
    // Filled from the front; the search skips a nullptr entry, so a face may have one likeness or
    // two.
    const char* Likenesses[2]; // nullptr: none
};
// clang-format off
const TFontLikeness kFontLikenesses[] = {
    {"Cascadia Mono",          true,  {"Hack", "DejaVu Sans Mono"}},
    {"Consolas",               true,  {"Inconsolata", "DejaVu Sans Mono"}},
    {"Inconsolata",            true,  {"DejaVu Sans Mono", nullptr}},
    {"Hack",                   true,  {"DejaVu Sans Mono", nullptr}},
    {"Hack Regular",           true,  {"Hack", "DejaVu Sans Mono"}},
    {"Klartext Mono",          true,  {"DejaVu Sans Mono", "Hack"}},
    {"Courier New",            true,  {"Liberation Mono", "DejaVu Sans Mono"}},
    {"DejaVu Sans Mono",       true,  {"Hack", "Liberation Mono"}},
    {"Tahoma",                 false, {"DejaVu Sans", nullptr}},
    {"Segoe UI",               false, {"DejaVu Sans", nullptr}},
    {"DejaVu Sans",            false, {"Liberation Sans", nullptr}},
    {"DejaVu Sans Condensed",  false, {"DejaVu Sans", "Liberation Sans"}},
    {"Roboto",                 false, {"DejaVu Sans", "Liberation Sans"}},
    {"Roboto Condensed",       false, {"DejaVu Sans Condensed", "DejaVu Sans"}},
    {"Roboto Condensed Light", false, {"Roboto Condensed", "DejaVu Sans Condensed"}},
};
// clang-format on

// The face of the read-outs, which draws a monospaced face that nobody installed.
const char* const kReadOutFace = "Klartext Mono";

// A face counts as known when it is installed or has a substitution, so once InstallFontStandIns
// has run, a table face that is missing still counts.
bool Known(const QString& Face) {
    return QFontDatabase::families().contains(Face, Qt::CaseInsensitive) ||
           !QFont::substitutes(Face).isEmpty();
}

} // namespace

QStringList ScreenFaces() {
    QStringList faces;
    for (const TFontLikeness& f : kFontLikenesses)
        faces << QLatin1String(f.Face);
    return faces;
}

std::vector<TFontStandIn> ChooseFontStandIns(const QStringList& Installed, const QString& SystemFixed,
                                             const QString& SystemGeneral) {
    const auto installed = [&](const QString& face) { return Installed.contains(face, Qt::CaseInsensitive); };
    std::vector<TFontStandIn> standIns;
    for (const TFontLikeness& f : kFontLikenesses) {
        const QString face = QLatin1String(f.Face);
        if (installed(face))
            continue;
        // Starts as the system face of the entry's kind, flagged SystemFace, and is replaced by
        // the first installed likeness. For example, with "Consolas" and "Inconsolata" missing and
        // "DejaVu Sans Mono" installed, this gives {Consolas, DejaVu Sans Mono, false}.
        TFontStandIn standIn{face, f.Monospaced ? SystemFixed : SystemGeneral, true};
        for (const char* likeness : f.Likenesses) {
            if (likeness && installed(QLatin1String(likeness))) {
                standIn = {face, QLatin1String(likeness), false};
                break;
            }
        }
        // Only missing faces get an entry; an installed face is skipped above.
        standIns.push_back(standIn);
    }
    return standIns;
}

std::vector<TFontStandIn> InstallFontStandIns() {
    for (const TFontLikeness& f : kFontLikenesses)
        QFont::removeSubstitutions(QLatin1String(f.Face));
    const std::vector<TFontStandIn> standIns = ChooseFontStandIns(
        QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    for (const TFontStandIn& s : standIns)
        QFont::insertSubstitution(s.Face, s.StandIn);
    return standIns;
}

void LogFontStandIns(const std::vector<TFontStandIn>& StandIns) {
    for (const TFontStandIn& s : StandIns) {
        if (s.SystemFace)
            qCWarning(lcCore).noquote()
                << QStringLiteral("Fonts: \"%1\" is not installed, nor any face like it; the system's \"%2\" "
                                  "stands in for it and may not fit the screens (run scripts/install-deps)")
                       .arg(s.Face, s.StandIn);
        else
            qCInfo(lcCore).noquote() << QStringLiteral(
                                            "Fonts: \"%1\" is not installed; \"%2\" stands in for it")
                                            .arg(s.Face, s.StandIn);
    }
}

// For example, an unknown "Foo" gives the read-out face when that face is installed or
// substituted, and otherwise the system's fixed font.
QFont MonospacedFace(const QString& Face) {
    if (Known(Face))
        return QFont(Face);
    if (Known(QLatin1String(kReadOutFace)))
        return QFont(QLatin1String(kReadOutFace));
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}
