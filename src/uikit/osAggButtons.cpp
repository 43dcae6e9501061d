/*
 * Paints a touch button into an off-screen image and decides which presses count. Free functions
 * do the geometry and text work without a widget: they recolour SVG text, build rounded outlines
 * and the corner triangle, turn a caption into display text, shrink or condense it until it fits,
 * and place the icon and the caption. TAggButton::Paint calls them on each paint and keeps the
 * body outline for hit testing. Every styling setter goes through Store, so changes between
 * BeginUpdate and EndUpdate collapse into one repaint, and icon-related ones flag the SVG for
 * reloading. A TAggButtonAction keeps its linked buttons in a list and passes HideContents and
 * ShowCaption only to those still showing its previous value.
 */
#include "osAggButtons.h"

#include "osSVGImagesRepository.h"
#include "osTimeUtils.h"
#include "osUIKitLog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

QColor AggColor(TColor Color) {
    if (Color == clNone)
        return {};
    return ColorToQColor(Color);
}

// ---------------------------------------------------------------------------
// Pure parts.

namespace {

// Every attribute `Name="#..."` (letter case ignored) set to NewValue.
QString RecolorAttribute(const QString& Text, const QString& Name, const QString& NewValue) {
    // The search runs in a lowered copy so that FILL="#, Fill="# and fill="# all match; the pieces
    // are then cut from Text itself at the same positions.
    const QString lower = Text.toLower();
    const QString opening = Name + QStringLiteral("=\"#");
    QStringList found;
    // Each hit starts the next search one character later. For `<rect fill="#A0B"/>` the hit is at
    // `fill`, the closing quote is the one after B, and the attribute taken is `fill="#A0B"`
    // including that quote.
    for (qsizetype at = lower.indexOf(opening); at >= 0; at = lower.indexOf(opening, at + 1)) {
        const qsizetype close = lower.indexOf(QLatin1Char('"'), at + opening.size());
        // An unclosed attribute ends the search; attributes found before it are still replaced.
        if (close < 0)
            break;
        const QString attribute = Text.mid(at, close - at + 1);
        // Each distinct attribute, compared without case, is kept once, because the
        // case-insensitive replace below already rewrites all of its copies.
        if (!found.contains(attribute, Qt::CaseInsensitive))
            found << attribute;
    }
    // Whole attribute texts are replaced, so `FILL="#A0B"` becomes fill="# plus NewValue plus a
    // quote, in Name's letter case; values without a leading # are never found.
    QString result = Text;
    for (const QString& attribute : found)
        result.replace(attribute, Name + QStringLiteral("=\"#") + NewValue + QLatin1Char('"'),
                       Qt::CaseInsensitive);
    return result;
}

} // namespace

QString RecolorSVGText(const QString& SVGText, TColor Color) {
    if (Color == clNone)
        return SVGText;
    // The hex text is lowered so that both attributes receive the same "#rrggbb" text.
    const QString hex = ColorToHexRGB(Color).toLower();
    return RecolorAttribute(RecolorAttribute(SVGText, QStringLiteral("fill"), hex), QStringLiteral("stroke"),
                            hex);
}

int RoundedRectArcPoints(double Radius) {
    // A radius below 1, and NaN (which fails the comparison), give a single point, which
    // RoundedRectOutline puts at 45° into the corner.
    if (!(Radius >= 1.0))
        return 1;
    // This gives about one point per 3 px of quarter arc, and at least 2. For example, r = 10
    // gives ceil(15.71 / 3) = 6, r = 3 gives ceil(1.57) = 2, and r = 1 gives 1, which is raised to
    // 2.
    return std::max(2, static_cast<int>(std::ceil(Radius * std::numbers::pi / 2.0 / 3.0)));
}

QPolygonF RoundedRectOutline(const QRectF& Rect, double Radius) {
    // The radius is clamped to half the shorter side, so the two arcs on one side never overlap.
    const double r = std::clamp(Radius, 0.0, std::min(Rect.width(), Rect.height()) / 2.0);
    const int a = RoundedRectArcPoints(r);
    QPolygonF outline;
    outline.reserve(4 * a + 1);
    // When the arcs have 2 or more points, this start point equals the last point of the top-left
    // arc (at 270°), so the shape comes back to where it began.
    outline << QPointF(Rect.left() + r, Rect.top());
    // clang-format off
    const struct { double Cx, Cy, StartDegrees; } corners[4] = {
        {Rect.right() - r, Rect.top() + r,    -90.0}, // top-right
        {Rect.right() - r, Rect.bottom() - r,   0.0}, // bottom-right
        {Rect.left() + r,  Rect.bottom() - r,  90.0}, // bottom-left
        {Rect.left() + r,  Rect.top() + r,    180.0}, // top-left
    };
    // clang-format on
    for (const auto& corner : corners)
        for (int i = 0; i < a; ++i) {
            // With y growing downward, angles rise clockwise on screen: the top-right arc runs
            // from -90° (top edge) to 0° (right edge). With a = 4 the angles are start, +30, +60
            // and +90. A single point sits at +45°; with r = 0 that point is the rectangle's
            // corner itself, so a zero radius gives a 5-point plain rectangle.
            const double degrees =
                a == 1 ? corner.StartDegrees + 45.0 : corner.StartDegrees + 90.0 * i / (a - 1);
            const double radians = degrees * std::numbers::pi / 180.0;
            outline << QPointF(corner.Cx + r * std::cos(radians), corner.Cy + r * std::sin(radians));
        }
    return outline;
}

