/*
 * Builds the board settings editor from the descriptors and runs it: a tree of sections on the
 * left, a stacked widget with one panel per section on the right, and an overlay saying
 * "Recovering Data..." until the build is done. The constructor builds only the tree, the stack
 * and the overlay. RunInitPhase then does one phase per event-loop turn: build the widgets, hash
 * their names and connect the handlers, load the macro, translate, and show. After that, EditExit,
 * ComboActivated and StoreFlag store user input through the Commit functions, and RefreshSection
 * asks the rules for a display that ApplyDisplay writes into the widgets, found by object name.
 * The flags FInInit, FInUpdate, FStopped and FInHandler keep code-driven changes, hidden pages and
 * nested dialogs from storing values.
 */
#include "osControllerSettingsFrame.h"

#include "osAnsiText.h"
#include "osBoardDiagnostics.h"
#include "osComponentsHashManager.h"
#include "osConfigLog.h"
#include "osControllerSettings.h"
#include "osControllerSettingsBinding.h"
#include "osControllerSettingsControls.h"
#include "osControllerSettingsReadouts.h"
#include "osDialogUtils.h"
#include "osEditorSettingsUtils.h"
#include "osExceptionUtils.h"
#include "osFontStandIns.h"
#include "osGCodeEditor.h"
#include "osGNUGetTextUtils.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osStartup.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osSwitchToggle.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Fixed width in pixels of the section tree on the left.
constexpr int kTreeWidth = 260;
// Inset in pixels of the initialisation overlay from each edge of the frame, applied in
// resizeEvent.
constexpr int kInitMargin = 8;

// clang-format off
// The label naming the M-code that switches an output off.
const struct { const char* Prefix; const char* Info; } kOutputInfos[] = {
    {"M3", "M5 (Spindle OFF)"}, {"M4", "M5 (Spindle OFF)"}, {"M7", "M9 (Coolant OFF)"},
    {"M8", "M9 (Coolant OFF)"}, {"PTorch", "M5 (Torch OFF)"},
};
// clang-format on

template <typename T> T* Named(QWidget* parent, const QString& name) {
    // The object name is set at once because FindControl, the hash manager and the descriptors
    // reach every widget by that name alone.
    T* w = new T(parent);
    w->setObjectName(name);
    return w;
}

// Every tab text set in RetranslateControls comes from here: the translated word with one space on
// each side, so in English "General" gives " General ".
QString TabCaption(const char* word) {
    return QLatin1Char(' ') + ZTr(word) + QLatin1Char(' ');
}

// A grid entry that the model refuses is not accepted: Enter or Tab leave the cell editor
// open with its text, as the installer typed it. Leaving the cell otherwise closes it and
// keeps the old value.
class TRefusableEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only for line edits, the result of the model's setData goes into FRefused instead of being
    // dropped, and eventFilter reads it straight after commitData. Other editors keep the base
    // behaviour and leave FRefused alone.
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
        auto* line = qobject_cast<QLineEdit*>(Editor);
        if (!line) {
            QStyledItemDelegate::setModelData(Editor, Model, Index);
            return;
        }
        // The model gets the raw text in EditRole and does its own parsing and bounds check; a
        // false return marks the entry as refused.
        FRefused = !Model->setData(Index, line->text(), Qt::EditRole);
    }

protected:
    // Only key presses in a line editor are handled here. Tab, Backtab, Return and Enter become an
    // explicit commit, and the editor closes only if that commit was accepted. All other keys and
    // objects go to the base filter, which still commits and closes when the editor loses focus.
    bool eventFilter(QObject* Object, QEvent* Event) override {
        auto* editor = qobject_cast<QLineEdit*>(Object);
        if (!editor || Event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(Object, Event);
        EndEditHint hint = NoHint;
        switch (static_cast<QKeyEvent*>(Event)->key()) {
        case Qt::Key_Tab:
            hint = EditNextItem;
            break;
        case Qt::Key_Backtab:
            hint = EditPreviousItem;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            hint = SubmitModelCache;
            break;
        default:
            return QStyledItemDelegate::eventFilter(Object, Event);
        }
        // Cleared before each commit so a refusal from an earlier commit cannot keep this editor
        // open.
        FRefused = false;
        // commitData makes the view call setModelData, which sets FRefused for this commit before
        // the test below.
        emit commitData(editor);
        if (!FRefused)
            emit closeEditor(editor, hint);
        // The key is consumed either way, so the view never acts on the Tab or Enter itself and
        // cannot move past a refused entry.
        return true;
    }

private:
    // mutable because setModelData is a const override and still has to record the outcome.
    mutable bool FRefused = false;
};

// An import names at most this many refused settings in the message itself; the details
// hold them all.
constexpr int kOutOfBoundsShown = 10;

// "Name = value (bounds min to max)" for every row outside its bounds, as the editor
// shows values.
QStringList OutOfBoundsLines(const TControllerSettings& Settings) {
    QStringList lines;
    // One line per row the settings report as out of bounds, in the order OutOfBoundsRows gives
    // them.
    for (int index : Settings.OutOfBoundsRows()) {
        // If GetBoundsAsText leaves either bound untouched, the line shows "?" for it.
        QString low = QStringLiteral("?");
        QString high = QStringLiteral("?");
        Settings.GetBoundsAsText(index, unmdMM, low, high);
        lines << FormatS(
            ZTr("%s = %s (bounds %s to %s)"),
            {QString(Settings.GetInfo(index)->Name), Settings.GetValueAsText(index, unmdMM), low, high});
    }
    return lines;
}

} // namespace

