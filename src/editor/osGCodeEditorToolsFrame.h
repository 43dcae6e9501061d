#pragma once
// The touch tool bar under the program editor: clipboard, undo and redo, search,
// replace, replace-all and go-to-block, always on the active editor. Which actions are
// offered is a pure rule of the run state and the editor (EvaluateGCodeEditorTools);
// the frame only feeds it and shows its answer.

#include "osGCodeEditorSearch.h"
#include "osIUpdateFrame.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class TAggButton;
class TAggButtonAction;
class TCheckboxFrame;
class TGCodeEditor;
class TGCodeEditorReplaceAllCarouselView;
class TGradientArea;

// What the enable rule reads.
struct TGCodeEditorToolsInputs {
    TGCodeEditorRunState Run;
    bool CanCopy = false;
    bool CanCut = false;
    bool CanPaste = false;
    bool CanUndo = false;
    bool CanRedo = false;
    bool SearchTextEmpty = true;
    bool ReplaceTextEmpty = true;
};

// Which of the nine actions are enabled.
struct TGCodeEditorToolsEnables {
    bool Copy = false;
    bool Cut = false;
    bool Paste = false;
    bool Undo = false;
    bool Redo = false;
    bool GoTo = false;
    bool Search = false;
    bool Replace = false;
    bool ReplaceAll = false;
    bool operator==(const TGCodeEditorToolsEnables&) const = default;
};

// Nothing while a job runs, a compilation, a load or a save is in progress, or the
// editor is empty; otherwise clipboard and undo as the editor allows, Go To always,
// Search with a search text, Replace and Replace All with a replace text (replacing by
// nothing is not offered).
TGCodeEditorToolsEnables EvaluateGCodeEditorTools(const TGCodeEditorToolsInputs& In);

class TGCodeEditorToolsFrame : public QWidget, public IUpdateFrame {
public:
    static constexpr int FrameWidth = 1080;
    static constexpr int FrameHeight = 293;

    explicit TGCodeEditorToolsFrame(QWidget* Parent = nullptr);
    ~TGCodeEditorToolsFrame() override;

    // Installed by the host: the editor the tool bar acts on (none: everything disabled)
    // and the run state.
    std::function<TGCodeEditor*()> OnActiveEditor;
    std::function<TGCodeEditorRunState()> OnReadRunState;

    // IUpdateFrame. UpdateObjects runs the enable rule: Qt has no idle-time action
    // update, so the host's refresh tick stands in for it.
    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // The enable rule on the current state, applied to the nine actions.
    void ActionMainUpdate();
    // One handler for all nine actions.
    void ActionMainExecute(TAggButtonAction* Action);
    // Commits an edit: block and column take a trimmed integer above 0, search and
    // replace the text as typed; then all four edits show the fields again.
    void EditExit(QLineEdit* Edit);

    int GoToBlock() const { return FGoToBlock; }
    int GoToColumn() const { return FGoToColumn; }
    const QString& SearchText() const { return FSearchText; }
    const QString& ReplaceText() const { return FReplaceText; }

    // clang-format off
    QLineEdit* SearchTextEdit() const { return FSearchTextEdit; }
    QLineEdit* ReplaceTextEdit() const { return FReplaceTextEdit; }
    QLineEdit* GoToBlockEdit() const { return FGoToBlockEdit; }
    QLineEdit* GoToColumnEdit() const { return FGoToColumnEdit; }
    TCheckboxFrame* SearchCaseSensitive() const { return FSearchCaseSensitive; }
    TCheckboxFrame* SearchWholeWords() const { return FSearchWholeWords; }
    TCheckboxFrame* SearchSelectedOnly() const { return FSearchSelectedOnly; }
    TCheckboxFrame* SearchDirectionBackward() const { return FSearchDirectionBackward; }
    TCheckboxFrame* SearchRegularExpression() const { return FSearchRegularExpression; }
    TAggButtonAction* CopyAction() const { return FCopyAction; }
    TAggButtonAction* CutAction() const { return FCutAction; }
    TAggButtonAction* GoToBlockAction() const { return FGoToBlockAction; }
    TAggButtonAction* PasteAction() const { return FPasteAction; }
    TAggButtonAction* RedoAction() const { return FRedoAction; }
    TAggButtonAction* ReplaceAction() const { return FReplaceAction; }
    TAggButtonAction* ReplaceAllAction() const { return FReplaceAllAction; }
    TAggButtonAction* SearchAction() const { return FSearchAction; }
    TAggButtonAction* UndoAction() const { return FUndoAction; }
    // clang-format on
    // The button of an action.
    TAggButton* ButtonOf(TAggButtonAction* Action) const;

    // Replace All's window is modal; tests take it over here (it is set up, not yet
    // shown, and freed after the call).
    std::function<int(TGCodeEditorReplaceAllCarouselView*)> OnShowReplaceAll;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    // The retranslation manager's caption routine.
    void Retranslate();
    TGCodeEditor* ActiveEditor() const;
    // The values back into the four edits.
    void WriteEdits();
    // Search and Replace on the editor; false when nothing was found.
    bool SearchOrReplace(TGCodeEditor* Editor, bool Replace);
    bool PlainSearch(TGCodeEditor* Editor, TSynSearchOptions Options, bool Replace);
    bool RegexSearch(TGCodeEditor* Editor, TSynSearchOptions Options, bool Replace);
    void ReplaceAll(TGCodeEditor* Editor);

    int FGoToBlock = 1;
    int FGoToColumn = 1;
    bool FInUpdate = false;
    QString FReplaceText;
    QString FSearchText;

    QLabel* FSearchForLabel = nullptr;
    QLabel* FReplaceWithLabel = nullptr;
    QLabel* FBlockLabel = nullptr;
    QLabel* FColumnLabel = nullptr;
    TGradientArea* FOptionsTitle = nullptr;
    TGradientArea* FCommandsTitle = nullptr;
    TGradientArea* FGoToTitle = nullptr;
    QLabel* FOptionsTitleText = nullptr;
    QLabel* FCommandsTitleText = nullptr;
    QLabel* FGoToTitleText = nullptr;
    QLineEdit* FSearchTextEdit = nullptr;
    QLineEdit* FReplaceTextEdit = nullptr;
    QLineEdit* FGoToBlockEdit = nullptr;
    QLineEdit* FGoToColumnEdit = nullptr;
    TCheckboxFrame* FSearchCaseSensitive = nullptr;
    TCheckboxFrame* FSearchWholeWords = nullptr;
    TCheckboxFrame* FSearchSelectedOnly = nullptr;
    TCheckboxFrame* FSearchDirectionBackward = nullptr;
    TCheckboxFrame* FSearchRegularExpression = nullptr;
    QList<TGradientArea*> FSeparators;

    TAggButtonAction* FCopyAction = nullptr;
    TAggButtonAction* FCutAction = nullptr;
    TAggButtonAction* FGoToBlockAction = nullptr;
    TAggButtonAction* FPasteAction = nullptr;
    TAggButtonAction* FRedoAction = nullptr;
    TAggButtonAction* FReplaceAction = nullptr;
    TAggButtonAction* FReplaceAllAction = nullptr;
    TAggButtonAction* FSearchAction = nullptr;
    TAggButtonAction* FUndoAction = nullptr;
    QList<TAggButton*> FButtons;
};
