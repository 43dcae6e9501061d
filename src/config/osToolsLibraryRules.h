#pragma once
// What the tools library shows and accepts, without widgets: the cell texts, colours and
// editing rules of the tool grid, each column's commit (the change, or the message to show
// afterwards), the actions' enabling and the fields of each tool type's panel (whether the
// machine state lets a page save is the machine control's LibraryCanSave). Texts go through
// the given translation.

#include "osAvailableFeatures.h"
#include "osKavroDataMonitorReadings.h"
#include "osLibraryPageSession.h"
#include "osNGCTools.h"
#include "osTranslate.h"
#include "osUnitsTypes.h"

#include <QRgb>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

enum TToolsLibraryColumn {
    tlcMark,
    tlcToolID,
    tlcSlotID,
    tlcToolType,
    tlcDiameter,
    tlcLength,
    tlcDescription,
    tlcCount
};

constexpr QRgb ToolsLibraryGreyColor = 0xFFEAEAEA;
constexpr QRgb ToolsLibraryWhiteColor = 0xFFFFFFFF;

// Each "%d" of a (translated) pattern replaced by the next number, in order.
QString FormatD(const QString& Pattern, std::initializer_list<int64_t> Values);

// A length as the tool screens show it: 4 decimals, trailing zeros trimmed to one, inches
// in inch mode.
QString ToolsLengthText(TUnitsMode Mode, double Millimetres);
// A typed length (an expression in the current units) in millimetres. Silent: the caller
// shows the format message. Refuses "nan", "inf" and anything not finite.
bool ParseToolsLengthEntry(TUnitsMode Mode, const QString& Text, double& Millimetres);

QString ToolsLibraryHeaderText(int Column, bool UseSlotID, const TTranslate& Tr);
QString ToolsLibraryCellText(const TNGCTools& Tools, int Index, int Column, bool UseSlotID, TUnitsMode Mode,
                             const TTranslate& Tr);
// The text placed in a cell editor.
QString ToolsLibraryEditText(const TNGCTools& Tools, int Index, int Column, TUnitsMode Mode);
QRgb ToolsLibraryCellColor(const TNGCTools& Tools, int Index, int Column, bool UseSlotID);
bool ToolsLibraryCellEditable(int Column, bool UseSlotID);
// Centre, left or right, as Qt alignment flags.
int ToolsLibraryCellAlignment(int Column);

// A message a commit leaves to be shown once the editor has closed.
enum TToolsLibraryMessageKind { tlmNone, tlmOutOfBounds, tlmToolUsed, tlmSlotUsed, tlmFormat };
struct TToolsLibraryMessage {
    TToolsLibraryMessageKind Kind = tlmNone;
    QString Text; // as typed
};
struct TToolsLibraryCommit {
    bool Accepted = true; // false: the cell keeps its editor text refused (column 0)
    bool Changed = false;
    TToolsLibraryMessage Message;
};
TToolsLibraryCommit ToolsLibraryCommitCell(TNGCTools& Tools, int Index, int Column, const QString& Text,
                                           bool UseSlotID, TUnitsMode Mode);
// Shows the message through the dialog functions (nothing for tlmNone).
void ShowToolsLibraryMessage(const TToolsLibraryMessage& Message, const TTranslate& Tr);

struct TToolsLibraryActionsEnabled {
    bool Add = false;
    bool Insert = false;
    bool Delete = false;
    bool DisableAllTools = false;
    bool DisableAllSlots = false;
    bool Sort = false;
    bool SortToolID = false;
    bool SortSlotID = false;
    bool SortToolType = false;
    bool SortDiameter = false;
    bool SortLength = false;
};
TToolsLibraryActionsEnabled ToolsLibraryActions(int ToolCount, bool UseSlotID);

// The value fields of a tool type's panel.
enum TToolValueField {
    tvfDiameter,
    tvfOffsetZ,
    tvfOffsetX,
    tvfOffsetY,
    tvfParam01,
    tvfParam02,
    tvfParam51,
    tvfParam52,
    tvfParam53,
    tvfParam54,
    tvfParam55,
    tvfParam56,
    tvfParam57
};
struct TToolTypeField {
    const char* Label;  // untranslated
    const char* Suffix; // appended to the translated label: " [A]" ...
    TToolValueField Field;
    bool Angle; // degrees, read as a plain number
};
// Empty for the types without a panel of their own ("!!! NOT IMPLEMENTED YET !!!").
const std::vector<TToolTypeField>& ToolTypeFields(TNGCToolType Type);
// The type selector lists the first seven types.
constexpr int ToolTypeSelectorCount = 7;
// The picture of a type's panel ("tools-generic" ...); empty without one.
QString ToolTypePictureName(TNGCToolType Type);
double GetToolValue(const TNGCTools& Tools, int Index, TToolValueField Field);
void SetToolValue(TNGCTools& Tools, int Index, TToolValueField Field, double Value);
// The field's display text and its commit (false: refused, the table unchanged).
QString ToolValueText(const TNGCTools& Tools, int Index, const TToolTypeField& Field, TUnitsMode Mode);
bool CommitToolValue(TNGCTools& Tools, int Index, const TToolTypeField& Field, const QString& Text,
                     TUnitsMode Mode);

// ---- the tool management pages ----

// SAVE: the machine state allows it and the operator changed the page's table.
bool ToolsPageSaveEnabled(bool CanSave, bool Unedited);
// Leaving asks only when the state allows saving and the operator changed the table.
bool ToolsPageLeaveAsks(bool CanSave, bool Unedited);
// The unsaved-changes question of the library pages (HTML).
QString LibraryLeaveQuestionHTML(const TTranslate& Tr);

// A change of the run's table while a page holds its copy (Base: the run's table as the
// page took it; Booked: as a job's end or a preset left it). Tools are matched by number,
// as a job addresses them (G10 L1/L10 P n): a value that changed goes into the operator's
// table unless the operator changed it too, and a tool that appeared is added. The
// operator's rows, their order and his own values stay (with TakeOutside the job's values
// win over his).
void MergeBookedTools(const TNGCTools& Base, const TNGCTools& Booked, TNGCTools& Operator,
                      TMergeRule Rule = TMergeRule::KeepEdits);

// The cells the operator edited on a page, for the log.
class TToolsEditLog {
public:
    // Column: a grid column, or -1 for the type panel's other values.
    void Record(int Index, int Column);
    // Rows were added, removed or reordered.
    void RecordStructure();
    bool Empty() const { return FCells.empty() && !FStructure; }
    // The edited rows (1-based); "all" after rows moved.
    QString RowsText() const;

private:
    std::vector<std::pair<int, int>> FCells; // row, column
    bool FStructure = false;
};