// The DT switch is taken from the command line, and the language is fixed here and handed to every
// grid model. Nothing of the sections is built yet; RunInitPhase does that later.
TControllerSettingsFrame::TControllerSettingsFrame(TMessagesManager* Messages, TControllerSettings* Settings,
                                                   const TProgramSettings* ProgramSettings,
                                                   const QString& MacrosPath, QWidget* Parent)
    : QWidget(Parent), FMessagesManager(Messages), FSettings(Settings), FProgramSettings(ProgramSettings),
      FMacrosPath(MacrosPath), FDT(CommandLineSwitches.DT), FCurrentLanguage(GetTranslationLanguage()) {
    setObjectName(QStringLiteral("ControllerSettingsFrame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPanelsView = Named<QTreeWidget>(this, QStringLiteral("PanelsView"));
    FPanelsView->setHeaderHidden(true);
    FPanelsView->setRootIsDecorated(false);
    FPanelsView->setFixedWidth(kTreeWidth);
    // The signal's arguments are dropped because PanelsViewChanged reads the current item itself.
    connect(FPanelsView, &QTreeWidget::currentItemChanged, this, [this] { PanelsViewChanged(); });
    layout->addWidget(FPanelsView);
    FSections = Named<QStackedWidget>(this, QStringLiteral("SectionsArea"));
    layout->addWidget(FSections, 1);
    // The sections stay hidden until the last init phase shows them.
    FSections->hide();

    // The overlay is a child outside the layout: resizeEvent sets its geometry and raise keeps it
    // above the tree and the sections.
    FInitializationDataPanel = Named<QWidget>(this, QStringLiteral("InitializationDataPanel"));
    FInitializationDataPanel->setAutoFillBackground(true);
    auto* initLayout = new QVBoxLayout(FInitializationDataPanel);
    FTitleLabel = Named<QLabel>(FInitializationDataPanel, QStringLiteral("TitleLabel"));
    FTitleLabel->setAlignment(Qt::AlignCenter);
    FTitleLabel->setText(ZTr("Recovering Data..."));
    initLayout->addWidget(FTitleLabel);
    FInitializationDataPanel->raise();
    // A zero timer starts phase 0 only after the constructor has returned and the event loop runs,
    // so the overlay can be shown before the long build.
    QTimer::singleShot(0, this, [this] { RunInitPhase(); });
}

TControllerSettingsFrame::~TControllerSettingsFrame() {
    // The boxes lose the focus while they go: nothing may reach the handlers any more.
    StopEditing();
    // UpdateObjects adds the two diagnostics symbols only while FUpdateSymbolsEnabled is set, so
    // they are removed only in that case.
    if (FUpdateSymbolsEnabled && FControl)
        if (IBoardDiagnostics* diagnostics = FControl->BoardDiagnostics()) {
            diagnostics->RemoveSymbol(BoardAnalogInputsSymbol());
            diagnostics->RemoveSymbol(BoardMPGInputsSymbol());
        }
    // The handlers connected in ConnectHandlers capture this, so their connections to the value
    // controls are cut before the frame goes.
    for (const TBoardValueControl& c : BoardValueControls())
        if (QObject* o = FindControl(c.Name))
            disconnect(o, nullptr, this, nullptr);
    // Removes the retranslation callback registered in phase 3, which also captures this.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TControllerSettingsFrame::StopEditing() {
    // Only a non-spontaneous showEvent clears FStopped again.
    FStopped = true;
}

// Before phase 0 has created the hash manager, the child tree is searched. After that, every
// lookup goes through the manager, which phase 1 fills with each named child.
QObject* TControllerSettingsFrame::FindControl(const QString& Name) const {
    if (FComponentsHashManager)
        return FComponentsHashManager->Find(Name);
    return findChild<QObject*>(Name);
}

QString TControllerSettingsFrame::MacroFileName() const {
    // The tool-change macro is always tool_change.ngc in the macros folder given to the
    // constructor.
    return QDir(FMacrosPath).filePath(QStringLiteral("tool_change.ngc"));
}

QString TControllerSettingsFrame::MacroText() const {
    return FCustomMacroEditor ? FCustomMacroEditor->GetText() : QString();
}

// A null result means the file is not to be written. Any other string, an empty one included, is
// the full content to write.
QString TControllerSettingsFrame::MacroTextForSave() const {
    // A macro nobody typed where no file was read stays as it is: an empty file written in
    // place of a missing one would turn the M6's "not found" into a tool change that does
    // nothing.
    if (!FCustomMacroEditor ||
        ((FMacroFileUnreadable || FMacroFileMissing) && !FCustomMacroEditor->GetModified()))
        return QString();
    QString text = FCustomMacroEditor->GetText();
    // An empty editor still replaces the file: only a null text leaves it.
    if (text.isNull())
        text = QString::fromLatin1("");
    return text;
}

void TControllerSettingsFrame::UpdateObjects() {
    // Nothing is read or shown before initialisation ends, or without a settings set.
    if (FInInit || !FSettings)
        return;
    // Collects a live record from the machine status, the current widget states and the
    // diagnostics caches, and lets LiveReadoutsRules decide the texts, the enabled states and the
    // subscription. Any exception is logged and not passed on.
    try {
        // A control that is missing counts as disabled, so the rules see it as off.
        auto enabled = [this](const char* Name) {
            auto* w = qobject_cast<QWidget*>(FindControl(QLatin1String(Name)));
            return w && !w->testAttribute(Qt::WA_Disabled);
        };
        TBoardLiveRecord r;
        IBoardDiagnostics* diagnostics = FControl ? FControl->BoardDiagnostics() : nullptr;
        if (FControl) {
            const TMachineStatus& status = FControl->Status();
            r.State = status.State;
            r.LaserReading = status.Monitor.Scan3DLaserOutUmF();
        }
        // The record marks overrides as shown only while section 4 is the selected section.
        r.OverridesShown = FNodeIndex == 4;
        r.Subscribed = FUpdateSymbolsEnabled;
        // The current enabled state is read from one representative label per group, so the rules
        // can tell whether anything has to change.
        r.LaserRowsEnabled = enabled("ScanLaserAnalogInputLabel");
        r.InputsEnabled = enabled("MPGInput1Label");
        r.Analog = FUpdateAnalogInputsValue;
        r.MPG = FUpdateMPGInputsValue;
        // The caches are read only while subscribed. Otherwise the record keeps its default Valid
        // flags and empty caches.
        if (diagnostics && FUpdateSymbolsEnabled) {
            JZW_DOUBLE_DynArray analog;
            r.AnalogCacheValid = diagnostics->SymbolValues(BoardAnalogInputsSymbol(), analog);
            r.AnalogCache = analog;
            JZW_WORD_DynArray mpg;
            r.MPGCacheValid = diagnostics->SymbolValues(BoardMPGInputsSymbol(), mpg);
            // The MPG counts go into the record as unsigned 16-bit values.
            for (int16_t v : mpg)
                r.MPGCache.push_back(uint16_t(v));
        }
        const TBoardLiveDisplay d = LiveReadoutsRules(r, *FSettings);

        // Writes only when the text differs, so a refresh without changes leaves every label
        // untouched.
        auto setText = [this](const QString& Name, const QString& Text) {
            if (auto* l = qobject_cast<QLabel*>(FindControl(Name)); l && l->text() != Text)
                l->setText(Text);
        };
        // WA_Disabled equal to On means the widget is in the opposite state from the one wanted,
        // so only then is setEnabled called.
        auto setEnabled = [this](const QString& Name, bool On) {
            if (auto* w = qobject_cast<QWidget*>(FindControl(Name));
                w && w->testAttribute(Qt::WA_Disabled) == On)
                w->setEnabled(On);
        };
        const char* const laserRows[] = {"ScanLaserAnalogInput", "ScanLaserLinearizedMeasure",
                                         "ScanLaserTCPZAxis"};
        // An empty optional leaves the laser rows as they are. Otherwise the value, label and unit
        // widgets of each row follow it.
        if (d.LaserRowsEnabled)
            for (const char* row : laserRows)
                for (const char* part : {"", "Label", "Unit"})
                    setEnabled(QLatin1String(row) + QLatin1String(part), *d.LaserRowsEnabled);
        // The texts are listed in the same order as laserRows, so text i belongs to row i.
        const std::optional<QString>* texts[] = {&d.LaserAnalogText, &d.LaserMeasureText, &d.LaserTCPZText};
        for (int i = 0; i < 3; ++i)
            if (*texts[i])
                setText(QLatin1String(laserRows[i]), **texts[i]);
        // Button names carry a two-digit number, as built in BuildSectionPanel. Buttons 1 to
        // CaptureButtonsEnabled are enabled and the rest disabled, so a value of 3 enables _01 to
        // _03, and 0 disables them all.
        for (int n = 1; n <= BoardLinearizationPointsMax; ++n)
            setEnabled(QStringLiteral("ScanLaserLinearizationMsButton_%1").arg(n, 2, 10, QLatin1Char('0')),
                       n <= d.CaptureButtonsEnabled);

        // Without diagnostics nothing is added or removed, and the flag below stays false.
        if (diagnostics && d.Subscription == bsubAdd) {
            diagnostics->AddSymbol(BoardAnalogInputsSymbol());
            diagnostics->AddSymbol(BoardMPGInputsSymbol());
        } else if (diagnostics && d.Subscription == bsubRemove) {
            diagnostics->RemoveSymbol(BoardAnalogInputsSymbol());
            diagnostics->RemoveSymbol(BoardMPGInputsSymbol());
        }
        // Kept for the next call's record and for the destructor's removal of the symbols.
        FUpdateSymbolsEnabled = d.Subscribed && diagnostics;
        FUpdateAnalogInputsValue = d.Analog;
        FUpdateMPGInputsValue = d.MPG;
        // The names MPGInput1, AnalogInput1 and so on match those made in
        // BuildOverrideInputsPanel. Input k takes its texts from index k - 1.
        for (int k = 1; k <= BoardOverrideInputCount; ++k) {
            const QString mpg = QStringLiteral("MPGInput%1").arg(k);
            const QString analog = QStringLiteral("AnalogInput%1").arg(k);
            if (d.InputsEnabled)
                for (const QString& name :
                     {mpg, mpg + QLatin1String("Label"), analog, analog + QLatin1String("Label")})
                    setEnabled(name, *d.InputsEnabled);
            setText(mpg, d.MPGTexts[k - 1]);
            setText(analog, d.AnalogTexts[k - 1]);
        }
    } catch (...) {
        qCWarning(lcConfig).noquote() << "board settings read-outs:" << CurrentExceptionText();
    }
}

void TControllerSettingsFrame::ScanLaserLinearizationCapture(int Tag) {
    // Tag is the zero-based point index bound to the button in BuildSectionPanel.
    if (FInInit || FStopped || !FSettings || !FControl)
        return;
    try {
        // A button beyond the number of points the set holds does nothing.
        if (Tag < 0 || Tag >= FSettings->ScanLaserLinearizationMsCount())
            return;
        const int reading = FControl->Status().Monitor.Scan3DLaserOutUmF();
        // An error reading must not become a calibration point.
        if (!LaserReadingCapturable(reading)) {
            // The refusal dialog shows the reading against the range passed here.
            ShowEntryOutOfBoundsDialog(QString::number(reading), QStringLiteral("0"), QStringLiteral("4096"));
            return;
        }
        // Stored as the point's M value. RefreshSection then shows it in that row's edit box.
        FSettings->SetScanLaserLinearizationMs(Tag, int16_t(reading));
        RefreshSection();
    } catch (...) {
        qCWarning(lcConfig).noquote() << "board settings capture:" << CurrentExceptionText();
    }
}

// Writes the edited set to a file the user chooses. A failure is logged and reported, and the set
// itself is left unchanged.
void TControllerSettingsFrame::SettingsExportDialogExecute() {
    if (FInInit || !FSettings)
        return;
    TFileNameRequest request;
    request.Save = true;
    request.Title = ZTr("Export Settings");
    request.Filters = {ZTr("File Settings") + QLatin1String(" (*.xml)"),
                       ZTr("All files") + QLatin1String(" (*)")};
    request.DefaultSuffix = QStringLiteral("xml");
    QString file;
    if (!RequestFileName(request, file))
        return;
    // Only the chosen file: the machine's backup folder is not the place of an export.
    if (!FSettings->WriteSettingsFile(file)) {
        qCWarning(lcConfig).noquote() << "board settings: export to" << file << "failed";
        ShowErrorMessage(ZTr("Export Settings"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The file ' %s ' could not be saved."), {file}), QString());
    }
}

// Reads a file into a separate set, refuses it as a whole if any value is outside its bounds, and
// only then copies it over the edited set.
void TControllerSettingsFrame::SettingsImportDialogExecute() {
    if (FInInit || !FSettings)
        return;
    TFileNameRequest request;
    request.Title = ZTr("Import Settings");
    request.Filters = {ZTr("File Settings") + QLatin1String(" (*.xml)"),
                       ZTr("All files") + QLatin1String(" (*)")};
    request.DefaultSuffix = QStringLiteral("xml");
    QString file;
    if (!RequestFileName(request, file))
        return;
    // Read whole into a copy first: a file that does not read leaves the edited set as
    // it was. The copy keeps the edited set's backup folder, which SAVE hands on.
    TControllerSettings imported;
    imported.SetBackupPath(FSettings->BackupPath());
    if (!imported.ReadSettingsFile(file)) {
        qCWarning(lcConfig).noquote() << "board settings: import of" << file << "failed";
        ShowErrorMessage(ZTr("Import Settings"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The file ' %s ' could not be loaded."), {file}), QString());
        return;
    }
    // A value outside its bounds would reach the board clamped, or cut to its low byte,
    // and be shown meanwhile as it is: such a file changes nothing.
    if (const QStringList outside = OutOfBoundsLines(imported); !outside.isEmpty()) {
        qCWarning(lcConfig).noquote()
            << "board settings: import of" << file
            << "refused, outside their bounds:" << outside.join(QStringLiteral("; "));
        // Only the first kOutOfBoundsShown lines go into the message. With 13 refused rows, 10 are
        // shown plus "... and 3 more", and the details list all 13.
        QStringList shown = outside.mid(0, kOutOfBoundsShown);
        if (outside.size() > kOutOfBoundsShown)
            shown << FormatS(ZTr("... and %s more"), {QString::number(outside.size() - kOutOfBoundsShown)});
        ShowErrorMessage(ZTr("Import Settings"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The file ' %s ' holds settings outside their bounds. Nothing was "
                                     "imported."),
                                 {file}) +
                             QStringLiteral("\\n\\n") + shown.join(QStringLiteral("\\n")),
                         outside.join(QStringLiteral("\\n")));
        return;
    }
    // From here on the imported values replace the edited ones. The section, the read-outs and all
    // grids are redrawn because each of them shows the set.
    FSettings->Assign(imported);
    RefreshSection();
    UpdateObjects();
    for (TBoardParameterGridModel* model : FGridModels)
        if (model)
            model->Repaint();
}

void TControllerSettingsFrame::hideEvent(QHideEvent* Event) {
    // Leaving the page moves the focus out of a box after this: it must not store.
    if (!Event->spontaneous())
        FStopped = true;
    QWidget::hideEvent(Event);
}

void TControllerSettingsFrame::showEvent(QShowEvent* Event) {
    if (!Event->spontaneous())
        FStopped = false;
    QWidget::showEvent(Event);
}

void TControllerSettingsFrame::resizeEvent(QResizeEvent* Event) {
    // With an 800 by 600 frame the overlay covers 784 by 584 at (8, 8).
    QWidget::resizeEvent(Event);
    FInitializationDataPanel->setGeometry(
        rect().adjusted(kInitMargin, kInitMargin, -kInitMargin, -kInitMargin));
}

// Each call runs one phase and queues the next on a zero timer until InitPhaseCount is reached. An
// exception in a phase is logged and the next phase still runs. The order matters: names can be
// hashed only after the build, handlers look controls up by those names, and FInInit is cleared
// only at the end.
void TControllerSettingsFrame::RunInitPhase() {
    try {
        switch (FInitPhase) {
        case 0: {
            BuildControls();
            // The widget of this name needs a layout. In BuildSectionPanel only a macro place is
            // given one.
            auto* host = findChild<QWidget*>(QStringLiteral("CustomMacroEditorPanel"));
            FCustomMacroEditor = new TGCodeEditor(host);
            FCustomMacroEditor->setObjectName(QStringLiteral("CustomMacroEditor"));
            QFont font = MonospacedFace(QStringLiteral("Courier New"));
            font.setPixelSize(13);
            FCustomMacroEditor->setFont(font);
            FCustomMacroEditor->setTabWidth(4);
            FCustomMacroEditor->setIndentationsUseTabs(true);
            FCustomMacroEditor->setFocusPolicy(Qt::ClickFocus);
            FCustomMacroEditor->setFrameShape(QFrame::NoFrame);
            host->layout()->addWidget(FCustomMacroEditor);
            // The capacity is sized from the number of children that exist after the build, plus
            // 16.
            FComponentsHashManager =
                std::make_unique<TComponentsHashManager>(int(findChildren<QObject*>().size()) + 16, true);
            break;
        }
        case 1:
            // Unnamed objects are not hashed and cannot be found by name.
            for (QObject* o : findChildren<QObject*>())
                if (!o->objectName().isEmpty())
                    FComponentsHashManager->Add(o);
            ConnectHandlers();
            break;
        case 2:
            if (FProgramSettings)
                ApplyEditorSettings(*FCustomMacroEditor, *FProgramSettings);
            LoadMacro();
            break;
        case 3:
            if (TGNURetranslateManager* manager = GNURetranslateManager())
                manager->Add(this, [this] { RetranslateControls(); });
            RetranslateControls();
            break;
        case 4:
            // The grid models have been inert since BuildGrids and start to react from here on.
            FInInit = false;
            for (TBoardParameterGridModel* model : FGridModels)
                model->SetInert(false);
            FInitializationDataPanel->hide();
            FSections->show();
            // Clearing first lets SelectSection run PanelsViewChanged even when the remembered
            // section is already the current item.
            FPanelsView->clearSelection();
            SelectSection(FNodeIndex);
            break;
        default:
            return;
        }
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "board settings start, phase" << FInitPhase << CurrentExceptionText();
    }
    // The default case returns before this point, so no phase runs past InitPhaseCount.
    if (++FInitPhase < InitPhaseCount)
        QTimer::singleShot(0, this, [this] { RunInitPhase(); });
}

void TControllerSettingsFrame::AddTranslated(QObject* Target, const QString& English) {
    // RetranslateControls sets the translation of each recorded English text on its target.
    FTexts.push_back({Target, English});
}

void TControllerSettingsFrame::BuildControls() {
    // The panels must exist first because BuildGrids and BuildOverrideInputsPanel find their
    // places by name among the panels' children. Stack index s is section s, which
    // PanelsViewChanged relies on.
    for (int s = 0; s < BoardSettingsSectionCount; ++s)
        FSections->addWidget(BuildSectionPanel(s));
    BuildGrids();
    BuildOverrideInputsPanel();
}

void TControllerSettingsFrame::BuildGrids() {
    // clang-format off
    const struct { TBoardGridKind Kind; const char* Place; const char* Name; int Height; std::array<int, 3> Widths; } grids[] = {
        {bgrdAdvanced, "AdvancedGrid", "AdvancedParameters", 640, {85, 120, 408}},
        {bgrdAUX,      "AUXGrid",      "AUXParameters",      360, {85, 120, 408}},
        {bgrdPLC,      "PLCGrid",      "PLCParameters",      640, {85, 120, 408}},
        {bgrdRTCP,     "RTCPGrid",     "RTCPParameters",     240, {85, 120, 90}},
    };
    // clang-format on
    for (const auto& g : grids) {
        // A grid whose place was not built is skipped, and its entries in FGridModels and
        // FGridViews are not set.
        auto* place = findChild<QWidget*>(QLatin1String(g.Place));
        if (!place)
            continue;
        auto* model =
            new TBoardParameterGridModel(g.Kind, FSettings, FMessagesManager, FCurrentLanguage, this);
        // Inert until phase 4, so the model does nothing while the frame is still being built.
        model->SetInert(true);
        auto* view = Named<QTableView>(place, QLatin1String(g.Name));
        view->setModel(model);
        view->setItemDelegate(new TRefusableEntryDelegate(view));
        view->verticalHeader()->hide();
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // With AnyKeyPressed, typing on a selected cell starts editing it.
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        for (int c = 0; c < 3; ++c)
            view->setColumnWidth(c, g.Widths[std::size_t(c)]);
        view->horizontalHeader()->setStretchLastSection(true);
        place->setMinimumHeight(g.Height);
        auto* layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view, 0, Qt::AlignTop);
        // The frame watches resizes of the place so that eventFilter can fit whole rows into it.
        place->installEventFilter(this);
        FGridModels[g.Kind] = model;
        FGridViews[g.Kind] = view;
    }
}

void TControllerSettingsFrame::FitGridRows(TBoardGridKind Kind) {
    QTableView* view = FGridViews[Kind];
    QWidget* place = view ? view->parentWidget() : nullptr;
    if (!place)
        return;
    // Whole rows only: no row is cut at the bottom.
    const int frame = 2 * view->frameWidth();
    const int header = view->horizontalHeader()->height();
    const int row = qMax(1, view->verticalHeader()->defaultSectionSize());
    // At least one row is kept even when the place is smaller than a row.
    const int rows = qMax(1, (place->height() - frame - header) / row);
    view->setFixedHeight(frame + header + rows * row);
}

bool TControllerSettingsFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // Only grid places have this filter installed. The event is passed on in every case.
    if (Event->type() == QEvent::Resize)
        for (int k = 0; k < int(FGridViews.size()); ++k)
            if (FGridViews[std::size_t(k)] && FGridViews[std::size_t(k)]->parentWidget() == Watched)
                FitGridRows(TBoardGridKind(k));
    return QWidget::eventFilter(Watched, Event);
}

void TControllerSettingsFrame::BuildOverrideInputsPanel() {
    // Builds one MPG box and one analog box, each with BoardOverrideInputCount pairs of number
    // label and value label.
    FOverrideInputsPanel = Named<QWidget>(this, QStringLiteral("OverrideInputsPanel"));
    auto* h = new QHBoxLayout(FOverrideInputsPanel);
    for (int kind = 0; kind < 2; ++kind) {
        auto* box = new QGroupBox(FOverrideInputsPanel);
        AddTranslated(box, QLatin1String(kind == 0 ? " MPG Inputs [ Pulses ] " : " Analog Inputs [ % ] "));
        auto* grid = new QGridLayout(box);
        for (int k = 1; k <= BoardOverrideInputCount; ++k) {
            const QString name = QLatin1String(kind == 0 ? "MPGInput" : "AnalogInput") + QString::number(k);
            QLabel* label = Named<QLabel>(box, name + QLatin1String("Label"));
            label->setText(QString::number(k));
            QLabel* value = Named<QLabel>(box, name);
            value->setFrameShape(QFrame::StyledPanel);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(90);
            // A placeholder until UpdateObjects writes the first reading.
            value->setText(QStringLiteral("***  "));
            // Eight inputs per column pair: input 11 goes to row 2, with its label in column 2 and
            // its value in column 3.
            const int column = (k - 1) / 8 * 2;
            grid->addWidget(label, (k - 1) % 8, column);
            grid->addWidget(value, (k - 1) % 8, column + 1);
        }
        h->addWidget(box);
    }
    // One panel, moved onto whichever override tab is selected.
    OverridesTabChanged(1);
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("OverridesPage")))
        connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { OverridesTabChanged(index); });
}