QPolygonF DecoratorPolygon(int Width, int Height, double Margin, double Radius, const QPolygonF& Outline) {
    // s is the triangle's side. A 188 x 100 body gives s = 20, and with Margin 2 the square-corner
    // triangle is (166, 2), (186, 2), (186, 22).
    const double s = 0.2 * std::min(Width, Height);
    const double m = Margin;
    if (Radius == 0.0)
        return QPolygonF({QPointF(Width - m - s, m), QPointF(Width - m, m), QPointF(Width - m, m + s)});
    // Outline is read as RoundedRectOutline's 4a + 1 points, so a is recovered as the points per
    // arc. Outline[1..a] is the top-right arc, and Outline[a + 1] starts the bottom-right arc on
    // the right edge.
    const int a = (static_cast<int>(Outline.size()) - 1) / 4;
    // Fewer than 3 arc points, which happens for radii up to about 3.8 px, give no triangle.
    if (a < 3)
        return {};
    QPolygonF polygon;
    // The triangle starts on the top edge, s in from the margin-inset right side, follows the arc,
    // and ends on the right edge at depth m + s.
    polygon << QPointF(Width - m - s, Outline[0].y());
    for (int i = 1; i <= a; ++i)
        polygon << Outline[i];
    polygon << QPointF(Outline[a + 1].x(), m + s);
    return polygon;
}

// Example: `Go\nA&&B &X`, written with a real backslash and n, becomes "Go", a line break, then
// "A&B X". A backslash before anything other than n stays, and a lone trailing & is dropped.
QString CaptionDisplayText(const QString& Caption) {
    QString text;
    text.reserve(Caption.size());
    for (qsizetype i = 0; i < Caption.size(); ++i) {
        const QChar c = Caption[i];
        const QChar next = i + 1 < Caption.size() ? Caption[i + 1] : QChar();
        if (c == QLatin1Char('\\') && next == QLatin1Char('n')) {
            text += QLatin1Char('\n');
            ++i;
        } else if (c == QLatin1Char('&')) {
            if (next == QLatin1Char('&')) {
                text += c;
                ++i;
            }
        } else {
            text += c;
        }
    }
    return text;
}

TAggTextMeasure TAggTextMeasure::Default() {
    TAggTextMeasure measure;
    // The text is measured in an empty rectangle with AlignCenter, so a text with line breaks
    // gives the size of all its lines, with the widest line setting the width.
    measure.TextSize = [](const QFont& Font, const QString& Text) {
        return QFontMetrics(Font).boundingRect(QRect(), Qt::AlignCenter, Text).size();
    };
    measure.AverageCharWidth = [](const QFont& Font) { return QFontMetrics(Font).averageCharWidth(); };
    return measure;
}

