#pragma once
// The desktop shell as the folders below it see it: the UI kit's strips and dialogs
// and the 3D view call up through it. One implementer at a time registers itself in
// DesktopManager and clears it before it goes; the pointer never owns it.

#include "osDesktopTypes.h"

#include <QString>

class IDesktopManager {
public:
    // Retranslates every registered frame after switching the catalogs to Language
    // (a two-letter code).
    virtual void ChangeLanguage(const QString& Language) = 0;
    // The program line of the last compile error; 0 when none.
    virtual int GetCompileErrorLine() const = 0;
    // The text of the last compile message; it begins with "[" for a compiler error.
    virtual QString GetCompileMessage() const = 0;
    virtual void SetViewMode(TViewMode Value) = 0;
    // Asks the operator which tool sits in the spindle (modal).
    virtual void DefineToolInSpindle() = 0;

protected:
    ~IDesktopManager() = default;
};

// The registered implementer; null when none.
inline IDesktopManager* DesktopManager = nullptr;