void TControllerSettingsFrame::OverridesTabChanged(int Index) {
    // "General" keeps the panel where it was.
    if (Index < 1 || Index > 8 || !FOverrideInputsPanel)
        return;
    auto* tabs = findChild<QTabWidget*>(QStringLiteral("OverridesPage"));
    auto* scroll = tabs ? qobject_cast<QScrollArea*>(tabs->widget(Index)) : nullptr;
    auto* layout =
        scroll && scroll->widget() ? qobject_cast<QVBoxLayout*>(scroll->widget()->layout()) : nullptr;
    // Nothing to do when the tab is missing or the panel already sits on this page.
    if (!layout || FOverrideInputsPanel->parentWidget() == scroll->widget())
        return;
    // setParent hides a widget, so it is shown again after being moved.
    FOverrideInputsPanel->setParent(scroll->widget());
    // The last item of a page layout is the stretch added at the end of BuildSectionPanel, so the
    // panel goes just above it, under the page's rows.
    layout->insertWidget(qMax(0, layout->count() - 1), FOverrideInputsPanel);
    FOverrideInputsPanel->show();
}

// Walks all descriptors in order and keeps those of this section. A change of Tab or Group opens a
// new box, either on that tab page or in the area above the tabs, with its own grid and counters.
// The panel has no parent here; adding it to the stack gives it one.
QWidget* TControllerSettingsFrame::BuildSectionPanel(int Section) {
    const TBoardSectionInfo& info = BoardSections()[Section];
    QWidget* panel = Named<QWidget>(nullptr, QLatin1String(info.Panel));
    auto* panelLayout = new QVBoxLayout(panel);
    QTabWidget* tabs = nullptr;
    std::vector<QVBoxLayout*> pageLayouts;
    QVBoxLayout* topLayout = panelLayout;
    // An empty TabWidget name means the section has no tabs.
    if (*info.TabWidget) {
        tabs = Named<QTabWidget>(panel, QLatin1String(info.TabWidget));
        for (int i = 0; i < int(info.Tabs.size()); ++i) {
            // Page names come from BoardTabPageName, the same source BoardControlObjectNames uses.
            auto* scroll = Named<QScrollArea>(tabs, BoardTabPageName(info.TabWidget, i));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* content = new QWidget(scroll);
            auto* l = new QVBoxLayout(content);
            scroll->setWidget(content);
            tabs->addTab(scroll, QString());
            pageLayouts.push_back(l);
        }
    }
    // Rows outside the tabs come first; the tab widget below them.
    auto* top = new QWidget(panel);
    topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(top);
    if (tabs)
        panelLayout->addWidget(tabs, 1);

    QGridLayout* grid = nullptr;
    int groupKey = -1;
    // -2 differs from every Tab the descriptors use (-1 or a page), so the first descriptor always
    // opens a box.
    int tabKey = -2;
    int row = 0;
    int tableColumn = 0;
    // Column 0 holds the row captions of the rotary table, so its column captions start at column
    // 1.
    int headerColumn = 1;
    QWidget* box = nullptr;
    auto label = [this](QWidget* parent, const QString& name, const QString& english) {
        QLabel* l = Named<QLabel>(parent, name);
        AddTranslated(l, english);
        return l;
    };
    // The unit caption comes from the descriptor's own caption if it has one, else from the
    // settings row of the key, else from the descriptor's Units when GetInfo gives null for the
    // key.
    auto unitCaption = [this](const TBoardControlDescriptor& d, const QString& key) {
        if (!d.UnitCaption.isEmpty())
            return d.UnitCaption;
        if (const TControllerSettingsInfo* row = FSettings->GetInfo(FSettings->GetIndex(key)))
            return BoardUnitCaption(row->Units);
        return BoardUnitCaption(d.Units);
    };
    // Lays out an N/O label, the switch and an N/C label, named after the switch with LabelNO and
    // LabelNC added.
    auto toggleCell = [this](QWidget* parent, const QString& toggleName) {
        auto* cell = new QWidget(parent);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel* no = Named<QLabel>(cell, toggleName + QLatin1String("LabelNO"));
        no->setText(QStringLiteral("N/O"));
        h->addWidget(no);
        h->addWidget(Named<TSwitchToggle>(cell, toggleName));
        QLabel* nc = Named<QLabel>(cell, toggleName + QLatin1String("LabelNC"));
        nc->setText(QStringLiteral("N/C"));
        h->addWidget(nc);
        h->addStretch();
        return cell;
    };

    for (const TBoardControlDescriptor& d : BoardControlDescriptors()) {
        if (d.Section != Section)
            continue;
        if (d.Tab != tabKey || d.Group != groupKey) {
            tabKey = d.Tab;
            groupKey = d.Group;
            // A Tab of -1, or one beyond the built pages, puts the box in the area above the tabs.
            QVBoxLayout* host =
                d.Tab >= 0 && d.Tab < int(pageLayouts.size()) ? pageLayouts[d.Tab] : topLayout;
            QWidget* hostWidget = host->parentWidget();
            if (!d.GroupCaption.isEmpty()) {
                auto* g = new QGroupBox(hostWidget);
                AddTranslated(g, d.GroupCaption);
                box = g;
            } else {
                box = new QWidget(hostWidget);
            }
            host->addWidget(box);
            grid = new QGridLayout(box);
            // Column 5 takes the spare width, so columns 0 to 4 keep their natural size at the
            // left. Grid and macro places span all six columns.
            grid->setColumnStretch(5, 1);
            row = 0;
            tableColumn = 0;
            headerColumn = 1;
        }
        // BindName gives the companion names (label, unit, control, logic, mode, info) and the
        // array element, all derived from the descriptor's name and kind.
        const TBoardBinding b = BindName(d.Name, d.Kind);
        switch (d.Kind) {
        case bckEdit:
        case bckList:
        case bckReadOut: {
            grid->addWidget(label(box, b.Label, d.Label), row, 0);
            QWidget* value = nullptr;
            if (d.Kind == bckEdit) {
                value = Named<QLineEdit>(box, d.Name);
            } else if (d.Kind == bckList) {
                auto* combo = Named<QComboBox>(box, d.Name);
                // Only fixed lists are recorded for retranslation. The number lists get their
                // shared model in ConnectHandlers, and the axis types get their items in
                // ApplyDisplay.
                if (d.ListId >= 0)
                    FFixedLists.push_back({combo, d.ListId});
                value = combo;
            } else {
                auto* l = Named<QLabel>(box, d.Name);
                l->setFrameShape(QFrame::StyledPanel);
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                value = l;
            }
            value->setMinimumWidth(180);
            grid->addWidget(value, row, 1);
            QLabel* unit = Named<QLabel>(box, b.Unit);
            unit->setText(unitCaption(d, b.Key));
            grid->addWidget(unit, row, 2);
            ++row;
            break;
        }
        case bckCheck: {
            auto* check = Named<QCheckBox>(box, d.Name);
            AddTranslated(check, d.Label);
            grid->addWidget(check, row++, 0, 1, 3);
            break;
        }
        case bckToggle:
            grid->addWidget(label(box, b.Label, d.Label), row, 0);
            grid->addWidget(toggleCell(box, d.Name), row++, 1);
            break;
        case bckInputGroup:
        case bckAlarmInputGroup: {
            // An input group without its own label is captioned from its name, so "MaxVelocity"
            // would read "Max Velocity".
            grid->addWidget(label(box, b.Label, d.Label.isEmpty() ? BoardCaptionFromKey(d.Name) : d.Label),
                            row, 0);
            // The number list of the group. It is recorded nowhere here and gets the shared model
            // in ConnectHandlers.
            grid->addWidget(Named<QComboBox>(box, b.Control), row, 1);
            grid->addWidget(toggleCell(box, b.LogicControl), row, 2);
            if (d.Kind == bckAlarmInputGroup) {
                auto* mode = Named<QComboBox>(box, b.ModeControl);
                FFixedLists.push_back({mode, d.ListId});
                grid->addWidget(mode, row, 3);
            }
            ++row;
            break;
        }
        case bckOutputGroup: {
            grid->addWidget(label(box, b.Label, d.Label), row, 0);
            grid->addWidget(Named<QComboBox>(box, b.Control), row, 1);
            QLabel* infoLabel = Named<QLabel>(box, b.InfoLabel);
            // Only the prefixes listed in kOutputInfos get an info text. For any other output the
            // label stays empty.
            for (const auto& i : kOutputInfos)
                if (d.Name == QLatin1String(i.Prefix))
                    AddTranslated(infoLabel, QLatin1String(i.Info));
            grid->addWidget(infoLabel, row++, 2);
            break;
        }
        case bckArrayElement: {
            // P and M of one linearisation point share a row.
            const bool m = b.Array.endsWith(QLatin1String("Ms"));
            if (!m) {
                auto* caption = new QLabel(QStringLiteral("%1").arg(b.Element + 1), box);
                grid->addWidget(caption, row, 0);
            }
            auto* edit = Named<QLineEdit>(box, d.Name);
            edit->setProperty("Tag", b.Element);
            grid->addWidget(edit, row, m ? 3 : 1);
            if (!m) {
                grid->addWidget(new QLabel(QStringLiteral("mm"), box), row, 2);
            } else {
                // Copies the laser's reading into this row's M.
                auto* capture = Named<QPushButton>(box, QStringLiteral("ScanLaserLinearizationMsButton_%1")
                                                            .arg(b.Element + 1, 2, 10, QLatin1Char('0')));
                capture->setText(QStringLiteral("<--"));
                capture->setProperty("Tag", b.Element);
                capture->setEnabled(false);
                connect(capture, &QPushButton::clicked, this,
                        [this, tag = b.Element] { ScanLaserLinearizationCapture(tag); });
                grid->addWidget(capture, row, 4);
                ++row;
            }
            break;
        }
        case bckCaption:
            // A rotary axis label starts a new table row and resets the column, so that row's
            // cells fill columns 1, 2 and so on. Column captions of section 1, tab 0 go into row
            // 0.
            if (d.Name.endsWith(QLatin1String("RotaryAxisLabel"))) {
                ++row;
                tableColumn = 0;
                grid->addWidget(label(box, d.Name, d.Label), row, 0);
            } else if (d.Section == 1 && d.Tab == 0) {
                grid->addWidget(label(box, d.Name, d.Label), 0, headerColumn++);
            } else {
                QLabel* l = Named<QLabel>(box, d.Name);
                // A blank caption is not translated and is set to rich text, for text that is
                // written as HTML later.
                if (d.Label.trimmed().isEmpty())
                    l->setTextFormat(Qt::RichText);
                else
                    AddTranslated(l, d.Label);
                l->setWordWrap(true);
                grid->addWidget(l, row++, 0, 1, 4);
            }
            break;
        case bckTableCell: {
            // Incremented first, so the first cell of a row lands in column 1, next to the row
            // caption.
            ++tableColumn;
            if (d.ListId != blstNone) {
                auto* combo = Named<QComboBox>(box, d.Name);
                FFixedLists.push_back({combo, d.ListId});
                grid->addWidget(combo, row, tableColumn);
            } else {
                auto* cell = new QWidget(box);
                auto* h = new QHBoxLayout(cell);
                h->setContentsMargins(0, 0, 0, 0);
                h->addWidget(Named<QLineEdit>(cell, d.Name));
                QLabel* unit = Named<QLabel>(cell, d.Name + QLatin1String("Unit"));
                unit->setText(BoardUnitCaption(d.Units));
                h->addWidget(unit);
                grid->addWidget(cell, row, tableColumn);
            }
            break;
        }
        case bckPicture: {
            QLabel* picture = Named<QLabel>(box, d.Name);
            picture->setFixedSize(120, 120);
            grid->addWidget(picture, row++, 0, 1, 3);
            break;
        }
        case bckGridPlace:
        case bckMacroPlace: {
            QWidget* place = Named<QWidget>(box, d.Name);
            place->setMinimumHeight(d.Kind == bckMacroPlace ? 480 : 200);
            if (d.Kind == bckMacroPlace)
                new QVBoxLayout(place);
            grid->addWidget(place, row++, 0, 1, 6);
            break;
        }
        }
    }
    // The stretches keep the rows at the top of each page and of the area above the tabs.
    for (QVBoxLayout* l : pageLayouts)
        l->addStretch();
    topLayout->addStretch();
    return panel;
}