namespace {

// These are the spare pixels a caption must leave on each checked axis of its room.
constexpr int kCaptionMargin = 6;

struct TCaptionRoom {
    int Width;
    int Height; // 0: not checked
    // Holds needs at least 6 px to spare: in a width of 100, a 94-px text fits and a 95-px one
    // does not. A Height of 0 or less skips the height check.
    bool Holds(QSize Size) const {
        return Width - Size.width() >= kCaptionMargin &&
               (Height <= 0 || Height - Size.height() >= kCaptionMargin);
    }
};

// The text in the font condensed to Stretch (percent), when the room holds it.
std::optional<TAggCaptionFit> Condensed(const QFont& Font, int Stretch, const QString& Text,
                                        TCaptionRoom Room, const TAggTextMeasure& Measure) {
    // The function works on a copy of the font. A stretch of 100 is normal width, so lower values
    // narrow the letters and higher values widen them.
    QFont condensed = Font;
    condensed.setStretch(Stretch);
    const QSize size = Measure.TextSize(condensed, Text);
    if (!Room.Holds(size))
        return std::nullopt;
    // Narrowed is set to true even for stretches above 100.
    return TAggCaptionFit{condensed, size, true, Text};
}

// The font narrowed to the average character widths 20 .. 1, the first whose text the room
// holds, no narrower than MinimumStretch.
std::optional<TAggCaptionFit> NarrowedFit(const QFont& Font, const QString& Text, TCaptionRoom Room,
                                          const TAggTextMeasure& Measure, int MinimumStretch) {
    // average is at least 1, so the division is safe. Example with average 8: w = 20 gives a
    // stretch of 250, w = 19 gives 237, and so on down. For MinimumStretch 62, w = 5 gives 62 and
    // is the last one tried, since w = 4 gives 50 and ends the loop. The clamp keeps the stretch
    // in Qt's 1..4000 range, while the loop bound uses the unclamped value.
    const int average = std::max(1, Measure.AverageCharWidth(Font));
    for (int w = 20; w >= 1 && 100 * w / average >= MinimumStretch; --w)
        if (auto fit = Condensed(Font, std::clamp(100 * w / average, 1, 4000), Text, Room, Measure))
            return fit;
    return std::nullopt;
}

// The text in the font itself, else narrowed, else condensed to the widest whole percent,
// never below the readable stretch.
std::optional<TAggCaptionFit> ReadableFit(const QFont& Font, const QString& Text, TCaptionRoom Room,
                                          const TAggTextMeasure& Measure) {
    // The font as it is comes first, so a caption that already fits is never narrowed.
    const QSize size = Measure.TextSize(Font, Text);
    if (Room.Holds(size))
        return TAggCaptionFit{Font, size, false, Text};
    if (auto fit = NarrowedFit(Font, Text, Room, Measure, kReadableCaptionStretch))
        return fit;
    // Whole percents run from 99 down to kReadableCaptionStretch. A fit found here catches the
    // readable stretches that the coarser average-width steps skipped.
    for (int stretch = 99; stretch >= kReadableCaptionStretch; --stretch)
        if (auto fit = Condensed(Font, stretch, Text, Room, Measure))
            return fit;
    return std::nullopt;
}

// A one-line text broken onto two lines at the space that leaves the wider line narrowest;
// empty when it has more lines or no space between words.
QString TwoLines(const QFont& Font, const QString& Text, const TAggTextMeasure& Measure) {
    // Only one-line captions are broken. The empty result makes FitCaptionFont skip the two-line
    // attempt.
    if (Text.contains(QLatin1Char('\n')))
        return {};
    QString best;
    int narrowest = 0;
    for (qsizetype at = Text.indexOf(QLatin1Char(' ')); at >= 0;
         at = Text.indexOf(QLatin1Char(' '), at + 1)) {
        // Trimming lets runs of spaces break cleanly; a space at either end leaves an empty half
        // and is skipped.
        const QString first = Text.left(at).trimmed(), second = Text.mid(at + 1).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const QString lines = first + QLatin1Char('\n') + second;
        // For "Open main door", both "Open / main door" and "Open main / door" are measured, and
        // the one whose wider line is narrower wins. On a tie, the earlier break stays.
        const int wider = Measure.TextSize(Font, lines).width();
        if (best.isEmpty() || wider < narrowest) {
            best = lines;
            narrowest = wider;
        }
    }
    return best;
}

} // namespace

TAggCaptionFit FitCaptionFont(const QFont& Font, const QString& Text, int AvailableWidth, int AvailableHeight,
                              const TAggTextMeasure& Measure) {
    const TCaptionRoom room{AvailableWidth, AvailableHeight};
    // A font set in points has no pixel size, so the size is taken from QFontInfo instead.
    const int pixels = Font.pixelSize() > 0 ? Font.pixelSize() : QFontInfo(Font).pixelSize();
    // The font's own size is always tried, even below kSmallestCaptionPixelSize, and then one
    // pixel smaller at a time down to that limit. A 20-px font tries 20, 19 .. 12; a 10-px font
    // tries only 10.
    for (int size = pixels; size == pixels || size >= kSmallestCaptionPixelSize; --size) {
        QFont font = Font;
        if (size != pixels)
            font.setPixelSize(size);
        // One line is checked on width only, with a height of 0; two lines must also leave 6 px of
        // height.
        if (auto fit = ReadableFit(font, Text, {AvailableWidth, 0}, Measure))
            return *fit;
        const QString twoLines = TwoLines(font, Text, Measure);
        if (!twoLines.isEmpty())
            if (auto fit = ReadableFit(font, twoLines, room, Measure))
                return *fit;
    }
    // Nothing readable fits: narrowed as far as it takes.
    if (auto fit = NarrowedFit(Font, Text, {AvailableWidth, 0}, Measure, 1))
        return *fit;
    // If even the last resort (the original font at any stretch down to 1, checked on width only)
    // fails, the original font is returned unnarrowed, with its measured size, even when it is
    // wider than the room.
    return {Font, Measure.TextSize(Font, Text), false, Text};
}

