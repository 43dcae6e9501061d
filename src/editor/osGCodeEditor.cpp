#include "osGCodeEditor.h"

#include "osAggButtons.h"
#include "osBesideMainThread.h"
#include "osGCodeCompletionProposalUtils.h"
#include "osSVGImagesRepository.h"
#include "osSynHighlighterCNC.h"
#include "osUIStyleManager.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// QScintilla's own accessible interface converts the caret to a character offset by
// counting from the start of the document at every caret move, which costs tens of
// milliseconds per move deep in a million-line program. The program editor answers as a
// plain editable widget instead; the factory is installed after QScintilla's, so it is
// asked first.
QAccessibleInterface* GCodeEditorAccessibleFactory(const QString&, QObject* Object) {
    if (auto* editor = qobject_cast<TGCodeEditor*>(Object))
        return new QAccessibleWidget(editor, QAccessible::EditableText);
    return nullptr;
}

void InstallGCodeEditorAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(GCodeEditorAccessibleFactory);
        return true;
    }();
    (void)installed;
}

// The mark icons as the shared collection names them.
const QString kActiveLineIcon = QStringLiteral("editor-current-block");
const QString kStartResumePointIcon = QStringLiteral("editor-start-resume-point");

int IconIndex(const QString& Name) {
    const TSVGIconImageCollection* images = SharedSVGImages();
    return images ? images->IndexOf(Name) : -1;
}

// The icon recoloured to one tint and fitted, proportions kept, into a transparent square.
QImage MarkImage(int Index, TColor Tint, int Size) {
    const TSVGIconImageCollection* images = SharedSVGImages();
    if (!images || Index < 0 || Index >= images->Count() || Size < 1)
        return {};
    QSvgRenderer renderer(RecolorSVGText(images->SVGText(Index), Tint).toUtf8());
    if (!renderer.isValid())
        return {};
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSizeF fit = renderer.defaultSize().isEmpty() ? QSizeF(Size, Size) : QSizeF(renderer.defaultSize());
    fit.scale(Size, Size, Qt::KeepAspectRatio);
    QPainter painter(&image);
    renderer.render(&painter,
                    QRectF((Size - fit.width()) / 2, (Size - fit.height()) / 2, fit.width(), fit.height()));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A template header "[name | description]": the name, or a null string for any other line.
QString TemplateHeaderName(const QString& Line) {
    const QString trimmed = Line.trimmed();
    if (trimmed.size() < 2 || !trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return {};
    QString inner = trimmed.mid(1, trimmed.size() - 2);
    const qsizetype bar = inner.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        inner.truncate(bar);
    inner = inner.trimmed();
    return inner.isEmpty() ? QString() : inner;
}

// The look's font: its size in points, the installed monospace font when the family is
// missing.
QFont PointFont(const QString& Family, int Points) {
    QFont font = GCodeEditorFont(Family, 13);
    font.setPointSize(std::max(1, Points));
    return font;
}

} // namespace

TGCodeEditor::TGCodeEditor(QWidget* Parent) : QsciScintilla(Parent) {
    InstallGCodeEditorAccessibleFactory();
    // Characters, not bytes: the caret column and the "°" of a comment count once.
    setUtf8(true);

    FActGCodeLineImageIndex = IconIndex(kActiveLineIcon);
    FStartResumePointImageIndex = IconIndex(kStartResumePointIcon);

    // Heard before every other listener but QScintilla's own (which takes no notice of
    // announcements): a listener hears of a relayed change before the next one begins.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int Position, int ModificationType, const char*, int Length, int, int, int, int, int,
                   int) { RelayModified(Position, ModificationType, Length); });

    // The highlighter, owned by the editor; text font 13 pixels. Not a tab stop, no border.
    FHighlighter = new TSynHighlighterCNC(this);
    FHighlighter->SetEditorFont(GCodeEditorFont(QStringLiteral("Courier New"), 13));
    setLexer(FHighlighter);
    setFocusPolicy(Qt::ClickFocus);
    setFrameStyle(QFrame::NoFrame);

    // Gutter: the narrow symbol margin at the left edge, then six digits of line numbers
    // in an 11 pixel font.
    setMarginType(MarkMargin, QsciScintilla::SymbolMargin);
    setMarginMarkerMask(MarkMargin, (1 << ActiveLineMarker) | (1 << StartResumePointMarker));
    setMarginSensitivity(MarkMargin, false);
    setMarginType(NumbersMargin, QsciScintilla::NumberMargin);
    setMarginMarkerMask(NumbersMargin, 0);
    setMarginsFont(GCodeEditorFont(QStringLiteral("Courier New"), 11));
    setMarginLineNumbers(NumbersMargin, true);
    FitLineNumbers(true);
    connect(this, &QsciScintilla::linesChanged, this, [this] { FitLineNumbers(false); });
    setMarginWidth(2, 0);

    // Auto indent, drag-and-drop, grouped undo, virtual space past the line end (the caret
    // may stand there), backspace unindents, tabs become spaces, tab width 4; Tab types.
    setAutoIndent(true);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION);
    setBackspaceUnindents(true);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setTabIndents(false);

    // The completion popup: a tool window of the editor, freed with it.
    FCompletionProposal = new TGCodeCompletionProposal(this);
    FCompletionProposal->Install(this);

    DefineMarkers();
}