// Connects each value control according to its widget type. A name that resolves to none of these
// types is logged and left unconnected.
void TControllerSettingsFrame::ConnectHandlers() {
    // One model for the 146 number lists: "None", "1" .. "128".
    auto* numbers = new QStringListModel(BoardListItems(blstIONumbers), this);
    for (const TBoardValueControl& c : BoardValueControls()) {
        QObject* o = FindControl(c.Name);
        if (auto* edit = qobject_cast<QLineEdit*>(o)) {
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] { EditExit(edit); });
        } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
            if (c.ListId == blstIONumbers) {
                // All number lists share one model, so the single translation of "None" in
                // RetranslateControls reaches every one of them.
                combo->setModel(numbers);
                combo->setMaxVisibleItems(BoardIONumberItemCount);
            }
            // activated fires only on a user's choice, not on setCurrentIndex, so ApplyDisplay
            // does not store anything.
            connect(combo, &QComboBox::activated, this,
                    [this, combo](int index) { ComboActivated(combo, index); });
        } else if (auto* check = qobject_cast<QCheckBox*>(o)) {
            // clicked fires only on a user's click, not on setChecked.
            connect(check, &QCheckBox::clicked, this, [this, check](bool on) { StoreFlag(check, on); });
        } else if (auto* toggle = qobject_cast<TSwitchToggle*>(o)) {
            connect(toggle, &TSwitchToggle::UserToggled, this,
                    [this, toggle](bool on) { StoreFlag(toggle, on); });
        } else {
            qCWarning(lcConfig).noquote() << "board settings: no control" << c.Name;
        }
    }
}

