#pragma once
// The G65 call of a macro of the machine's macros folder.

#include <QString>

// G65 P"<Name>.ngx" when that file is in MacrosFolder (ending with a separator), else
// G65 P"<Name>.ngc"; empty when neither file exists.
QString MacroG65CallCode(const QString& MacrosFolder, const QString& Name);
