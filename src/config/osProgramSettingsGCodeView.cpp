// The GCode View page of the program settings editor: the parts that are no table
// controls (colour swatches' request, track bars, the editor colour list and its
// preview, the spectrum bars and the theme files).

#include "osColorSwatch.h"
#include "osDialogUtils.h"
#include "osEditorSettingsUtils.h"
#include "osFontStandIns.h"
#include "osGCodeEditor.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsRules.h"
#include "osSpectraFrame.h"
#include "osTranslate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The note is handed to ZTr as written on each retranslation. Its translation is escaped and then
// wrapped in a centred paragraph, because the label shows rich text.
constexpr const char* kThemeNote =
    "Themes permits to fastly Save or Load the GCode View settings to/from a theme file";

// The group box of the table holding a control (its grid is the box's layout).
QGroupBox* GroupOf(QWidget* Control) {
    // Returns null both for a null control and for a control whose parent is not a group box.
    // Callers can chain it without checks of their own and skip the part when the result is null.
    return Control ? qobject_cast<QGroupBox*>(Control->parentWidget()) : nullptr;
}

} // namespace

// Must run after the page's table controls exist, because it finds them by name and adds widgets
// to their group boxes' grids. The spectrum bars, colour list, swatch and preview it stores are
// later kept in step with the settings by UpdateGCodeView.
void TProgramSettingsFrame::BuildGCodeViewExtras(QWidget* Panel, QVBoxLayout* Column) {
    // The spectrum bars below the colour mode lists; only one of bar and swatches shows.
    for (const char* mode : {"RVColorMode", "RZColorMode"}) {
        TControl* list = FindControl(QLatin1String(mode));
        QGroupBox* group = GroupOf(list ? list->List : nullptr);
        if (!group)
            continue;
        // The second letter of the control name picks the pair: "RVColorMode" gives true and
        // "RZColorMode" gives false.
        const bool rv = mode[1] == 'V';
        // UpdateGCodeView shows and hides this holder, not the bar itself, since it acts on the
        // bar's parent widget.
        auto* holder = new QWidget(group);
        holder->setObjectName(rv ? QStringLiteral("RVSpectrumPanel") : QStringLiteral("RZSpectrumPanel"));
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new TSpectraFrame(holder);
        bar->setObjectName(rv ? QStringLiteral("RVSpectraFrame") : QStringLiteral("RZSpectraFrame"));
        holderLayout->addWidget(bar);
        auto* grid = qobject_cast<QGridLayout*>(group->layout());
        // rowCount() is the first free row, so the holder goes below every row already in the
        // group and spans its four columns.
        grid->addWidget(holder, grid->rowCount(), 0, 1, 4);
        connect(bar, &TSpectraFrame::OnChange, this,
                [this](TSpectraFrame* Sender) { SpectraFrameChange(Sender); });
        (rv ? FRVSpectraFrame : FRZSpectraFrame) = bar;
    }

    // The Editor tab: the colour list with its swatch, and the preview.
    TControl* font = FindControl(QStringLiteral("EditorFontNameEdit"));
    // The font name control is a list, so its List member leads to the font group, and the group's
    // parent is the Editor tab sheet. When any link is missing, the whole editor part is skipped
    // and FEditComboBox, FEditorDefineColor and FGCodeEditor stay null, which UpdateGCodeView
    // checks before using them.
    QGroupBox* fontGroup = GroupOf(font ? font->List : nullptr);
    QWidget* sheet = fontGroup ? fontGroup->parentWidget() : nullptr;
    auto* sheetColumn = sheet ? qobject_cast<QVBoxLayout*>(sheet->layout()) : nullptr;
    if (sheetColumn) {
        auto* row = new QHBoxLayout;
        auto* settings = new QVBoxLayout;
        // The font group leaves the sheet's column for the row's left side.
        sheetColumn->removeWidget(fontGroup);
        settings->addWidget(fontGroup);
        auto* colors = new QGroupBox(sheet);
        colors->setObjectName(QStringLiteral("ColorsSettingsGroup"));
        auto* colorsGrid = new QGridLayout(colors);
        FEditComboBox = new TEditColorComboBox(colors);
        FEditComboBox->setObjectName(QStringLiteral("EditComboBox"));
        colorsGrid->addWidget(FEditComboBox, 0, 0, 1, 2);
        auto* colorLabel = new QLabel(colors);
        colorLabel->setObjectName(QStringLiteral("EditorDefineColorLabel"));
        FEditorDefineColor = new TColorSwatch(colors);
        FEditorDefineColor->setObjectName(QStringLiteral("EditorDefineColorEdit"));
        // The swatch edits the colour of whichever item is selected in the list above it, not a
        // table control.
        FEditorDefineColor->OnClick = [this] { EditorDefineColorMouseDown(); };
        colorsGrid->addWidget(colorLabel, 1, 0);
        colorsGrid->addWidget(FEditorDefineColor, 1, 1, Qt::AlignLeft);
        settings->addWidget(colors);
        settings->addStretch(1);
        row->addLayout(settings);

        auto* editorPanel = new QWidget(sheet);
        editorPanel->setObjectName(QStringLiteral("GCodeEditorPanel"));
        auto* editorLayout = new QVBoxLayout(editorPanel);
        editorLayout->setContentsMargins(0, 0, 0, 0);
        FGCodeEditor = new TGCodeEditor(editorPanel);
        FGCodeEditor->setObjectName(QStringLiteral("GCodeEditor"));
        QFont face = MonospacedFace(QStringLiteral("Courier New"));
        face.setPixelSize(13);
        FGCodeEditor->setFont(face);
        FGCodeEditor->setFocusPolicy(Qt::ClickFocus); // no tab stop
        FGCodeEditor->setFrameShape(QFrame::NoFrame);
        // The line number margin is sized to hold six digits.
        FGCodeEditor->setMarginWidth(TGCodeEditor::NumbersMargin, QStringLiteral("000000"));
        FGCodeEditor->setTabWidth(4);
        FGCodeEditor->setAutoIndent(true);
        FGCodeEditor->setIndentationsUseTabs(false);
        FGCodeEditor->setMinimumSize(320, 260);
        // The preview is filled with the fixed sample, so colour and font changes can be seen on
        // it at once.
        FGCodeEditor->SetText(GCodeViewPreviewSample());
        editorLayout->addWidget(FGCodeEditor);
        row->addWidget(editorPanel, 1);
        // Inserted at index 0, the row of settings and preview sits above whatever remains in the
        // sheet's column.
        sheetColumn->insertLayout(0, row);

        // Picking another item needs only a refresh, in which UpdateGCodeView sets the swatch to
        // that item's colour. The guard keeps a change made during a refresh, or while closing,
        // from starting another one.
        connect(FEditComboBox, &QComboBox::activated, this, [this] {
            if (!FInUpdate && !FClosing)
                UpdateControls();
        });
        // Stored setters run on each retranslation, so these captions follow the language in use.
        FCaptionSetters.push_back([colors, colorLabel] {
            colors->setTitle(ZTr(" Colors Settings  "));
            colorLabel->setText(ZTr("Color"));
        });
    }

    // Theme files, below the tabs.
    auto* themes = new QGroupBox(Panel);
    themes->setObjectName(QStringLiteral("ThemeManagementGroup"));
    auto* themesRow = new QHBoxLayout(themes);
    auto* note = new QLabel(themes);
    note->setObjectName(QStringLiteral("ThemeManagementLabel"));
    note->setTextFormat(Qt::RichText);
    note->setWordWrap(true);
    note->setAutoFillBackground(true);
    note->setBackgroundRole(QPalette::Base);
    auto* load = new QPushButton(themes);
    load->setObjectName(QStringLiteral("LoadThemeButton"));
    auto* save = new QPushButton(themes);
    save->setObjectName(QStringLiteral("SaveThemeButton"));
    themesRow->addWidget(note, 1);
    themesRow->addWidget(load);
    themesRow->addWidget(save);
    // Goes into the page column handed in by the caller, below the page's tabs.
    Column->addWidget(themes);
    connect(load, &QPushButton::clicked, this, [this] { ThemeClick(false); });
    connect(save, &QPushButton::clicked, this, [this] { ThemeClick(true); });
    FCaptionSetters.push_back([themes, note, load, save] {
        themes->setTitle(ZTr(" Theme Management "));
        note->setText(QStringLiteral("<P align=\"center\">") + ZTr(kThemeNote).toHtmlEscaped() +
                      QStringLiteral("</P>"));
        load->setText(ZTr("Load"));
        load->setToolTip(ZTr("Load Theme from File"));
        save->setText(ZTr("Save"));
        save->setToolTip(ZTr("Save Theme to File"));
    });
}

