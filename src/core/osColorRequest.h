#pragma once
// Asks the operator for a colour. Like the folder and file requests of the dialog
// helpers, a test installs an answerer instead of the UI kit's colour window.

#include <QColor>
#include <QString>

#include <functional>

// True with Color set when one was chosen; Initial is the colour the window opens with.
// Main thread. With neither answerer nor presenter the request is logged and answered
// as cancelled.
using TColorRequester = std::function<bool(const QString& Title, const QColor& Initial, QColor& Color)>;
bool RequestColor(const QString& Title, const QColor& Initial, QColor& Color);
// Each answers the one it replaces.
TColorRequester SetColorAnswerer(TColorRequester Answerer);
TColorRequester SetColorPresenter(TColorRequester Presenter);