TAggIconPlacement PlaceIcon(const QRectF& Body, double InnerOffset, QSizeF IconSize, QSize Caption,
                            TAggTextPosition Position) {
    TAggIconPlacement placement;
    // w and h start as the box inside the inner offset. A caption on the left or right takes its
    // width plus 6 px from w, and one on top or bottom takes its height plus 6 px from h. A
    // centred caption takes nothing, so the icon lies under it.
    double w = Body.width() - 2.0 * InnerOffset;
    double h = Body.height() - 2.0 * InnerOffset;
    const bool withCaption = Caption.width() > 0 && Caption.height() > 0;
    if (withCaption) {
        if (Position == tatpLeft || Position == tatpRight)
            w -= Caption.width() + 6;
        else if (Position == tatpTop || Position == tatpBottom)
            h -= Caption.height() + 6;
    }
    // The negated tests also reject NaN; in that case the placement stays invalid.
    if (!(w > 0.0) || !(h > 0.0) || !(IconSize.width() > 0.0) || !(IconSize.height() > 0.0))
        return placement;
    // The side of the box that is tighter for the icon's aspect ratio sets the scale. Example:
    // body 188 x 100, offset 10, caption 60 x 20 at the bottom gives a box of 168 x 54. A 24 x 24
    // icon has ratio 1 < 3.11, so scale = 54 / 24 = 2.25, Fitted = 54 x 54, dx = 57 and dy = 0.
    const double scale =
        w / h > IconSize.width() / IconSize.height() ? h / IconSize.height() : w / IconSize.width();
    placement.Fitted = IconSize * scale;
    const double dx = (w - placement.Fitted.width()) / 2.0;
    const double dy = (h - placement.Fitted.height()) / 2.0;
    const QRectF inner = Body.adjusted(InnerOffset, InnerOffset, -InnerOffset, -InnerOffset);
    double x = inner.left() + dx;
    double y = inner.top() + dy;
    // A caption on the left or top puts the icon just past it, dropping the centring offset on
    // that axis. With a caption on the right or bottom, the icon stays centred in the reduced box,
    // which starts at the inner top-left.
    if (withCaption && Position == tatpLeft)
        x = inner.left() + Caption.width() + 6;
    else if (withCaption && Position == tatpTop)
        y = inner.top() + Caption.height() + 6;
    // The position is truncated, not rounded, so 66.9 becomes 66.
    placement.TopLeft = QPoint(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
    // An icon smaller than 1 px on either side counts as not fitting.
    placement.Valid = placement.Fitted.width() >= 1.0 && placement.Fitted.height() >= 1.0;
    return placement;
}

QPoint CaptionTopLeft(QSize Control, QSize Caption, TAggTextPosition Position) {
    const int w = Control.width(), h = Control.height(), cw = Caption.width(), ch = Caption.height();
    // The caption is centred by default, otherwise placed 6 px from the chosen edge. A 188 x 100
    // control with a 60 x 20 caption at the bottom gives (64, 74). Unlike the icon, this uses the
    // whole control, not the body inside the border.
    double x = (w - cw) / 2.0, y = (h - ch) / 2.0;
    switch (Position) {
    case tatpCenter:
        break;
    case tatpLeft:
        x = 6;
        break;
    case tatpTop:
        y = 6;
        break;
    case tatpRight:
        x = w - cw - 6;
        break;
    case tatpBottom:
        y = h - ch - 6;
        break;
    }
    return {static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))};
}

// ---------------------------------------------------------------------------
// TAggButtonAction

TAggButtonAction::TAggButtonAction(QObject* parent) : QAction(parent) {}

TAggButtonAction::~TAggButtonAction() = default;

void TAggButtonAction::SetHideContents(bool Value) {
    // Only clients whose own value still equals the action's old value follow, so a button given
    // its own value keeps it; destroyed buttons are skipped. The action's field changes after the
    // loop, because the loop compares against the old value.
    if (Value == FHideContents)
        return;
    for (const QPointer<TAggButton>& client : FClients)
        if (client && client->HideContents() == FHideContents)
            client->SetHideContents(Value);
    FHideContents = Value;
    // changed reaches every linked button's ActionChanged, which copies text, enabled and visible.
    emit changed();
}

void TAggButtonAction::SetShowCaption(bool Value) {
    if (Value == FShowCaption)
        return;
    for (const QPointer<TAggButton>& client : FClients)
        if (client && client->ShowCaption() == FShowCaption)
            client->SetShowCaption(Value);
    FShowCaption = Value;
    emit changed();
}

// Without a handler, this does nothing and returns false.
bool TAggButtonAction::Update() {
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

void TAggButtonAction::AddClient(TAggButton* Button) {
    // Duplicates are not checked here; SetAction returns early for an action that is already
    // linked.
    FClients.emplace_back(Button);
}

void TAggButtonAction::RemoveClient(TAggButton* Button) {
    // This also drops entries whose button was destroyed.
    std::erase_if(FClients, [Button](const QPointer<TAggButton>& c) { return c.isNull() || c == Button; });
}

// ---------------------------------------------------------------------------
// TAggButton

TAggButton::TAggButton(QWidget* parent)
    : QAbstractButton(parent), FSVGSupportReader(std::make_unique<QSvgRenderer>()),
      FMeasure(TAggTextMeasure::Default()) {
    // Opaque painting matches the default FColor; SetColor turns it off for clNone. Hover events
    // and mouse tracking are off, so moves arrive only while a mouse button is held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    // A click triggers the linked action, if there is one.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FAction)
            FAction->trigger();
    });
}

// FAction is a QPointer, so an action destroyed first is not touched.
TAggButton::~TAggButton() {
    if (FAction)
        FAction->RemoveClient(this);
}