// Called with the states of the two spectrum bars, and either state may be null. Each property is
// written only when it differs from the settings, so a refresh writes nothing when nothing has
// changed.
void TProgramSettingsFrame::UpdateGCodeView(const TProgramSettingControlState* RVBar,
                                            const TProgramSettingControlState* RZBar) {
    const struct {
        TSpectraFrame* Bar;
        const TProgramSettingControlState* State;
        int Min;
        int Max;
    } bars[] = {
        {FRVSpectraFrame, RVBar, FSettings.RVWavelengthMin, FSettings.RVWavelengthMax},
        {FRZSpectraFrame, RZBar, FSettings.RZWavelengthMin, FSettings.RZWavelengthMax},
    };
    for (const auto& b : bars) {
        if (!b.Bar)
            continue;
        if (b.Bar->WavelengthMin() != b.Min)
            b.Bar->SetWavelengthMin(b.Min);
        if (b.Bar->WavelengthMax() != b.Max)
            b.Bar->SetWavelengthMax(b.Max);
        QWidget* panel = b.Bar->parentWidget();
        // A null state leaves the bar shown. Otherwise the rule's Visible flag decides, so for
        // each mode only one of the bar and the gradient swatches shows.
        const bool visible = !b.State || b.State->Visible;
        // isVisibleTo the parent compares the panel's own flag rather than whether it is on
        // screen. A page that is not shown therefore does not make every refresh call setVisible.
        if (panel->isVisibleTo(panel->parentWidget()) != visible)
            panel->setVisible(visible);
    }
    if (FEditComboBox) {
        const std::vector<TEditorColorItem>& items = EditorColorItems();
        // The list is rebuilt only when its count differs from the item table, which is the case
        // on the first refresh. Later refreshes only recolour the items, so the operator's
        // selection is kept.
        if (FEditComboBox->count() != int(items.size())) {
            // Filled once with the captions as written, then only recoloured.
            FEditComboBox->clear();
            for (const TEditorColorItem& item : items)
                FEditComboBox->addItem(QLatin1String(item.Caption));
            FEditComboBox->setCurrentIndex(0);
        }
        for (int i = 0; i < FEditComboBox->count(); ++i) {
            // Each item carries its colour under EditColorRole. The colour is compared first, so
            // only items whose colour changed are rewritten.
            const int color = EditorItemColor(FSettings, i);
            if (FEditComboBox->itemData(i, EditColorRole) != color)
                FEditComboBox->setItemData(i, color, EditColorRole);
        }
        // The swatch always shows the colour of the item currently selected in the list.
        FEditorDefineColor->SetColor(EditorItemColor(FSettings, FEditComboBox->currentIndex()));
    }
    if (FGCodeEditor)
        ApplyEditorSettings(*FGCodeEditor, FSettings);
}