TGCodeEditor::~TGCodeEditor() {
    // The popup filters the editor's events: it goes while the editor is still whole.
    delete FCompletionProposal;
}

void TGCodeEditor::FitLineNumbers(bool FontChanged) {
    // Six digits at least; more only when the program has that many lines.
    int digits = 1;
    for (int lines = LineCount(); lines >= 10; lines /= 10)
        ++digits;
    digits = std::max(6, digits);
    if (digits == FLineNumberDigits && !FontChanged)
        return;
    FLineNumberDigits = digits;
    setMarginWidth(NumbersMargin, QString(digits + 1, QLatin1Char('0')));
}

int TGCodeEditor::MarkSize() const {
    const int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0L));
    return std::max(1, height - 2);
}

void TGCodeEditor::DefineMarkers() {
    const int size = MarkSize();
    setMarginWidth(MarkMargin, MarkLeft + size + MarkLeft);
    // Scintilla centres a marker in its margin column: the inset on both sides puts the
    // square MarkLeft pixels from the gutter's left edge.
    const QImage active = MarkImage(FActGCodeLineImageIndex, FActiveLineIconColor, size);
    const QImage start = MarkImage(FStartResumePointImageIndex, FStartResumePointIconColor, size);
    // A missing icon leaves its marker invisible, so only that mark drops out.
    if (active.isNull())
        markerDefine(QsciScintilla::Invisible, ActiveLineMarker);
    else
        markerDefine(active, ActiveLineMarker);
    if (start.isNull())
        markerDefine(QsciScintilla::Invisible, StartResumePointMarker);
    else
        markerDefine(start, StartResumePointMarker);
}

void TGCodeEditor::ApplyMarks() {
    std::vector<int> active, points;
    // Without an executing line nothing is marked, start/resume points included.
    if (FActGCodeLine >= 1) {
        const int lines = LineCount();
        if (FActGCodeLine <= lines)
            active.push_back(FActGCodeLine - 1);
        for (const int line : FGCodeLinePoints)
            if (line >= 1 && line <= lines)
                points.push_back(line - 1);
    }
    PlaceMarker(ActiveLineMarker, active, FActiveLineMarked);
    PlaceMarker(StartResumePointMarker, points, FPointsMarked);
}

void TGCodeEditor::PlaceMarker(int Marker, const std::vector<int>& Lines, std::vector<int>& Marked) {
    // The running line moves at every refresh: only the lines marked before lose their
    // mark. Clearing a marker from every line of a program of a million lines takes tens of
    // milliseconds and repaints the whole editor. An edit may have moved the marks since
    // (Scintilla carries them with their lines): then every line is cleared.
    bool stillThere = true;
    for (const int line : Marked)
        stillThere = stillThere && (markersAtLine(line) & (1 << Marker)) != 0;
    if (stillThere && Lines == Marked)
        return;
    if (stillThere)
        for (const int line : Marked)
            markerDelete(line, Marker);
    else
        markerDeleteAll(Marker);
    for (const int line : Lines)
        markerAdd(line, Marker);
    Marked = Lines;
}

