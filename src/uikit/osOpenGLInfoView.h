#pragma once
// What the graphics driver of the 3D view offers: the context's strings and formats,
// a few limits and the supported extensions. A double click on an extension opens its
// page of the public OpenGL extension registry.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QLabel;
class QListWidget;
class QListWidgetItem;
class TGLRenderWidget;
class QPushButton;
class QTabWidget;
class QUrl;

struct TOpenGLInfo {
    // Value by the (English) caption of its row on the information page.
    std::map<QString, QString> Values;
    // The driver's extensions, then those of the window system (GLX or EGL).
    QStringList Extensions;
};

// Reads everything with the widget's context made current. Empty when the widget has
// no context yet (never shown).
TOpenGLInfo ReadOpenGLInfo(TGLRenderWidget* SceneBuffer);

// "Generic Software Driver" for a software renderer (llvmpipe, softpipe, swrast),
// "Installable Client Driver" otherwise.
QString OpenGLAccelerationText(const QString& Renderer);

// The registry page of an extension named "GL_", "WGL_" or "GLX_" vendor "_" rest:
// the registry folder of extension texts, vendor "/" rest ".txt". Empty for any other name.
QString OpenGLExtensionRegistryPage(const QString& Extension);

class TOpenGLInfoView : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 452;
    static constexpr int ClientHeight = 636;

    explicit TOpenGLInfoView(QWidget* Parent = nullptr);

    // The 3D viewer's widget; set by the caller before showing.
    TGLRenderWidget* SceneBuffer = nullptr;
    // Opens a registry page; QDesktopServices by default, tests capture the URL.
    std::function<void(const QUrl&)> OpenUrl;

    QTabWidget* Pages() const { return FPages; }
    QListWidget* Extensions() const { return FExtensions; }
    QPushButton* CloseButton() const { return FCloseButton; }
    // The value shown beside an (English) caption; empty when there is no such row.
    QString ValueText(const QString& Caption) const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormShow();
    void ExtensionsDblClick(QListWidgetItem* Item);

    QTabWidget* FPages = nullptr;
    QWidget* FInformation = nullptr;
    QListWidget* FExtensions = nullptr;
    QPushButton* FCloseButton = nullptr;
    std::map<QString, QLabel*> FValues;
};
