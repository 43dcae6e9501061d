#pragma once
// The Access Levels page of the program settings editor without widgets: the page's
// state after each refresh, its texts, the features grid's images and clicks, and who
// may edit the API server. Everything works on the edited settings' access level
// manager; the running one is never touched here.

#include "osAccessLevelView.h"

#include <QString>

class TAccessLevelManager;

// Whether a master password exists and, when it does, whether it was entered since
// this editor opened.
enum TAccessLevelsState : int { alst_NoMaster, alst_MasterLocked, alst_MasterUnlocked };

struct TAccessLevelsPageState {
    TAccessLevelsState State = alst_MasterLocked;
    QString InfoHTML;      // centred rich text, translated
    QString ButtonCaption; // translated
    // Both level passwords and their labels (window colour when true).
    bool PasswordsEnabled = false;
};
TAccessLevelsPageState AccessLevelsPageState(const TAccessLevelManager& Levels, TAccessLevelsState Before);

// The access level window's mode for the master password button.
TAccessLevelEditMode MasterPasswordEditMode(TAccessLevelsState State);
// The state after that window answered OK (a deleted master password is seen at the
// next refresh).
TAccessLevelsState StateAfterMasterPasswordOK(TAccessLevelsState State);

// The features grid: one header row, then one row per feature in the manager's order;
// columns L1, L2, L3 and the description.
constexpr int AccessLevelsGridColumns = 4;
enum TAccessLevelsImage : int { ali_None = -1, ali_Open = 0, ali_Editable = 1 };
TAccessLevelsImage AccessLevelsGridImage(const TAccessLevelManager& Levels, TAccessLevelsState State, int Row,
                                         int Column);
// A click on a level cell of a data row while unlocked sets that feature's level;
// true when it did.
bool AccessLevelsGridClick(TAccessLevelManager& Levels, TAccessLevelsState State, int Row, int Column);

// The API server's fields: feature 8 open to the edited level, or the master password
// entered in this editor.
bool APIServerSettingsEditable(const TAccessLevelManager* Levels, TAccessLevelsState State);

constexpr int ChangeBoardIPFeature = 4;
constexpr int APIServerSettingsFeature = 8;
