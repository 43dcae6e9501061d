// Tools, tool length, offsets and the other modal settings a block changes.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Tool 0 means an empty spindle, so no table row is looked up and FinishToolChange zeroes every
// tool value. Any other number must exist in the tool table, or the block fails before any state
// changes.
void BlockExecutor::ChangeTool(int32_t tool, bool physical) {
    ToolRow* row = tool ? params.tools->Find(tool) : nullptr;
    if (tool && !row)
        throw CompileError{ZC_ERR_REQUESTED_TOOL_NOT_FOUND};
    int32_t oldTool = params.tools->loadedTool;
    // Slots are swapped only on a physical change, with the random changer flag on and a real tool
    // arriving. A plain set, or a fixed changer, leaves the table's slots as they are.
    if (physical && setup.Flag("enable_random_tool_changer") && row) {
        // the tool leaving the spindle takes the slot of the one arriving
        ToolRow* old = oldTool ? params.tools->Find(oldTool) : nullptr;
        // With the same tool already loaded, or an empty spindle, there is no swap and the
        // arriving tool keeps its slot. Example: T5 in slot 3 arriving while T2 is loaded gives T2
        // slot 3 and T5 slot 0, and slot 3 is reported for the change.
        if (old && old != row) {
            old->slot = row->slot;
            // The slot is read before it is cleared so that the change still names the pocket the
            // tool came from.
            const int32_t from = row->slot;
            row->slot = 0; // in the spindle now
            params.tools->loadedTool = tool;
            FinishToolChange(tool, row, from, physical);
            return;
        }
    }
    FinishToolChange(tool, row, row ? row->slot : 0, physical);
}

// Writes the current tool, slot, offsets, diameter, type and extra parameters from one row, so
// they always describe the same tool; with no row each reads zero.
void BlockExecutor::FinishToolChange(int32_t tool, const ToolRow* row, int32_t slot, bool physical) {
    params.tools->loadedTool = tool;
    Set(zcparams::CurrentTool, tool);
    Set(zcparams::CurrentSlot, slot);
    Set(zcparams::ToolId, tool);
    Set(zcparams::ToolOffset, row ? row->ox : 0);
    Set(zcparams::ToolOffset + 1, row ? row->oy : 0);
    Set(zcparams::ToolOffset + 2, row ? row->oz : 0);
    Set(zcparams::ToolDiameter, row ? row->diameter : 0);
    Set(zcparams::ToolType, row ? row->type : 0);
    Set(zcparams::ToolParameter, row ? row->p1 : 0);
    Set(zcparams::ToolParameter + 1, row ? row->p2 : 0);
    Set(zcparams::ToolParameter + 2, row ? row->p3 : 0);
    // Only a physical change sets the modal tool-change state and emits ToolChange; otherwise
    // ToolSet just tells the board which tool is loaded.
    if (physical) {
        Set(zcparams::ModalToolChange, 6);
        Emit(zccanon::ToolChange, {slot, tool});
    } else {
        Emit(zccanon::ToolSet, {slot, tool});
    }
}

void BlockExecutor::ToolLength(int g) {
    Block& b = blk;
    // The RTCP helper hears every length code first, G49 included, so its own mode follows cancels
    // as well as activations.
    moves.rtcp.LengthCode(g);
    if (g == G49) {
        Set(zcparams::ModalToolLength, 49);
        // G49 clears all six compensation entries plus the id and type.
        for (int i = 0; i < 6; ++i)
            Set(zcparams::ToolCompensation + i, 0);
        Set(zcparams::ToolCompensationId, 0);
        Set(zcparams::ToolCompensationType, 0);
        canon.EmitToolOffsetMode(3);
        return;
    }
    // G43.1 and G43.7 take offsets straight from the X, Y and Z words, scaled by the length
    // factor; a missing word gives zero on that axis, and the tool table is not read.
    if (g == G431 || g == G437) {
        for (int i = 0; i < 3; ++i)
            Set(zcparams::ToolCompensation + i,
                b.Has(kAxisLetters[i]) ? b.V(kAxisLetters[i]) * params.LenFactor() : 0);
        Set(zcparams::ModalToolLength, g == G437 ? 43.7 : 43.1);
        canon.EmitToolOffsetMode(Rtcp::OffsetMode(Pv(zcparams::ModalToolLength)));
        return;
    }
    // Without an H word the loaded tool supplies the offsets; H0, or no tool loaded, gives zero
    // offsets rather than an error.
    int32_t h = SafeInt(Pv(zcparams::CurrentTool));
    if (b.Has('H')) {
        // The sign is checked before Whole, so a negative H reports its own error instead of the
        // integer one.
        if (b.V('H') < 0)
            throw CompileError{ZC_ERR_NEGATIVE_H_WORD};
        h = Whole('H', ZC_ERR_H_VALUE_NOT_AN_INTEGER);
    }
    const ToolRow* row = h ? params.tools->Find(h) : nullptr;
    if (h && !row)
        throw CompileError{ZC_ERR_REQUESTED_TOOL_NOT_FOUND};
    double off[3] = {row ? row->ox : 0, row ? row->oy : 0, row ? row->oz : 0};
    // G43 and G43.4 replace the compensation with the row's offsets and clear entries 3 to 5.
    // G43.2 instead adds the row to what is active, so G43 H1 then G43.2 H2 leaves the sum of both
    // tools' offsets.
    if (g == G43 || g == G434) {
        for (int i = 0; i < 3; ++i)
            Set(zcparams::ToolCompensation + i, off[i]);
        for (int i = 3; i < 6; ++i)
            Set(zcparams::ToolCompensation + i, 0);
        Set(zcparams::ToolCompensationId, h);
        Set(zcparams::ToolCompensationType, row ? row->type : 0);
        Set(zcparams::ModalToolLength, g == G434 ? 43.4 : 43);
        canon.EmitToolOffsetMode(Rtcp::OffsetMode(Pv(zcparams::ModalToolLength)));
    } else { // G43.2 adds
        for (int i = 0; i < 3; ++i)
            Set(zcparams::ToolCompensation + i, Pv(zcparams::ToolCompensation + i) + off[i]);
        Set(zcparams::ModalToolLength, 43.2);
        // The summed offset goes to the board as explicit values in thousandths, not as an offset
        // mode.
        Emit(zccanon::ToolOffset,
             {Milli(Pv(zcparams::ToolCompensation)), Milli(Pv(zcparams::ToolCompensation + 1)),
              Milli(Pv(zcparams::ToolCompensation + 2))});
    }
}

