/*
 * Turns one snapshot of the tool changer (TATCState: tool table, slot count, spindle tool, marked
 * slots) into the view's decisions, without widgets. The spindle tool and the marked slots give
 * the pick/place mode. That mode enables the pick-place action and shapes its MDI text, and the
 * loaded-tool state shapes the preset text. Text typed into a cell is parsed into a commit result:
 * it either changes the tool table at once or names a case that ShowATCSlotMessage or
 * ShowATCLoadedMessage then shows. Each MDI text is a run of parameter assignments joined by CR LF
 * and ended by the caller's macro call.
 */
#include "osToolsSetupRules.h"

#include "osDialogUtils.h"
#include "osToolsLibraryRules.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Line separator for every MDI text built here.
const QString kCRLF = QStringLiteral("\r\n");

// Empty or blank text counts as 0, so clearing a cell means no tool. Text that is not a whole
// number fails and leaves Value untouched, as does one too large for a 64-bit integer or one with
// a fraction.
bool ParseWhole(const QString& Text, int64_t& Value) {
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Value = 0;
        return true;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return false;
    Value = v;
    return true;
}

// Slot of tool Tool in the table, or 0 when Tool is not positive or is not in the table.
int SlotOf(const TATCState& S, int Tool) {
    const int i = Tool > 0 ? S.Tools->GetToolIndex(Tool) : -1;
    return i >= 0 ? S.Tools->GetSlotID(i) : 0;
}

// True only for a positive tool number that the table knows.
bool InTable(const TATCState& S, int Tool) {
    return Tool > 0 && S.Tools->GetToolIndex(Tool) >= 0;
}

// Slot number (index + 1) of the single marked slot; 0 unless exactly one slot is marked.
int FirstMarked(const TATCState& S) {
    if (ATCMarkedCount(S) != 1)
        return 0;
    for (size_t i = 0; i < S.Marked.size(); ++i)
        if (S.Marked[i])
            return int(i) + 1;
    return 0;
}

} // namespace

// NaN is tested first because every comparison with NaN is false, so it would otherwise reach the
// truncation and the int cast. Example: 24.9 gives 24, 0.5 or NaN gives 1, and anything above
// MaxTools gives MaxTools.
int ATCSlotCount(double Parameter6060) {
    if (std::isnan(Parameter6060) || Parameter6060 < 1)
        return 1;
    if (Parameter6060 > TNGCTools::MaxTools)
        return TNGCTools::MaxTools;
    return int(std::trunc(Parameter6060));
}

// The arithmetic assumes ten visible rows: the bar's position runs from 1 to Slots - 9, so the
// last position shows slots Slots - 9 .. Slots. Example: 24 slots give Max 15, while 10 slots
// leave the bar hidden.
TATCBarRange ATCBarRange(int Slots) {
    TATCBarRange r;
    if (Slots < 11)
        return r;
    r.Visible = true;
    r.Max = Slots - 9;
    return r;
}

int ATCMarkedCount(const TATCState& S) {
    int n = 0;
    for (bool m : S.Marked)
        n += m ? 1 : 0;
    return n;
}

// Reverse of SlotOf: the tool ID held at Slot, or 0 for a non-positive or empty slot.
int ATCSlotTool(const TATCState& S, int Slot) {
    const int i = Slot > 0 ? S.Tools->GetSlotIndex(Slot) : -1;
    return i >= 0 ? S.Tools->GetToolID(i) : 0;
}

// State 1 needs the spindle tool in the table with a slot inside 1 .. Slots. A tool missing from
// the table, with slot 0 or with a slot beyond the changer's count gives 2. Example: with 12
// slots, spindle tool 5 in slot 14 gives 2.
int GetLoadedToolSlotState(const TATCState& S) {
    if (S.SpindleTool == 0)
        return 0;
    const int slot = SlotOf(S, S.SpindleTool);
    return InTable(S, S.SpindleTool) && slot >= 1 && slot <= S.Slots ? 1 : 2;
}

// Several marks never give a mode. With an empty spindle, one mark means pick (1). A spindle tool
// must sit in the table at a slot of the changer, else 0. Then no mark, or a mark on its own slot,
// means place it back (2), and a mark on another slot means exchange (3). Example: spindle tool 7
// in slot 4 with slot 9 marked gives 3.
int GetPickPlaceMode(const TATCState& S) {
    const int marked = ATCMarkedCount(S);
    if (marked > 1)
        return 0;
    if (S.SpindleTool == 0)
        return marked == 1 ? 1 : 0;
    const int own = SlotOf(S, S.SpindleTool);
    if (!InTable(S, S.SpindleTool) || own == 0 || own > S.Slots)
        return 0;
    if (marked == 0)
        return 2;
    return FirstMarked(S) == own ? 2 : 3;
}

