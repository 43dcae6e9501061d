#pragma once
// The round override knob: a disc with a 270 degree scale, a value arc, a value dot, the
// integer value in the middle and, for touch use, round minus and plus buttons that step
// the value and repeat while held. In a drag mode a press held for a moment lets the
// operator drag the value.

#include "osSysUtils.h"

#include <QFont>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>

enum TAggKnobButtonDragMode { takbdm_None, takbdm_Horizontal, takbdm_Vertical };

// What the phase timer does next.
enum TAggKnobPhase {
    takp_None,
    takp_ButtonDragInitialTime,
    takp_ButtonDragReady,
    takp_PositionMinusFirst,
    takp_PositionMinusRepeat,
    takp_PositionPlusFirst,
    takp_PositionPlusRepeat
};

class TAggKnob;
using TAggKnobPositionChangeEvent = std::function<void(TAggKnob* Sender, double Value, bool IsFromTouch)>;

// Geometry of a knob of a given size. Angles are degrees in y-down screen coordinates:
// the point at angle a on radius r is (cx + r cos a, cy + r sin a), so 90 is straight down.
struct TAggKnobGeometry {
    QPointF Center;
    double Radius = 0; // of the scale
};
TAggKnobGeometry AggKnobGeometry(int Width, int Height);
QPointF AggKnobPointAt(const TAggKnobGeometry& Geometry, double Radius, double Angle);
// Angle of the value on the scale: -225 at the minimum, 45 at the maximum. Needs Max > Min.
double AggKnobValueAngle(double Position, double Min, double Max);
// The text in the middle: the integer part of the value.
QString AggKnobPositionText(double Position);

// Angles of the scale's ends and of the button centres.
constexpr double AggKnobScaleStartAngle = 45;
constexpr double AggKnobScaleEndAngle = -225;
constexpr double AggKnobMinusAngle = -240;
constexpr double AggKnobPlusAngle = 60;

class TAggKnob : public QWidget {
public:
    explicit TAggKnob(QWidget* Parent = nullptr);
    ~TAggKnob() override;

