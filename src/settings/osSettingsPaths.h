#pragma once
// Per-user folders of the settings that do not move with the data root.

#include <QString>

// The program's configuration folder of this user: $XDG_CONFIG_HOME/zelvanecnc
// (~/.config/zelvanecnc). Not created here.
QString GetUserConfigFolder();