// Opens the colour dialog at the swatch's colour and commits the choice through the rules, by
// control name. UpdateControls runs whatever the outcome, so a refused or altered value is shown
// back as stored. SettingsChanged is emitted only when the commit reports that it stored the
// value.
void TProgramSettingsFrame::ColorMouseDown(TControl& Control) {
    if (FInUpdate || FClosing || !Control.Swatch || !Control.Swatch->isEnabled())
        return;
    TColor chosen = Control.Swatch->Color();
    // FClosing is checked again after the modal dialog, since the frame may have started closing
    // while the dialog was open.
    if (!RequestColor(ZTr("Color"), chosen) || FClosing)
        return;
    const TProgramSettingCommit result =
        CommitProgramSettingColor(QLatin1String(Control.Info->Control), chosen, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}

void TProgramSettingsFrame::EditorDefineColorMouseDown() {
    // A negative index means no item is selected, so there is no colour to edit.
    if (FInUpdate || FClosing || !FEditComboBox || FEditComboBox->currentIndex() < 0)
        return;
    const int item = FEditComboBox->currentIndex();
    TColor chosen = EditorItemColor(FSettings, item);
    if (!RequestColor(ZTr("Color"), chosen) || FClosing)
        return;
    const TProgramSettingCommit result = CommitEditorItemColor(item, chosen, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}

// Each slider position is committed at once. The refresh that follows moves the slider and its
// labels to whatever the rules kept.
void TProgramSettingsFrame::TrackBarChange(TControl& Control, int Position) {
    if (FInUpdate || FClosing)
        return;
    const TProgramSettingCommit result =
        CommitProgramSettingPosition(QLatin1String(Control.Info->Control), Position, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}

// Unlike the other handlers, this one writes the wavelengths straight into the settings without a
// rule, and it always emits SettingsChanged. A sender that is neither bar returns before anything
// is touched.
void TProgramSettingsFrame::SpectraFrameChange(TSpectraFrame* Sender) {
    if (FInUpdate || FClosing || !Sender)
        return;
    if (Sender == FRVSpectraFrame) {
        FSettings.RVWavelengthMin = Sender->WavelengthMin();
        FSettings.RVWavelengthMax = Sender->WavelengthMax();
    } else if (Sender == FRZSpectraFrame) {
        FSettings.RZWavelengthMin = Sender->WavelengthMin();
        FSettings.RZWavelengthMax = Sender->WavelengthMax();
    } else {
        return;
    }
    UpdateControls();
    emit SettingsChanged();
}

// Save writes the settings to the chosen file and leaves the controls untouched. Load refreshes
// the controls and emits SettingsChanged only when LoadGCodeViewTheme reports success. The file
// dialog starts at the machine's themes path, and "zth" is given as the default suffix.
void TProgramSettingsFrame::ThemeClick(bool Save) {
    if (FInUpdate || FClosing)
        return;
    TFileNameRequest request;
    request.Save = Save;
    request.Title = ZTr(Save ? "Theme Save" : "Theme Load");
    request.Filters = {ZTr("Theme File") + QStringLiteral(" (*.zth)"),
                       ZTr("All files") + QStringLiteral(" (*)")};
    request.DefaultSuffix = QStringLiteral("zth");
    request.Start = FMachine.ThemesPath;
    QString fileName;
    if (!RequestFileName(request, fileName) || FClosing)
        return;
    if (Save) {
        SaveGCodeViewTheme(FSettings, fileName);
        return;
    }
    if (!LoadGCodeViewTheme(FSettings, fileName))
        return;
    UpdateControls();
    emit SettingsChanged();
}
