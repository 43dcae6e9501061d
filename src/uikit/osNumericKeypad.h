#pragma once
// A small on-screen numeric keypad for touch screens: digits, ".", "-", backspace,
// clear, OK and Cancel, typing into one line edit. Its keys never take the focus, so
// the edit keeps its cursor. It may follow the focus among the edits of an area.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
#include <QLineEdit>

// Colours of a key in one state: a fill running from Fill (top) to FillTo (bottom), a
// line just inside the outer edge, the outer edge and the caption.
struct TNumericKeypadKeyColors {
    QColor Fill;
    QColor FillTo;
    QColor InnerEdge;
    QColor OuterEdge;
    QColor Text;
};

struct TNumericKeypadStyle {
    TNumericKeypadKeyColors Normal;
    TNumericKeypadKeyColors Pressed;
    TNumericKeypadKeyColors Disabled;
    int Rounding = 0; // corner radius of the keys in pixels
};

class TNumericKeypad : public QWidget {
    Q_OBJECT
public:
    explicit TNumericKeypad(QWidget* parent = nullptr);
    ~TNumericKeypad() override;

    // The edit the keys type into; its text now is what Cancel brings back.
    void SetTarget(QLineEdit* edit);
    QLineEdit* Target() const { return FTarget; }

    // Every line edit inside the area that gets the focus becomes the target.
    void FollowFocusIn(QWidget* area);

    // The key with this caption ("0".."9", ".", "-", "Back", "Clear", "OK", "Cancel").
    QAbstractButton* Key(const QString& caption) const;
    // Presses a key as the operator would.
    void Press(const QString& caption);

    // Draws the keys with these colours and rounding (the caller reads them from the UI
    // style); until then the keys look like the platform's buttons.
    void SetKeyStyle(const TNumericKeypadStyle& Style);
    const TNumericKeypadStyle* KeyStyle() const { return FKeyStyle.get(); }

signals:
    // OK: the target got a Return key (so its editingFinished and returnPressed run).
    void Accepted(QLineEdit* edit);
    // Cancel: the target's text is as it was when it became the target.
    void Cancelled(QLineEdit* edit);

private:
    void KeyClicked(const QString& caption);
    void FocusChanged(QWidget* old, QWidget* now);

    QPointer<QLineEdit> FTarget;
    QPointer<QWidget> FArea;
    QString FOriginalText;
    std::unique_ptr<TNumericKeypadStyle> FKeyStyle;
};
