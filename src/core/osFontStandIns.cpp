#include "osFontStandIns.h"

#include "osCoreLog.h"

#include <QFontDatabase>

namespace {

// The faces of the start-up fonts as the screens name them, each with the open faces
// Debian packages that look most like it, in order of preference.
struct TFontLikeness {
    const char* Face;
    const char* Likenesses[2]; // nullptr: none
};
const TFontLikeness kFontLikenesses[] = {
    {"Cascadia Mono", {"Hack", "DejaVu Sans Mono"}}, {"Consolas", {"Inconsolata", "DejaVu Sans Mono"}},
    {"Inconsolata", {"DejaVu Sans Mono", nullptr}},  {"Hack", {"DejaVu Sans Mono", nullptr}},
    {"Hack Regular", {"Hack", "DejaVu Sans Mono"}},  {"Klartext Mono", {"DejaVu Sans Mono", "Hack"}},
};

} // namespace

std::vector<TFontStandIn> ChooseFontStandIns(const QStringList& Installed, const QString& SystemFixed) {
    const auto installed = [&](const QString& face) { return Installed.contains(face, Qt::CaseInsensitive); };
    std::vector<TFontStandIn> standIns;
    for (const TFontLikeness& f : kFontLikenesses) {
        const QString face = QLatin1String(f.Face);
        if (installed(face))
            continue;
        QString standIn = SystemFixed;
        for (const char* likeness : f.Likenesses) {
            if (likeness && installed(QLatin1String(likeness))) {
                standIn = QLatin1String(likeness);
                break;
            }
        }
        standIns.push_back({face, standIn});
    }
    return standIns;
}

std::vector<TFontStandIn> InstallFontStandIns() {
    const std::vector<TFontStandIn> standIns = ChooseFontStandIns(
        QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    for (const TFontStandIn& s : standIns) {
        QFont::insertSubstitution(s.Face, s.StandIn);
        qCInfo(lcCore).noquote() << QStringLiteral("Fonts: \"%1\" is not installed; \"%2\" stands in for it")
                                        .arg(s.Face, s.StandIn);
    }
    return standIns;
}

QFont MonospacedFace(const QString& Face) {
    if (QFontDatabase::families().contains(Face, Qt::CaseInsensitive) || !QFont::substitutes(Face).isEmpty())
        return QFont(Face);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}
