#pragma once
// The machine's main settings file "zelvanecnc1.xml" as a document: its root, its
// version and the first two of its sections. The main window reads and writes it at
// every run; the installation step uses the same writer to create a first file.

#include <QString>

inline constexpr const char* kProgramSettingsFileName = "zelvanecnc1.xml";
inline constexpr const char* kProgramSettingsRootName = "zelvane_cnc";
inline constexpr const char* kProgramSettingsFileVersion = "1.0.1";

// Writes a new settings file: the default program settings with the board at ResourceIP
// ("a.b.c.d" or "a.b.c.d:port") and keyboard jog as JogWithKeyboard says, an empty
// recent-files list and no desktop section, whose reader then keeps its defaults. The
// file's folder is created when missing. An existing file is never touched: the answer is
// true and Created false. On failure the answer is false with the reason in ErrorText.
bool CreateProgramSettingsFile(const QString& FileName, const QString& ResourceIP, bool JogWithKeyboard,
                               bool& Created, QString& ErrorText);