// --- clipboard, undo, focus ---------------------------------------------------------------

void TGCodeEditor::CopyToClipboard() {
    copy();
}

void TGCodeEditor::CutToClipboard() {
    const TChangeRelay relay(*this);
    cut();
}

void TGCodeEditor::PasteFromClipboard() {
    const TChangeRelay relay(*this);
    paste();
}

void TGCodeEditor::Redo() {
    const TChangeRelay relay(*this);
    redo();
}

void TGCodeEditor::Undo() {
    const TChangeRelay relay(*this);
    undo();
}

void TGCodeEditor::SelectAll() {
    selectAll(true);
}

void TGCodeEditor::SetFocus() {
    setFocus(Qt::OtherFocusReason);
}

bool TGCodeEditor::GetCanCopyToClipboard() const {
    return hasSelectedText();
}

bool TGCodeEditor::GetCanCutToClipboard() const {
    return !isReadOnly() && hasSelectedText();
}

bool TGCodeEditor::GetCanPasteFromClipboard() const {
    if (isReadOnly())
        return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool TGCodeEditor::GetCanRedo() const {
    return isRedoAvailable();
}

bool TGCodeEditor::GetCanUndo() const {
    return isUndoAvailable();
}

bool TGCodeEditor::GetEnabled() const {
    return isEnabled();
}

void TGCodeEditor::SetEnabled(bool Value) {
    setEnabled(Value);
}

void TGCodeEditor::changeEvent(QEvent* Event) {
    QsciScintilla::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange)
        ShowStateBackground();
}

void TGCodeEditor::ShowStateBackground() {
    if (!FHighlighter || lexer() != FHighlighter)
        return;
    // Enabled, the base has given the styles the highlighter's colours back.
    if (isEnabled()) {
        if (FEditBackground.isValid())
            setMarginsBackgroundColor(FEditBackground);
        return;
    }
    if (FRunBackground.isValid())
        setMarginsBackgroundColor(FRunBackground);
    // Disabled, the base paints every style in the palette's disabled grey, which on the
    // run background cannot be read: a running job keeps the highlighter's colours. The
    // page beyond the lines' ends and below the last one is the default style's: the run
    // background too, never the palette's disabled white.
    if (FRunBackground.isValid())
        SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), FRunBackground);
    for (int style = 0; style <= STYLE_MAX; ++style) {
        if (FHighlighter->description(style).isEmpty())
            continue;
        SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(style), FHighlighter->color(style));
        if (FRunBackground.isValid())
            SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(style), FRunBackground);
    }
}

bool TGCodeEditor::GetModified() const {
    return isModified();
}

void TGCodeEditor::SetModified(bool Value) {
    setModified(Value);
}

// --- caret and selection ------------------------------------------------------------------

int TGCodeEditor::LineCount() const {
    return static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
}

int TGCodeEditor::GetCaretY() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, pos)) + 1;
}

int TGCodeEditor::GetCaretX() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long chars = SendScintilla(SCI_COUNTCHARACTERS, start, pos);
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    const long virt = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, main);
    return static_cast<int>(chars + virt) + 1;
}

void TGCodeEditor::SetCaret(int Line, int Column) {
    const int line = std::clamp(Line, 0, LineCount() - 1);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long chars = SendScintilla(SCI_COUNTCHARACTERS, start, end);
    const long column = std::max(0, Column);
    long pos = end;
    long virt = 0;
    if (column <= chars)
        pos = SendScintilla(SCI_POSITIONRELATIVE, start, column);
    else
        virt = column - chars;
    // An empty selection at the caret; Scintilla does not scroll for it, the callers
    // decide the first visible line.
    SendScintilla(SCI_SETEMPTYSELECTION, pos);
    SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, virt);
    SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, virt);
    SendScintilla(SCI_CHOOSECARETX);
}