template <typename T> void TAggButton::Store(T& Field, const T& Value, bool IconChanged) {
    // An equal value returns without opening a batch, so a refresh that sets the same look every
    // tick causes no repaint.
    if (Field == Value)
        return;
    // The setter opens its own batch: on its own it repaints at EndUpdate, while inside an outer
    // batch it only marks the change.
    BeginUpdate();
    Field = Value;
    FUpdatePending = true;
    // Icon-related fields make PaintIcon reload and re-render the SVG.
    if (IconChanged)
        FSVGSupportChanged = true;
    EndUpdate();
}

void TAggButton::BeginUpdate() {
    ++FUpdateCount;
}

void TAggButton::EndUpdate() {
    // An extra EndUpdate leaves the count at 0 instead of going negative.
    if (FUpdateCount > 0)
        --FUpdateCount;
    // A batch that changed nothing repaints nothing: refreshes set every look each tick.
    if (FUpdateCount == 0 && FUpdatePending) {
        FUpdatePending = false;
        // update() schedules one repaint, however many values changed.
        update();
    }
}

void TAggButton::SetButtonBorderColor(TColor Value) {
    Store(FButtonBorderColor, Value);
}
void TAggButton::SetButtonBorderColorTo(TColor Value) {
    Store(FButtonBorderColorTo, Value);
}
void TAggButton::SetButtonBorderOffset(double Value) {
    // The negated test also rejects NaN.
    if (!(Value < 0.0))
        Store(FButtonBorderOffset, Value);
}
void TAggButton::SetButtonBorderRadius(double Value) {
    if (!(Value < 0.0))
        Store(FButtonBorderRadius, Value);
}
void TAggButton::SetButtonBorderSize(double Value) {
    if (!(Value < 0.0))
        Store(FButtonBorderSize, Value);
}
void TAggButton::SetButtonColor(TColor Value) {
    Store(FButtonColor, Value);
}
void TAggButton::SetButtonColorTo(TColor Value) {
    Store(FButtonColorTo, Value);
}
void TAggButton::SetButtonDecoratorEnabledColor(TColor Value) {
    Store(FButtonDecoratorEnabledColor, Value);
}
void TAggButton::SetButtonDecoratorDisabledColor(TColor Value) {
    Store(FButtonDecoratorDisabledColor, Value);
}
void TAggButton::SetButtonDecoratorType(TAggDecoratorType Value) {
    Store(FButtonDecoratorType, Value);
}
void TAggButton::SetButtonDownColor(TColor Value) {
    Store(FButtonDownColor, Value);
}
void TAggButton::SetButtonDownColorTo(TColor Value) {
    Store(FButtonDownColorTo, Value);
}
void TAggButton::SetButtonHotColor(TColor Value) {
    Store(FButtonHotColor, Value);
}
void TAggButton::SetButtonHotColorTo(TColor Value) {
    Store(FButtonHotColorTo, Value);
}
void TAggButton::SetButtonInnerOffset(double Value) {
    if (!(Value < 0.0))
        Store(FButtonInnerOffset, Value);
}
void TAggButton::SetCaptionDisabledColor(TColor Value) {
    Store(FCaptionDisabledColor, Value);
}
void TAggButton::SetCaptionEnabledColor(TColor Value) {
    Store(FCaptionEnabledColor, Value);
}
void TAggButton::SetCaptionPosition(TAggTextPosition Value) {
    Store(FCaptionPosition, Value);
}
void TAggButton::SetHideContents(bool Value) {
    Store(FHideContents, Value, true);
}
void TAggButton::SetImageCollection(TSVGIconImageCollection* Value) {
    Store(FImageCollection, Value, true);
}
void TAggButton::SetImageDisabledColor(TColor Value) {
    Store(FImageDisabledColor, Value, true);
}
void TAggButton::SetImageDisabledName(const QString& Value) {
    Store(FImageDisabledName, Value, true);
}
void TAggButton::SetImageEnabledColor(TColor Value) {
    Store(FImageEnabledColor, Value, true);
}
void TAggButton::SetImageEnabledName(const QString& Value) {
    Store(FImageEnabledName, Value, true);
}
void TAggButton::SetShowCaption(bool Value) {
    Store(FShowCaption, Value);
}
void TAggButton::SetColor(TColor Value) {
    Store(FColor, Value);
    // Without a background colour the parent shows through around the body.
    setAttribute(Qt::WA_OpaquePaintEvent, FColor != clNone);
}
void TAggButton::SetFontColor(TColor Value) {
    Store(FFontColor, Value);
}

void TAggButton::SetTextMeasure(const TAggTextMeasure& Measure) {
    FMeasure = Measure;
    // An empty key never equals a real one, so the next paint lays the caption out again with the
    // new measure.
    FCaptionFitFor = {};
    update();
}

// ---------------------------------------------------------------------------
// The action link.

