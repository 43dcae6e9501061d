#pragma once
// The About window: a picture, the program version and a scrolling list of features. A
// machine builder may put his own picture ("about.png" in the customize folder); the
// features then stay hidden, as they do when the picture is switched off.

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QScrollArea;
class QTimer;
class QWidget;

// The version line: "Version <version> <word size> - Interface Level 12", marked as a
// pre-release when it is one.
QString AboutVersionText(const QString& Version, bool PreRelease, int WordSizeBits);
// The credits' HTML: the "Features" heading and its lines.
QString AboutCreditsHtml();
// Whether a custom picture of that size is shown: both sides 1 to 800 pixels.
bool AboutPictureSizeAccepted(const QSize& Size);

class TAboutView : public QDialog {
    Q_OBJECT
public:
    static constexpr int InterfaceLevel = 12;
    static constexpr int MaxPictureSide = 800;
    // The built-in picture's size and the plain area's colour under "/hide_about_view".
    static constexpr int DefaultPictureWidth = 600;
    static constexpr int DefaultPictureHeight = 200;

    // CustomizePath: the machine's customize folder (with its trailing "/"); empty for none.
    explicit TAboutView(const QString& CustomizePath, QWidget* Parent = nullptr);
    ~TAboutView() override;

    bool HasDefaultAboutInfo() const { return FHasDefaultAboutInfo; }
    // The picture shown (null when it stays empty).
    const QImage& Picture() const { return FPicture; }
    QLabel* AboutImage() const { return FAboutImage; }
    QWidget* InfoPanel() const { return FInfoPanel; }
    QLabel* VersionLabel() const { return FVersionLabel; }
    QScrollArea* HTMLCredit() const { return FHTMLCredit; }
    QLabel* CreditLabel() const { return FCreditLabel; }
    QTimer* ScrollTimer() const { return FScrollTimer; }
    // One step of the credits' scrolling (what the timer runs); back to the top after the end.
    void ScrollCredits();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void LoadPicture(const QString& CustomizePath);
    void LayoutControls();

    bool FHasDefaultAboutInfo = false;
    QImage FPicture;
    QLabel* FAboutImage;
    QWidget* FInfoPanel;
    QLabel* FVersionLabel;
    QScrollArea* FHTMLCredit;
    QLabel* FCreditLabel;
    QTimer* FScrollTimer;
};