void TGCodeEditor::SetCaretX(int Value) {
    SetCaret(GetCaretY() - 1, Value - 1);
}

void TGCodeEditor::SetCaretY(int Value) {
    SetCaret(Value - 1, GetCaretX() - 1);
}

int TGCodeEditor::GetSelLength() const {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    return static_cast<int>(SendScintilla(SCI_COUNTCHARACTERS, start, end));
}

void TGCodeEditor::SetSelLength(int Value) {
    // The selection runs from its start over Value characters (clamped to the text).
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long length = SendScintilla(SCI_GETLENGTH);
    long end = start;
    if (Value > 0) {
        end = SendScintilla(SCI_POSITIONRELATIVE, start, static_cast<long>(Value));
        if (end == 0)
            end = length;
    }
    SendScintilla(SCI_SETSEL, start, end);
}

void TGCodeEditor::MoveToLineAndCenter(int Line, int Limits) {
    if (Line < 1)
        return;
    const int first = firstVisibleLine() + 1;
    const int rows = static_cast<int>(SendScintilla(SCI_LINESONSCREEN));
    if (Line < first + Limits || Line > first + rows - Limits)
        setFirstVisibleLine(std::max(0, Line - rows / 2 - 1));
    SetCaret(Line - 1, GetCaretX() - 1);
}

void TGCodeEditor::GotoXY(int X, int Y, int Limits) {
    MoveToLineAndCenter(Y, Limits);
    if (Y >= 1)
        SetCaretX(X);
}

// --- text ---------------------------------------------------------------------------------

bool TGCodeEditor::GetIsEmpty() const {
    return LineCount() < 2 && SendScintilla(SCI_GETLENGTH) == 0;
}

QString TGCodeEditor::GetText() const {
    // By length, not as a C string: a NUL byte of a program file is text like any other.
    const long length = SendScintilla(SCI_GETLENGTH);
    QByteArray bytes(length + 1, '\0');
    SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
    bytes.truncate(length);
    return QString::fromUtf8(bytes);
}

void TGCodeEditor::SetText(const QString& Value) {
    FillText(Value.size(), [&Value] { return Value.toUtf8(); });
}

void TGCodeEditor::SetTextUtf8(const QByteArray& Value) {
    FillText(Value.size(), [&Value] { return Value; });
}

void TGCodeEditor::FillText(qsizetype Length, const std::function<QByteArray()>& Utf8) {
    // QScintilla's setText passes a C string, which a NUL byte of the file would end:
    // the text goes in with its length. The undo buffer is emptied as setText does, so
    // undo never returns to the previous program; it collects nothing meanwhile, so a
    // big program is not held twice.
    const uint64_t fill = ++FFillGeneration;
    const bool readOnly = isReadOnly();
    if (readOnly)
        setReadOnly(false);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    if (Length < SliceFillChars) {
        const QByteArray bytes = Utf8();
        SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    } else if (!LoadBeside(Utf8, fill)) {
        // The newer text is in; the state this call found is put back.
        if (readOnly)
            setReadOnly(true);
        return;
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_GOTOPOS, 0L);
    if (readOnly)
        setReadOnly(true);
    ApplyMarks();
    if (OnSetText)
        OnSetText(this);
}

// Scintilla's interface for filling a document on another thread, as the library declares
// it in its ILoader.h (which QScintilla does not install): the same name at global scope
// and the same functions in the same order, so that the object SCI_CREATELOADER hands out
// is of this very type. Not in an anonymous namespace: that would make it another type.
class ILoader {
public:
    virtual int Release() = 0;
    // A status code of SC_STATUS_*.
    virtual int AddData(const char* Data, ptrdiff_t Length) = 0;
    virtual void* ConvertToDocument() = 0;
};