void TAggButton::SetAction(TAggButtonAction* Value) {
    if (FAction == Value)
        return;
    if (FAction) {
        // Every connection from the old action to this button is dropped before unlinking.
        disconnect(FAction, nullptr, this, nullptr);
        FAction->RemoveClient(this);
    }
    FAction = Value;
    if (FAction) {
        FAction->AddClient(this);
        connect(FAction, &QAction::changed, this, &TAggButton::ActionChanged);
        // The new action's text, enabled and visible are copied at once, without waiting for its
        // next change.
        ActionChanged();
    }
}

void TAggButton::ActionChanged() {
    if (!FAction)
        return;
    setText(FAction->text());
    setEnabled(FAction->isEnabled());
    // The button's visibility follows the action, so hiding the action hides the button.
    setVisible(FAction->isVisible());
    update();
}

// ---------------------------------------------------------------------------
// Press handling.

bool TAggButton::hitButton(const QPoint& Pos) const {
    // Before the first paint the path is empty and the whole widget counts; afterwards only the
    // body outline inside the border does. QAbstractButton asks this when it decides whether a
    // release is a click.
    return FClickablePath.isEmpty() ? rect().contains(Pos) : FClickablePath.contains(QPointF(Pos));
}

bool TAggButton::ShowsNothing() const {
    // Hidden contents, or a caption that will be shown, mean the button is not blank.
    if (FHideContents || (FShowCaption && !CaptionDisplayText(text()).isEmpty()))
        return false;
    // The disabled name is used only when the button is disabled and has one.
    const QString& name =
        isEnabled() || FImageDisabledName.isEmpty() ? FImageEnabledName : FImageDisabledName;
    // A button with no collection or no icon name is never counted as blank; only a name missing
    // from a set collection is.
    return !name.isEmpty() && FImageCollection && FImageCollection->IndexOf(name) < 0;
}

void TAggButton::mousePressEvent(QMouseEvent* Event) {
    // The long-press state is cleared first, so an ignored press leaves nothing over from the
    // previous press.
    FLongPressTimer = 0;
    FLongPressStarted = false;
    FLongPressTimeReached = false;
    if (ShowsNothing()) {
        // The set is shared by all buttons, so each icon name is logged once per process.
        static QSet<QString> reported;
        if (!reported.contains(FImageEnabledName)) {
            reported.insert(FImageEnabledName);
            qCWarning(lcUIKit).noquote() << "Button" << objectName() << "has no icon" << FImageEnabledName
                                         << "and no caption: its presses are ignored";
        }
        // Ignored presses pass on to the parent widget.
        Event->ignore();
        return;
    }
    if (Event->pointingDevice() && Event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen)
        FMouseInControl = false; // a touch shows no pointer, so no hot look
    // A press outside the body outline, on the border or the background, is passed on as well.
    if (!FClickablePath.isEmpty() && !FClickablePath.contains(Event->position())) {
        Event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(Event);
    if (OnMouseDown)
        OnMouseDown(this, Event);
    // The press tick is taken after OnMouseDown returns.
    FLongPressTimer = GetTickCount32();
    FLongPressStarted = true;
    FMouseDown = true;
    update();
}

// The tick difference is taken unsigned, so it stays correct when the counter wraps. A press at
// 1000 and a release at 1900 with LongPressTime 800 give 900 > 800, which is a long press; exactly
// 800 is not, and a LongPressTime of 0 never is.
void TAggButton::mouseReleaseEvent(QMouseEvent* Event) {
    // Decided before the click is raised, so that the click handler can read it.
    if (Event->button() == Qt::LeftButton)
        FLongPressTimeReached = FLongPressStarted && FLongPressTime != 0 && FMouseDown &&
                                static_cast<uint32_t>(GetTickCount32() - FLongPressTimer) > FLongPressTime;
    // Only a release that follows an accepted press reaches the base class and OnMouseUp.
    if (FMouseDown) {
        // The click's handler may free the button (a page that drops its bar).
        const QPointer<TAggButton> alive(this);
        QAbstractButton::mouseReleaseEvent(Event);
        // Once the button is freed, nothing of it may be touched, so the resets below are skipped
        // in that case.
        if (!alive)
            return;
        if (OnMouseUp)
            OnMouseUp(this, Event);
    }
    // The flag exists only for the click handler and OnMouseUp; after the release it is false
    // again.
    FLongPressTimeReached = false;
    FLongPressTimer = 0;
    FLongPressStarted = false;
    FMouseDown = false;
    update();
}

void TAggButton::mouseMoveEvent(QMouseEvent* Event) {
    // Without mouse tracking, this runs only while a mouse button is held.
    QAbstractButton::mouseMoveEvent(Event);
    if (OnMouseMove)
        OnMouseMove(this, Event);
    update();
}

void TAggButton::enterEvent(QEnterEvent* Event) {
    QAbstractButton::enterEvent(Event);
    const QPointingDevice* device = Event->pointingDevice();
    // A missing device is treated as a mouse.
    const bool fromMouse = !device || device->type() == QInputDevice::DeviceType::Mouse;
    const QCursor* overrideCursor = QGuiApplication::overrideCursor();
    // A blank cursor, set for the whole application or on this widget, means no pointer is shown,
    // so there is no hot look.
    const bool pointerShown = (!overrideCursor || overrideCursor->shape() != Qt::BlankCursor) &&
                              cursor().shape() != Qt::BlankCursor;
    if (!FMouseInControl && fromMouse && pointerShown) {
        FMouseInControl = true;
        update();
    }
}

void TAggButton::leaveEvent(QEvent* Event) {
    QAbstractButton::leaveEvent(Event);
    FMouseInControl = false;
    update();
}

void TAggButton::changeEvent(QEvent* Event) {
    QAbstractButton::changeEvent(Event);
    // The enabled and disabled states use different icon names and colours, so the SVG is
    // reloaded.
    if (Event->type() == QEvent::EnabledChange)
        FSVGSupportChanged = true;
    // A font change also changes the caption key, so the next paint fits the caption again.
    if (Event->type() == QEvent::EnabledChange || Event->type() == QEvent::FontChange)
        update();
}

void TAggButton::showEvent(QShowEvent* Event) {
    QAbstractButton::showEvent(Event);
    update();
}

void TAggButton::resizeEvent(QResizeEvent* Event) {
    QAbstractButton::resizeEvent(Event);
    // The icon is rendered again at the new size on the repaint that Qt sends after a resize.
    FSVGSupportChanged = true;
}

// ---------------------------------------------------------------------------
// Painting.

void TAggButton::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // Exceptions from painting are logged and do not leave the event handler.
    try {
        Paint(canvas);
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TAggButton paint:" << CurrentExceptionText();
    }
}