    // Several property changes repaint once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value);
    TColor ButtonColorTo() const { return FButtonColorTo; }
    void SetButtonColorTo(TColor Value);
    TColor ButtonDownColor() const { return FButtonDownColor; }
    void SetButtonDownColor(TColor Value);
    TColor ButtonDownColorTo() const { return FButtonDownColorTo; }
    void SetButtonDownColorTo(TColor Value);
    TColor ButtonDragColor() const { return FButtonDragColor; }
    void SetButtonDragColor(TColor Value);
    TColor ButtonDragColorTo() const { return FButtonDragColorTo; }
    void SetButtonDragColorTo(TColor Value);
    double ButtonDragDivisor() const { return FButtonDragDivisor; }
    void SetButtonDragDivisor(double Value); // only values above 0
    int ButtonDragInitialTime() const { return FButtonDragInitialTime; }
    void SetButtonDragInitialTime(int Value);
    TAggKnobButtonDragMode ButtonDragMode() const { return FButtonDragMode; }
    void SetButtonDragMode(TAggKnobButtonDragMode Value);
    double ButtonOffset() const { return FButtonOffset; }
    void SetButtonOffset(double Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    double LineSize() const { return FLineSize; }
    void SetLineSize(double Value); // negative ignored

    double Position() const { return FPosition; }
    // Clamped to the range (NaN becomes PositionMin); raises OnPositionChange (not from
    // touch) when the value changed.
    void SetPosition(double Value);
    double PositionMax() const { return FPositionMax; }
    void SetPositionMax(double Value); // lowers Position when above, without the event
    double PositionMin() const { return FPositionMin; }
    void SetPositionMin(double Value); // raises Position when below, without the event
    TColor PositionColor() const { return FPositionColor; }
    void SetPositionColor(TColor Value);
    double PositionSize() const { return FPositionSize; }
    void SetPositionSize(double Value);
    // Font of the value text; its colour is PositionFontColor.
    QFont PositionFont() const { return FPositionFont; }
    void SetPositionFont(const QFont& Value);
    TColor PositionFontColor() const { return FPositionFontColor; }
    void SetPositionFontColor(TColor Value);

    TColor PositionMinusColor() const { return FMinus.Color; }
    void SetPositionMinusColor(TColor Value);
    int PositionMinusColorOpacity() const { return FMinus.ColorOpacity; }
    void SetPositionMinusColorOpacity(int Value);
    TColor PositionMinusDownColor() const { return FMinus.DownColor; }
    void SetPositionMinusDownColor(TColor Value);
    int PositionMinusDownColorOpacity() const { return FMinus.DownColorOpacity; }
    void SetPositionMinusDownColorOpacity(int Value);
    double PositionMinusRadius() const { return FMinus.Radius; }
    void SetPositionMinusRadius(double Value); // 0 = no button; negative ignored
    int PositionMinusTimedFirst() const { return FMinus.TimedFirst; }
    void SetPositionMinusTimedFirst(int Value); // negative ignored; 0 = no repeat
    int PositionMinusTimedRepeat() const { return FMinus.TimedRepeat; }
    void SetPositionMinusTimedRepeat(int Value);

    TColor PositionPlusColor() const { return FPlus.Color; }
    void SetPositionPlusColor(TColor Value);
    int PositionPlusColorOpacity() const { return FPlus.ColorOpacity; }
    void SetPositionPlusColorOpacity(int Value);
    TColor PositionPlusDownColor() const { return FPlus.DownColor; }
    void SetPositionPlusDownColor(TColor Value);
    int PositionPlusDownColorOpacity() const { return FPlus.DownColorOpacity; }
    void SetPositionPlusDownColorOpacity(int Value);
    double PositionPlusRadius() const { return FPlus.Radius; }
    void SetPositionPlusRadius(double Value);
    int PositionPlusTimedFirst() const { return FPlus.TimedFirst; }
    void SetPositionPlusTimedFirst(int Value);
    int PositionPlusTimedRepeat() const { return FPlus.TimedRepeat; }
    void SetPositionPlusTimedRepeat(int Value);

    // Without it presses do nothing and the minus and plus buttons are not drawn.
    bool TouchEnabled() const { return FTouchEnabled; }
    void SetTouchEnabled(bool Value);

    TAggKnobPositionChangeEvent OnPositionChange;

    // The text shown in the middle.
    QString PositionText() const { return AggKnobPositionText(FPosition); }
    TAggKnobGeometry Geometry() const { return AggKnobGeometry(width(), height()); }
    QPointF PositionMinusCenter() const;
    QPointF PositionPlusCenter() const;

    TAggKnobPhase Phase() const { return FPhase; }
    bool IsPhaseTimerActive() const { return FPhaseTimer.isActive(); }
    // The phase timer's handler. A tick before the phase's deadline on the program clock
    // only waits for the rest; tests call it after moving the manual clock.
    void PhaseTimerTick();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    struct TStepButton {
        TColor Color = 0xFFFFFF;
        int ColorOpacity = 80;
        TColor DownColor = 0xFFFFFF;
        int DownColorOpacity = 160;
        double Radius = 0;
        int TimedFirst = 750;
        int TimedRepeat = 100;
        bool Clicked = false;
    };

    // Stores a changed value inside one update batch.
    template <typename T> void Store(T& Field, const T& Value);
    // Clamps and stores; repaints when different; answers whether it changed.
    bool StorePosition(double Value);
    bool StepButtonShown(const TStepButton& Button) const;
    bool StepButtonHit(const TStepButton& Button, const QPointF& Center, const QPointF& Point) const;
    void PressStepButton(TStepButton& Button, double Step, TAggKnobPhase FirstPhase);
    void SetPhase(TAggKnobPhase Phase);
    void StartPhaseTimer(int Interval);
    void PaintStepButton(class QPainter& Painter, const TStepButton& Button, const QPointF& Center,
                         const QString& Sign) const;

    TColor FColor;
    TColor FButtonColor = 0x808080;
    TColor FButtonColorTo = clNone;
    TColor FButtonDownColor = 0x808080;
    TColor FButtonDownColorTo = clNone;
    TColor FButtonDragColor = 0x808080;
    TColor FButtonDragColorTo = clNone;
    double FButtonDragDivisor = 4.0;
    int FButtonDragInitialTime = 750;
    TAggKnobButtonDragMode FButtonDragMode = takbdm_None;
    double FButtonOffset = 2.0;
    TColor FLineColor = 0xC0C0C0;
    double FLineSize = 10.0;
    double FPosition = 50.0;
    TColor FPositionColor = 0xFF0000;
    QFont FPositionFont;
    TColor FPositionFontColor = 0;
    double FPositionMax = 100.0;
    double FPositionMin = 0.0;
    double FPositionSize = 8.0;
    TStepButton FMinus;
    TStepButton FPlus;
    bool FTouchEnabled = false;

    bool FMouseDown = false;
    QPointF FMousePoint; // the last pointer position seen, in client coordinates
    TAggKnobPhase FPhase = takp_None;
    QTimer FPhaseTimer;
    int64_t FPhaseDeadline = 0;
    QPointF FButtonDragInitialPoint;
    double FButtonDragInitialPosition = 0;
    int FUpdateCount = 0;
    bool FUpdatePending = false; // a value changed inside the batch
};
