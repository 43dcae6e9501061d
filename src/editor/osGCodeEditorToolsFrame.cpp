/*
 * Builds the editor tool bar, placing its labels, four line edits, five option check boxes and
 * nine action buttons at fixed positions, and sends each action to the active editor. Enable
 * states come from EvaluateGCodeEditorTools, which ActionMainUpdate feeds with the program's run
 * state and the editor's abilities. ActionMainUpdate runs on retranslation, on configuration,
 * after each action and through each action's OnUpdate hook. The texts of the edits live in fields
 * that EditExit commits on editing finished or Enter, and WriteEdits writes the fields back under
 * FInUpdate. Plain searches go through Scintilla's own find, regular expressions through
 * TReplaceAllSynEdit over the document's bytes, and replace-all through the modal replace-all
 * view.
 */
#include "osGCodeEditorToolsFrame.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osEditorLog.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorReplaceAllCarouselView.h"
#include "osGNUGetTextUtils.h"
#include "osGradientArea.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

// The size is set in pixels, not points, so the text fits the fixed pixel geometry of the
// controls.
QFont SegoePixels(int Pixels, bool Bold = false) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(Pixels);
    font.setBold(Bold);
    return font;
}

// The label is a child of Parent at an absolute position, with its text drawn in white.
QLabel* WhiteLabel(QWidget* Parent, const QRect& Geometry) {
    auto* label = new QLabel(Parent);
    label->setGeometry(Geometry);
    label->setFont(SegoePixels(15));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The integer above 0 that a trimmed text holds, or 0.
int PositiveInteger(const QString& Text) {
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    // EditExit treats zero as "keep the current value": " 12 " gives 12, while "-3", "0" and "abc"
    // all give 0.
    return ok && value > 0 ? value : 0;
}

} // namespace

// While the program is busy or there is no editor text, the enables are answered as
// default-constructed. Otherwise the clipboard and undo buttons follow the editor and Go To is
// always on. Search needs a search text, and both Replace and Replace All need a replace text, so
// an empty replace text disables them.
TGCodeEditorToolsEnables EvaluateGCodeEditorTools(const TGCodeEditorToolsInputs& In) {
    TGCodeEditorToolsEnables out;
    if (In.Run.Busy() || In.Run.EditorEmpty)
        return out;
    out.Copy = In.CanCopy;
    out.Cut = In.CanCut;
    out.Paste = In.CanPaste;
    out.Undo = In.CanUndo;
    out.Redo = In.CanRedo;
    out.GoTo = true;
    out.Search = !In.SearchTextEmpty;
    out.Replace = !In.ReplaceTextEmpty;
    out.ReplaceAll = !In.ReplaceTextEmpty;
    return out;
}

// The order matters: the controls must exist before UpdateConfiguration reads the edits through
// ActionMainUpdate and before WriteEdits fills them.
TGCodeEditorToolsFrame::TGCodeEditorToolsFrame(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("GCodeEditorToolsFrame"));
    resize(FrameWidth, FrameHeight);
    setAutoFillBackground(true);
    // Block 1 and column 1 give WriteEdits valid numbers to show before anything has been entered.
    FGoToBlock = 1;
    FGoToColumn = 1;
    CreateControls();
    UpdateConfiguration();
    WriteEdits();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

