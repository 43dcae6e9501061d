#pragma once
// Acts on a modal window from inside its own event loop: the call that shows it blocks until
// it closes, so a test arranges beforehand what is done once the window of type T is the
// active modal window and shown. Once, and only while the object lives, so a window that
// never came cannot take the act of an earlier test.
//
//   zctest::TWhenModal<TColorChooserView> when([](TColorChooserView* v) { zctest::Tap(v->OkButton()); });
//   RequestColor(...);

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zctest {

template <class T> class TWhenModal {
public:
    explicit TWhenModal(std::function<void(T*)> Act) {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this, Act = std::move(Act)] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            FTimer.stop();
            Act(window);
        });
        FTimer.start();
    }
    TWhenModal(const TWhenModal&) = delete;
    TWhenModal& operator=(const TWhenModal&) = delete;

private:
    QTimer FTimer;
};

} // namespace zctest
