#pragma once
// The operator's input held back from one window while the program works on his behalf
// (a program being opened, a compilation): every click, tap, wheel turn and key meant for
// that window is dropped; other windows (the busy view with its ABORT, a question box)
// keep theirs. Disabling the window would fence it too, but that repaints every widget
// in it twice (greyed, then back), the 3D view with its whole tool path among them, which
// stops a software-rendered screen for a tenth of a second or more each time.

#include <QObject>
#include <QPointer>

class QWidget;

class TDesktopInputHold final : public QObject {
public:
    // Window: any widget of the window to fence (its top-level is meant).
    explicit TDesktopInputHold(QWidget* Window);
    ~TDesktopInputHold() override;

    // Nested: the input comes back when the last Begin is ended.
    void Begin();
    void End();
    bool Holding() const { return FDepth > 0; }

    // Begin and End around a scope.
    class TGuard {
    public:
        explicit TGuard(TDesktopInputHold& Hold) : FHold(Hold) { FHold.Begin(); }
        ~TGuard() { FHold.End(); }
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;

    private:
        TDesktopInputHold& FHold;
    };

    // The events that are the operator's input.
    static bool IsOperatorInput(int Type);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool InFencedWindow(QObject* Receiver) const;

    QPointer<QWidget> FWindow;
    int FDepth = 0;
};
