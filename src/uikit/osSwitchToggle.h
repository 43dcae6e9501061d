#pragma once
// A two-position switch (the N/O - N/C logic of an input): a rounded track with a knob,
// painted by us. Only the user's taps emit UserToggled; setChecked from the program
// emits nothing, so a refresh that moves it never reads as an edit.

#include <QWidget>

class TSwitchToggle : public QWidget {
    Q_OBJECT
public:
    explicit TSwitchToggle(QWidget* Parent = nullptr);

    bool isChecked() const { return FChecked; }
    void setChecked(bool Checked);
    // The track's background: the palette's base colour (usable) or button colour.
    void SetBackgroundRole(QPalette::ColorRole Role);
    QPalette::ColorRole BackgroundRole() const { return FRole; }

    QSize sizeHint() const override { return {44, 22}; }

signals:
    void UserToggled(bool Checked);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void Toggle();

    bool FChecked = false;
    QPalette::ColorRole FRole = QPalette::Base;
};
