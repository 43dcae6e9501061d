#pragma once
// Switches the C and C++ locales (and Qt's default) to a comma-decimal locale for
// one test. Tests that use it first check that the switch really took effect.

#include <clocale>
#include <locale>
#include <QLocale>
#include <string>

class ZcCommaLocale {
public:
    ZcCommaLocale() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        FOldC = old ? old : "C";
        FOldQt = QLocale();
        FActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (FActive) {
            try {
                FOldCpp = std::locale::global(std::locale("de_DE.UTF-8"));
            } catch (...) {
                FActive = false;
            }
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~ZcCommaLocale() {
        std::setlocale(LC_ALL, FOldC.c_str());
        std::locale::global(FOldCpp);
        QLocale::setDefault(FOldQt);
    }
    // True when printf really writes a comma now.
    bool Active() const {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", 0.5);
        return FActive && std::string(buf) == "0,5";
    }

private:
    std::string FOldC;
    std::locale FOldCpp;
    QLocale FOldQt;
    bool FActive = false;
};