// A missing file sets FMacroFileMissing and an unreadable one sets FMacroFileUnreadable. Either
// way the editor starts empty, and MacroTextForSave then leaves the file alone unless the user
// types.
void TControllerSettingsFrame::LoadMacro() {
    QString text;
    const QString file = MacroFileName();
    FMacroFileMissing = !QFileInfo::exists(file);
    // Read in the code page SAVE writes, so an untouched macro goes back byte for byte.
    if (!FMacroFileMissing && !ReadAnsiTextFile(file, text)) {
        FMacroFileUnreadable = true;
        text.clear();
        qCWarning(lcConfig).noquote() << "board settings: cannot read" << file;
    }
    FCustomMacroEditor->SetText(text);
    // SAVE tells a typed macro from the one read.
    FCustomMacroEditor->SetModified(false);
}

// The items are replaced only when their number or any text differs, and the old index is restored
// afterwards. An index of 2 in a list of five stays 2 after a retranslation.
void TControllerSettingsFrame::RefillList(QComboBox* Combo, const QStringList& Items) {
    const int index = Combo->currentIndex();
    bool same = Combo->count() == Items.size();
    for (int i = 0; same && i < Items.size(); ++i)
        same = Combo->itemText(i) == Items[i];
    if (!same) {
        Combo->clear();
        Combo->addItems(Items);
        Combo->setCurrentIndex(index);
    }
    Combo->setMaxVisibleItems(qMax(1, int(Items.size())));
}