namespace {

// The settings a document keeps for itself (the editor's look is the view's): a new
// document starts with Scintilla's defaults.
constexpr std::pair<unsigned int, unsigned int> kDocumentSettings[] = {
    {QsciScintillaBase::SCI_GETCODEPAGE, QsciScintillaBase::SCI_SETCODEPAGE},
    {QsciScintillaBase::SCI_GETEOLMODE, QsciScintillaBase::SCI_SETEOLMODE},
    {QsciScintillaBase::SCI_GETLINEENDTYPESALLOWED, QsciScintillaBase::SCI_SETLINEENDTYPESALLOWED},
    {QsciScintillaBase::SCI_GETTABWIDTH, QsciScintillaBase::SCI_SETTABWIDTH},
    {QsciScintillaBase::SCI_GETINDENT, QsciScintillaBase::SCI_SETINDENT},
    {QsciScintillaBase::SCI_GETUSETABS, QsciScintillaBase::SCI_SETUSETABS},
    {QsciScintillaBase::SCI_GETTABINDENTS, QsciScintillaBase::SCI_SETTABINDENTS},
    {QsciScintillaBase::SCI_GETBACKSPACEUNINDENTS, QsciScintillaBase::SCI_SETBACKSPACEUNINDENTS},
};

} // namespace

bool TGCodeEditor::LoadBeside(const std::function<QByteArray()>& Utf8, uint64_t Fill) {
    // Filling the editor's own document on the main thread, even in slices, takes one
    // long step: the room for the whole text is made (and the memory touched) at once.
    // Scintilla's loader fills a document of its own on another thread instead; the view
    // takes it in one cheap step. Its creation resets the view's line bookkeeping to one
    // line, which the document just cleared has.
    auto* loader = reinterpret_cast<ILoader*>(SendScintilla(SCI_CREATELOADER, 0UL, 0L));
    int status = SC_STATUS_OK;
    qsizetype length = 0;
    try {
        RunBesideMainThread([&] {
            const QByteArray bytes = Utf8();
            length = bytes.size();
            status = loader->AddData(bytes.constData(), bytes.size());
        });
    } catch (...) {
        loader->Release();
        throw;
    }
    // Another SetText came while the event loop turned: it holds the editor now.
    if (Fill != FFillGeneration || status != SC_STATUS_OK) {
        loader->Release();
        if (Fill != FFillGeneration)
            return false;
        if (status == SC_STATUS_BADALLOC)
            throw std::bad_alloc();
        throw std::runtime_error("The editor's document could not be filled.");
    }
    void* document = loader->ConvertToDocument();
    unsigned long settings[std::size(kDocumentSettings)];
    for (size_t i = 0; i < std::size(kDocumentSettings); ++i)
        settings[i] = static_cast<unsigned long>(SendScintilla(kDocumentSettings[i].first));
    SliceModified(0, SC_MOD_BEFOREINSERT, static_cast<int>(length), 0);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    // The new document carries no marks.
    FActiveLineMarked.clear();
    FPointsMarked.clear();
    // The view holds the document now; the loader's hold goes. (QsciScintilla::document()
    // still names the first document, which is gone: nothing here asks for it.)
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    for (size_t i = 0; i < std::size(kDocumentSettings); ++i)
        SendScintilla(kDocumentSettings[i].second, settings[i]);
    // The view's taking of a big document is one long step: the screen turns after it,
    // before the first slice, so that the two do not add up to one stall.
    TurnMainEventLoop();
    if (Fill != FFillGeneration)
        return false;
    if (!AnnounceInSlices(Fill))
        return false;
    // What the notifications would have told the listeners, once.
    emit linesChanged();
    emit textChanged();
    return true;
}