TGCodeEditorToolsFrame::~TGCodeEditorToolsFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TGCodeEditorToolsFrame::CreateControls() {
    // Left group: the two texts, then the options one under the other.
    FSearchForLabel = WhiteLabel(this, QRect(8, 2, 384, 20));
    FSearchTextEdit = new QLineEdit(this);
    FSearchTextEdit->setObjectName(QStringLiteral("SearchTextEdit"));
    FSearchTextEdit->setGeometry(8, 22, 384, 28);
    FReplaceWithLabel = WhiteLabel(this, QRect(8, 54, 384, 20));
    FReplaceTextEdit = new QLineEdit(this);
    FReplaceTextEdit->setObjectName(QStringLiteral("ReplaceTextEdit"));
    FReplaceTextEdit->setGeometry(8, 74, 384, 28);

    // Makes a horizontal gradient title with a bold, centred label that fills it, and hands both
    // pointers back through the references.
    auto title = [this](const QRect& Geometry, TGradientArea*& Area, QLabel*& Text) {
        Area = new TGradientArea(this);
        Area->setGeometry(Geometry);
        Area->SetDirection(gdHorizontal);
        Text = WhiteLabel(Area, QRect(QPoint(0, 0), Geometry.size()));
        Text->setFont(SegoePixels(15, true));
        Text->setAlignment(Qt::AlignCenter);
    };
    title(QRect(8, 106, 384, 22), FOptionsTitle, FOptionsTitleText);
    auto checkbox = [this](const char* Name, const QRect& Geometry) {
        auto* box = new TCheckboxFrame(this);
        box->setObjectName(QLatin1String(Name));
        box->setGeometry(Geometry);
        return box;
    };
    FSearchCaseSensitive = checkbox("SearchCaseSensitive", QRect(8, 131, 384, 27));
    FSearchWholeWords = checkbox("SearchWholeWords", QRect(8, 162, 384, 27));
    FSearchSelectedOnly = checkbox("SearchSelectedOnly", QRect(8, 193, 384, 27));
    FSearchDirectionBackward = checkbox("SearchDirectionBackward", QRect(8, 224, 384, 27));
    FSearchRegularExpression = checkbox("SearchRegularExpression", QRect(8, 255, 384, 27));

    // Middle group: Search and Replace, Replace All under Replace.
    title(QRect(408, 4, 224, 22), FCommandsTitle, FCommandsTitleText);
    // Right group: block and column, then Go To.
    title(QRect(648, 4, 220, 22), FGoToTitle, FGoToTitleText);
    FBlockLabel = WhiteLabel(this, QRect(648, 36, 72, 32));
    FGoToBlockEdit = new QLineEdit(this);
    FGoToBlockEdit->setObjectName(QStringLiteral("GoToBlockEdit"));
    FGoToBlockEdit->setGeometry(724, 36, 144, 32);
    FColumnLabel = WhiteLabel(this, QRect(648, 76, 72, 32));
    FGoToColumnEdit = new QLineEdit(this);
    FGoToColumnEdit->setObjectName(QStringLiteral("GoToColumnEdit"));
    FGoToColumnEdit->setGeometry(724, 76, 144, 32);
    // All four edits share the font, the Enter handling in eventFilter, and a commit through
    // EditExit when editing finishes.
    for (QLineEdit* edit : {FSearchTextEdit, FReplaceTextEdit, FGoToBlockEdit, FGoToColumnEdit}) {
        edit->setFont(SegoePixels(17));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { EditExit(edit); });
    }

    // Vertical separator lines between the groups.
    for (const int x : {399, 639, 875}) {
        auto* line = new TGradientArea(this);
        // Each separator leaves 6 pixels free above and below within the frame's height.
        line->setGeometry(x, 6, 2, FrameHeight - 12);
        line->SetDirection(gdVertical);
        FSeparators.append(line);
    }

    // The nine actions and their buttons.
    struct TButtonPlace {
        // The field that receives the created action, so later code can compare actions by
        // pointer.
        TAggButtonAction** Action;
        const char* Name;
        const char* Icon;
        QRect Geometry;
    };
    // clang-format off
    const TButtonPlace places[] = {
        {&FSearchAction,     "SearchAction",     "edit-find",    QRect(408, 32, 110, 124)},
        {&FReplaceAction,    "ReplaceAction",    "edit-replace", QRect(522, 32, 110, 124)},
        {&FReplaceAllAction, "ReplaceAllAction", "edit-replace", QRect(522, 162, 110, 124)},
        {&FGoToBlockAction,  "GoToBlockAction",  "edit-goto",    QRect(704, 162, 110, 124)},
        {&FUndoAction,       "UndoAction",       "edit-undo",    QRect(884, 6, 92, 138)},
        {&FRedoAction,       "RedoAction",       "edit-redo",    QRect(884, 149, 92, 138)},
        {&FCutAction,        "CutAction",        "edit-cut",     QRect(982, 6, 92, 90)},
        {&FCopyAction,       "CopyAction",       "edit-copy",    QRect(982, 101, 92, 90)},
        {&FPasteAction,      "PasteAction",      "edit-paste",   QRect(982, 196, 92, 90)},
    };
    // clang-format on
    for (const TButtonPlace& p : places) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(p.Name));
        // Any action's update refreshes all nine enables, and triggering an action sends it to
        // ActionMainExecute, which tells the actions apart by pointer.
        action->OnUpdate = [this](TAggButtonAction*) { ActionMainUpdate(); };
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        *p.Action = action;
        auto* button = new TAggButton(this);
        button->setObjectName(QLatin1String(p.Name) + QStringLiteral("Button"));
        button->setGeometry(p.Geometry);
        // Both states use the same icon, so only the colours set in UpdateTheme tell a disabled
        // button from an enabled one.
        button->SetImageEnabledName(QLatin1String(p.Icon));
        button->SetImageDisabledName(QLatin1String(p.Icon));
        button->SetAction(action);
        FButtons.append(button);
    }
}