void TControllerSettingsFrame::RetranslateControls() {
    {
        // FInUpdate is held while everything is refilled, so no signal caused by the refill stores
        // a value.
        QScopedValueRollback<bool> update(FInUpdate, true);
        {
            // The tree is rebuilt with PanelsViewChanged blocked. Each item keeps its section
            // index in UserRole.
            QScopedValueRollback<bool> tree(FPanelsViewInUpdate, true);
            FPanelsView->setUpdatesEnabled(false);
            FPanelsView->clear();
            for (int s = 0; s < BoardSettingsSectionCount; ++s) {
                auto* item = new QTreeWidgetItem(FPanelsView, {ZTr(BoardSections()[s].Caption)});
                item->setData(0, Qt::UserRole, s);
            }
            FPanelsView->setUpdatesEnabled(true);
        }
        FPanelsView->clearSelection();
        // A negative remembered section falls back to the first one.
        if (FNodeIndex < 0)
            FNodeIndex = 0;
        if (QTreeWidgetItem* item = FPanelsView->topLevelItem(FNodeIndex)) {
            QScopedValueRollback<bool> tree(FPanelsViewInUpdate, true);
            FPanelsView->setCurrentItem(item);
        }
        for (const auto& [combo, list] : FFixedLists) {
            if (!combo)
                continue;
            QStringList items;
            for (const QString& item : BoardListItems(list))
                items << ZTr(item);
            RefillList(combo, items);
        }
        // The first string list model among the children is the shared number model from
        // ConnectHandlers. Only its item 0 is translated.
        if (auto* numbers = findChild<QStringListModel*>())
            numbers->setData(numbers->index(0), ZTr("None"));
        for (const TBoardSectionInfo& s : BoardSections()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(FindControl(QLatin1String(s.TabWidget))))
                for (int i = 0; i < int(s.Tabs.size()) && i < tabs->count(); ++i)
                    tabs->setTabText(i, TabCaption(s.Tabs[i]));
        }
        // The axis type lists hold each type's value as item data, so their texts are translated
        // from that value whatever items ApplyDisplay has put in.
        for (const char* l : {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"}) {
            auto* combo =
                qobject_cast<QComboBox*>(FindControl(QLatin1String(l) + QLatin1String("AxisType_IDX")));
            for (int i = 0; combo && i < combo->count(); ++i)
                combo->setItemText(i, ZTr(BoardAxisTypeNames()[combo->itemData(i).toInt()]));
        }
        for (const TTranslatedText& t : FTexts) {
            if (auto* l = qobject_cast<QLabel*>(t.Target))
                l->setText(ZTr(t.English));
            else if (auto* c = qobject_cast<QCheckBox*>(t.Target))
                c->setText(ZTr(t.English));
            else if (auto* g = qobject_cast<QGroupBox*>(t.Target))
                g->setTitle(ZTr(t.English));
        }
        UpdateScanLaserInfo();
        FTitleLabel->setText(ZTr("Recovering Data..."));
    }
    // Runs after FInUpdate is released and returns at once during initialisation.
    RefreshSection();
    FUnitsMode = unmdMM;
}