bool TGCodeEditor::AnnounceInSlices(uint64_t Fill) {
    constexpr long Chunk = 64 * 1024;
    const long length = SendScintilla(SCI_GETLENGTH);
    const int lines = LineCount();
    QElapsedTimer slice;
    slice.start();
    int first = 0;
    for (;;) {
        // Whole lines up to the one holding the chunk's end; the last slice to the end.
        const long from = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
        const int next =
            std::min(lines - 1,
                     static_cast<int>(SendScintilla(
                         SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::min(length, from + Chunk)))) +
                         1);
        const bool last = next >= lines - 1;
        const long to = last ? length : SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(next));
        if (first > 0)
            SliceModified(static_cast<int>(from), SC_MOD_BEFOREINSERT, static_cast<int>(to - from), 0);
        SliceModified(static_cast<int>(from), SC_MOD_INSERTTEXT, static_cast<int>(to - from),
                      (last ? lines - 1 : next) - first);
        if (last)
            return true;
        first = next;
        if (slice.elapsed() >= SliceMs) {
            TurnMainEventLoop();
            // A newer SetText took over (it cleared what this one had put in).
            if (Fill != FFillGeneration)
                return false;
            slice.restart();
        }
    }
}

// --- change relay -------------------------------------------------------------------------

TGCodeEditor::TChangeRelay::TChangeRelay(TGCodeEditor& AEditor) : FEditor(AEditor) {
    FEditor.BeginChangeRelay();
}

TGCodeEditor::TChangeRelay::~TChangeRelay() {
    FEditor.EndChangeRelay();
}

namespace {

// The bits of Scintilla's notification of a change made: the kind, who made it and the
// undo step flags. A mask without them keeps those notifications from QScintilla; the
// announcements (before insert, before delete) carry bits of their own.
constexpr long kChangeMadeBits = QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT |
                                 QsciScintillaBase::SC_PERFORMED_USER | QsciScintillaBase::SC_PERFORMED_UNDO |
                                 QsciScintillaBase::SC_PERFORMED_REDO |
                                 QsciScintillaBase::SC_MULTISTEPUNDOREDO |
                                 QsciScintillaBase::SC_LASTSTEPINUNDOREDO |
                                 QsciScintillaBase::SC_MULTILINEUNDOREDO | QsciScintillaBase::SC_STARTACTION;
constexpr long kAnnouncedBits =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

} // namespace

void TGCodeEditor::BeginChangeRelay() {
    if (FRelayDepth++ > 0)
        return;
    const long mask = SendScintilla(SCI_GETMODEVENTMASK);
    // Nothing to relay while the notifications of changes are off.
    if ((mask & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) == 0)
        return;
    FRelayMask = mask;
    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>((mask & ~kChangeMadeBits) | kAnnouncedBits));
}

void TGCodeEditor::EndChangeRelay() {
    if (--FRelayDepth > 0)
        return;
    if (FRelayMask >= 0)
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(FRelayMask));
    FRelayMask = -1;
    PassOnRelayedChange();
}

void TGCodeEditor::RelayModified(int Position, int ModificationType, int Length) {
    if (FRelayMask < 0 || (ModificationType & kAnnouncedBits) == 0)
        return;
    // Scintilla makes each change it announced before it announces the next one.
    PassOnRelayedChange();
    TRelayedChange change;
    change.Position = Position;
    change.Length = Length;
    change.LinesBefore = LineCount();
    const bool insert = (ModificationType & SC_MOD_BEFOREINSERT) != 0;
    change.ModificationType =
        (insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) |
        (ModificationType & (SC_PERFORMED_USER | SC_PERFORMED_UNDO | SC_PERFORMED_REDO));
    // The text about to go, as the notification of the change carries it (QScintilla
    // passes on no text with an announcement); an insertion's is read once made.
    if (!insert)
        change.Text = RangeBytes(Position, Length);
    FRelayedChange = std::move(change);
}

QByteArray TGCodeEditor::RangeBytes(long Position, long Length) const {
    if (Length <= 0)
        return QByteArray("");
    return QByteArray(reinterpret_cast<const char*>(
                          SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(Position), Length)),
                      Length);
}