// Function-local static: built once on the first call and shared by reference; the order matches
// the TATCMacroCalls fields.
const QStringList& ATCMacroNames() {
    static const QStringList names = {QStringLiteral("atcm_manual_load_unload_position"),
                                      QStringLiteral("atcm_manual_release"),
                                      QStringLiteral("atcm_open_close_cart"),
                                      QStringLiteral("atcm_pick_place_tool"),
                                      QStringLiteral("atcm_preset_tools"),
                                      QStringLiteral("atcm_set_loaded_tool")};
    return names;
}

// Modes 1 and 3 need the marked slot to hold a tool, and modes 2 and 3 need the spindle tool's
// slot; either failure sends nothing. Fields the mode does not use stay 0. Example: a pick from
// slot 3 holding tool 8 sends mode 1, pick 8/3, place 0/0, then Call.
QString PickPlaceMDI(const TATCState& S, const QString& Call) {
    const int mode = GetPickPlaceMode(S);
    int pickTool = 0, pickSlot = 0, placeTool = 0, placeSlot = 0;
    if (mode == 1 || mode == 3) {
        pickSlot = FirstMarked(S);
        pickTool = ATCSlotTool(S, pickSlot);
        if (pickSlot == 0 || pickTool == 0)
            return QString();
    }
    if (mode == 2 || mode == 3) {
        placeTool = S.SpindleTool;
        placeSlot = SlotOf(S, placeTool);
        if (!InTable(S, placeTool) || placeSlot == 0)
            return QString();
    }
    // Mode 0 passes both blocks above untouched, so it is refused here.
    if (mode == 0)
        return QString();
    const QStringList lines = {QStringLiteral("#<atcm.pick_place.mode>=%1").arg(mode),
                               QStringLiteral("#<atcm.pick.tool_id>=%1").arg(pickTool),
                               QStringLiteral("#<atcm.pick.slot_id>=%1").arg(pickSlot),
                               QStringLiteral("#<atcm.place.tool_id>=%1").arg(placeTool),
                               QStringLiteral("#<atcm.place.slot_id>=%1").arg(placeSlot),
                               Call};
    return lines.join(kCRLF);
}

// Nothing is sent when the spindle tool lies outside the changer's slots, or when the spindle is
// empty and no slot is marked. Each marked slot becomes a pair numbered from 1 in slot order. The
// loaded pair carries the spindle tool and its slot only in state 1, else zeros. State 1 with no
// marks sends count 0 and the loaded pair alone. Example: slots 2 and 5 hold tools 11 and 14 and
// the spindle is empty, giving [1]=2/11, [2]=5/14, count 2, loaded 0/0.
QString PresetToolsMDI(const TATCState& S, const QString& Call) {
    const int loaded = GetLoadedToolSlotState(S);
    if (loaded == 2 || (loaded == 0 && ATCMarkedCount(S) == 0))
        return QString();
    QStringList lines;
    int k = 0;
    for (size_t i = 0; i < S.Marked.size(); ++i) {
        if (!S.Marked[i])
            continue;
        const int slot = int(i) + 1;
        const int index = S.Tools->GetSlotIndex(slot);
        // A marked slot without a usable tool drops the whole command.
        if (index < 0 || S.Tools->GetToolID(index) == 0)
            return QString();
        ++k;
        lines << QStringLiteral("#<atcm.preset_tools.slot_id[%1]>=%2").arg(k).arg(slot)
              << QStringLiteral("#<atcm.preset_tools.tool_id[%1]>=%2").arg(k).arg(S.Tools->GetToolID(index));
    }
    const bool withLoaded = loaded == 1;
    lines << QStringLiteral("#<atcm.preset_tools.count>=%1").arg(k)
          << QStringLiteral("#<atcm.preset_tools.loaded.slot_id>=%1")
                 .arg(withLoaded ? SlotOf(S, S.SpindleTool) : 0)
          << QStringLiteral("#<atcm.preset_tools.loaded.tool_id>=%1").arg(withLoaded ? S.SpindleTool : 0)
          << Call;
    return lines.join(kCRLF);
}