// Answers nullptr when no button carries the action.
TAggButton* TGCodeEditorToolsFrame::ButtonOf(TAggButtonAction* Action) const {
    for (TAggButton* button : FButtons)
        if (button->Action() == Action)
            return button;
    return nullptr;
}

void TGCodeEditorToolsFrame::Retranslate() {
    // clang-format off
    const std::pair<TAggButtonAction*, const char*> captions[] = {
        {FCopyAction, "COPY"},       {FCutAction, "CUT"},         {FGoToBlockAction, "GO TO"},
        {FPasteAction, "PASTE"},     {FRedoAction, "REDO"},       {FReplaceAction, "REPLACE"},
        {FReplaceAllAction, "REPLACE ALL"}, {FSearchAction, "SEARCH"}, {FUndoAction, "UNDO"},
    };
    // clang-format on
    for (const auto& [action, caption] : captions)
        action->setText(ZTr(caption));
    FSearchForLabel->setText(ZTr("SEARCH FOR"));
    FReplaceWithLabel->setText(ZTr("REPLACE WITH"));
    FOptionsTitleText->setText(ZTr("  OPTIONS  "));
    FCommandsTitleText->setText(ZTr("  COMMANDS  "));
    FGoToTitleText->setText(ZTr("  GO TO BLOCK NUMBER  "));
    FBlockLabel->setText(ZTr("BLOCK"));
    FColumnLabel->setText(ZTr("COLUMN"));
    FSearchCaseSensitive->Text()->setText(ZTr("CASE SENSIVITY"));
    FSearchWholeWords->Text()->setText(ZTr("WHOLE WORDS"));
    FSearchSelectedOnly->Text()->setText(ZTr("SELECTED TEXT ONLY"));
    FSearchDirectionBackward->Text()->setText(ZTr("DIRECTION BACKWARD"));
    FSearchRegularExpression->Text()->setText(ZTr("REGULAR EXPRESSION"));
    // Refreshes the enables once all the texts are set.
    UpdateObjects();
}

void TGCodeEditorToolsFrame::UpdateConfiguration() {
    ActionMainUpdate();
    UpdateTheme();
}

void TGCodeEditorToolsFrame::UpdateObjects() {
    ActionMainUpdate();
}

