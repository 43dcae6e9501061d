#pragma once
// What the tools library shows and accepts, without widgets: the cell texts, colours and
// editing rules of the tool grid, each column's commit (the change, or the message to show
// afterwards), the actions' enabling and the fields of each tool type's panel (whether the
// machine state lets a page save is the machine control's LibraryCanSave). Texts go through
// the given translation.

#include "osAvailableFeatures.h"
#include "osKavroDataMonitor.h"
#include "osNGCTools.h"
#include "osUnitsTypes.h"

#include <QRgb>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

using TTranslate = std::function<QString(const char*)>;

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

// SAVE: the machine state allows it and the run's table differs from the page's copy.
bool ToolsPageSaveEnabled(bool CanSave, bool EqualToCopy);
// Leaving asks only when the state allows saving and the table differs from the copy.
bool ToolsPageLeaveAsks(bool CanSave, bool EqualToCopy);
// The unsaved-changes question of the library pages (HTML).
QString LibraryLeaveQuestionHTML(const TTranslate& Tr);

// A job's end assigns the tool table its compilation took and saves it. Base is the table
// the page last took from the manager, Booked the table the job's end assigned, Operator the
// operator's table (merged in place). Tools are matched by number, as a job addresses them
// (G10 L1/L10 P n): a value the job changed goes into the operator's table unless the
// operator changed it too, and a tool the job created is added. The operator's rows, their
// order and his own values stay.
void MergeBookedTools(const TNGCTools& Base, const TNGCTools& Booked, TNGCTools& Operator);

// What the operator did on a page: the rows he edited (for the log) and his table after his
// last edit, so that a job's end, which overwrites the run's table, does not drop it.
class TToolsEditLog {
public:
    // Column: a grid column, or -1 for the type panel's other values. Call after the edit.
    void Record(const TNGCTools& Live, int Index, int Column);
    // Rows were added, removed or reordered.
    void RecordStructure(const TNGCTools& Live);
    bool Empty() const { return !FOperator; }
    // The operator's table after his last edit; null before any.
    TNGCTools* Operator() const { return FOperator.get(); }
    // The edited rows (1-based), for the log; "all" after rows moved.
    QString RowsText() const;

private:
    std::vector<std::pair<int, int>> FCells; // row, column
    bool FStructure = false;
    std::unique_ptr<TNGCTools> FOperator;
};

// What a tool management page holds beside the run's table it edits in place: the copy
// taken when it opened (to restore on leaving), the operator's edits, and the job-end
// bookings seen.
class TToolsPageSession {
public:
    TToolsPageSession(TNGCTools& Live, uint64_t Bookings);
    const TNGCTools& Copy() const { return *FCopy; }
    bool EqualToCopy() const { return FLive.IsEqualTo(*FCopy); }
    bool SaveEnabled(bool CanSave) const { return ToolsPageSaveEnabled(CanSave, EqualToCopy()); }
    bool LeaveAsks(bool CanSave) const { return ToolsPageLeaveAsks(CanSave, EqualToCopy()); }
    // The run's table back to the copy.
    void Restore() {
        FLive.Assign(*FCopy);
        FLog = TToolsEditLog();
    }
    void Record(int Index, int Column) { FLog.Record(FLive, Index, Column); }
    void RecordStructure() { FLog.RecordStructure(FLive); }
    const TToolsEditLog& Log() const { return FLog; }
    // On a new booking the copy becomes the booked table (what the file now holds) and the
    // run's table the operator's merged with the job's changes; true then. The pages call it
    // on every refresh and before each edit of the operator, so that no edit lands on the
    // booked table alone.
    bool Refresh(uint64_t Bookings);

private:
    TNGCTools& FLive;
    std::unique_ptr<TNGCTools> FCopy;
    TToolsEditLog FLog;
    uint64_t FBookings;
};
