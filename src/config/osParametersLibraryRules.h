#pragma once
// What the parameters library shows and accepts, without widgets: the four sections, each
// cell's text, colour and editing rule by section, definition, read-only, mandatory and
// the protected-section feature; the commits; next and previous; and how the page's copy
// takes outside changes (osLibraryPageSession.h).

#include "osLibraryPageSession.h"
#include "osNGCParameters.h"
#include "osUnitsTypes.h"

#include <QRgb>
#include <QString>

#include <functional>

using TTranslate = std::function<QString(const char*)>;

enum TParametersTab { ptInput, ptShared, ptSystem, ptProtected, ptCount };
enum TParametersColumn { pcParameter, pcValue, pcUnits, pcDescription, pcCount };

struct TParametersBlock {
    int32_t First;
    int32_t Rows;
    const char* Caption;
};
const TParametersBlock& ParametersBlock(int Tab);
// The tab showing Number; -1 for none (7000 to 7999 and the invalid numbers).
int ParametersTabOf(int32_t Number);

constexpr QRgb ParametersCreamColor = 0xFFFFFBF0;
constexpr QRgb ParametersGreyColor = 0xFFEAEAEA;
constexpr QRgb ParametersMoneyGreenColor = 0xFFC0DCC0;
// No colour of its own (the grid's).
constexpr QRgb ParametersNoColor = 0;

// Texts of a cell (each preceded by one blank).
QString ParametersCellText(const TNGCParameters& P, int32_t Number, int Column, TUnitsMode Mode,
                           const TTranslate& Tr);
QString ParametersEditText(const TNGCParameters& P, int32_t Number, int Column, TUnitsMode Mode);
QRgb ParametersCellColor(const TNGCParameters& P, int Tab, int32_t Number, int Column, bool Feature5);
bool ParametersCellEditable(const TNGCParameters& P, int Tab, int32_t Number, int Column, bool Feature5);
// The unit names of the "Units" list, in order of TUnitsDataType.
QStringList ParametersUnitsNames(const TTranslate& Tr);

// A commit; false: a bad value entry, for the caller to show the format message once the
// editor has closed. Anything else is taken or ignored silently.
bool ParametersCommitCell(TNGCParameters& P, int32_t Number, int Column, const QString& Text, TUnitsMode Mode,
                          const TTranslate& Tr);

// A parameter "next" and "previous" stop at: defined, or not mandatory with a description.
bool ParameterIsInteresting(const TNGCParameters& P, int32_t Number);
// The row (1-based) of the next (Step 1) or previous (Step -1) interesting parameter of the
// tab after or before Row; 0 when there is none.
int ParametersStepRow(const TNGCParameters& P, int Tab, int Row, int Step);

// Both entries of Number alike (state, value, units, description).
bool ParameterEntriesEqual(const TNGCParameters& A, const TNGCParameters& B, int32_t Number);
// Every number alike, as the library shows them (the tables' own comparison also sees
// how a catalogued entry is stored, which a copy normalises).
bool ParametersAlike(const TNGCParameters& A, const TNGCParameters& B);
// Number's entry of Source into Target.
void CopyParameterEntry(TNGCParameters& Target, const TNGCParameters& Source, int32_t Number);
