/*
 * Derives the Access Levels page from the edited access level manager and the page's state, which
 * the frame keeps between refreshes. AccessLevelsPageState rereads the master password each time
 * and can move the state to NoMaster or Locked. The button's edit mode and the state after OK
 * follow from that state. The grid functions turn rows and columns into images and level changes.
 */
#include "osProgramSettingsAccess.h"

#include "osAccessLevelManager.h"
#include "osTranslate.h"

namespace {

// Wraps the text in a centred paragraph of the rich text shown by the info label.
QString Centred(const QString& Text) {
    return QStringLiteral("<P align=\"center\">") + Text + QStringLiteral("<P>");
}

} // namespace

// An empty master password always gives NoMaster. Otherwise Unlocked survives only when it was
// already the state, so NoMaster or Locked before gives Locked.
TAccessLevelsPageState AccessLevelsPageState(const TAccessLevelManager& Levels, TAccessLevelsState Before) {
    TAccessLevelsPageState page;
    if (Levels.MasterPassword().isEmpty())
        page.State = alst_NoMaster;
    else
        page.State = Before == alst_MasterUnlocked ? alst_MasterUnlocked : alst_MasterLocked;
    switch (page.State) {
    case alst_NoMaster:
        page.InfoHTML =
            Centred(ZTr("System unlocked. None master password and related level passwords are enabled.") +
                    QStringLiteral("<BR>") +
                    ZTr("Use 'Set Master Password' button to enable access levels management."));
        page.ButtonCaption = ZTr("Set Master Password");
        break;
    case alst_MasterLocked:
        page.InfoHTML = Centred(ZTr("System locked. Use 'Enter Master Password' button to unlock settings."));
        page.ButtonCaption = ZTr("Enter Master Password");
        break;
    case alst_MasterUnlocked:
        page.InfoHTML =
            Centred(ZTr("System unlocked. You can change features access levels and related passwords.") +
                    QStringLiteral("<BR>") +
                    ZTr("Use 'Change Master Password' button to change or delete master password."));
        page.ButtonCaption = ZTr("Change Master Password");
        break;
    }
    page.PasswordsEnabled = page.State == alst_MasterUnlocked;
    return page;
}

TAccessLevelEditMode MasterPasswordEditMode(TAccessLevelsState State) {
    switch (State) {
    case alst_NoMaster:
        return alem_SetMasterPassword;
    case alst_MasterLocked:
        return alem_EnterMasterPassword;
    case alst_MasterUnlocked:
        // Unlocked falls out of the switch into the change mode.
        break;
    }
    return alem_ChangeMasterPassword;
}

// Every OK unlocks. A deleted master password turns into NoMaster at the next
// AccessLevelsPageState.
TAccessLevelsState StateAfterMasterPasswordOK(TAccessLevelsState) {
    return alst_MasterUnlocked;
}

// Row is 1-based (Row - 1 indexes the manager), and columns 0 to 2 are L1 to L3. With a master
// password, only the column equal to the feature's level shows an image. For example, a feature at
// level 1 shows only in column 1, editable while unlocked.
TAccessLevelsImage AccessLevelsGridImage(const TAccessLevelManager& Levels, TAccessLevelsState State, int Row,
                                         int Column) {
    const PAccessLevelFeatureInfo info = Levels.GetInfo(Row - 1);
    if (!info || Column < 0 || Column > 2)
        return ali_None;
    // Without a master password every feature is open to everybody.
    if (Levels.MasterPassword().isEmpty())
        return Column == 0 ? ali_Open : ali_None;
    if (int(info->Level) != Column)
        return ali_None;
    return State == alst_MasterUnlocked ? ali_Editable : ali_Open;
}

bool AccessLevelsGridClick(TAccessLevelManager& Levels, TAccessLevelsState State, int Row, int Column) {
    if (State != alst_MasterUnlocked || Column < 0 || Column > 2)
        return false;
    const PAccessLevelFeatureInfo info = Levels.GetInfo(Row - 1);
    if (!info)
        return false;
    // The column number becomes the level directly, so column 2 sets level 2.
    info->Level = static_cast<TAccessLevel>(Column);
    return true;
}

bool APIServerSettingsEditable(const TAccessLevelManager* Levels, TAccessLevelsState State) {
    // Levels may be null; then only the unlocked state allows editing.
    return State == alst_MasterUnlocked || (Levels && Levels->IsFeatureEnabled(APIServerSettingsFeature));
}
