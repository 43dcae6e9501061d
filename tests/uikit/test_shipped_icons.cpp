// The icons and flags compiled into the program: each one the screens name is there,
// and each is drawn so that the touch controls can recolour and render it.

#include "osSVGImagesRepository.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {

// Checks that TSVGImagesRepository holds every icon and flag the name lists below require, and
// that each SVG in its icon and flag collections keeps a drawing rule. RuleBreaches parses one SVG
// text with QXmlStreamReader and returns a readable entry per breach, an empty list when it
// conforms; CoveredPixels renders the text at its view box size and counts pixels with any alpha.
// The first test pins RuleBreaches down on small handmade SVGs; the second looks each required
// name up, then runs the rule and the coverage bounds on every stored entry.
const char* const RequiredIcons[] = {
    "alarms",         "warnings",         "back-home-page",  "checkbox-on",    "checkbox-off", "work-3d",
    "gcode-folder",   "mdi-commands",     "macro",           "machine-homing", "jog",          "functions",
    "gcode-analysis", "file-new",         "file-open",       "file-save",      "file-save-as", "mru-files",
    "back",           "work-part-zero-x", "3d-views",        "monitor-b",      "3d-options",   "show-grid",
    "show-model",     "machine",          "tool-management", "show-tcp",       "show-guide-a", "show-guide-b",
    "show-guide-c",   "edit-copy",        "edit-cut",        "edit-find",      "edit-goto",    "edit-paste",
    "edit-redo",      "edit-replace",     "edit-undo",
};
// The desktop's main menu, home page and commands.
const char* const RequiredDesktopIcons[] = {
    "menu",
    "update",
    "world",
    "mode-dark",
    "mode-light",
    "cnc-start",
    "cnc-stop",
    "cnc-pause",
    "cnc-continue",
    "about",
    "open-gl",
    "minimize-application",
    "close-application",
    "work-part-zero",
    "tool-edit",
    "atc-setup",
    "define-tool-in-spindle",
    "parameters-edit",
    "work",
    "work-plasma",
    "work-simulate",
    "scan-3d",
    "work-edit",
    "alarms-history",
    "warnings-history",
    "settings-p",
    "settings-b",
    "ethercat",
    "firmware-manager",
    "vm-setup",
    "access-level-0",
    "access-level-1",
    "access-level-2",
    "access-level-3",
    "access-level-4",
    "connection-state-01",
    "connection-state-02",
    "connection-state-03",
    "connection-state-04",
    "external-program-01",
    "external-program-02",
    "external-program-03",
    "external-program-04",
    "external-program-05",
    "external-program-06",
    "external-program-07",
    "external-program-08",
    "macro-01",
    "macro-02",
    "macro-03",
    "macro-04",
    "macro-05",
    "macro-06",
    "macro-07",
    "macro-08",
};
// The work page's panels: cycle, function and state buttons, jog keys, origins.
const char* const RequiredPanelIcons[] = {
    "radiobutton-on",
    "radiobutton-off",
    "cnc-start-from-line",
    "cnc-resume",
    "cnc-resume-from-line",
    "spindle-cw",
    "spindle-ccw",
    "mist",
    "flood",
    "jog-mode-n",
    "jog-mode-i",
    "jog-mode-at",
    "probe-on",
    "probe-off",
    "plasma-torch",
    "thc-disable-on",
    "thc-disable-off",
    "aux-1-on",
    "aux-1-off",
    "aux-2-on",
    "aux-2-off",
    "aux-3-on",
    "aux-3-off",
    "aux-4-on",
    "aux-4-off",
    "aux-5-on",
    "aux-5-off",
    "aux-6-on",
    "aux-6-off",
    "aux-7-on",
    "aux-7-off",
    "aux-8-on",
    "aux-8-off",
    "jog-up",
    "jog-dw",
    "jog-space-mode-free",
    "jog-space-mode-step",
    "goto-position",
    "machine-zero",
    "work-part-zero-y",
    "work-part-zero-z",
    "work-part-zero-a",
    "work-part-zero-b",
    "work-part-zero-c",
    "axis-origin-xm",
    "axis-origin-xp",
    "axis-origin-ym",
    "axis-origin-yp",
    // The work coordinates page.
    "edit",
    "back-to-menu",
    // The simulator page.
    "cnc-step-bw",
    "cnc-step-fw",
    "simulator-place-start",
    "simulator-place-pause",
    // The editing pages' column.
    "data-save",
    "data-cancel",
    // The open and save pages' columns.
    "drives",
    "default-path",
    "desktop-path",
    "samples-path",
    "file-size",
    "file-date",
    "delete-file",
    // The dialogs.
    "dialog-question",
    "dialog-information",
};
// The flags live in their own collection and are held to the same rule.
const char* const RequiredFlags[] = {"de", "gr", "us", "it", "pl", "ru", "international"};