void TAggButton::Paint(QPainter& Canvas) {
    // The off-screen image is reallocated only when the widget size has changed.
    if (FImage.size() != size())
        FImage = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    const int w = width(), h = height();
    // r is the outer border rectangle, inset by the border offset on every side.
    QRectF r(QPointF(FButtonBorderOffset, FButtonBorderOffset),
             QPointF(w - FButtonBorderOffset, h - FButtonBorderOffset));
    // The clickable outline is rebuilt on every paint, so hitButton follows the last shape drawn.
    FClickablePath = QPainterPath();
    FIconDrawn = false;
    FImage.fill(FColor == clNone ? QColor(Qt::transparent) : AggColor(FColor));

    const bool enabled = isEnabled();
    TColor top = FButtonColor, bottom = FButtonColorTo;
    // Pressed beats hot, and the hot look needs a hot colour. A pressed colour of clNone falls
    // back to FColor below, just like the normal colour.
    if (enabled && FMouseDown) {
        top = FButtonDownColor;
        bottom = FButtonDownColorTo;
    } else if (enabled && FMouseInControl && FButtonHotColor != clNone) {
        top = FButtonHotColor;
        bottom = FButtonHotColorTo;
    }
    // When FColor is clNone too, the body is not filled.
    if (top == clNone)
        top = FColor;

    QPainter image(&FImage);
    image.setRenderHint(QPainter::Antialiasing);
    image.setPen(Qt::NoPen);
    // Radii below 1 draw square corners.
    const bool rounded = FButtonBorderRadius >= 1.0;
    // The border is drawn as the whole outer shape filled; the body, when filled, covers all of it
    // except a ring of BorderSize.
    if (FButtonBorderSize > 0.0 && FButtonBorderColor != clNone) {
        QPainterPath border;
        border.setFillRule(Qt::WindingFill);
        border.addPolygon(rounded ? RoundedRectOutline(r, FButtonBorderRadius) : QPolygonF(r));
        image.fillPath(border, AggColor(FButtonBorderColor));
    }
    r.adjust(FButtonBorderSize, FButtonBorderSize, -FButtonBorderSize, -FButtonBorderSize);
    // The inner radius is the outer radius minus the border size, so the ring keeps its width
    // around the corners. A square body uses the 5-point outline of radius 0.
    const QPolygonF outline =
        rounded ? RoundedRectOutline(r, FButtonBorderRadius - FButtonBorderSize) : RoundedRectOutline(r, 0.0);
    FClickablePath.addPolygon(outline);
    FClickablePath.closeSubpath();
    FClickablePath.setFillRule(Qt::OddEvenFill);
    if (top != clNone) {
        if (bottom != clNone) {
            // The gradient runs from widget y = 0 to the body's bottom, top colour first, and
            // repeats beyond that.
            QLinearGradient gradient(0.0, 0.0, 0.0, r.bottom());
            gradient.setSpread(QGradient::RepeatSpread);
            gradient.setColorAt(0.0, AggColor(top));
            gradient.setColorAt(1.0, AggColor(bottom));
            image.fillPath(FClickablePath, gradient);
        } else {
            image.fillPath(FClickablePath, AggColor(top));
        }
    }
    // Hidden contents show the body alone: no decorator, icon or caption, and the caption fit is
    // left as it was.
    if (FHideContents) {
        image.end();
        Canvas.drawImage(0, 0, FImage);
        return;
    }

    const TColor decorator = enabled ? FButtonDecoratorEnabledColor : FButtonDecoratorDisabledColor;
    if (FButtonDecoratorType == tadtRightTopTriangle && decorator != clNone) {
        // The triangle is inset by both the border offset and the border size. It gets the outer
        // radius only to tell rounded from square corners; it follows the inner outline's arc.
        const QPolygonF triangle = DecoratorPolygon(w, h, FButtonBorderSize + FButtonBorderOffset,
                                                    rounded ? FButtonBorderRadius : 0.0, outline);
        if (!triangle.isEmpty()) {
            QPainterPath path;
            path.addPolygon(triangle);
            path.closeSubpath();
            image.fillPath(path, AggColor(decorator));
        }
    }

    const QString caption = CaptionDisplayText(text());
    const bool withCaption = FShowCaption && !caption.isEmpty();
    if (!withCaption) {
        FCaptionFit = {};
        FCaptionFitFor = {};
    } else {
        // Laying a caption out measures it in many fonts: done again only when it changes.
        const TCaptionFitKey key{
            caption, font(),
            QSize(static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())))};
        if (!(key == FCaptionFitFor)) {
            // The key's room is the body inside the border, rounded to whole pixels.
            FCaptionFit = FitCaptionFont(font(), caption, key.Room.width(), key.Room.height(), FMeasure);
            FCaptionFitFor = key;
        }
    }

    // The image's painter must end before PaintIcon opens its own painter on the same image.
    image.end();
    // The icon is placed using the caption's fitted size, which is 0 x 0 when no caption is shown,
    // so the icon then takes the whole box. Without a collection, the cached icon raster is
    // dropped.
    if (FImageCollection)
        PaintIcon(FImage, r, FCaptionFit.Size);
    else
        FSVGSupportImage = QImage();

    Canvas.drawImage(0, 0, FImage);

    // The caption is drawn on the widget after the image, so it sits above the body and the icon.
    if (withCaption) {
        const TColor captionColor = enabled ? FCaptionEnabledColor : FCaptionDisabledColor;
        Canvas.setFont(FCaptionFit.Font);
        Canvas.setPen(AggColor(captionColor != clNone ? captionColor : FFontColor));
        Canvas.setBrush(Qt::NoBrush);
        // The rectangle has exactly the fitted size, and the caption's lines are centred in it.
        Canvas.drawText(QRect(CaptionTopLeft(size(), FCaptionFit.Size, FCaptionPosition), FCaptionFit.Size),
                        Qt::AlignCenter, FCaptionFit.Text);
    }
}

