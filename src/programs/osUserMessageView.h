#pragma once
// The running program's message window: the (expanded) message text, Stop and/or
// Continue, and the input fields of window types 3 and 100 over a numeric keypad.

#include "osUserRequestView.h"

class TUserMessageView final : public TUserRequestView {
    Q_OBJECT
public:
    static constexpr int TitleTop = 21;

    explicit TUserMessageView(ICNCManager* Manager, QWidget* Parent = nullptr);

    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }

    QWidget* BasePanel() const { return FBasePanel; }
    QLabel* TitleLabel() const { return FTitleLabel; }
    // Lays the window out for its type, text and fields (also done when it shows).
    void UpdateObjects();

protected:
    QWidget* ControlParent() const override { return FBasePanel; }
    void showEvent(QShowEvent* Event) override;

private:
    QString FText;
    QWidget* FBasePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
};