// Every problem of one SVG text against the drawing rule: a 48 x 48 view box (a banner's
// is 48 high and of any width), colours only as fill and stroke attributes of six
// hexadecimal digits (or "none"), every shape with its own fill, no text (fonts differ
// between machines).
QStringList RuleBreaches(const QString& svg, bool banner = false) {
    // Lower-case digits only, so "#FFFFFF" counts as a breach; the static expressions are built
    // once for all calls.
    static const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
    // Elements that paint and so must carry their own fill.
    static const QStringList shapes = {"path", "rect", "circle", "ellipse", "polygon", "polyline", "line"};
    QStringList breaches;
    // Searched in the raw text, so an occurrence anywhere, in an attribute or elsewhere, is
    // reported once.
    if (svg.contains(QLatin1String("currentColor"), Qt::CaseInsensitive))
        breaches << "currentColor";
    QXmlStreamReader xml(svg);
    // atEnd also turns true when the reader stops on an error, which is reported after the loop.
    while (!xml.atEnd()) {
        xml.readNext();
        // Only start tags carry attributes; end tags, text and comments are skipped.
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        const QXmlStreamAttributes a = xml.attributes();
        // Any positive width without a leading zero and a height of 48, such as "0 0 240 48".
        static const QRegularExpression bannerBox(QStringLiteral("^0 0 [1-9][0-9]* 48$"));
        // The view box is compared as a string, so other spacing or separators count as a breach;
        // without banner a wide box, as in the "wide icon" case, fails.
        if (name == "svg" && a.value("viewBox") != QLatin1String("0 0 48 48") &&
            !(banner && bannerBox.match(a.value("viewBox")).hasMatch()))
            breaches << "view box " + a.value("viewBox").toString();
        if (name == "text" || name == "style")
            breaches << "<" + name + ">";
        // Flagged even when the same colour is also given as an attribute, as in the "style" case.
        if (a.hasAttribute("style"))
            breaches << name + " style attribute";
        // Applies to every element, including the svg element and groups, not just shapes.
        for (const char* attr : {"fill", "stroke"}) {
            if (!a.hasAttribute(attr))
                continue;
            const QString v = a.value(attr).toString();
            if (v != "none" && !colour.match(v).hasMatch())
                breaches << name + " " + attr + "=" + v;
        }
        // A shape without fill would be painted in the SVG default black, the "default black"
        // case; fill "none" with no stroke leaves the shape invisible.
        if (shapes.contains(name)) {
            if (!a.hasAttribute("fill"))
                breaches << name + " without fill";
            else if (a.value("fill") == QLatin1String("none") && !a.hasAttribute("stroke"))
                breaches << name + " draws nothing";
        }
    }
    // A malformed text thus cannot pass merely by yielding no elements.
    if (xml.hasError())
        breaches << "XML: " + xml.errorString();
    return breaches;
}

