#pragma once
// The running program's media window: an image file (PNG, JPEG, BMP, GIF's first
// frame, SVG) over Stop and/or Continue and the input fields of window types 3 and
// 100. A file that does not load as an image (missing, unreadable, a video or a
// sound) shows the "Image File Not Found !" notice instead.

#include "osUserRequestView.h"

#include <QImage>

class TUserMediaView final : public TUserRequestView {
    Q_OBJECT
public:
    static constexpr int TopPanelHeight = 10;
    // The notice's height in place of an image.
    static constexpr int NoticeHeight = 120;

    explicit TUserMediaView(ICNCManager* Manager, QWidget* Parent = nullptr);

    const QString& Media() const { return FMedia; }
    void SetMedia(const QString& Value) { FMedia = Value; }

    // Loads the media and lays the window out; the creator calls it before showing.
    void UpdateObjects();

    bool ImageLoaded() const { return !FImage.isNull(); }
    QLabel* ImageLabel() const { return FImageLabel; }
    QLabel* HTMLText() const { return FHTMLText; }
    QWidget* ControlPanel() const { return FControlPanel; }

protected:
    QWidget* ControlParent() const override { return FControlPanel; }

private:
    QString FMedia;
    QString FNotice;
    QImage FImage;
    QWidget* FBasePanel = nullptr;
    QWidget* FTopPanel = nullptr;
    QLabel* FImageLabel = nullptr;
    QLabel* FHTMLText = nullptr;
    QWidget* FControlPanel = nullptr;
};