// Without a style manager the background falls back to a fixed colour and the buttons keep their
// own colours. The titles fade from the button colour to the background, and the separators fade
// from the background to the button colour and back.
void TGCodeEditorToolsFrame::UpdateTheme() {
    const TUIStyleManager* style = UIStyleManager.get();
    const TColor background = style ? style->MainAndJogControlsBackgroundColor : 0x303030;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AggColor(background));
    setPalette(palette);
    const TColor titleFrom = style ? style->UIButtonColor : 0x606060;
    for (TGradientArea* area : {FOptionsTitle, FCommandsTitle, FGoToTitle}) {
        area->SetColor(titleFrom);
        area->SetColorMiddleEnabled(false);
        area->SetColorTo(background);
    }
    for (TGradientArea* line : std::as_const(FSeparators)) {
        line->SetColor(background);
        line->SetColorMiddle(titleFrom);
        line->SetColorMiddleEnabled(true);
        line->SetColorTo(background);
    }
    QFont font(QStringLiteral("Roboto Condensed"));
    font.setPointSize(11);
    font.setBold(true);
    for (TAggButton* button : std::as_const(FButtons)) {
        // Each button's changes are batched between BeginUpdate and EndUpdate.
        button->BeginUpdate();
        button->SetImageCollection(SharedSVGImages());
        if (style) {
            button->SetButtonColor(style->UIButtonColor);
            button->SetCaptionEnabledColor(style->UIButtonCaptionEnabledColor);
            button->SetCaptionDisabledColor(style->UIButtonCaptionDisabledColor);
            button->SetImageEnabledColor(style->UIButtonImageEnabledColor);
            button->SetImageDisabledColor(style->UIButtonImageDisabledColor);
            button->SetColor(background);
        }
        button->SetButtonInnerOffset(4);
        button->setFont(font);
        button->SetShowCaption(true);
        button->EndUpdate();
    }
    update();
}

TGCodeEditor* TGCodeEditorToolsFrame::ActiveEditor() const {
    // Without the callback there is never an active editor, and so everything stays disabled.
    return OnActiveEditor ? OnActiveEditor() : nullptr;
}

void TGCodeEditorToolsFrame::ActionMainUpdate() {
    TGCodeEditorToolsInputs in;
    TGCodeEditor* editor = ActiveEditor();
    if (OnReadRunState)
        in.Run = OnReadRunState();
    // Without an editor, EditorEmpty is forced to true, so every button is disabled whatever the
    // run state says.
    if (!editor) {
        in.Run.EditorEmpty = true;
    } else {
        in.CanCopy = editor->GetCanCopyToClipboard();
        in.CanCut = editor->GetCanCutToClipboard();
        in.CanPaste = editor->GetCanPasteFromClipboard();
        in.CanUndo = editor->GetCanUndo();
        in.CanRedo = editor->GetCanRedo();
    }
    in.SearchTextEmpty = FSearchTextEdit->text().isEmpty();
    in.ReplaceTextEmpty = FReplaceTextEdit->text().isEmpty();
    const TGCodeEditorToolsEnables e = EvaluateGCodeEditorTools(in);
    // clang-format off
    const std::pair<TAggButtonAction*, bool> states[] = {
        {FCopyAction, e.Copy},       {FCutAction, e.Cut},         {FPasteAction, e.Paste},
        {FUndoAction, e.Undo},       {FRedoAction, e.Redo},       {FGoToBlockAction, e.GoTo},
        {FSearchAction, e.Search},   {FReplaceAction, e.Replace}, {FReplaceAllAction, e.ReplaceAll},
    };
    // clang-format on
    for (const auto& [action, enabled] : states)
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
}

// --- edits --------------------------------------------------------------------------------

void TGCodeEditorToolsFrame::WriteEdits() {
    // FInUpdate stays true until the function returns, so any EditExit that the setText calls
    // cause returns early instead of writing the fields.
    QScopedValueRollback<bool> update(FInUpdate, true);
    FGoToBlockEdit->setText(QString::number(FGoToBlock));
    FGoToColumnEdit->setText(QString::number(FGoToColumn));
    FSearchTextEdit->setText(FSearchText);
    FReplaceTextEdit->setText(FReplaceText);
}

void TGCodeEditorToolsFrame::EditExit(QLineEdit* Edit) {
    if (FInUpdate || !Edit)
        return;
    if (Edit == FGoToBlockEdit) {
        // A value that is not a positive integer leaves the field as it was.
        if (const int value = PositiveInteger(Edit->text()))
            FGoToBlock = value;
    } else if (Edit == FGoToColumnEdit) {
        if (const int value = PositiveInteger(Edit->text()))
            FGoToColumn = value;
    } else if (Edit == FSearchTextEdit) {
        FSearchText = Edit->text();
    } else if (Edit == FReplaceTextEdit) {
        FReplaceText = Edit->text();
    } else {
        // An unknown edit returns without rewriting the edits.
        return;
    }
    // An invalid number shows the last valid one again.
    WriteEdits();
}