// Pixels an SVG covers when rendered at its view box's size (48 x 48 for an icon).
int CoveredPixels(const QString& svg) {
    // -1 for text the renderer rejects, which then fails the coverage check.
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return -1;
    // The image takes the view box's size, so a banner with "0 0 240 48" renders at 240 x 48.
    QImage image(renderer.viewBox().size(), QImage::Format_ARGB32_Premultiplied);
    // Starting transparent means only painted pixels get a non-zero alpha; anti-aliased edges
    // count too.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0;
    return covered;
}

TEST(ShippedIcons, TheRuleCatchesWhatTheControlsCannotRecolour) {
    const struct {
        const char* Name;
        const char* Svg;
        bool Breaks;
    } cases[] = {
        {"good", R"(<svg viewBox="0 0 48 48"><rect fill="#ffffff" width="4" height="4"/></svg>)", false},
        {"outlined", R"(<svg viewBox="0 0 48 48"><path d="M0 0 H9" fill="none" stroke="#00ff00"/></svg>)",
         false},
        {"style", R"(<svg viewBox="0 0 48 48"><rect style="fill:#ffffff" fill="#ffffff"/></svg>)", true},
        {"currentColor", R"(<svg viewBox="0 0 48 48"><rect fill="currentColor"/></svg>)", true},
        {"named", R"(<svg viewBox="0 0 48 48"><rect fill="white"/></svg>)", true},
        {"short hex", R"(<svg viewBox="0 0 48 48"><rect fill="#fff"/></svg>)", true},
        {"default black", R"(<svg viewBox="0 0 48 48"><circle r="3"/></svg>)", true},
        {"other box", R"(<svg viewBox="0 0 24 24"><rect fill="#ffffff"/></svg>)", true},
        {"wide icon", R"(<svg viewBox="0 0 240 48"><rect fill="#ffffff"/></svg>)", true},
        {"text", R"(<svg viewBox="0 0 48 48"><text fill="#ffffff">G</text></svg>)", true},
    };
    // Only whether any breach is found is compared, not which one; the default banner = false is
    // what makes "wide icon" a breach.
    for (const auto& c : cases)
        EXPECT_EQ(!RuleBreaches(QString::fromUtf8(c.Svg)).isEmpty(), c.Breaks) << c.Name;
}

TEST(ShippedIcons, EveryNamedIconAndFlagIsThereAndFollowsTheRule) {
    TSVGImagesRepository repository;
    // The three name lists together are what SVGImages must hold.
    std::vector<const char*> icons(std::begin(RequiredIcons), std::end(RequiredIcons));
    icons.insert(icons.end(), std::begin(RequiredDesktopIcons), std::end(RequiredDesktopIcons));
    icons.insert(icons.end(), std::begin(RequiredPanelIcons), std::end(RequiredPanelIcons));
    const struct {
        // A reference into repository, which lives for the whole test.
        const TSVGIconImageCollection& Collection;
        std::vector<const char*> Required;
    } sets[] = {
        {repository.SVGImages, icons},
        {repository.SVGFlagsImages, {std::begin(RequiredFlags), std::end(RequiredFlags)}},
    };
    for (const auto& set : sets) {
        // IndexOf gives a negative index for a name that is not stored.
        for (const char* name : set.Required)
            EXPECT_GE(set.Collection.IndexOf(QLatin1String(name)), 0) << name << " missing";
        // Every stored entry is checked, also those that no list names.
        for (int i = 0; i < set.Collection.Count(); ++i) {
            const QString name = set.Collection.Name(i);
            const QString svg = set.Collection.SVGText(i);
            // Only names starting with "banner-" may have a wider view box.
            const bool banner = name.startsWith(QLatin1String("banner-"));
            // Comparing with an empty list prints the breaches themselves on failure.
            EXPECT_EQ(RuleBreaches(svg, banner), QStringList()) << name.toStdString();
            // Something to see, and not a filled rectangle.
            const int area = QSvgRenderer(svg.toUtf8()).viewBox().width() * 48;
            const int covered = CoveredPixels(svg);
            EXPECT_GT(covered, area / 20) << name.toStdString();
            EXPECT_LT(covered, area) << name.toStdString();
        }
    }
}

} // namespace