// Two translated, HTML-escaped sentences in blue, adjusted by ReadableHtml to the label's
// background. They are rebuilt on each retranslation and theme change.
void TControllerSettingsFrame::UpdateScanLaserInfo() {
    auto* info = qobject_cast<QLabel*>(FindControl(QStringLiteral("ScanLaserInfoLabel")));
    if (!info)
        return;
    const QString html =
        QStringLiteral("<font color=\"#0000FF\">%1<br>%2</font>")
            .arg(ZTr("N1 Measure is for the Laser Closest Measure to Object.").toHtmlEscaped(),
                 ZTr("Nn Measure is for the Laser Furthest Measure from Object.").toHtmlEscaped());
    info->setText(ReadableHtml(html, info->palette().color(QPalette::Window)));
}

void TControllerSettingsFrame::SelectSection(int Section) {
    if (QTreeWidgetItem* item = FPanelsView->topLevelItem(Section)) {
        FPanelsView->clearSelection();
        // setCurrentItem emits nothing when the item is already current, so PanelsViewChanged is
        // called directly. A section without an item does nothing.
        if (FPanelsView->currentItem() == item)
            PanelsViewChanged();
        else
            FPanelsView->setCurrentItem(item);
    }
}

void TControllerSettingsFrame::PanelsViewChanged() {
    if (FPanelsViewInUpdate)
        return;
    QTreeWidgetItem* item = FPanelsView->currentItem();
    if (!item)
        return;
    // The section index comes from UserRole, not from the item's row, and selects the panel in the
    // stack.
    FNodeIndex = item->data(0, Qt::UserRole).toInt();
    FSections->setCurrentIndex(FNodeIndex);
    if (!FInInit)
        RefreshSection();
}

// The context gives the rules the DT switch, the selected axes tab and the last spindle picture,
// so they can keep these or change them. FInUpdate is held while the display is applied.
void TControllerSettingsFrame::RefreshSection() {
    if (FInInit || !FSettings)
        return;
    QScopedValueRollback<bool> update(FInUpdate, true);
    try {
        TBoardSettingsRulesContext context;
        context.DT = FDT;
        if (auto* axes = qobject_cast<QTabWidget*>(FindControl(QStringLiteral("AxesPageControl"))))
            context.ActiveAxesTab = axes->currentIndex();
        context.SpindlePictureTag = FSpindlePictureTag;
        ApplyDisplay(RefreshSectionRules(FNodeIndex, *FSettings, context));
    } catch (...) {
        qCWarning(lcConfig).noquote() << "board settings refresh:" << CurrentExceptionText();
    }
}

