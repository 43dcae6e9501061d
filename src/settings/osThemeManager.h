#pragma once
// Theme files ("*.zth"): the G-code view and editor look of the program settings.
// Versions 1 to 11 are read, version 11 is written.

#include "osIMemento.h"

#include <QString>

class TProgramSettings;

class TThemeManager {
public:
    // The settings are not owned.
    explicit TThemeManager(TProgramSettings* settings) : FSettings(settings) {}

    // Only a complete read changes the settings.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromMemento(const IMementoPtr& memento);
    bool SaveToFile(const QString& fileName);
    bool SaveToMemento(const IMementoPtr& memento);

private:
    TProgramSettings* FSettings;
};
