#pragma once
// The large touch button of every screen: it paints itself into an off-screen image (border,
// plain or graded body with square or rounded corners, corner decorator, recoloured SVG icon,
// caption narrowed until it fits) and reports a long press to its click handler. The action
// that drives such buttons carries two more values to them (HideContents, ShowCaption).

#include "osSysUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QSvgRenderer;
class TSVGIconImageCollection;
class TAggButton;

enum TAggTextPosition : uint8_t { tatpCenter, tatpLeft, tatpTop, tatpRight, tatpBottom };
enum TAggDecoratorType : uint8_t { tadtNone, tadtRightTopTriangle };

// A colour value ($BBGGRR, system colours resolved) as an opaque QColor; clNone gives an
// invalid QColor.
QColor AggColor(TColor Color);

// ---------------------------------------------------------------------------
// Pure parts of the painting, kept out of the widget so that tests can table them.

// The SVG text with every fill="#..." and stroke="#..." attribute (any letter case) set to
// the colour as "#rrggbb"; style properties, named colours and "none" stay.
QString RecolorSVGText(const QString& SVGText, TColor Color);

// The rounded outline of a rectangle: a start point on the top edge, then four corner arcs
// of ArcPoints(Radius) points each, top-right first (4a + 1 points in all).
QPolygonF RoundedRectOutline(const QRectF& Rect, double Radius);
// Points per corner arc; grows with the radius (one point about every 3 px of arc).
int RoundedRectArcPoints(double Radius);

// The right-top corner triangle of a body. Square corners (Radius 0): a plain triangle of
// side s = 0.2 * min(Width, Height) inset by Margin. Rounded corners follow the outline's
// top-right arc; empty when the arc has fewer than 3 points.
QPolygonF DecoratorPolygon(int Width, int Height, double Margin, double Radius, const QPolygonF& Outline);

// Two characters backslash and n in a caption are a line break; "&&" shows one "&" and a
// single "&" (a mnemonic mark, which touch buttons do not underline) shows nothing.
QString CaptionDisplayText(const QString& Caption);

// How captions are measured: the size of a text drawn centred in a font, and the font's
// average character width. The default uses QFontMetrics; tests inject their own.
struct TAggTextMeasure {
    std::function<QSize(const QFont&, const QString&)> TextSize;
    std::function<int(const QFont&)> AverageCharWidth;
    static TAggTextMeasure Default();
};

struct TAggCaptionFit {
    QFont Font;
    QSize Size{0, 0};
    // The letters are condensed (the font's stretch is set).
    bool Narrowed = false;
    // The caption as drawn, with its line breaks.
    QString Text;
};
// The narrowest a caption's letters may be condensed and the smallest size it may take, and
// still be read at a glance on the touch screen: just under extra-condensed (62.5 %), 12 px.
inline constexpr int kReadableCaptionStretch = 62;
inline constexpr int kSmallestCaptionPixelSize = 12;
// How a caption is drawn in a body of AvailableWidth x AvailableHeight: the first of these
// that leaves 6 px of the width, with letters no narrower than kReadableCaptionStretch:
// - as written, in the font itself, else narrowed to the average character widths 20, 19,
//   .. 1 (as a stretch of the font), else condensed to the widest stretch in percent;
// - a one-line caption broken onto two lines at the space that leaves the wider line
//   narrowest, when the two lines leave 6 px of the height, tried likewise;
// - both again one pixel smaller at a time, down to kSmallestCaptionPixelSize.
// When none does, the caption as written narrowed to the first average width that leaves
// 6 px, at any stretch; the font itself when none does.
TAggCaptionFit FitCaptionFont(const QFont& Font, const QString& Text, int AvailableWidth, int AvailableHeight,
                              const TAggTextMeasure& Measure);

// The icon's place inside the body (inside its border): the box left after the inner offset
// and the caption, the icon's size fitted into it keeping its aspect ratio, and the
// destination's top-left corner. Valid is false when no icon fits.
struct TAggIconPlacement {
    bool Valid = false;
    QSizeF Fitted;
    QPoint TopLeft;
};
TAggIconPlacement PlaceIcon(const QRectF& Body, double InnerOffset, QSizeF IconSize, QSize Caption,
                            TAggTextPosition Position);

// The caption rectangle's top-left corner inside a control of the given size.
QPoint CaptionTopLeft(QSize Control, QSize Caption, TAggTextPosition Position);

// ---------------------------------------------------------------------------