// Every field of a control's display is optional. Only the fields the rules set are applied, and
// each only when it differs from the widget.
void TControllerSettingsFrame::ApplyDisplay(const TBoardSettingsSectionDisplay& Display) {
    FLastCorrections = Display.Corrections;
    for (const QString& c : Display.Corrections)
        qCInfo(lcConfig).noquote() << "board settings corrected" << c;
    for (auto it = Display.Controls.cbegin(); it != Display.Controls.cend(); ++it) {
        auto* w = qobject_cast<QWidget*>(FindControl(it.key()));
        if (!w) {
            qCWarning(lcConfig).noquote() << "board settings: nothing named" << it.key();
            continue;
        }
        const TBoardControlDisplay& d = it.value();
        // isHidden equal to the wanted visibility means the widget is in the opposite state, so
        // only then is setVisible called.
        if (d.Visible && w->isHidden() == *d.Visible)
            w->setVisible(*d.Visible);
        if (d.Enabled && w->testAttribute(Qt::WA_Disabled) == *d.Enabled)
            w->setEnabled(*d.Enabled);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (d.AxisTypes) {
                // The axis type list is rebuilt only when the type values differ. The value goes
                // into the item data, which ComboActivated stores and RetranslateControls
                // translates from.
                bool same = combo->count() == int(d.AxisTypes->size());
                for (int i = 0; same && i < combo->count(); ++i)
                    same = combo->itemData(i).toInt() == (*d.AxisTypes)[i];
                if (!same) {
                    combo->clear();
                    for (int t : *d.AxisTypes)
                        combo->addItem(ZTr(BoardAxisTypeNames()[t]), t);
                    combo->setMaxVisibleItems(qMax(1, combo->count()));
                }
            }
            if (d.ItemIndex && combo->currentIndex() != *d.ItemIndex)
                combo->setCurrentIndex(*d.ItemIndex < combo->count() ? *d.ItemIndex : -1);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (d.Text && edit->text() != *d.Text)
                edit->setText(*d.Text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (d.Text && label->text() != *d.Text)
                label->setText(*d.Text);
            // Red is adjusted to stay readable on the label's background. Any other role clears
            // the style sheet.
            if (d.Color) {
                const QString style =
                    *d.Color == TBoardColorRole::Red
                        ? QStringLiteral("color: %1;")
                              .arg(ReadableOn(QColor(Qt::red), label->palette().color(QPalette::Window))
                                       .name())
                        : QString();
                if (label->styleSheet() != style)
                    label->setStyleSheet(style);
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            if (d.Checked && check->isChecked() != *d.Checked)
                check->setChecked(*d.Checked);
        } else if (auto* toggle = qobject_cast<TSwitchToggle*>(w)) {
            // Unlike the other widgets, a switch is set without first comparing its state.
            if (d.Checked)
                toggle->setChecked(*d.Checked);
            if (d.Color)
                toggle->SetBackgroundRole(*d.Color == TBoardColorRole::ToggleBase ? QPalette::Base
                                                                                  : QPalette::Button);
        }
    }
    for (const TBoardTabDisplay& t : Display.Tabs)
        if (auto* tabs = qobject_cast<QTabWidget*>(FindControl(t.TabWidget)))
            if (tabs->isTabVisible(t.Index) != t.Visible)
                tabs->setTabVisible(t.Index, t.Visible);
    if (Display.ActiveAxesTab >= 0)
        if (auto* axes = qobject_cast<QTabWidget*>(FindControl(QStringLiteral("AxesPageControl"))))
            if (axes->currentIndex() != Display.ActiveAxesTab)
                axes->setCurrentIndex(Display.ActiveAxesTab);
    // Row lists are keyed by place name. Each is kept in FGridRows and handed to the model whose
    // view sits in the place of that name.
    for (auto it = Display.GridRows.cbegin(); it != Display.GridRows.cend(); ++it) {
        FGridRows[it.key()] = it.value();
        for (TBoardParameterGridModel* model : FGridModels)
            if (model && FGridViews[model->Kind()]->parentWidget()->objectName() == it.key())
                model->SetGridRows(it.value());
    }
    // The RTCP rows follow the kinematics model; every grid shows the set as it is now.
    for (TBoardParameterGridModel* model : FGridModels)
        if (model) {
            model->SetUnitsMode(FUnitsMode);
            model->Repaint();
        }
    // The picture is redrawn only when the rules report a change, and the tag is kept for the next
    // context. When the renderer cannot load the text, as for an empty name, a null pixmap clears
    // the picture.
    if (Display.SpindlePictureChanged) {
        FSpindlePictureTag = Display.SpindlePictureTag;
        if (auto* picture = qobject_cast<QLabel*>(FindControl(QStringLiteral("SpindleAnalogModeImage")))) {
            QPixmap pixmap;
            QString svg =
                Display.SpindlePicture.isEmpty() ? QString() : GetSVGTextByName(Display.SpindlePicture);
            // The shared icons are drawn white; the picture takes the label's text colour.
            svg.replace(QLatin1String("#ffffff"), picture->palette().color(QPalette::WindowText).name());
            QSvgRenderer renderer(svg.toUtf8());
            if (renderer.isValid()) {
                pixmap = QPixmap(picture->size());
                pixmap.fill(Qt::transparent);
                QPainter painter(&pixmap);
                renderer.render(&painter);
            }
            picture->setPixmap(pixmap);
        }
    }
}

// editingFinished arrives on Enter and on focus loss. The text is stored in the current units
// mode, then the read-outs and the section are refreshed and the text is selected for the next
// entry.
void TControllerSettingsFrame::EditExit(QLineEdit* Edit) {
    if (FInInit || FInUpdate || FStopped || FInHandler)
        return;
    // The refusal dialog opens inside a focus-out; another box's focus-out meanwhile
    // must not store.
    QScopedValueRollback<bool> handler(FInHandler, true);
    try {
        CommitBoardSetting(Edit->objectName(), Edit->text(), FUnitsMode, *FSettings);
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "board settings: storing" << Edit->objectName() << CurrentExceptionText();
    }
    // Storing can open a refusal dialog. If the frame was stopped meanwhile, nothing more is
    // shown.
    if (FStopped)
        return;
    UpdateObjects();
    RefreshSection();
    Edit->selectAll();
}

void TControllerSettingsFrame::ComboActivated(QComboBox* Combo, int Index) {
    if (FInInit || FInUpdate || FStopped)
        return;
    try {
        // Both the position and the item data are passed, because in the axis type lists position
        // and value differ.
        CommitBoardSettingItem(Combo->objectName(), Index, Combo->itemData(Index).toInt(), *FSettings);
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "board settings: storing" << Combo->objectName() << CurrentExceptionText();
    }
    RefreshSection();
}

void TControllerSettingsFrame::StoreFlag(QObject* Control, bool On) {
    if (FInInit || FInUpdate || FStopped)
        return;
    // The flag is stored under the control's object name, the same name the descriptors give it.
    CommitBoardSettingFlag(Control->objectName(), On, *FSettings);
    RefreshSection();
}

void TControllerSettingsFrame::UpdateTheme() {
    // When ApplyFormStyle returns false, nothing else is redone.
    if (!ApplyFormStyle(this, FPanelsView))
        return;
    // The coloured texts are made for the background they stand on.
    UpdateScanLaserInfo();
    RefreshSection();
}
