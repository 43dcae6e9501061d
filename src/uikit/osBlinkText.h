#pragma once
// Blinking parts of a rich text. Qt's rich text has no blink, so the parts marked
// "<BLINK>...</BLINK>" (any case; an unclosed mark runs to the end of the text) are
// shown and hidden by a timer of ours. A hidden part keeps its place: it is drawn in a
// transparent colour, so the text around it never moves.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QTimer;

class TBlinkText : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 500;

    explicit TBlinkText(QObject* parent = nullptr);
    ~TBlinkText() override;

    // Where the shown text goes: a label (rich text) and/or a callback. Both get the
    // current text at once.
    void SetLabel(QLabel* label);
    void SetCallback(std::function<void(const QString& html)> callback);

    // The text with its blink marks. Blinking starts visible; the timer runs only while
    // the text has a blink part and blinking is enabled.
    void SetText(const QString& text);
    QString Text() const { return FText; }

    // Switched off, the blink parts stay visible and the timer stops.
    void SetBlinkEnabled(bool enabled);
    bool BlinkEnabled() const { return FEnabled; }

    void SetInterval(int milliseconds);
    int Interval() const;

    bool HasBlinkParts() const;
    bool PartsVisible() const { return FVisible; }
    bool IsBlinking() const; // the timer runs

    // The text as shown now (blink marks replaced).
    QString ShownText() const { return Render(FText, FVisible); }

    // One blink step, as the timer does it.
    void Toggle();

    // The text with its blink parts visible or hidden; no blink marks remain.
    static QString Render(const QString& text, bool partsVisible);
    static bool ContainsBlink(const QString& text);

signals:
    void ShownTextChanged(const QString& html);

private:
    void Publish();
    void UpdateTimer();

    QString FText;
    bool FVisible = true;
    bool FEnabled = true;
    QTimer* FTimer = nullptr;
    QPointer<QLabel> FLabel;
    std::function<void(const QString&)> FCallback;
};
