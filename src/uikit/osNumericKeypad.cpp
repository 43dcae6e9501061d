/*
 * Builds a 4 x 4 grid of keys that never take the focus, and sends every click through KeyClicked,
 * which edits the current target line edit. The target comes from SetTarget or, after
 * FollowFocusIn, from focus changes inside an area. Each new target records its text so that
 * Cancel can restore it. Keys paint themselves from the style given to SetKeyStyle and use the
 * platform look before that.
 */
#include "osNumericKeypad.h"

#include "osTranslate.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

// Caption (also the key's name) and its place in the 4 x 4 grid.
struct TKeyPlace {
    const char* Caption;
    int Row;
    int Column;
    int ColumnSpan;
};

const TKeyPlace kKeys[] = {
    {"7", 0, 0, 1}, {"8", 0, 1, 1}, {"9", 0, 2, 1}, {"Back", 0, 3, 1},
    {"4", 1, 0, 1}, {"5", 1, 1, 1}, {"6", 1, 2, 1}, {"Clear", 1, 3, 1},
    {"1", 2, 0, 1}, {"2", 2, 1, 1}, {"3", 2, 2, 1}, {"Cancel", 2, 3, 1},
    {"0", 3, 0, 1}, {".", 3, 1, 1}, {"-", 3, 2, 1}, {"OK", 3, 3, 1},
};

// A key drawn with the keypad's style once it has one.
class TKeypadKey : public QPushButton {
public:
    TKeypadKey(const QString& Caption, TNumericKeypad* Keypad)
        : QPushButton(Caption, Keypad), FKeypad(Keypad) {}

protected:
    void paintEvent(QPaintEvent* Event) override {
        const TNumericKeypadStyle* style = FKeypad->KeyStyle();
        if (!style) {
            QPushButton::paintEvent(Event);
            return;
        }
        // Disabled wins over pressed, and pressed wins over normal.
        const TNumericKeypadKeyColors& c = !isEnabled() ? style->Disabled
                                           : isDown()   ? style->Pressed
                                                        : style->Normal;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel pen on pixel rows, so the edge is crisp and
        // stays inside the widget.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QRectF inner = outer.adjusted(1, 1, -1, -1);
        const qreal radius = style->Rounding;
        QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
        fill.setColorAt(0, c.Fill);
        fill.setColorAt(1, c.FillTo);
        painter.setPen(QPen(c.OuterEdge, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(outer, radius, radius);
        painter.setPen(QPen(c.InnerEdge, 1));
        painter.setBrush(Qt::NoBrush);
        // The inner line's radius is one less, floored at zero: Rounding 6 gives 6 and 5, and
        // Rounding 0 gives 0 and 0.
        painter.drawRoundedRect(inner, std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
        painter.setPen(c.Text);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const TNumericKeypad* FKeypad;
};

} // namespace

TNumericKeypad::TNumericKeypad(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    for (const TKeyPlace& key : kKeys) {
        const QString caption = QString::fromLatin1(key.Caption);
        const bool word = caption.size() > 1;
        // Word captions are translated for display, but the object name keeps the untranslated
        // caption, so Key and Press work in any language.
        auto* button = new TKeypadKey(word ? ZTr(key.Caption) : caption, this);
        button->setObjectName(QStringLiteral("key_") + caption);
        // Keys never take the focus, so the edit keeps its cursor and focus-following is left
        // undisturbed.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(64, 56);
        connect(button, &QPushButton::clicked, this, [this, caption] { KeyClicked(caption); });
        grid->addWidget(button, key.Row, key.Column, 1, key.ColumnSpan);
    }
    // Holding Back repeats clicks, deleting one character per repeat.
    Key(QStringLiteral("Back"))->setAutoRepeat(true);
    setFocusPolicy(Qt::NoFocus);
}

TNumericKeypad::~TNumericKeypad() = default;

QAbstractButton* TNumericKeypad::Key(const QString& caption) const {
    // Searches only direct children, which is how the constructor parents the keys; an unknown
    // caption answers null.
    return findChild<QAbstractButton*>(QStringLiteral("key_") + caption, Qt::FindDirectChildrenOnly);
}

void TNumericKeypad::Press(const QString& caption) {
    if (QAbstractButton* button = Key(caption))
        button->click();
}

void TNumericKeypad::SetKeyStyle(const TNumericKeypadStyle& Style) {
    // The keypad keeps its own copy of the style; each key repaints to pick it up.
    FKeyStyle = std::make_unique<TNumericKeypadStyle>(Style);
    for (QAbstractButton* key : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        key->update();
}

void TNumericKeypad::SetTarget(QLineEdit* edit) {
    FTarget = edit;
    FOriginalText = edit ? edit->text() : QString();
}

void TNumericKeypad::FollowFocusIn(QWidget* area) {
    // Connects only when no area is set yet, so a later call just changes the area.
    if (!FArea)
        connect(qApp, &QApplication::focusChanged, this, &TNumericKeypad::FocusChanged);
    FArea = area;
}

void TNumericKeypad::FocusChanged(QWidget*, QWidget* now) {
    auto* edit = qobject_cast<QLineEdit*>(now);
    // Giving the focus back to the current target does not reset the text that Cancel restores.
    if (edit && FArea && FArea->isAncestorOf(edit) && edit != FTarget)
        SetTarget(edit);
}

void TNumericKeypad::KeyClicked(const QString& caption) {
    QLineEdit* edit = FTarget;
    // With no usable target, only Cancel does anything, and it reports the target as it is,
    // possibly null.
    if (!edit || !edit->isEnabled() || edit->isReadOnly()) {
        if (caption == QLatin1String("Cancel"))
            emit Cancelled(edit);
        return;
    }
    if (caption == QLatin1String("Back")) {
        edit->backspace();
    } else if (caption == QLatin1String("Clear")) {
        edit->clear();
    } else if (caption == QLatin1String("OK")) {
        // A real Return key, so validators, returnPressed and editingFinished all run.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
        // The accepted text becomes the new text that Cancel brings back.
        FOriginalText = edit->text();
        emit Accepted(edit);
    } else if (caption == QLatin1String("Cancel")) {
        edit->setText(FOriginalText);
        emit Cancelled(edit);
    } else {
        edit->insert(caption);
    }
}
