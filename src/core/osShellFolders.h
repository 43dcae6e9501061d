#pragma once
// Paths of the platform's special folders and environment expansion.

#include <QString>

#include <cstdint>

// Special folder numbers the program asks for (the platform's folder ids).
constexpr int32_t CSIDL_DESKTOP = 0x0000;
constexpr int32_t CSIDL_PERSONAL = 0x0005;
constexpr int32_t CSIDL_APPDATA = 0x001A;
constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001C;

// The folder of that number, without a trailing "/" and without creating it:
// the desktop (0), the documents (5), the per-user data folder (26 and 28); empty
// for any other number or when the platform cannot give it.
QString GetSpecialFolderPath(int32_t FolderNumber);

// A shell folder by kind (0..26): 0 the desktop, 5 and 16 the per-user data folder,
// 19 the temporary folder; every other kind is empty here. A non-empty result ends
// with "/".
QString GetShellFolderPath(int32_t Kind);

// Text with every environment reference expanded: $VAR, ${VAR} and %VAR%. A
// reference to an unset variable is kept as written; "%%" stays as it is.
QString ExpandEnvironmentText(const QString& Text);