// Return and Enter in a filtered line edit commit its text and are consumed, so the edit never
// sees them. All other events pass through.
bool TGCodeEditorToolsFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* edit = qobject_cast<QLineEdit*>(Watched)) {
                EditExit(edit);
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// --- actions ------------------------------------------------------------------------------

void TGCodeEditorToolsFrame::ActionMainExecute(TAggButtonAction* Action) {
    // The edit being typed in counts first.
    for (QLineEdit* edit : {FSearchTextEdit, FReplaceTextEdit, FGoToBlockEdit, FGoToColumnEdit}) {
        // Committing first makes the action use text that has been typed but not yet confirmed.
        // The text is then selected so that new typing replaces it.
        if (edit->hasFocus()) {
            EditExit(edit);
            edit->selectAll();
        }
    }
    TGCodeEditor* editor = ActiveEditor();
    // Without an editor nothing runs, and the enables are not refreshed either.
    if (!editor || !Action)
        return;
    // Exceptions from the editor calls are logged with the action's name and go no further, and
    // the enables are refreshed afterwards in every case.
    try {
        if (Action == FCopyAction)
            editor->CopyToClipboard();
        else if (Action == FCutAction)
            editor->CutToClipboard();
        else if (Action == FPasteAction)
            editor->PasteFromClipboard();
        else if (Action == FUndoAction)
            editor->Undo();
        else if (Action == FRedoAction)
            editor->Redo();
        else if (Action == FGoToBlockAction) {
            editor->GotoXY(FGoToColumn, FGoToBlock, 0);
            // Hands focus back to the editor so typing goes on at the new position.
            editor->SetFocus();
        } else if (Action == FSearchAction)
            SearchOrReplace(editor, false);
        else if (Action == FReplaceAction)
            SearchOrReplace(editor, true);
        else if (Action == FReplaceAllAction)
            ReplaceAll(editor);
    } catch (...) {
        qCWarning(lcEditor).noquote()
            << "Editor tool bar:" << Action->objectName() << "raised:" << CurrentExceptionText();
    }
    ActionMainUpdate();
}

bool TGCodeEditorToolsFrame::SearchOrReplace(TGCodeEditor* Editor, bool Replace) {
    // ssoReplace is never set here: the Replace flag is passed on separately, so the engines only
    // find, and the replacement is made afterwards.
    TSynSearchOptions options = 0;
    if (FSearchCaseSensitive->Checked())
        options |= ssoMatchCase;
    if (FSearchWholeWords->Checked())
        options |= ssoWholeWord;
    if (FSearchSelectedOnly->Checked())
        options |= ssoSelectedOnly;
    if (FSearchDirectionBackward->Checked())
        options |= ssoBackwards;
    const bool found = FSearchRegularExpression->Checked() ? RegexSearch(Editor, options, Replace)
                                                           : PlainSearch(Editor, options, Replace);
    if (!found) {
        // The selection collapses: forward to its end, backward to its start.
        const long pos = Editor->SendScintilla((options & ssoBackwards) ? QsciScintilla::SCI_GETSELECTIONSTART
                                                                        : QsciScintilla::SCI_GETSELECTIONEND);
        Editor->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, pos);
    }
    return found;
}

namespace {

// Puts the caret after the found text (forward) or at its start (backward), the text
// selected; with a replacement, the new text goes in as one undoable step and the caret
// follows it the same way, nothing selected.
void PlaceResult(TGCodeEditor* Editor, long Start, long End, bool Backwards, const QByteArray* Replacement) {
    if (Replacement) {
        // The undo action turns the target replacement into one undoable step.
        Editor->beginUndoAction();
        // Start and End are byte positions in the document, and the replacement goes in as its
        // UTF-8 bytes with their byte count.
        Editor->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, Start, End);
        Editor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, Replacement->size(),
                              Replacement->constData());
        Editor->endUndoAction();
        Editor->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                              Backwards ? Start : Start + long(Replacement->size()));
    } else if (Backwards) {
        // In Scintilla the first position is the anchor and the second the caret, so a backward
        // search leaves the caret at the match's start, where the next backward search begins.
        Editor->SendScintilla(QsciScintilla::SCI_SETSEL, End, Start);
    } else {
        Editor->SendScintilla(QsciScintilla::SCI_SETSEL, Start, End);
    }
    Editor->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
}

} // namespace