// One assignment followed by the call; ToolID is not checked here.
QString SetLoadedToolMDI(int ToolID, const QString& Call) {
    return QStringLiteral("#<atcm.tool_id>=%1").arg(ToolID) + kCRLF + Call;
}

// ClearAllSlots keeps its default of true. Each macro action needs CanExecuteMacro and a non-empty
// call; pick-place also needs a mode other than 0, and preset needs at least one mark. Stop
// follows only the machine state.
TATCActionsEnabled ATCActions(const TATCState& S, const TATCMacroCalls& Calls, bool CanExecuteMacro,
                              bool SlotCellSelected, TStateMachine State) {
    TATCActionsEnabled a;
    a.ClearSlot = SlotCellSelected;
    if (CanExecuteMacro) {
        a.ManualLoadUnloadPosition = !Calls.ManualLoadUnloadPosition.isEmpty();
        a.ManualRelease = !Calls.ManualRelease.isEmpty();
        a.OpenCloseCart = !Calls.OpenCloseCart.isEmpty();
        a.PickPlaceTool = !Calls.PickPlaceTool.isEmpty() && GetPickPlaceMode(S) != 0;
        a.PresetTools = !Calls.PresetTools.isEmpty() && ATCMarkedCount(S) > 0;
    }
    a.Stop = State == smRun || State == smPause || State == smRetract;
    return a;
}

// Every text passes through Tr. The headline is red except in the locked state (2) and in the
// disconnected text, which are black. A Status outside 0..2 gives only the red unknown headline,
// with no further lines.
QString SpindleStateHTML(bool Connected, int Status, const TTranslate& Tr) {
    auto font = [](bool Red) {
        return QStringLiteral("<FONT size=\"12\" color=\"%1\"><B>")
            .arg(Red ? QStringLiteral("#FF0000") : QStringLiteral("#000000"));
    };
    const QString start = QStringLiteral("<P align=\"center\">");
    const QString close = QStringLiteral("</B></FONT>");
    if (!Connected)
        return start + font(false) + Tr("Spindle Status not available") + close;
    QString first;
    QStringList more;
    bool red = true;
    switch (Status) {
    case 0:
        first = Tr("Collet OPEN");
        more << Tr("The tool-holder is released.");
        break;
    case 1:
        first = Tr("Collet CLOSED but tool-holder absent");
        more << Tr("The tool-holder is not engaged correctly.") << Tr("The electrospindle cannot run.")
             << Tr("It is not allowed machining.");
        break;
    case 2:
        red = false;
        first = Tr("Tool-Holder locked correctly");
        more << Tr("It is allowed machining.");
        break;
    default:
        first = Tr("Unknown Spindle Status !");
        break;
    }
    // The further lines come after a blank line, outside the bold font that close ends.
    QString html = start + font(red) + first + close;
    if (!more.isEmpty())
        html += QStringLiteral("<BR><BR>") + more.join(QStringLiteral("<BR>"));
    return html + QStringLiteral("<P>");
}

// The pattern admits "12", "12.", ".5" and "-3.25", and refuses "1e3", "1,5", "inf" and empty
// text; the finite test still guards the conversion. Example: 2 in inch mode gives 50.8 mm.
// Millimetres is written only on success.
bool ParseATCLength(TUnitsMode Mode, const QString& Text, double& Millimetres) {
    const QString t = Text.trimmed();
    // Digits, one point and a sign only: no "nan", "inf", exponent or comma.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plain.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    Millimetres = Mode == unmdINCH ? v * 25.4 : v;
    return true;
}

// Empty text or 0 clears the slot: its tool gets slot 0, reported as changed only when there was
// one. A number outside 1 .. MaxTools, or one the table lacks, is reported with no change made.
// Retyping the slot's own tool changes nothing. Otherwise the present holder is freed first so
// that no two tools share the slot, then the typed tool moves in and leaves its former slot.
// Unparseable text returns ascNone.
TATCSlotCommit ATCSlotToolCommit(TNGCTools& Tools, int Slot, const QString& Text) {
    TATCSlotCommit r;
    int64_t v = 0;
    if (!ParseWhole(Text, v))
        return r;
    const int present = Tools.GetSlotIndex(Slot);
    if (v == 0) {
        if (present >= 0) {
            Tools.SetSlotID(present, 0);
            r.Kind = ascChanged;
        }
        return r;
    }
    if (v < 1 || v > TNGCTools::MaxTools) {
        r.Kind = ascOutOfBounds;
        return r;
    }
    r.Number = int(v);
    const int index = Tools.GetToolIndex(r.Number);
    if (index < 0) {
        r.Kind = ascNotInLibrary;
        return r;
    }
    if (Tools.GetSlotID(index) == Slot)
        return r;
    if (present >= 0)
        Tools.SetSlotID(present, 0);
    Tools.SetSlotID(index, Slot);
    r.Kind = ascChanged;
    return r;
}