// L and P must both be present before L selects what is written; an L value not handled below
// fails with ZC_ERR_G10_WITHOUT_L.
void BlockExecutor::G10Codes() {
    Block& b = blk;
    if (!b.Has('L'))
        throw CompileError{ZC_ERR_L_PARAM_MISSING};
    int l = Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER);
    if (!b.Has('P'))
        throw CompileError{ZC_ERR_P_PARAM_MISSING};
    int32_t pn = Whole('P', ZC_ERR_P_VALUE_NOT_AN_INTEGER);
    // L100 writes one of ten consecutive parameters starting at WindowValues, storing V without
    // unit conversion.
    if (l == 100) {
        // the presets of the operator windows' input fields
        if (pn < zcparams::WindowValues || pn > zcparams::WindowValues + 9)
            throw CompileError{ZC_ERR_INVALID_P_NUMBER};
        if (!b.Has('V'))
            throw CompileError{ZC_ERR_V_PARAM_MISSING};
        Set(pn, b.V('V'));
        return;
    }
    if (l == 2 || l == 20) {
        if (pn < 0 || pn > 9)
            throw CompileError{ZC_ERR_P_VALUE_OUT_OF_RANGE};
        // P0 means the active work system; P1 to P9 name one directly.
        int k = pn == 0 ? params.Wcs() : pn;
        double w[3];
        // L20 needs the point after polar, scaling and rotation, not the raw words, so the work
        // point is computed once before the loop.
        moves.xf.WorkOfWords(w, params.LenFactor());
        for (int a = 0; a < kAxes; ++a) {
            char L = kAxisLetters[a];
            if (!b.Has(L))
                continue;
            double v = b.V(L) * (a < 3 ? params.LenFactor() : 1.0);
            const double work = a < 3 && l == 20 ? w[a] : v;
            // For L20 the origin is set so that the current position, less the G92 and G52 offsets
            // and the new origin, equals the given value. Example: X at 100 with no G92 or G52 and
            // the word X30 stores 70.
            int id = zcparams::CoordSystemIndex(k, a + 1);
            if (l == 2)
                Set(id, v);
            else // the current position gets the value given
                Set(id, params.pos[a] - params.G92Offset(a) - params.G52Offset(a) - work);
        }
        // The origin is re-sent only when the active system changed; writing another system takes
        // effect once it is selected.
        if (k == params.Wcs())
            canon.EmitOrigin(false);
        return;
    }
    if (l == 1 || l == 10) {
        if (pn <= 0)
            throw CompileError{ZC_ERR_P_VALUE_OUT_OF_RANGE};
        // L1 with none of X, Y, Z, R or Q is refused, while L10 without them still creates the
        // row.
        if (l == 1 && !(b.has & (Bit('X') | Bit('Y') | Bit('Z') | Bit('R') | Bit('Q'))))
            throw CompileError{ZC_ERR_G10_L1_WITHOUT_OFFSETS};
        ToolRow* row = params.tools->Find(pn);
        // An unknown tool gets a new row whose slot equals its number, and the given words then
        // fill it.
        if (!row) {
            params.tools->rows.push_back(ToolRow{});
            row = &params.tools->rows.back();
            row->tool = pn;
            row->slot = pn;
        }
        double* offs[3] = {&row->ox, &row->oy, &row->oz};
        for (int a = 0; a < 3; ++a) {
            char L = kAxisLetters[a];
            if (!b.Has(L))
                continue;
            double v = b.V(L) * params.LenFactor();
            // L10 adds the current position less the total offset, minus v, to the old offset.
            // Example: old Z offset 10, Z at 50, total offset 20 and Z5 give 10 + 30 - 5 = 35.
            if (l == 1)
                *offs[a] = v;
            else // the current tool position becomes v with the new offset
                *offs[a] = *offs[a] + (params.pos[a] - params.TotalOffset(a)) - v;
        }
        if (b.Has('R'))
            row->diameter = 2 * b.V('R') * params.LenFactor();
        if (b.Has('Q'))
            row->type = Whole('Q', ZC_ERR_Q_VALUE_NOT_AN_INTEGER) & 0xFF;
        return;
    }
    if (l == 101) {
        if (!b.Has('V') && !b.Has('Q'))
            throw CompileError{ZC_ERR_REQUIRED_PARAMETER_MISSING};
        // V takes precedence when both V and Q are given, and the value is sent in thousandths.
        Emit(zccanon::PlcParameter, {pn, Milli(b.Has('V') ? b.V('V') : b.V('Q'))});
        return;
    }
    throw CompileError{ZC_ERR_G10_WITHOUT_L};
}