class TAggButtonAction : public QAction {
    Q_OBJECT
public:
    explicit TAggButtonAction(QObject* parent = nullptr);
    ~TAggButtonAction() override;

    bool HideContents() const { return FHideContents; }
    bool ShowCaption() const { return FShowCaption; }
    // Only the linked buttons still showing the old value follow a change.
    void SetHideContents(bool Value);
    void SetShowCaption(bool Value);

    // The update handler; the owning frame runs it from its periodic update (Qt has no
    // idle-time action update). Answers whether there is a handler.
    std::function<void(TAggButtonAction*)> OnUpdate;
    bool Update();

    // Buttons linked to this action (maintained by TAggButton::SetAction).
    const std::vector<QPointer<TAggButton>>& Clients() const { return FClients; }

private:
    friend class TAggButton;
    void AddClient(TAggButton* Button);
    void RemoveClient(TAggButton* Button);

    bool FHideContents = false;
    bool FShowCaption = true;
    std::vector<QPointer<TAggButton>> FClients;
};

class TAggButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TAggButton(QWidget* parent = nullptr);
    ~TAggButton() override;

    // clang-format off
    TColor ButtonBorderColor() const { return FButtonBorderColor; }
    TColor ButtonBorderColorTo() const { return FButtonBorderColorTo; }
    double ButtonBorderOffset() const { return FButtonBorderOffset; }
    double ButtonBorderRadius() const { return FButtonBorderRadius; }
    double ButtonBorderSize() const { return FButtonBorderSize; }
    TColor ButtonColor() const { return FButtonColor; }
    TColor ButtonColorTo() const { return FButtonColorTo; }
    TColor ButtonDecoratorEnabledColor() const { return FButtonDecoratorEnabledColor; }
    TColor ButtonDecoratorDisabledColor() const { return FButtonDecoratorDisabledColor; }
    TAggDecoratorType ButtonDecoratorType() const { return FButtonDecoratorType; }
    TColor ButtonDownColor() const { return FButtonDownColor; }
    TColor ButtonDownColorTo() const { return FButtonDownColorTo; }
    TColor ButtonHotColor() const { return FButtonHotColor; }
    TColor ButtonHotColorTo() const { return FButtonHotColorTo; }
    double ButtonInnerOffset() const { return FButtonInnerOffset; }
    TColor CaptionDisabledColor() const { return FCaptionDisabledColor; }
    TColor CaptionEnabledColor() const { return FCaptionEnabledColor; }
    TAggTextPosition CaptionPosition() const { return FCaptionPosition; }
    bool HideContents() const { return FHideContents; }
    TSVGIconImageCollection* ImageCollection() const { return FImageCollection; }
    TColor ImageDisabledColor() const { return FImageDisabledColor; }
    QString ImageDisabledName() const { return FImageDisabledName; }
    TColor ImageEnabledColor() const { return FImageEnabledColor; }
    QString ImageEnabledName() const { return FImageEnabledName; }
    uint32_t LongPressTime() const { return FLongPressTime; }
    bool ShowCaption() const { return FShowCaption; }
    // The background outside the body; also the body colour when the chosen one is none.
    TColor Color() const { return FColor; }
    // The caption colour when the state's caption colour is none.
    TColor FontColor() const { return FFontColor; }
    // clang-format on

    void SetButtonBorderColor(TColor Value);
    void SetButtonBorderColorTo(TColor Value);
    // The four Double setters ignore negative values.
    void SetButtonBorderOffset(double Value);
    void SetButtonBorderRadius(double Value);
    void SetButtonBorderSize(double Value);
    void SetButtonColor(TColor Value);
    void SetButtonColorTo(TColor Value);
    void SetButtonDecoratorEnabledColor(TColor Value);
    void SetButtonDecoratorDisabledColor(TColor Value);
    void SetButtonDecoratorType(TAggDecoratorType Value);
    void SetButtonDownColor(TColor Value);
    void SetButtonDownColorTo(TColor Value);
    void SetButtonHotColor(TColor Value);
    void SetButtonHotColorTo(TColor Value);
    void SetButtonInnerOffset(double Value);
    void SetCaptionDisabledColor(TColor Value);
    void SetCaptionEnabledColor(TColor Value);
    void SetCaptionPosition(TAggTextPosition Value);
    void SetHideContents(bool Value);
    void SetImageCollection(TSVGIconImageCollection* Value);
    void SetImageDisabledColor(TColor Value);
    void SetImageDisabledName(const QString& Value);
    void SetImageEnabledColor(TColor Value);
    void SetImageEnabledName(const QString& Value);
    // Stored without a repaint.
    void SetLongPressTime(uint32_t Value) { FLongPressTime = Value; }
    void SetShowCaption(bool Value);
    void SetColor(TColor Value);
    void SetFontColor(TColor Value);

    // Whether the click being handled (or the last one, until the mouse-up) was held longer
    // than LongPressTime.
    bool LongPressTimeReached() const { return FLongPressTimeReached; }

    // Property changes between these collapse into one repaint.
    void BeginUpdate();
    void EndUpdate();

    // The action link: caption, enabled and visible follow the action; a click runs it.
    // nullptr unlinks.
    void SetAction(TAggButtonAction* Value);
    TAggButtonAction* Action() const { return FAction; }

    // Caption measurement (tests inject their own).
    void SetTextMeasure(const TAggTextMeasure& Measure);

    std::function<void(TAggButton*, QMouseEvent*)> OnMouseDown;
    std::function<void(TAggButton*, QMouseEvent*)> OnMouseMove;
    std::function<void(TAggButton*, QMouseEvent*)> OnMouseUp;

    // What the last paint did: the body outline (where a press counts), whether it drew an
    // icon, how often the icon was rendered from SVG, and the caption font.
    const QPainterPath& ClickablePath() const { return FClickablePath; }
    bool IconDrawn() const { return FIconDrawn; }
    // True when the button names an icon that its image collection lacks and shows no caption:
    // the operator sees a blank button and cannot know what it does, so it takes no press.
    bool ShowsNothing() const;
    int IconRenderCount() const { return FIconRenderCount; }
    const TAggCaptionFit& CaptionFit() const { return FCaptionFit; }
    bool IsPressed() const { return FMouseDown; }
    bool IsHot() const { return FMouseInControl; }

    QSize sizeHint() const override { return {188, 100}; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool hitButton(const QPoint& Pos) const override;

private:
    template <typename T> void Store(T& Field, const T& Value, bool IconChanged = false);
    void Paint(QPainter& Canvas);
    void PaintIcon(QImage& Image, const QRectF& Body, QSize Caption);
    void ActionChanged();

    TColor FButtonBorderColor = clNone;
    TColor FButtonBorderColorTo = clNone;
    double FButtonBorderOffset = 0.0;
    double FButtonBorderRadius = 0.0;
    double FButtonBorderSize = 0.0;
    TColor FButtonColor = 0x808080;
    TColor FButtonColorTo = clNone;
    TColor FButtonDecoratorEnabledColor = clNone;
    TColor FButtonDecoratorDisabledColor = clNone;
    TAggDecoratorType FButtonDecoratorType = tadtNone;
    TColor FButtonDownColor = 0x808080;
    TColor FButtonDownColorTo = clNone;
    TColor FButtonHotColor = clNone;
    TColor FButtonHotColorTo = clNone;
    double FButtonInnerOffset = 0.0;
    TColor FCaptionDisabledColor = clNone;
    TColor FCaptionEnabledColor = clNone;
    TAggTextPosition FCaptionPosition = tatpBottom;
    bool FHideContents = false;
    TSVGIconImageCollection* FImageCollection = nullptr;
    TColor FImageDisabledColor = clNone;
    QString FImageDisabledName;
    TColor FImageEnabledColor = clNone;
    QString FImageEnabledName;
    uint32_t FLongPressTime = 0;
    bool FShowCaption = true;
    TColor FColor = 0xF0F0F0;
    TColor FFontColor = 0x000000;

    QImage FImage;
    QImage FSVGSupportImage;
    std::unique_ptr<QSvgRenderer> FSVGSupportReader;
    bool FSVGSupportChanged = true;
    QPainterPath FClickablePath;
    // The tick of the accepted press; FLongPressStarted tells a tick of 0 from none.
    uint32_t FLongPressTimer = 0;
    bool FLongPressStarted = false;
    bool FLongPressTimeReached = false;
    bool FMouseDown = false;
    bool FMouseInControl = false;
    int FUpdateCount = 0;
    bool FUpdatePending = false; // a value changed inside the batch

    QPointer<TAggButtonAction> FAction;
    TAggTextMeasure FMeasure;
    TAggCaptionFit FCaptionFit;
    // What FCaptionFit was laid out for.
    struct TCaptionFitKey {
        QString Caption;
        QFont Font;
        QSize Room;
        bool operator==(const TCaptionFitKey&) const = default;
    };
    TCaptionFitKey FCaptionFitFor;
    bool FIconDrawn = false;
    int FIconRenderCount = 0;
};
