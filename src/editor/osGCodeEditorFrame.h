#pragma once
// The program editor of the desktop: a title strip with the program's name and state, the
// editor with two styled scroll bars of our own in place of QScintilla's, and an optional
// information strip. At every refresh it follows the machine: the editor locks while a
// job runs, marks and follows the executing block and shows the start/resume points.
// The manager reads and replaces the program text through the frame's editor.

#include "osGCodeEditor.h"
#include "osIGCodeEditor.h"
#include "osIGCodeEditorProject.h"
#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <map>

class IMachineControl;
class QLabel;
class QFrame;

// The frame's editor: QScintilla's own bars stay off; the frame's two bars drive the first
// visible line and column and follow the editor. The width of the longest line is kept as
// the text changes (a count of lines per width), so no keystroke scans the document.
class TSmoothScrollGCodeEditor : public TGCodeEditor {
    Q_OBJECT
public:
    explicit TSmoothScrollGCodeEditor(QWidget* Parent = nullptr);
    ~TSmoothScrollGCodeEditor() override;

    // The bars stay owned by their parent; null detaches them.
    void SetScrollBars(QScrollBar* AHBar, QScrollBar* AVBar);
    QScrollBar* EditorHBar() const { return FEditorHBar; }
    QScrollBar* EditorVBar() const { return FEditorVBar; }
    // Sets the bars' ranges, page sizes, positions and visibility from the editor. Runs
    // whenever the text, the window or the scroll position changes.
    void UpdateScrollBars();
    bool InUpdateScrollBars() const { return FInUpdateScrollBars; }

    // Width in columns (tabs expanded, characters counted) of the longest line.
    int LongestLineWidth() const;
    // 1-based first visible line and column, and how many of each fit the window.
    int FirstVisibleLine() const;
    void SetFirstVisibleLine(int Value);
    int FirstVisibleColumn() const;
    void SetFirstVisibleColumn(int Value);
    int LinesOnScreen() const;
    int ColumnsOnScreen() const;

    // The width in columns of one line of text (UTF-8 bytes) with tab stops every TabSize.
    static int TextColumns(const char* Text, int Length, int TabSize);

    // A new tab size counts the line widths anew.
    void UpdateSettings(bool ABlockDelete, const TGCodeEditorSettings& ASettings) override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void DocumentModified(int Position, int ModificationType, int Length, int LinesAdded);
    void SliceModified(int Position, int ModificationType, int Length, int LinesAdded) override {
        DocumentModified(Position, ModificationType, Length, LinesAdded);
    }
    // Adds (Sign 1) or removes (Sign -1) the widths of lines First .. Last.
    void CountLines(int First, int Last, int Sign);
    int CharWidth() const;

    std::map<int, int> FLineWidths; // width -> number of lines of that width
    QPointer<QScrollBar> FEditorHBar;
    QPointer<QScrollBar> FEditorVBar;
    bool FInUpdateScrollBars = false;
};

class TGCodeEditorFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // The templates come from AUserDataPath + "autocomplete.dic" (none without the
    // file). Without a project (the project manager) the frame shows an unnamed program;
    // without a control, a disconnected machine with no settings, and a change of the
    // text goes nowhere.
    explicit TGCodeEditorFrame(const IGCodeEditorProject* AProject = nullptr,
                               IMachineControl* AControl = nullptr, const QString& AUserDataPath = QString(),
                               QWidget* AParent = nullptr);
    ~TGCodeEditorFrame() override;

    TSmoothScrollGCodeEditor* GCodeEditor() const { return FGCodeEditor; }
    bool InfoVisible() const { return FInfoVisible; }
    void SetInfoVisible(bool Value);
    // The access level allows editing the program (as of the last refresh).
    bool CanEdit() const { return FCanEdit; }
    const TGCodeEditorSettings& GCodeEditorSettings() const { return FGCodeEditorSettings; }
    // The caret-line colour the last refresh chose ($BBGGRR).
    TColor CaretLineColor() const { return FCaretLineColor; }

    // What the refresh reads of the machine: the board's state and its current block line.
    struct TMachineReadout {
        TStateMachine State = smDisconnected;
        int GCodeLine = 0;
    };
    // Where the refresh takes the readout from; by default the control's record of the
    // last machine cycle (disconnected without one). Tests put a scripted machine here.
    void SetMachineReadout(std::function<TMachineReadout()> Value);
    TMachineReadout MachineReadout() const;

    QWidget* TitlePanel() const { return FTitlePanel; }
    QLabel* TitleLabel() const { return FTitleLabel; }
    QWidget* EditorPanel() const { return FEditorPanel; }
    QWidget* InfoPanel() const { return FInfoPanel; }
    QLabel* InfoColRowLabel() const { return FInfoColRowLabel; }
    QLabel* InfoInsOvrLabel() const { return FInfoInsOvrLabel; }
    QLabel* InfoModifiedLabel() const { return FInfoModifiedLabel; }
    QLabel* InfoLinesLabel() const { return FInfoLinesLabel; }

    // IUpdateFrame
    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CreateForm();
    void GCodeEditorSetText();
    void UpdateEditorState(const TMachineReadout& Readout);
    void SetCaretLineColor(TColor Value);

    const IGCodeEditorProject* FProjectManager = nullptr;
    IMachineControl* FControl = nullptr;
    bool FCanEdit = false;
    TSmoothScrollGCodeEditor* FGCodeEditor = nullptr;
    TGCodeEditorSettings FGCodeEditorSettings;
    bool FInfoVisible = false;
    TColor FCaretLineColor = clNone;
    std::function<TMachineReadout()> FMachineReadout;

    QWidget* FTitlePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QWidget* FEditorPanel = nullptr;
    QScrollBar* FEditorHBar = nullptr;
    QScrollBar* FEditorVBar = nullptr;
    QWidget* FInfoPanel = nullptr;
    QLabel* FInfoColRowLabel = nullptr;
    QFrame* FInfoSeparator01 = nullptr;
    QLabel* FInfoInsOvrLabel = nullptr;
    QFrame* FInfoSeparator02 = nullptr;
    QLabel* FInfoModifiedLabel = nullptr;
    QLabel* FInfoLinesLabel = nullptr;
};