void BlockExecutor::LocalOffset() {
    Block& b = blk;
    // With g52_independent the words go to the G52 table; otherwise G52 writes the G92 offsets and
    // turns G92 on. Only the axes named change, and rotary words are not unit-scaled.
    bool independent = setup.Flag("g52_independent");
    for (int a = 0; a < kAxes; ++a) {
        char L = kAxisLetters[a];
        if (!b.Has(L))
            continue;
        double v = b.V(L) * (a < 3 ? params.LenFactor() : 1.0);
        if (independent)
            Set(zcparams::G52Offset + a, v);
        else {
            Set(zcparams::G92Offset + a, v);
            Set(zcparams::G92State, 1);
        }
    }
    // The origin is re-sent even when no axis word changed anything.
    canon.EmitOrigin(false);
}

void BlockExecutor::SetG92() {
    Block& b = blk;
    if (!(b.has & kAxisBits))
        throw CompileError{ZC_ERR_ALL_AXES_MISSING};
    double w[3];
    // Linear values pass through WorkOfWords, so polar, scaling and rotation apply as they do for
    // a move; rotary values use the word as given.
    moves.xf.WorkOfWords(w, params.LenFactor());
    for (int a = 0; a < kAxes; ++a) {
        char L = kAxisLetters[a];
        if (!b.Has(L))
            continue;
        double v = a < 3 ? w[a] : b.V(L);
        // The offset makes the current position read the given value. Example: X at 120, work
        // offset 100, no G52 and X5 store 15.
        Set(zcparams::G92Offset + a, params.pos[a] - params.WcsEntry(a) - params.G52Offset(a) - v);
    }
    Set(zcparams::G92State, 1);
    canon.EmitOrigin(false);
}

void BlockExecutor::PlcFunction() {
    Block& b = blk;
    // The words G100 requires are checked first; P must then be 0 to 8, or 1000.
    blk.RequireWords(FindG(G100));
    int32_t pn = Whole('P', ZC_ERR_P_VALUE_NOT_AN_INTEGER);
    if (!((pn >= 0 && pn <= 8) || pn == 1000))
        throw CompileError{ZC_ERR_P_VALUE_OUT_OF_RANGE};
    // The board always gets seven values: P, then Q, R, X, Y, Z and A in thousandths, with absent
    // words sent as 0.
    int32_t a[7] = {pn};
    const char letters[6] = {'Q', 'R', 'X', 'Y', 'Z', 'A'};
    for (int i = 0; i < 6; ++i)
        a[1 + i] = b.Has(letters[i]) ? Milli(b.V(letters[i])) : 0;
    Emit(zccanon::PlcFunction, a, 7);
}

void BlockExecutor::Homing() {
    uint32_t m = blk.AxisWordMask();
    // With no axis words, every axis enabled in setup.mask is homed; otherwise only the axes
    // named.
    if (!m)
        m = setup.mask;
    Emit(zccanon::Homing, {static_cast<int32_t>(m)});
    static const char* names[6] = {"CNC.X.PostHomingPosition", "CNC.Y.PostHomingPosition",
                                   "CNC.Z.PostHomingPosition", "CNC.A.PostHomingPosition",
                                   "CNC.B.PostHomingPosition", "CNC.C.PostHomingPosition"};
    // Each homed, enabled axis takes its position from the matching setup key; a non-finite value
    // leaves the position unchanged.
    for (int a = 0; a < kAxes; ++a)
        if ((m & (1u << a)) && (setup.mask & (1u << a))) {
            double v = setup.Get(names[a]);
            if (std::isfinite(v))
                params.pos[a] = v;
        }
}

} // namespace zccore