void TGCodeEditor::PassOnRelayedChange() {
    if (!FRelayedChange)
        return;
    TRelayedChange change = std::move(*FRelayedChange);
    FRelayedChange.reset();
    if (change.ModificationType & SC_MOD_INSERTTEXT)
        change.Text = RangeBytes(change.Position, change.Length);
    emit SCN_MODIFIED(change.Position, change.ModificationType, change.Text.constData(), change.Length,
                      LineCount() - change.LinesBefore, 0, 0, 0, 0, 0);
}

// --- marks --------------------------------------------------------------------------------

void TGCodeEditor::SetActGCodeLine(int Value) {
    if (Value == FActGCodeLine)
        return;
    FActGCodeLine = Value;
    ApplyMarks();
}

void TGCodeEditor::SetGCodeLinePoints(const QList<int>& Value) {
    if (Value == FGCodeLinePoints)
        return;
    FGCodeLinePoints = Value;
    ApplyMarks();
}

// --- look ---------------------------------------------------------------------------------

void TGCodeEditor::UpdateSettings(bool ABlockDelete, const TGCodeEditorSettings& ASettings) {
    if (!FHighlighter || lexer() != FHighlighter)
        return;
    // The highlighter holds the editable look; the run look is laid over it while the
    // editor is disabled, whenever the settings come (a theme switched during a job).
    const QColor background = ColorToQColor(ASettings.BackgroundInEditColor);
    FEditBackground = background;
    FRunBackground = ColorToQColor(ASettings.BackgroundInRunColor);
    FActiveLineIconColor = ASettings.ActiveLineIconColor;
    FStartResumePointIconColor = ASettings.StartResumePointIconColor;

    FHighlighter->SetEditorFont(PointFont(ASettings.FontName, ASettings.FontSize));
    setTabWidth(std::max(1, ASettings.TabSize));
    FHighlighter->SetBlockDelete(ABlockDelete);
    FHighlighter->SetAllBackgrounds(background);
    // clang-format off
    const std::pair<TSynCNCAttribute, TColor> colors[] = {
        {saBlockDelete, ASettings.BlockDeleteColor}, {saComment, ASettings.CommentColor},
        {saGCode, ASettings.GCodeColor},             {saIdentifier, ASettings.IdentifierColor},
        {saKey, ASettings.KeywordColor},             {saMCode, ASettings.MCodeColor},
        {saNOPCode, ASettings.NOPColor},             {saNumber, ASettings.NumberColor},
        {saString, ASettings.StringColor},           {saSymbol, ASettings.SymbolColor},
        {saVariable, ASettings.VariableColor},
    };
    // clang-format on
    for (const auto& [attribute, color] : colors)
        FHighlighter->SetAttributeColor(attribute, ColorToQColor(color));
    setPaper(background);

    // The gutter after the text styles, which would otherwise reset it.
    setMarginsBackgroundColor(background);
    setMarginsForegroundColor(ColorToQColor(ASettings.IdentifierColor));
    setMarginsFont(PointFont(ASettings.FontName, ASettings.FontSize));
    FitLineNumbers(true);
    // Blank pixels between the line numbers and the text.
    SendScintilla(SCI_SETMARGINLEFT, 0UL, 6L);

    ShowStateBackground();

    // The marks follow the new line height and tints.
    DefineMarkers();
    ApplyMarks();
    update();
}

// --- code templates -----------------------------------------------------------------------

bool TGCodeEditor::LoadAutoCompleteDictionary(const QString& FileName) {
    FTemplates.clear();
    QFile file(FileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (file.error() != QFileDevice::NoError)
        return false;
    std::vector<TTemplate> templates;
    QStringList body;
    auto close = [&] {
        if (templates.empty())
            return;
        // The lines of the file end the body lines; the last one's end is not part of it.
        while (!body.isEmpty() && body.last().trimmed().isEmpty())
            body.removeLast();
        templates.back().Body = body.join(QLatin1Char('\n'));
        body.clear();
    };
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString name = TemplateHeaderName(line);
        if (!name.isNull()) {
            close();
            templates.push_back({name, {}});
        } else if (!templates.empty()) {
            body.append(line);
        }
    }
    close();
    FTemplates = std::move(templates);
    return true;
}

