#pragma once
// A touch check box: an SVG tick icon and a label; a press on either toggles it. The radio
// button frame is the same with its own icons.

#include <QSvgRenderer>
#include <QWidget>

#include <functional>

class QLabel;

// An SVG picture scaled to the widget; an empty text shows nothing.
class TSVGImage : public QWidget {
public:
    explicit TSVGImage(QWidget* Parent = nullptr);
    const QString& SVGText() const { return FSVGText; }
    void SetSVGText(const QString& Value);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FSVGText;
    QSvgRenderer FRenderer;
};

class TCheckboxFrame;
using TCheckboxFrameClickEvent = std::function<void(TCheckboxFrame* Sender)>;

class TCheckboxFrame : public QWidget {
public:
    explicit TCheckboxFrame(QWidget* Parent = nullptr);

    TSVGImage* Image() const { return FImage; }
    QLabel* Text() const { return FText; }

    bool Checked() const { return FChecked; }
    // A change shows the matching icon and raises OnClick.
    void SetChecked(bool Value);

    TCheckboxFrameClickEvent OnClick;

    static constexpr int IconSize = 27;

protected:
    // The same frame with other icons (the radio button).
    TCheckboxFrame(QWidget* Parent, const QString& OnIcon, const QString& OffIcon);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // A press on the icon or the label.
    void MouseDownEvent();
    void ShowCheckedImage();

    TSVGImage* FImage;
    QLabel* FText;
    QString FOnIcon;
    QString FOffIcon;
    bool FChecked = false;
};
