#pragma once
// What the tool changer's slots view shows and sends, without widgets: the slot count, the
// pick-and-place mode, the macro texts sent through MDI, the commits of the slot and
// loaded-tool cells, the spindle state's text and the actions' enabling.

#include "osKavroDataMonitorReadings.h"
#include "osNGCTools.h"
#include "osTranslate.h"
#include "osUnitsTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Slots from parameter 6060: truncated, held to 1 .. MaxTools (NaN gives 1).
int ATCSlotCount(double Parameter6060);
// The scroll bar of the slots: hidden below 11 slots, else from 1 to Slots - 9.
struct TATCBarRange {
    bool Visible = false;
    int Min = 1;
    int Max = 1;
};
TATCBarRange ATCBarRange(int Slots);

// What the view knows of the changer at one moment.
struct TATCState {
    const TNGCTools* Tools = nullptr;
    int Slots = 1;
    int SpindleTool = 0;      // 0: none
    std::vector<bool> Marked; // index slot - 1
};
int ATCMarkedCount(const TATCState& S);
// 0 when there is none in the table.
int ATCSlotTool(const TATCState& S, int Slot);
// 0 no tool in the spindle; 1 it is in the table with a slot of the changer; 2 otherwise.
int GetLoadedToolSlotState(const TATCState& S);
// 0 none, 1 pick, 2 place, 3 exchange.
int GetPickPlaceMode(const TATCState& S);

// The G65 calls of the six macros (empty: the machine has none).
struct TATCMacroCalls {
    QString ManualLoadUnloadPosition;
    QString ManualRelease;
    QString OpenCloseCart;
    QString PickPlaceTool;
    QString PresetTools;
    QString SetLoadedTool;
};
// The macro names, in the order of the fields above.
const QStringList& ATCMacroNames();

// The MDI texts (lines joined by CR LF); empty when nothing is to be sent.
QString PickPlaceMDI(const TATCState& S, const QString& Call);
QString PresetToolsMDI(const TATCState& S, const QString& Call);
QString SetLoadedToolMDI(int ToolID, const QString& Call);

struct TATCActionsEnabled {
    bool ClearSlot = false;
    bool ClearAllSlots = true;
    bool ManualLoadUnloadPosition = false;
    bool ManualRelease = false;
    bool OpenCloseCart = false;
    bool PickPlaceTool = false;
    bool PresetTools = false;
    bool Stop = false;
};
TATCActionsEnabled ATCActions(const TATCState& S, const TATCMacroCalls& Calls, bool CanExecuteMacro,
                              bool SlotCellSelected, TStateMachine State);

// The spindle state label's HTML.
QString SpindleStateHTML(bool Connected, int Status, const TTranslate& Tr);

// A typed number of a slot or loaded-tool cell (diameter, length): "." only, no expression,
// finite; in inch mode multiplied by 25.4.
bool ParseATCLength(TUnitsMode Mode, const QString& Text, double& Millimetres);

// Committing the tool number typed into a slot.
enum TATCSlotCommitKind { ascNone, ascChanged, ascOutOfBounds, ascNotInLibrary };
struct TATCSlotCommit {
    TATCSlotCommitKind Kind = ascNone;
    int Number = 0;
};
TATCSlotCommit ATCSlotToolCommit(TNGCTools& Tools, int Slot, const QString& Text);
// Creates tool Number in Slot for "Add Tool" (the slot's present tool loses it); false
// when the table is full (nothing changes then).
bool ATCAddToolInSlot(TNGCTools& Tools, int Number, int Slot);

// Committing the number typed into the loaded tool's ID.
enum TATCLoadedCommitKind { alcNone, alcSetLoaded, alcOutOfBounds, alcNotInLibrary, alcNoSlot };
struct TATCLoadedCommit {
    TATCLoadedCommitKind Kind = alcNone;
    int Number = 0;
};
TATCLoadedCommit ATCLoadedToolCommit(const TNGCTools& Tools, int SpindleTool, const QString& Text);
// The message of a slot or loaded-tool commit; answers whether "Add Tool" was chosen.
bool ShowATCSlotMessage(const TATCSlotCommit& Commit, const QString& Text, const TTranslate& Tr);
void ShowATCLoadedMessage(const TATCLoadedCommit& Commit, const QString& Text, const TTranslate& Tr);