// A negative index from Add means no room, and this is checked before anything changes. The
// present holder of Slot is freed before the new tool takes it.
bool ATCAddToolInSlot(TNGCTools& Tools, int Number, int Slot) {
    const int at = Tools.Add();
    if (at < 0)
        return false;
    if (const int present = Tools.GetSlotIndex(Slot); present >= 0)
        Tools.SetSlotID(present, 0);
    Tools.SetToolID(at, Number);
    Tools.SetSlotID(at, Slot);
    return true;
}

// Text that is not a whole number, or the number already in the spindle, gives alcNone. 0 unloads
// (alcSetLoaded with Number 0) with no table check. Any other number must be in range, be in the
// table and have a slot to become loaded. Number is set from the typed value before the checks.
TATCLoadedCommit ATCLoadedToolCommit(const TNGCTools& Tools, int SpindleTool, const QString& Text) {
    TATCLoadedCommit r;
    int64_t v = 0;
    if (!ParseWhole(Text, v) || v == SpindleTool)
        return r;
    r.Number = int(v);
    if (v == 0) {
        r.Kind = alcSetLoaded;
        return r;
    }
    if (v < 1 || v > TNGCTools::MaxTools) {
        r.Kind = alcOutOfBounds;
        return r;
    }
    const int index = Tools.GetToolIndex(r.Number);
    if (index < 0)
        r.Kind = alcNotInLibrary;
    else if (Tools.GetSlotID(index) == 0)
        r.Kind = alcNoSlot;
    else
        r.Kind = alcSetLoaded;
    return r;
}

// Only the not-in-library case asks; its first button is "Add Tool", so true tells the caller to
// add the tool (ATCAddToolInSlot). Out of bounds only informs, and ascNone and ascChanged show
// nothing.
bool ShowATCSlotMessage(const TATCSlotCommit& Commit, const QString& Text, const TTranslate& Tr) {
    switch (Commit.Kind) {
    case ascOutOfBounds:
        ShowCustomMessage(Tr("Entered value out of bounds"), Tr("Press OK button to continue"),
                          FormatS(Tr("The entered value ' %s ' is out of bounds !"), {Text}),
                          FormatD(Tr("Valid data range is from %d to %d."), {1, TNGCTools::MaxTools}),
                          {Tr("OK")}, tiQuestion);
        return false;
    case ascNotInLibrary:
        return ShowCustomMessage(
                   Tr("Entered Tool ID is not available"), Tr("Select desired option:"),
                   FormatS(Tr("The entered Tool ID ' %s ' is not present in Tools Library !"), {Text}),
                   Tr("Add Tool: Add new tool in Tools Library.\\nCancel: Cancel set Tool ID "
                      "procedure."),
                   {Tr("Add Tool"), Tr("Cancel")}, tiQuestion) == TaskDialogFirstButtonResult;
    default:
        return false;
    }
}

// Same cases as ShowATCSlotMessage but for the loaded-tool cell, with no choice offered: every
// case only informs.
void ShowATCLoadedMessage(const TATCLoadedCommit& Commit, const QString& Text, const TTranslate& Tr) {
    switch (Commit.Kind) {
    case alcOutOfBounds:
        ShowCustomMessage(Tr("Entered value out of bounds"), Tr("Press OK button to continue"),
                          FormatS(Tr("The entered value ' %s ' is out of bounds !"), {Text}),
                          FormatD(Tr("Valid data range is from %d to %d."), {1, TNGCTools::MaxTools}),
                          {Tr("OK")}, tiQuestion);
        break;
    case alcNotInLibrary:
        ShowErrorMessage(Tr("Entered Tool ID is not available"), Tr("Press OK button to continue"),
                         FormatS(Tr("The entered Tool ID ' %s ' is not present in Tools Library !"), {Text}),
                         QString());
        break;
    case alcNoSlot:
        ShowErrorMessage(Tr("Entered Tool ID without an assigned Slot"), Tr("Press OK button to continue"),
                         FormatS(Tr("The entered Tool ID ' %s ' has not a Slot assigned !"), {Text}),
                         QString());
        break;
    default:
        break;
    }
}
