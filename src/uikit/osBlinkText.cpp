/*
 * Holds a text with blink marks and publishes its shown form to a label, a callback and the
 * ShownTextChanged signal. SetText and SetBlinkEnabled make the parts visible and call
 * UpdateTimer, which runs the timer only while blinking is enabled and the text has an opening
 * mark. Each timeout runs Toggle, which flips FVisible and publishes. Render turns the marked text
 * into rich text without marks.
 */
#include "osBlinkText.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace {
const QString OpenMark = QStringLiteral("<BLINK>");
const QString CloseMark = QStringLiteral("</BLINK>");
// A hidden part keeps its width; inner colours are not expected inside a blink part.
const QString HiddenOpen = QStringLiteral("<span style=\"color:transparent\">");
const QString HiddenClose = QStringLiteral("</span>");
} // namespace

TBlinkText::TBlinkText(QObject* parent) : QObject(parent), FTimer(new QTimer(this)) {
    FTimer->setInterval(DefaultIntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TBlinkText::Toggle);
}

TBlinkText::~TBlinkText() = default;

void TBlinkText::SetLabel(QLabel* label) {
    // A QPointer, so a label deleted elsewhere reads as null and Publish skips it.
    FLabel = label;
    if (label) {
        label->setTextFormat(Qt::RichText);
        label->setText(ShownText());
    }
}

void TBlinkText::SetCallback(std::function<void(const QString&)> callback) {
    FCallback = std::move(callback);
    if (FCallback)
        FCallback(ShownText());
}

void TBlinkText::SetText(const QString& text) {
    FText = text;
    FVisible = true;
    UpdateTimer();
    Publish();
}

void TBlinkText::SetBlinkEnabled(bool enabled) {
    if (FEnabled == enabled)
        return;
    FEnabled = enabled;
    const bool wasHidden = !FVisible;
    FVisible = true;
    UpdateTimer();
    // Publishes only when parts were hidden: otherwise disabling blinking mid-phase would leave
    // them invisible with the timer stopped.
    if (wasHidden)
        Publish();
}

void TBlinkText::SetInterval(int milliseconds) {
    // Zero or a negative value falls back to DefaultIntervalMs.
    FTimer->setInterval(milliseconds > 0 ? milliseconds : DefaultIntervalMs);
}

int TBlinkText::Interval() const {
    return FTimer->interval();
}

bool TBlinkText::HasBlinkParts() const {
    return ContainsBlink(FText);
}

bool TBlinkText::IsBlinking() const {
    return FTimer->isActive();
}

void TBlinkText::Toggle() {
    if (!FEnabled || !HasBlinkParts())
        return;
    FVisible = !FVisible;
    Publish();
}

void TBlinkText::Publish() {
    const QString shown = ShownText();
    if (FLabel)
        FLabel->setText(shown);
    if (FCallback)
        FCallback(shown);
    emit ShownTextChanged(shown);
}

void TBlinkText::UpdateTimer() {
    if (FEnabled && HasBlinkParts()) {
        // A running timer is left alone, so a new text with blink parts keeps the current period
        // instead of restarting it.
        if (!FTimer->isActive())
            FTimer->start();
    } else {
        FTimer->stop();
    }
}

bool TBlinkText::ContainsBlink(const QString& text) {
    return text.contains(OpenMark, Qt::CaseInsensitive);
}

QString TBlinkText::Render(const QString& text, bool partsVisible) {
    QString out;
    out.reserve(text.size() + 32);
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Example with partsVisible false: "a<BLINK>b</BLINK>c" gives "a", then "b" inside the
        // transparent span, then "c" from the last pass.
        const qsizetype open = text.indexOf(OpenMark, pos, Qt::CaseInsensitive);
        if (open < 0) {
            QString rest = text.mid(pos);
            rest.remove(CloseMark, Qt::CaseInsensitive);
            out += rest;
            break;
        }
        // A stray closing mark before the next part is dropped.
        QString before = text.mid(pos, open - pos);
        before.remove(CloseMark, Qt::CaseInsensitive);
        out += before;
        const qsizetype start = open + OpenMark.size();
        qsizetype close = text.indexOf(CloseMark, start, Qt::CaseInsensitive);
        qsizetype end = close < 0 ? text.size() : close;
        if (close < 0) {
            // An unclosed part ends before the closing tags that end the text, so that
            // it nests inside them ("<P><BLINK>text</P>").
            static const QRegularExpression trailingCloseTags(
                QStringLiteral("(?:</[A-Za-z][A-Za-z0-9]*>\\s*)+$"));
            const QRegularExpressionMatch m = trailingCloseTags.match(QStringView(text).mid(start));
            if (m.hasMatch())
                end = start + m.capturedStart();
        }
        QString part = text.mid(start, end - start);
        // A nested opening mark only extends the same part.
        part.remove(OpenMark, Qt::CaseInsensitive);
        if (partsVisible) {
            out += part;
        } else {
            out += HiddenOpen;
            out += part;
            out += HiddenClose;
        }
        // An unclosed part resumes at its trailing closing tags, and a closed one resumes after
        // its closing mark.
        pos = close < 0 ? end : close + CloseMark.size();
    }
    return out;
}
