#pragma once
// The program settings editor's rules without widgets: what every control shows from
// the edited settings (ProgramSettingsDisplay), and how a control's entry goes into
// them (the Commit... functions). Numbers are shown and read in the units mode of the
// edited settings, not the running one.

#include "osProgramSettingsAccess.h"

#include <QMap>
#include <QString>

#include <cstdint>

class TMessagesManager;
class TProgramSettings;
struct TProgramSettingsControlInfo;

// What one control shows. Labels and "..." buttons follow their control's Enabled.
struct TProgramSettingControlState {
    QString Text;         // edits
    bool Checked = false; // check boxes
    int ItemIndex = -1;   // lists; -1 when no item stores the value
    bool Enabled = true;
    // Edits and lists: the window colour when true, the button face when greyed.
    bool WindowColor = true;
    bool Visible = true;
    QString UnitLabel;    // "mm", "in", "mm/min", "in/min", "°", "pt", "%", a track bar's "3.0 px" or empty
    int32_t Color = 0;    // swatches: the setting's colour ($BBGGRR)
    int Position = 0;     // track bars
    bool Missing = false; // edits naming a file: it does not exist (shown in red, stored all the same)

    bool operator==(const TProgramSettingControlState&) const = default;
};

// Control name -> state, for every control of the built pages; also "RVSpectraFrame" and
// "RZSpectraFrame", the spectrum bars, shown only in the spectral colour mode.
using TProgramSettingsDisplay = QMap<QString, TProgramSettingControlState>;

// Messages is the edited custom texts: the pages built so far show none of them.
// AccessLevels is the Access Levels page's state, which opens the API server's fields.
TProgramSettingsDisplay ProgramSettingsDisplay(const TProgramSettings& Settings,
                                               const TMessagesManager& Messages,
                                               TAccessLevelsState AccessLevels = alst_MasterLocked);

// The text an edit shows for its setting (empty for other controls).
QString ProgramSettingShownText(const QString& Control, const TProgramSettings& Settings);

enum TProgramSettingCommit { psc_Stored, psc_Unchanged, psc_Refused };

// An edit's text. A trimmed text equal to ShownText (what the last refresh showed)
// stores nothing, so that visiting a field never rounds its value. Numbers go through
// the checked entry helpers, which show their dialog when they refuse; "NAN" is refused
// as an invalid format. Texts are stored trimmed. A board address must be "a.b.c.d"
// with an optional ":port" and is stored rebuilt; anything else shows the invalid
// format dialog.
TProgramSettingCommit CommitProgramSetting(const QString& Control, const QString& Text,
                                           const QString& ShownText, TProgramSettings& Settings);
// A list's chosen item; an index without an item stores nothing.
TProgramSettingCommit CommitProgramSettingItem(const QString& Control, int ItemIndex,
                                               TProgramSettings& Settings);
// A text cut to at most Limit characters, never inside a surrogate pair.
QString CutCustomText(const QString& Text, int Limit);
// The custom text a control edits, in the language in use (trimmed but for alarm texts).
QString ProgramSettingCustomText(const TProgramSettingsControlInfo& Info, const TMessagesManager& Messages);
// Stores the text as the control's custom text in the language in use: trimmed, or for
// an alarm text as typed and cut to its limit; a text equal to the shown one stores
// nothing.
TProgramSettingCommit CommitProgramSettingCustomText(const QString& Control, const QString& Text,
                                                     const QString& ShownText, TMessagesManager& Messages);
TProgramSettingCommit CommitProgramSettingCheck(const QString& Control, bool Checked,
                                                TProgramSettings& Settings);

// A swatch's colour ($BBGGRR); a name that is no swatch stores nothing.
TProgramSettingCommit CommitProgramSettingColor(const QString& Control, int32_t Color,
                                                TProgramSettings& Settings);
// A track bar's position, held within its range.
TProgramSettingCommit CommitProgramSettingPosition(const QString& Control, int Position,
                                                   TProgramSettings& Settings);
// The colour of an item of the editor colour list; 0 for an index without an item.
int32_t EditorItemColor(const TProgramSettings& Settings, int Item);
// Stores the colour of an item of the editor colour list; no item stores nothing.
TProgramSettingCommit CommitEditorItemColor(int Item, int32_t Color, TProgramSettings& Settings);

// The G-code view look to and from a theme file. A load that fails changes nothing and
// says nothing; a save that fails says so ("Theme Save"), as the operator would otherwise
// believe his theme kept.
bool LoadGCodeViewTheme(TProgramSettings& Settings, const QString& FileName);
bool SaveGCodeViewTheme(TProgramSettings& Settings, const QString& FileName);