void TAggButton::PaintIcon(QImage& Image, const QRectF& Body, QSize Caption) {
    const bool enabled = isEnabled();
    // A disabled button looks up its disabled name.
    int index = FImageCollection->IndexOf(enabled ? FImageEnabledName : FImageDisabledName);
    const TColor color = enabled ? FImageEnabledColor : FImageDisabledColor;
    // A disabled button without its own icon borrows the enabled one only when a disabled colour
    // will recolour it.
    if (!enabled && index < 0 && color != clNone)
        index = FImageCollection->IndexOf(FImageEnabledName);
    // With no icon the flag stays set, so the next icon that is found gets loaded.
    if (index < 0) {
        FSVGSupportChanged = true;
        return;
    }
    if (FSVGSupportChanged || !FSVGSupportReader->isValid()) {
        // The collection's SVG is loaded after recolouring it for the current state. A failed load
        // keeps the flag set, so the next paint tries again.
        if (!FSVGSupportReader->load(RecolorSVGText(FImageCollection->SVGText(index), color).toUtf8())) {
            FSVGSupportChanged = true;
            return;
        }
        FSVGSupportImage = QImage(); // the reader holds another icon now
    }
    // The icon's size comes from its SVG view box.
    const TAggIconPlacement placement =
        PlaceIcon(Body, FButtonInnerOffset, FSVGSupportReader->viewBoxF().size(), Caption, FCaptionPosition);
    if (!placement.Valid) {
        // An icon that cannot fit keeps the flag set, so it is reloaded next time.
        FSVGSupportChanged = true;
        return;
    }
    // The fitted size is truncated to whole pixels.
    const QSize fitted(static_cast<int>(placement.Fitted.width()),
                       static_cast<int>(placement.Fitted.height()));
    // The raster is rebuilt only when it is missing, has the wrong size, or is flagged. The flag
    // is cleared only here, just before a render.
    if (FSVGSupportImage.isNull() || FSVGSupportImage.size() != fitted || FSVGSupportChanged) {
        FSVGSupportChanged = false;
        FSVGSupportImage = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
        FSVGSupportImage.fill(Qt::transparent);
        QPainter icon(&FSVGSupportImage);
        icon.setRenderHint(QPainter::Antialiasing);
        FSVGSupportReader->render(&icon, QRectF(QPointF(0, 0), QSizeF(fitted)));
        // This counts rasterisations, so IconRenderCount shows how often the cached raster could
        // not be reused.
        ++FIconRenderCount;
    }
    QPainter painter(&Image);
    painter.drawImage(placement.TopLeft, FSVGSupportImage);
    FIconDrawn = true;
}