bool TGCodeEditor::ExpandTemplate() {
    if (FTemplates.empty() || isReadOnly())
        return false;
    const TChangeRelay relay(*this);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long start = SendScintilla(SCI_WORDSTARTPOSITION, caret, 1L);
    if (start >= caret)
        return false;
    const QString word = text(static_cast<int>(start), static_cast<int>(caret));
    const auto found = std::find_if(FTemplates.begin(), FTemplates.end(), [&](const TTemplate& t) {
        return t.Name.compare(word, Qt::CaseInsensitive) == 0;
    });
    if (found == FTemplates.end())
        return false;
    QString body = found->Body;
    const qsizetype bar = body.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        body.remove(bar, 1);
    // Body lines end as the document's lines do.
    const QString eol = eolMode() == EolWindows ? QStringLiteral("\r\n")
                        : eolMode() == EolMac   ? QStringLiteral("\r")
                                                : QStringLiteral("\n");
    const QString before = (bar >= 0 ? body.left(bar) : body).replace(QLatin1Char('\n'), eol);
    body.replace(QLatin1Char('\n'), eol);
    beginUndoAction();
    SendScintilla(SCI_SETSEL, start, caret);
    replaceSelectedText(body);
    const long caretPos = start + before.toUtf8().size();
    SendScintilla(SCI_GOTOPOS, caretPos);
    endUndoAction();
    return true;
}

void TGCodeEditor::keyPressEvent(QKeyEvent* Event) {
    const TChangeRelay relay(*this);
    if (Event->key() == Qt::Key_J && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        ExpandTemplate();
        Event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(Event);
}

void TGCodeEditor::inputMethodEvent(QInputMethodEvent* Event) {
    const TChangeRelay relay(*this);
    QsciScintilla::inputMethodEvent(Event);
}

QVariant TGCodeEditor::inputMethodQuery(Qt::InputMethodQuery Query) const {
    if (Query != Qt::ImSurroundingText && Query != Qt::ImCursorPosition)
        return QsciScintilla::inputMethodQuery(Query);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = Query == Qt::ImSurroundingText ? SendScintilla(SCI_GETLINEENDPOSITION, line) : caret;
    const QString text = QString::fromUtf8(RangeBytes(start, end - start));
    if (Query == Qt::ImSurroundingText)
        return text;
    return static_cast<int>(text.size());
}

TGCodeEditorSettings GCodeEditorSettingsFromStyle(const TUIStyleManager& Style) {
    TGCodeEditorSettings e;
    e.FontName = Style.GCodeEditorFontName;
    e.FontSize = Style.GCodeEditorFontSize;
    e.TabSize = Style.GCodeEditorTabSize;
    e.BackgroundInEditColor = Style.GCodeEditorBackgroundInEditColor;
    e.BackgroundInRunColor = Style.GCodeEditorBackgroundInRunColor;
    e.BlockDeleteColor = Style.GCodeEditorBlockDeleteColor;
    e.CommentColor = Style.GCodeEditorCommentColor;
    e.IdentifierColor = Style.GCodeEditorIdentifierColor;
    e.KeywordColor = Style.GCodeEditorKeywordColor;
    e.GCodeColor = Style.GCodeEditorGCodeColor;
    e.MCodeColor = Style.GCodeEditorMCodeColor;
    e.NOPColor = Style.GCodeEditorNOPColor;
    e.NumberColor = Style.GCodeEditorNumberColor;
    e.StringColor = Style.GCodeEditorStringColor;
    e.SymbolColor = Style.GCodeEditorSymbolColor;
    e.VariableColor = Style.GCodeEditorVariableColor;
    e.ActiveLineRunColor = Style.GCodeEditorActiveLineRunColor;
    e.ActiveLineEditColor = Style.GCodeEditorActiveLineEditColor;
    e.ActiveLineIconColor = Style.GCodeEditorActiveLineIconColor;
    e.StartResumePointIconColor = Style.GCodeEditorStartResumePointIconColor;
    return e;
}
