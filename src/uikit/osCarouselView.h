#pragma once
// The busy view: a small window over the screen with a turning animation, a title, a
// phase line and an ABORT button, shown by the shell while a compilation runs or
// scanned data are analysed. The animation is timed on the program clock from the
// moment the window is shown, so every showing starts from the first frame.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

class TCarouselView : public QWidget {
public:
    static constexpr int FrameCount = 16;
    static constexpr int FrameIntervalMs = 100;
    static constexpr int FrameSize = 68;
    // The button is the caption's width plus this margin, or MinimumButtonWidth for a
    // caption narrower than NarrowCaptionWidth.
    static constexpr int ButtonTextMargin = 96;
    static constexpr int NarrowCaptionWidth = 24;
    static constexpr int NarrowButtonWidth = 120;

    explicit TCarouselView(QWidget* Parent = nullptr);
    ~TCarouselView() override;

    // What ABORT does (the shell ends the compilation); none leaves the button without
    // effect.
    void SetOnAbort(std::function<void()> Value) { FOnAbort = std::move(Value); }

    QLabel* TitleLabel() const { return FTitleLabel; }
    QLabel* PhaseLabel() const { return FPhaseLabel; }
    QPushButton* AbortButton() const { return FAbortButton; }
    QWidget* AnimationBox() const { return FAnimationBox; }
    QTimer* UpdateTimer() const { return FUpdateTimer; }

    // The frame shown, -1 when none.
    int AnimationStep() const { return FAnimationStep; }
    // The timer's tick: the frame for the time elapsed since the window was shown.
    void UpdateTimerTimer();
    // The ABORT button's width for a caption of that many pixels.
    static int AbortButtonWidth(int CaptionWidth);
    // The animation's frames, drawn here (transparent around a ring of sixteen dots,
    // the bright head one dot further on each frame).
    static const std::vector<QImage>& AnimationFrames();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormHide();
    void Retranslate();
    void ButtonClick();
    void AnimationBoxPaint();

    std::function<void()> FOnAbort;
    QWidget* FBasePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QWidget* FAnimationBox = nullptr;
    QLabel* FPhaseLabel = nullptr;
    QPushButton* FAbortButton = nullptr;
    QTimer* FUpdateTimer = nullptr;
    int FAnimationStep = -1;
    // Program clock at the last showing.
    int64_t FShownAt = 0;
};