bool TGCodeEditorToolsFrame::PlainSearch(TGCodeEditor* Editor, TSynSearchOptions Options, bool Replace) {
    const bool cs = Options & ssoMatchCase;
    const bool wo = Options & ssoWholeWord;
    const bool forward = !(Options & ssoBackwards);
    bool found = false;
    // With the option set and a selection, the search stays inside the selection. Otherwise it
    // starts at the caret's line and index and runs without wrapping.
    if ((Options & ssoSelectedOnly) && Editor->hasSelectedText()) {
        found = Editor->findFirstInSelection(FSearchText, false, cs, wo, forward, true);
    } else {
        int line = 0, index = 0;
        // Scintilla's caret position is in bytes, and lineIndexFromPosition turns it into the line
        // and index that findFirst takes.
        Editor->lineIndexFromPosition(int(Editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)), &line,
                                      &index);
        found = Editor->findFirst(FSearchText, false, cs, wo, false, forward, line, index, true);
    }
    if (!found)
        return false;
    // After a successful find, the selection is the match.
    const long start = Editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long end = Editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    if (Replace) {
        Editor->replace(FReplaceText);
        // The caret is moved by the UTF-8 byte length, because Scintilla positions count bytes: a
        // replace text "ä" moves it by 2.
        const QByteArray bytes = FReplaceText.toUtf8();
        Editor->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                              forward ? start + long(bytes.size()) : start);
        Editor->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
    } else {
        PlaceResult(Editor, start, end, !forward, nullptr);
    }
    return true;
}

bool TGCodeEditorToolsFrame::RegexSearch(TGCodeEditor* Editor, TSynSearchOptions Options, bool Replace) {
    // The same line search as replace-all, straight over the document's bytes.
    const auto length = qsizetype(Editor->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    // fromRawData wraps the document's buffer without copying it. The finder lives only in this
    // function and is read before PlaceResult changes the document.
    const char* bytes =
        reinterpret_cast<const char*>(Editor->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    TReplaceAllSynEdit finder;
    finder.SetText(QByteArray::fromRawData(bytes, length));
    finder.SetCaretPos(Editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    finder.SetSelection(Editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART),
                        Editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
    finder.SetSearchEngine(std::make_unique<TSynEditRegexSearch>());
    // The options carry no ssoReplace, so this only finds and selects the first match in range.
    // Zero or less means none was found.
    if (finder.SearchReplaceEx(FSearchText, FReplaceText, Options) <= 0)
        return false;
    const long start = long(finder.SelStart());
    const long end = long(finder.SelEnd());
    const bool backwards = Options & ssoBackwards;
    if (Replace) {
        // LastReplacement holds the replace text with the match's groups filled in, which is set
        // even though nothing was replaced.
        const QByteArray with = finder.LastReplacement().toUtf8();
        PlaceResult(Editor, start, end, backwards, &with);
    } else {
        PlaceResult(Editor, start, end, backwards, nullptr);
    }
    return true;
}

void TGCodeEditorToolsFrame::ReplaceAll(TGCodeEditor* Editor) {
    // The view lives on the stack, so it must be shown and closed before the function returns.
    // ShowModal returns only after the window closes.
    TGCodeEditorReplaceAllCarouselView view;
    view.SearchText = FSearchText;
    view.ReplaceText = FReplaceText;
    view.SetEditor(Editor);
    // The run state is handed on so the view can refuse to apply its result while the program is
    // busy.
    view.OnReadRunState = OnReadRunState;
    view.TitleLabel()->setText(ZTr("Replace ALL"));
    // A set OnShowReplaceAll takes over showing the view instead of ShowModal.
    if (OnShowReplaceAll)
        OnShowReplaceAll(&view);
    else
        view.ShowModal();
}
