#pragma once
// Darkens the application behind every modal window. Alpha-blended dark windows need a
// compositor, which many panel PCs and Xvfb lack (a black window would hide the screen),
// so dimming raises a child overlay filling rgba(0, 0, 0, 160) in every visible
// top-level window but the modal ones. Open modal windows are counted: the overlays come
// when the count goes from 0 to 1 and go when it returns to 0, so closing an inner modal
// window keeps the outer one's dimming.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

enum TApplicationDimmerMode { apdm_None, apdm_Form, apdm_Desktop };

// Alpha of the overlays over the windows behind a modal window.
inline constexpr int ApplicationDimmerAlpha = 160;

class TApplicationDimmer : public QObject {
    Q_OBJECT
public:
    // Watches the application's windows and installs itself as the global dimmer until
    // it is destroyed. Mode apdm_None: nothing is dimmed yet.
    TApplicationDimmer();
    ~TApplicationDimmer() override;

    TApplicationDimmerMode DimmerMode() const { return FDimmerMode; }
    // Unchanged and unknown values are ignored. A dimming mode dims at once when a modal
    // window is open; apdm_None undims.
    void SetDimmerMode(TApplicationDimmerMode Mode);

    int ModalCount() const { return static_cast<int>(FModalWindows.size()); }
    bool Dimmed() const { return FDimmed; }
    // The overlays while dimmed (for their windows' checks).
    QList<QWidget*> Overlays() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ModalOpened(QObject* window);
    void ModalClosed(QObject* window);
    void Dim();
    void Undim();

    TApplicationDimmerMode FDimmerMode = apdm_None;
    QSet<QObject*> FModalWindows;
    QList<QPointer<QWidget>> FGrayForms;
    bool FDimmed = false;
};

// The global dimmer; nullptr before it is created and after it is freed.
TApplicationDimmer* ApplicationDimmer();
