/*
 * Builds the program settings editor from the control table: a fixed-width tree of pages and one
 * panel per page, only the chosen one visible. Each built control becomes a TControl in FControls.
 * Its signals lead to handlers that commit through the rules functions, then call UpdateControls,
 * which rewrites every widget from ProgramSettingsDisplay, and emit SettingsChanged when something
 * was stored. Captions are set by FCaptionSetters lambdas that run again at each retranslation.
 * FInUpdate, FInCommit and FClosing make the handlers return while widgets are being written, a
 * commit is running, or the frame is going away. Some pages carry extra parts: the connection,
 * access levels, language and description grids.
 */
#include "osProgramSettingsFrame.h"

#include "osAccessLevelManager.h"
#include "osAccessLevelView.h"
#include "osBoardSearchDialog.h"
#include "osColorSwatch.h"
#include "osConfigLog.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsDescriptions.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsRules.h"
#include "osProgramSettingsTable.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// The fixed width of the page tree on the left.
constexpr int kTreeWidth = 280;
// Between the description grids and the note below them.
constexpr int kDescriptionsNoteGap = 16;
// The source text of the heading at the top of the Coordinates tab; it is translated through ZTr.
constexpr const char* kMapdHeading = "Machine Axes Positions when CNC is Disconnected - MAPD";

// Greyed controls take the button face, enabled ones the field colour, both of the form
// (Form's palette) they are on.
void SetColorRole(QWidget* Widget, const QPalette& Form, bool WindowColor) {
    // True takes the form's Base colour and false its Button colour; only the widget's Base role
    // is changed. The early return skips setting a palette when the colour is already right, which
    // happens on most refreshes.
    const QColor wanted = Form.color(WindowColor ? QPalette::Base : QPalette::Button);
    if (Widget->palette().color(QPalette::Base) == wanted)
        return;
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Base, wanted);
    Widget->setPalette(palette);
}

// A control of the table that edits a setting or a custom text.
bool IsBuilt(const TProgramSettingsControlInfo& Info) {
    // Controls that are neither custom texts nor known settings are never built. BuildPages counts
    // with the same test, so the reserve matches the number of push_back calls.
    return Info.CustomText || FindProgramSettingByControl(QLatin1String(Info.Control));
}

// Accepts null, so optional labels and buttons can be passed as they are, and only calls
// setEnabled on a real change.
template <class W> void SetEnabled(W* Widget, bool Enabled) {
    if (Widget && Widget->isEnabled() != Enabled)
        Widget->setEnabled(Enabled);
}

// The details text of the active-connection question in ChangeIPClick; it is translated through
// ZTr.
constexpr const char* kChangeIPDetails =
    "To enter in Change CNC Board IP panel is necessary to close the active connection\\n\\nContinue: Closes "
    "active connection.\\nAbort: Stop Change CNC Board IP procedure.";
// Item data role that holds a TAccessLevelsImage value for TAccessLevelsImageDelegate.
constexpr int kGridImageRole = Qt::UserRole;
constexpr int kGridIconSize = 20;

// The features grid's two state images: open to everybody (a hollow ring) and
// editable (a filled disc).
QPixmap AccessLevelsStatePixmap(int Image, const QPalette& Palette) {
    // A 20 by 20 transparent pixmap with a 14-pixel circle inset by 3. Editable fills it with the
    // Highlight colour; any other image draws a 2-pixel ring in the Text colour.
    QPixmap pixmap(kGridIconSize, kGridIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(3, 3, kGridIconSize - 6, kGridIconSize - 6);
    if (Image == ali_Editable) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette.color(QPalette::Highlight));
    } else {
        painter.setPen(QPen(Palette.color(QPalette::Text), 2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(ring);
    return pixmap;
}

// Draws a level cell's state image centred.
// Calls back when the watched widget is resized, moved or shown.
class TResizeWatcher : public QObject {
public:
    // Parented to the watched widget, so it is deleted with it.
    TResizeWatcher(QWidget* Watched, std::function<void()> Changed)
        : QObject(Watched), FChanged(std::move(Changed)) {
        Watched->installEventFilter(this);
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Resize || Event->type() == QEvent::Move || Event->type() == QEvent::Show)
            FChanged();
        // The event is always passed on; the watcher only observes.
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FChanged;
};

class TAccessLevelsImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The normal cell is painted first, then the image on top. For example, in a 48-pixel column
    // the 20-pixel image starts 14 pixels in. Invalid data and ali_None draw nothing.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        QStyledItemDelegate::paint(Painter, Option, Index);
        const QVariant image = Index.data(kGridImageRole);
        if (!image.isValid() || image.toInt() == ali_None)
            return;
        const QPixmap pixmap = AccessLevelsStatePixmap(image.toInt(), Option.palette);
        const QRect r = Option.rect;
        Painter->drawPixmap(r.x() + (r.width() - pixmap.width()) / 2,
                            r.y() + (r.height() - pixmap.height()) / 2, pixmap);
    }
};

} // namespace

// The order matters. BuildPages creates the widgets that every later step writes to, the adapter
// list is filled, and then the retranslation sets all texts, selects the page and calls
// UpdateControls again. Without a retranslate manager, DoRetranslate runs directly.
TProgramSettingsFrame::TProgramSettingsFrame(TMessagesManager& Messages, TProgramSettings& Settings,
                                             QWidget* Parent)
    : QWidget(Parent), FMessagesManager(Messages), FSettings(Settings) {
    setObjectName(QStringLiteral("ProgramSettingsFrame"));
    BuildPages();
    UpdateNetworkAdapters();
    UpdateControls();
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, [this] { DoRetranslate(); });
        manager->Retranslate();
    } else {
        DoRetranslate();
    }
}

TProgramSettingsFrame::~TProgramSettingsFrame() {
    // The focus leaving a dying edit must neither store nor ask.
    FClosing = true;
    // Unregisters the frame so the manager no longer calls DoRetranslate on it.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

// Null for a page number that has no panel.
QWidget* TProgramSettingsFrame::Panel(int Number) const {
    const auto it = FPanels.find(Number);
    return it == FPanels.end() ? nullptr : it->second;
}

// All panels are stacked in one layout. Only General starts visible, and PanelsViewChange later
// switches which one shows.
void TProgramSettingsFrame::BuildPages() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    FPanelsView = new QTreeWidget(this);
    FPanelsView->setObjectName(QStringLiteral("PanelsView"));
    FPanelsView->setHeaderHidden(true);
    FPanelsView->setRootIsDecorated(false);
    FPanelsView->setFixedWidth(kTreeWidth);
    root->addWidget(FPanelsView);
    connect(FPanelsView, &QTreeWidget::currentItemChanged, this, [this] { PanelsViewChange(); });

    auto* host = new QWidget(this);
    host->setObjectName(QStringLiteral("PanelsArea"));
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(8, 8, 8, 8);
    root->addWidget(host, 1);
    // The controls know their place from the table; the vector never grows after this.
    size_t count = 0;
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls())
        count += IsBuilt(info) ? 1 : 0;
    FControls.reserve(count);
    for (const TProgramSettingsPageInfo& page : ProgramSettingsPageTree()) {
        QWidget* panel = BuildPanel(page.Panel, page.PanelName);
        panel->setParent(host);
        hostLayout->addWidget(panel);
        panel->setVisible(page.Panel == pspGeneral);
        FPanels[page.Panel] = panel;
    }
}

// Controls with the same tab and group share one grid and are placed in consecutive rows of it.
// The tab widget is created on the first tabbed control. A group box hosts its grid directly, and
// ungrouped controls get a plain holder widget in the tab's sheet or in the panel.
QWidget* TProgramSettingsFrame::BuildPanel(int Number, const char* Name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QLatin1String(Name));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    QTabWidget* tabs = nullptr;
    std::map<QString, std::pair<QWidget*, QGridLayout*>> containers;
    // A tab's sheet holds its groups one below the other.
    std::map<QString, std::pair<QWidget*, QVBoxLayout*>> sheets;
    // The key joins tab and group with '|', for example "Coordinates|" for a control in the
    // Coordinates tab with no group. A second control with the same key reuses the grid.
    auto containerFor = [&](const TProgramSettingsControlInfo& info) -> std::pair<QWidget*, QGridLayout*> {
        const QString key = QLatin1String(info.Tab ? info.Tab : "") + QLatin1Char('|') +
                            QLatin1String(info.Group ? info.Group : "");
        if (auto it = containers.find(key); it != containers.end())
            return it->second;
        QWidget* parent = panel;
        QVBoxLayout* parentColumn = column;
        if (info.Tab) {
            const QString tabKey = QLatin1String(info.Tab);
            if (auto it = sheets.find(tabKey); it != sheets.end()) {
                std::tie(parent, parentColumn) = it->second;
            } else {
                // Only one tab widget exists per panel, and it is added below anything already in
                // the panel's column.
                if (!tabs) {
                    tabs = new QTabWidget(panel);
                    // "CompilerPanel" holds "CompilerPageControl".
                    tabs->setObjectName(QLatin1String(Name).toString().replace(QLatin1String("Panel"),
                                                                               QLatin1String("PageControl")));
                    column->addWidget(tabs);
                }
                auto* sheet = new QWidget(tabs);
                sheet->setObjectName(QLatin1String(info.Tab).toString().remove(QLatin1Char(' ')) +
                                     QStringLiteral("Tab"));
                auto* sheetColumn = new QVBoxLayout(sheet);
                const int index = tabs->addTab(sheet, QString());
                const char* caption = info.Tab;
                // The index is captured now; the tab text is set later, each time
                // RetranslateCaptions runs.
                FCaptionSetters.push_back([tabs, index, caption] { tabs->setTabText(index, ZTr(caption)); });
                // The Coordinates sheet gets its heading before any group, so the heading stays at
                // the top.
                if (QLatin1String(info.Tab) == QLatin1String("Coordinates")) {
                    auto* heading = new QLabel(sheet);
                    heading->setObjectName(QStringLiteral("MAPDLabel"));
                    sheetColumn->addWidget(heading);
                    FCaptionSetters.push_back([heading] { heading->setText(ZTr(kMapdHeading)); });
                }
                parent = sheet;
                parentColumn = sheetColumn;
                sheets[tabKey] = {sheet, sheetColumn};
            }
        }
        if (info.Group) {
            auto* group = new QGroupBox(parent);
            const char* caption = info.Group;
            FCaptionSetters.push_back([group, caption] { group->setTitle(ZTr(caption)); });
            parentColumn->addWidget(group);
            parent = group;
            // A group box hosts the grid directly, so no holder widget is added.
            parentColumn = nullptr;
        }
        QWidget* holder = parent;
        if (parentColumn) {
            holder = new QWidget(parent);
            parentColumn->addWidget(holder);
        }
        auto* grid = new QGridLayout(holder);
        // Column 1 holds the edits and lists, so it takes the spare width.
        grid->setColumnStretch(1, 1);
        const auto entry = std::make_pair(holder, grid);
        containers[key] = entry;
        return entry;
    };
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls()) {
        if (info.Panel != Number || !IsBuilt(info))
            continue;
        auto [holder, grid] = containerFor(info);
        // Each control goes below the rows already in its grid.
        AddControl(info, holder, grid, grid->rowCount());
    }
    // Everything at the top; the rest of the page stays empty.
    if (tabs) {
        // One stretch at the end of each sheet keeps its groups at the top.
        for (int i = 0; i < tabs->count(); ++i)
            if (auto* sheetColumn = qobject_cast<QVBoxLayout*>(tabs->widget(i)->layout()))
                sheetColumn->addStretch(1);
    }
    // Extras come after the table's controls, except the Custom Alarms title, which inserts itself
    // at the top.
    BuildPanelExtras(Number, panel, column);
    // The description grids fill their page themselves.
    if (Number != pspCustomDescriptions)
        column->addStretch(1);
    return panel;
}

// Layout per row: a check box spans all four columns. Otherwise the label goes in column 0, the
// editor in column 1, the unit or After label in column 2 and the "..." button in column 3. Custom
// texts have no descriptor and are built as text edits.
void TProgramSettingsFrame::AddControl(const TProgramSettingsControlInfo& Info, QWidget* Parent,
                                       QGridLayout* Grid, int Row) {
    const QString name = QLatin1String(Info.Control);
    const TProgramSettingDescriptor* d = FindProgramSettingByControl(name);
    const TProgramSettingEntry entry = d ? d->Editing.Entry : pse_Text; // custom texts are texts
    TControl control;
    control.Info = &Info;
    const char* caption = Info.Caption;
    if (entry == pse_Check) {
        control.Check = new QCheckBox(Parent);
        control.Check->setObjectName(name);
        Grid->addWidget(control.Check, Row, 0, 1, 4);
        QCheckBox* check = control.Check;
        FCaptionSetters.push_back([check, caption] { check->setText(ZTr(caption)); });
    } else {
        control.Label = new QLabel(Parent);
        control.Label->setObjectName(ProgramSettingsLabelName(name));
        Grid->addWidget(control.Label, Row, 0);
        QLabel* label = control.Label;
        FCaptionSetters.push_back([label, caption] { label->setText(ZTr(caption)); });
        if (entry == pse_List) {
            control.List = new QComboBox(Parent);
            control.List->setObjectName(name);
            Grid->addWidget(control.List, Row, 1, 1, 3);
        } else if (entry == pse_Color) {
            control.Swatch = new TColorSwatch(Parent);
            control.Swatch->setObjectName(name);
            Grid->addWidget(control.Swatch, Row, 1, Qt::AlignLeft);
        } else if (entry == pse_TrackBar) {
            control.Slider = new QSlider(Qt::Horizontal, Parent);
            control.Slider->setObjectName(name);
            control.Slider->setRange(int(d->Editing.Min), int(d->Editing.Max));
            control.Slider->setPageStep(1);
            Grid->addWidget(control.Slider, Row, 1);
            control.UnitLabel = new QLabel(Parent);
            control.UnitLabel->setObjectName(ProgramSettingsUnitLabelName(name));
            Grid->addWidget(control.UnitLabel, Row, 2);
        } else {
            control.Edit = new QLineEdit(Parent);
            control.Edit->setObjectName(name);
            Grid->addWidget(control.Edit, Row, 1);
            if (Info.Unit != psu_None) {
                control.UnitLabel = new QLabel(Parent);
                control.UnitLabel->setObjectName(ProgramSettingsUnitLabelName(name));
                Grid->addWidget(control.UnitLabel, Row, 2);
            }
            if (Info.After) {
                control.AfterLabel = new QLabel(QString::fromLatin1(Info.After), Parent);
                control.AfterLabel->setObjectName(ProgramSettingsAfterLabelName(name));
                Grid->addWidget(control.AfterLabel, Row, 2);
            }
            if (Info.Button) {
                control.Button = new QPushButton(QStringLiteral("..."), Parent);
                control.Button->setObjectName(QLatin1String(Info.Button));
                Grid->addWidget(control.Button, Row, 3);
            }
        }
    }
    FControls.push_back(control);
    // c points into FControls and stays valid only because the vector was reserved in BuildPages.
    TControl* c = &FControls.back();
    if (c->Check)
        connect(c->Check, &QCheckBox::clicked, this, [this, c](bool checked) { CheckBoxClick(*c, checked); });
    if (c->List)
        connect(c->List, &QComboBox::activated, this, [this, c](int index) { ComboBoxClick(*c, index); });
    if (c->Edit) {
        // Enter and leaving both finish the edit.
        connect(c->Edit, &QLineEdit::editingFinished, this, [this, c] { EditExit(*c); });
        // Marks the edit as typed in, so CommitPendingEdit can commit it without waiting for focus
        // to leave.
        connect(c->Edit, &QLineEdit::textEdited, this, [this, c] { FPendingEdit = c->Edit; });
    }
    if (c->Button)
        connect(c->Button, &QPushButton::clicked, this, [this, c] { ButtonClick(*c); });
    if (c->Swatch)
        c->Swatch->OnClick = [this, c] { ColorMouseDown(*c); };
    if (c->Slider)
        connect(c->Slider, &QSlider::valueChanged, this,
                [this, c](int position) { TrackBarChange(*c, position); });
}

// Linear search by control name; null when no built control has that name.
TProgramSettingsFrame::TControl* TProgramSettingsFrame::FindControl(const QString& Name) {
    for (TControl& c : FControls)
        if (QLatin1String(c.Info->Control) == Name)
            return &c;
    return nullptr;
}

void TProgramSettingsFrame::UpdateControls() {
    // The rollback restores FInUpdate on every exit, so signals raised by setText,
    // setCurrentIndex, setChecked or setValue are ignored by the handlers.
    QScopedValueRollback<bool> update(FInUpdate, true);
    // Runs first because it may change FAccessLevelsState, which ProgramSettingsDisplay reads.
    UpdateAccessLevels();
    const TProgramSettingsDisplay display =
        ProgramSettingsDisplay(FSettings, FMessagesManager, FAccessLevelsState);
    for (TControl& c : FControls) {
        const auto it = display.constFind(QLatin1String(c.Info->Control));
        // Controls that the display does not mention keep their current contents.
        if (it == display.constEnd())
            continue;
        const TProgramSettingControlState& s = *it;
        if (c.Edit) {
            if (c.Edit->text() != s.Text)
                c.Edit->setText(s.Text);
            if (c.Info->FileFilter) {
                // A missing file reads red; it is stored all the same.
                const QColor wanted = s.Missing ? ReadableOn(QColor(Qt::red), palette().color(QPalette::Base))
                                                : palette().color(QPalette::Text);
                if (c.Edit->palette().color(QPalette::Text) != wanted) {
                    QPalette palette = c.Edit->palette();
                    palette.setColor(QPalette::Text, wanted);
                    c.Edit->setPalette(palette);
                }
            }
            // The text last shown, which the commit receives as the previous value.
            c.Shown = s.Text;
            SetEnabled(c.Edit, s.Enabled);
            SetColorRole(c.Edit, palette(), s.WindowColor);
        }
        if (c.List) {
            if (c.List->currentIndex() != s.ItemIndex)
                c.List->setCurrentIndex(s.ItemIndex);
            SetEnabled(c.List, s.Enabled);
            SetColorRole(c.List, palette(), s.WindowColor);
        }
        if (c.Check) {
            if (c.Check->isChecked() != s.Checked)
                c.Check->setChecked(s.Checked);
            SetEnabled(c.Check, s.Enabled);
        }
        if (c.Swatch) {
            c.Swatch->SetColor(s.Color);
            SetEnabled(c.Swatch, s.Enabled);
        }
        if (c.Slider) {
            if (c.Slider->value() != s.Position)
                c.Slider->setValue(s.Position);
            SetEnabled(c.Slider, s.Enabled);
        }
        SetEnabled(c.Label, s.Enabled);
        SetEnabled(c.Button, s.Enabled);
        SetEnabled(c.UnitLabel, s.Enabled);
        SetEnabled(c.AfterLabel, s.Enabled);
        if (c.UnitLabel && c.UnitLabel->text() != s.UnitLabel)
            c.UnitLabel->setText(s.UnitLabel);
        // isVisibleTo measures against the parent, so a control on a hidden page is not counted as
        // hidden.
        for (QWidget* w : {static_cast<QWidget*>(c.Edit), static_cast<QWidget*>(c.List),
                           static_cast<QWidget*>(c.Check), static_cast<QWidget*>(c.Swatch),
                           static_cast<QWidget*>(c.Label), static_cast<QWidget*>(c.AfterLabel)})
            if (w && w->isVisibleTo(w->parentWidget()) != s.Visible)
                w->setVisible(s.Visible);
    }
    const auto rv = display.constFind(QStringLiteral("RVSpectraFrame"));
    const auto rz = display.constFind(QStringLiteral("RZSpectraFrame"));
    // Either entry may be absent and is passed as null.
    UpdateGCodeView(rv == display.constEnd() ? nullptr : &*rv, rz == display.constEnd() ? nullptr : &*rz);
}

void TProgramSettingsFrame::DoRetranslate() {
    {
        // Under the guard, the current-item changes caused by clear and setCurrentItem do not
        // overwrite FNodeIndex. The remembered page is reselected, with the first page as
        // fallback.
        QScopedValueRollback<bool> tree(FPanelsViewInUpdate, true);
        FPanelsView->clear();
        for (const TProgramSettingsPageInfo& page : ProgramSettingsPageTree()) {
            auto* item = new QTreeWidgetItem(FPanelsView, QStringList{ZTr(page.Caption)});
            item->setData(0, Qt::UserRole, page.Panel);
        }
        const int index = FNodeIndex >= 0 && FNodeIndex < FPanelsView->topLevelItemCount() ? FNodeIndex : 0;
        if (QTreeWidgetItem* item = FPanelsView->topLevelItem(index))
            FPanelsView->setCurrentItem(item);
    }
    // Called after the guard ends, so the visible panel follows the reselected item.
    PanelsViewChange();

    {
        QScopedValueRollback<bool> update(FInUpdate, true);
        for (TControl& c : FControls) {
            if (!c.List)
                continue;
            // The previous index is kept and clamped to the refilled list. A list that was empty
            // keeps -1.
            const int kept = c.List->currentIndex();
            c.List->clear();
            const int translated = c.Info->TranslatedItems;
            for (const TProgramSettingsListItem& item : c.Info->Items)
                c.List->addItem(translated >= 0 && c.List->count() >= translated ? QLatin1String(item.Text)
                                                                                 : ZTr(item.Text));
            const QString name = QLatin1String(c.Info->Control);
            if (name == QLatin1String("InitialViewEdit") || name == QLatin1String("SceneAntiAliasingEdit"))
                c.List->setMaxVisibleItems(c.List->count());
            c.List->setCurrentIndex(std::min(kept, c.List->count() - 1));
        }
    }
    // Captions come first, then the description texts and language grid in the new language, and
    // last the controls, whose lists were just refilled.
    RetranslateCaptions();
    for (TCustomDescriptionsModel* model : FDescriptionModels)
        model->Refresh(); // the texts of the new language
    RefreshLanguagesGrid();
    UpdateLanguageInfo();
    UpdateControls();
}

void TProgramSettingsFrame::RetranslateCaptions() {
    for (const auto& set : FCaptionSetters)
        set();
}

// The page number is read from the item's UserRole. FNodeIndex records the user's choice only
// outside a tree rebuild.
void TProgramSettingsFrame::PanelsViewChange() {
    QTreeWidgetItem* item = FPanelsView->currentItem();
    if (!item)
        return;
    if (!FPanelsViewInUpdate)
        FNodeIndex = FPanelsView->indexOfTopLevelItem(item);
    const int number = item->data(0, Qt::UserRole).toInt();
    for (const auto& [panelNumber, panel] : FPanels)
        if (panel->isVisibleTo(this) != (panelNumber == number))
            panel->setVisible(panelNumber == number);
}

void TProgramSettingsFrame::EditExit(TControl& Control) {
    // FInCommit stops a second editingFinished raised during the commit (for example by a dialog
    // taking focus) from committing again. FClosing is checked again afterwards because the frame
    // may have started closing meanwhile.
    if (FInUpdate || FInCommit || FClosing)
        return;
    FInCommit = true;
    if (FPendingEdit == Control.Edit)
        FPendingEdit = nullptr;
    const QString name = QLatin1String(Control.Info->Control);
    const TProgramSettingCommit result =
        Control.Info->CustomText
            ? CommitProgramSettingCustomText(name, Control.Edit->text(), Control.Shown, FMessagesManager)
            : CommitProgramSetting(name, Control.Edit->text(), Control.Shown, FSettings);
    FInCommit = false;
    if (FClosing)
        return;
    UpdateControls();
    // The text is reselected after the refresh, which may have replaced it with the stored form.
    Control.Edit->selectAll();
    if (result == psc_Stored)
        emit SettingsChanged();
}

// Commits the edit last typed in, if any, as though focus had left it. EditExit clears
// FPendingEdit.
void TProgramSettingsFrame::CommitPendingEdit() {
    if (!FPendingEdit)
        return;
    for (TControl& c : FControls)
        if (c.Edit == FPendingEdit) {
            EditExit(c);
            return;
        }
}

// activated fires only on a user choice, but the guard also covers a refresh or a closing frame.
void TProgramSettingsFrame::ComboBoxClick(TControl& Control, int Index) {
    if (FInUpdate || FClosing)
        return;
    const TProgramSettingCommit result =
        CommitProgramSettingItem(QLatin1String(Control.Info->Control), Index, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}

void TProgramSettingsFrame::CheckBoxClick(TControl& Control, bool Checked) {
    if (FInUpdate || FClosing)
        return;
    const TProgramSettingCommit result =
        CommitProgramSettingCheck(QLatin1String(Control.Info->Control), Checked, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}

// Only controls with a button title and an edit open a dialog. A file filter gives a file request
// with the translated filter, for example "(*.ini *.INI)" for suffix "ini", plus all files,
// starting in the machine customize path; otherwise a folder request starts at the current text.
// FClosing is checked again after each modal dialog, and the chosen path is committed like typed
// text.
void TProgramSettingsFrame::ButtonClick(TControl& Control) {
    if (FInUpdate || FClosing || !Control.Info->ButtonTitle || !Control.Edit)
        return;
    QString folder;
    if (Control.Info->FileFilter) {
        TFileNameRequest request;
        request.Title = ZTr(Control.Info->ButtonTitle);
        const QString suffix = QLatin1String(Control.Info->FileSuffix);
        request.Filters = {ZTr(Control.Info->FileFilter) +
                               QStringLiteral(" (*.%1 *.%2)").arg(suffix, suffix.toUpper()),
                           ZTr("All files") + QStringLiteral(" (*)")};
        request.DefaultSuffix = suffix;
        request.Start = FMachine.MachineCustomizePath;
        if (!RequestFileName(request, folder) || FClosing)
            return;
    } else if (!RequestFolder(ZTr(Control.Info->ButtonTitle), Control.Edit->text(), folder) || FClosing) {
        return;
    }
    const TProgramSettingCommit result =
        CommitProgramSetting(QLatin1String(Control.Info->Control), folder, Control.Shown, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}

// ---------------------------------------------------------------------------------------
// Pages with parts that are no settings.

void TProgramSettingsFrame::BuildPanelExtras(int Number, QWidget* Panel, QVBoxLayout* Column) {
    // Each page with extras gets its own builder or note. The notes are retranslated through
    // FCaptionSetters like every other caption.
    if (Number == pspLanguage) {
        BuildLanguagePanel(Panel, Column);
    } else if (Number == pspConnection) {
        BuildConnectionExtras(Panel, Column);
    } else if (Number == pspServiceServers) {
        auto* note = new QLabel(Panel);
        note->setObjectName(QStringLiteral("APIServerNoteLabel"));
        note->setWordWrap(true);
        Column->addWidget(note);
        FCaptionSetters.push_back([note] {
            note->setText(ZTr("PS: The changes to the API Server will take effect the next time the Control "
                              "Software is started"));
        });
    } else if (Number == pspAccessLevels) {
        BuildAccessLevelsPanel(Panel, Column);
    } else if (Number == pspOverridesView) {
        auto* note = new QLabel(Panel);
        note->setObjectName(QStringLiteral("OverrideViewPSLabel"));
        note->setWordWrap(true);
        Column->addWidget(note);
        FCaptionSetters.push_back([note] {
            note->setText(ZTr("PS: Only the first 6 selected ovverrides, starting from the top of the list, "
                              "can be displayed."));
        });
    } else if (Number == pspCustomDescriptions) {
        BuildCustomDescriptionsPanel(Panel, Column);
    } else if (Number == pspGCodeView) {
        BuildGCodeViewExtras(Panel, Column);
    } else if (Number == pspCustomAlarms) {
        auto* title = new QLabel(Panel);
        title->setObjectName(QStringLiteral("CustomAlarmsTitleLabel"));
        // Inserted at index 0, so the title sits above the page's controls.
        Column->insertWidget(0, title);
        FCaptionSetters.push_back([title] {
            title->setText(ZTr("Custom Alarms && Warnings").replace(QLatin1String("&&"), QLatin1String("&")));
        });
    } else if (Number == pspDROView) {
        // Relies on BuildPanel's naming, which replaces "Panel" with "PageControl". Without such a
        // tab widget, no notes are added.
        auto* tabs = Panel->findChild<QTabWidget*>(QStringLiteral("DROViewPageControl"));
        for (int i = 0; tabs && i < tabs->count(); ++i) {
            auto* sheetColumn = qobject_cast<QVBoxLayout*>(tabs->widget(i)->layout());
            if (!sheetColumn)
                continue;
            auto* note = new QLabel(tabs->widget(i));
            note->setObjectName(QStringLiteral("DROViewNoteLabel%1").arg(i + 1));
            note->setWordWrap(true);
            // Before the sheet's closing stretch.
            sheetColumn->insertWidget(sheetColumn->count() - 1, note);
            FCaptionSetters.push_back([note] {
                // "&&" is the escaped ampersand of the caption's source text.
                note->setText(ZTr("PS: The custom fields \"Description && Units\" will use the current "
                                  "selected language.")
                                  .replace(QLatin1String("&&"), QLatin1String("&")));
            });
        }
    }
}

// Adds the Change IP row and the IPv4 adapter list with its update button below the connection
// controls.
void TProgramSettingsFrame::BuildConnectionExtras(QWidget* Panel, QVBoxLayout* Column) {
    auto* row = new QHBoxLayout;
    FChangeIPLabel = new QLabel(Panel);
    FChangeIPLabel->setObjectName(QStringLiteral("ChangeCNCBoardIPLabel"));
    FChangeIPButton = new QPushButton(Panel);
    FChangeIPButton->setObjectName(QStringLiteral("ChangeCNCBoardIPLabelButton"));
    row->addWidget(FChangeIPLabel);
    row->addWidget(FChangeIPButton);
    row->addStretch(1);
    Column->addLayout(row);
    connect(FChangeIPButton, &QPushButton::clicked, this, [this] { ChangeIPClick(); });

    auto* group = new QGroupBox(Panel);
    group->setObjectName(QStringLiteral("NetworkAdaptersGroup"));
    auto* groupColumn = new QVBoxLayout(group);
    FNetworkAdaptersView = new QTreeWidget(group);
    FNetworkAdaptersView->setObjectName(QStringLiteral("NetworkAdapters"));
    FNetworkAdaptersView->setColumnCount(3);
    FNetworkAdaptersView->setRootIsDecorated(false);
    FNetworkAdaptersView->setMinimumHeight(160);
    groupColumn->addWidget(FNetworkAdaptersView);
    auto* update = new QPushButton(group);
    update->setObjectName(QStringLiteral("UpdateListButton"));
    groupColumn->addWidget(update, 0, Qt::AlignLeft);
    Column->addWidget(group);
    // Reads the adapters again, then refreshes the controls, which may depend on them.
    connect(update, &QPushButton::clicked, this, [this] {
        if (FInUpdate || FClosing)
            return;
        UpdateNetworkAdapters();
        UpdateControls();
    });

    QLabel* label = FChangeIPLabel;
    QPushButton* button = FChangeIPButton;
    QTreeWidget* adapters = FNetworkAdaptersView;
    FCaptionSetters.push_back([label, button, group, adapters, update] {
        label->setText(ZTr("Change CNC Board IP"));
        button->setText(ZTr("Change IP"));
        group->setTitle(ZTr("  Network Adapters [ IPv4 ]  "));
        adapters->setHeaderLabels({ZTr("IP"), ZTr("Mask"), ZTr("Connection Name")});
        update->setText(ZTr("Update List"));
    });
}

// The list is kept in FNetworkAdapters even when there is no view to show it.
void TProgramSettingsFrame::UpdateNetworkAdapters() {
    FNetworkAdapters = GetLocalNetworkAdapters();
    if (!FNetworkAdaptersView)
        return;
    FNetworkAdaptersView->clear();
    for (const TNetworkAdapter& adapter : FNetworkAdapters)
        new QTreeWidgetItem(FNetworkAdaptersView, QStringList{adapter.IP, adapter.Mask, adapter.Name});
}

// A missing ConnectionState callback counts as disconnected. Only an active connection asks, and
// only the first button (Continue) goes on. A DisconnectBoard that returns false stops here.
void TProgramSettingsFrame::ChangeIPClick() {
    if (FInUpdate || FClosing)
        return;
    const TConnectionState state = FMachine.ConnectionState ? FMachine.ConnectionState() : cncs_Disconnected;
    if (state != cncs_Disconnected) {
        const int answer = ShowCustomMessage(
            ZTr("Connection already active"), ZTr("Select desired option:"),
            ZTr("Found an already active connection with a CNC Board which need to be closed."),
            ZTr(kChangeIPDetails), {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
        if (answer != TaskDialogFirstButtonResult || FClosing)
            return;
    }
    // The board lock is taken by the desktop's disconnection, as for CONNECT.
    if (FMachine.DisconnectBoard && !FMachine.DisconnectBoard())
        return;
    if (FClosing)
        return;
    // The frame hides while the modal board dialog runs. QPointer detects whether the frame was
    // deleted during exec before it is shown again.
    QPointer<TProgramSettingsFrame> self(this);
    hide();
    try {
        std::unique_ptr<QDialog> dialog;
        if (FMachine.BoardIPDialog) {
            dialog = FMachine.BoardIPDialog(window());
        } else {
            // Without a BoardIPDialog callback, a TConfiguratorView with the touch keyboard is
            // used.
            auto view = std::make_unique<TConfiguratorView>(false, window());
            view->SetTouchKeyboardVisible(true);
            dialog = std::move(view);
        }
        if (dialog) {
            dialog->setObjectName(QStringLiteral("ConfiguratorView"));
            dialog->exec();
        }
    } catch (const std::exception& e) {
        // Failures are only logged; the frame is shown and refreshed all the same.
        qCWarning(lcConfig) << "Change IP: the board IP set-up failed:" << e.what();
    }
    if (!self)
        return;
    show();
    UpdateControls();
}

// ---------------------------------------------------------------------------------------
// Access levels.

void TProgramSettingsFrame::BuildAccessLevelsPanel(QWidget* Panel, QVBoxLayout* Column) {
    // Builds the info label, the master password button, the two masked L2 and L3 password fields
    // and the features grid. Their contents come from UpdateAccessLevels.
    FAccessLevelsInfo = new QLabel(Panel);
    FAccessLevelsInfo->setObjectName(QStringLiteral("AccessLevelsInfoLabel"));
    FAccessLevelsInfo->setTextFormat(Qt::RichText);
    FAccessLevelsInfo->setWordWrap(true);
    Column->addWidget(FAccessLevelsInfo);
    FMasterPasswordButton = new QPushButton(Panel);
    FMasterPasswordButton->setObjectName(QStringLiteral("MasterPasswordButton"));
    Column->addWidget(FMasterPasswordButton, 0, Qt::AlignHCenter);
    connect(FMasterPasswordButton, &QPushButton::clicked, this, [this] { MasterPasswordButtonClick(); });

    auto* grid = new QGridLayout;
    const char* const labels[2] = {"Password L2", "Password L3"};
    for (int i = 0; i < 2; ++i) {
        FPasswordLabels[i] = new QLabel(Panel);
        FPasswordLabels[i]->setObjectName(QStringLiteral("PasswordL%1Label").arg(i + 2));
        FPasswords[i] = new QLineEdit(Panel);
        FPasswords[i]->setObjectName(QStringLiteral("PasswordL%1").arg(i + 2));
        FPasswords[i]->setEchoMode(QLineEdit::Password);
        grid->addWidget(FPasswordLabels[i], i, 0);
        grid->addWidget(FPasswords[i], i, 1);
        QLabel* label = FPasswordLabels[i];
        const char* caption = labels[i];
        FCaptionSetters.push_back([label, caption] { label->setText(ZTr(caption)); });
        QLineEdit* edit = FPasswords[i];
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { PasswordExit(edit); });
    }
    grid->setColumnStretch(2, 1);
    Column->addLayout(grid);

    FAccessLevelsGrid = new QTableWidget(Panel);
    FAccessLevelsGrid->setObjectName(QStringLiteral("AccessLevelsGrid"));
    FAccessLevelsGrid->setColumnCount(AccessLevelsGridColumns);
    FAccessLevelsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FAccessLevelsGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FAccessLevelsGrid->verticalHeader()->hide();
    FAccessLevelsGrid->horizontalHeader()->setStretchLastSection(true);
    FAccessLevelsGrid->setMinimumHeight(260);
    FAccessLevelsGrid->setItemDelegate(new TAccessLevelsImageDelegate(FAccessLevelsGrid));
    // The row count is fixed here: one row per feature of the edited manager, or none without one.
    const int count = FSettings.AccessLevelManager ? FSettings.AccessLevelManager->GetCount() : 0;
    FAccessLevelsGrid->setRowCount(count);
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < AccessLevelsGridColumns; ++column) {
            auto* item = new QTableWidgetItem;
            // The three level columns are centred and the description column is left aligned.
            item->setTextAlignment(Qt::AlignVCenter | (column < 3 ? Qt::AlignHCenter : Qt::AlignLeft));
            FAccessLevelsGrid->setItem(row, column, item);
        }
    for (int column = 0; column < 3; ++column)
        FAccessLevelsGrid->setColumnWidth(column, 48);
    Column->addWidget(FAccessLevelsGrid);
    connect(FAccessLevelsGrid, &QTableWidget::cellClicked, this,
            [this](int Row, int Column) { AccessLevelsGridClickCell(Row, Column); });
    QTableWidget* table = FAccessLevelsGrid;
    FCaptionSetters.push_back([table] {
        table->setHorizontalHeaderLabels({ZTr("L1"), ZTr("L2"), ZTr("L3"), ZTr("Function Description")});
    });
}

// Change IP is enabled only when there is a manager and feature ChangeBoardIPFeature is enabled in
// it. The page state computed here is stored back, so later clicks and the display use it.
void TProgramSettingsFrame::UpdateAccessLevels() {
    TAccessLevelManager* levels = FSettings.AccessLevelManager.get();
    if (FChangeIPButton) {
        const bool enabled = levels && levels->IsFeatureEnabled(ChangeBoardIPFeature);
        SetEnabled(FChangeIPButton, enabled);
        SetEnabled(FChangeIPLabel, enabled);
    }
    if (!levels || !FAccessLevelsInfo)
        return;
    const TAccessLevelsPageState page = AccessLevelsPageState(*levels, FAccessLevelsState);
    FAccessLevelsState = page.State;
    if (FAccessLevelsInfo->text() != page.InfoHTML)
        FAccessLevelsInfo->setText(page.InfoHTML);
    if (FMasterPasswordButton->text() != page.ButtonCaption)
        FMasterPasswordButton->setText(page.ButtonCaption);
    const QString passwords[2] = {levels->L2Password(), levels->L3Password()};
    for (int i = 0; i < 2; ++i) {
        // Masked; the text is never shown in clear nor logged.
        if (FPasswords[i]->text() != passwords[i])
            FPasswords[i]->setText(passwords[i]);
        // The shown texts are kept so that PasswordExit can tell whether the user changed
        // anything.
        FPasswordsShown[i] = passwords[i];
        SetEnabled(FPasswords[i], page.PasswordsEnabled);
        SetEnabled(FPasswordLabels[i], page.PasswordsEnabled);
        SetColorRole(FPasswords[i], palette(), page.PasswordsEnabled);
    }
    // Uses the smaller of the manager's count and the grid's fixed rows, so the grid is never
    // indexed past its rows.
    const int count = std::min(levels->GetCount(), FAccessLevelsGrid->rowCount());
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem* item = FAccessLevelsGrid->item(row, column);
            const int image = AccessLevelsGridImage(*levels, FAccessLevelsState, row + 1, column);
            // An unset role reads as 0, which equals ali_Open, hence the isValid test for the
            // first write.
            if (item->data(kGridImageRole).toInt() != image || !item->data(kGridImageRole).isValid())
                item->setData(kGridImageRole, image);
        }
        QTableWidgetItem* description = FAccessLevelsGrid->item(row, 3);
        const QString text = ZTr(levels->GetInfo(row)->Description);
        if (description->text() != text)
            description->setText(text);
    }
}

// The edit's position selects L2 or L3. The comparison ignores surrounding blanks, but the change
// check compares the manager's passwords exactly, so a change the manager did not take emits
// nothing.
void TProgramSettingsFrame::PasswordExit(QLineEdit* Edit) {
    if (FInUpdate || FInCommit || FClosing || !FSettings.AccessLevelManager)
        return;
    const int index = Edit == FPasswords[0] ? 0 : 1;
    // Passing through a field without changing it asks nothing.
    if (Edit->text().trimmed() == FPasswordsShown[index].trimmed())
        return;
    FInCommit = true;
    if (index == 0)
        FSettings.AccessLevelManager->ChangeL2Password(Edit->text());
    else
        FSettings.AccessLevelManager->ChangeL3Password(Edit->text());
    FInCommit = false;
    if (FClosing)
        return;
    const bool changed = FSettings.AccessLevelManager->L2Password() != FPasswordsShown[0] ||
                         FSettings.AccessLevelManager->L3Password() != FPasswordsShown[1];
    UpdateControls();
    Edit->selectAll();
    if (changed)
        emit SettingsChanged();
}

// The view is scoped, so it is gone before the frame updates. QPointer guards against the frame
// being deleted during exec. Only Accepted moves the state, always to unlocked.
void TProgramSettingsFrame::MasterPasswordButtonClick() {
    if (FInUpdate || FClosing || !FSettings.AccessLevelManager)
        return;
    QPointer<TProgramSettingsFrame> self(this);
    int result = QDialog::Rejected;
    {
        TAccessLevelView view(window());
        view.setObjectName(QStringLiteral("AccessLevelView"));
        view.SetAccessLevelEditMode(MasterPasswordEditMode(FAccessLevelsState));
        view.SetAccessLevelManager(FSettings.AccessLevelManager.get());
        view.SetTouchKeyboardVisible(true);
        result = view.exec();
    }
    if (!self || FClosing || result != QDialog::Accepted)
        return;
    FAccessLevelsState = StateAfterMasterPasswordOK(FAccessLevelsState);
    UpdateControls();
    // Repaints the delegate's images, which read the grid items' data.
    FAccessLevelsGrid->viewport()->update();
    emit SettingsChanged();
}

// The grid reports 0-based rows; AccessLevelsGridClick takes 1-based ones.
void TProgramSettingsFrame::AccessLevelsGridClickCell(int Row, int Column) {
    if (FInUpdate || FClosing || !FSettings.AccessLevelManager)
        return;
    if (!AccessLevelsGridClick(*FSettings.AccessLevelManager, FAccessLevelsState, Row + 1, Column))
        return;
    UpdateControls();
    FAccessLevelsGrid->viewport()->update();
    emit SettingsChanged();
}

// ---------------------------------------------------------------------------------------
// Language.

void TProgramSettingsFrame::BuildLanguagePanel(QWidget* Panel, QVBoxLayout* Column) {
    // Built once: a catalogue installed meanwhile shows in the next editor.
    FLanguageInfos = ProgramSettingsLanguages(GetInstalledTranslationLanguages());
    // One row per installed language, two columns (locale, description), read-only with single row
    // selection.
    FLanguagesGrid = new QTableWidget(Panel);
    FLanguagesGrid->setObjectName(QStringLiteral("LanguagesGrid"));
    FLanguagesGrid->setColumnCount(2);
    FLanguagesGrid->setRowCount(int(FLanguageInfos.size()));
    FLanguagesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLanguagesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLanguagesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FLanguagesGrid->setWordWrap(false);
    FLanguagesGrid->setTextElideMode(Qt::ElideRight);
    FLanguagesGrid->verticalHeader()->hide();
    FLanguagesGrid->horizontalHeader()->setStretchLastSection(true);
    FLanguagesGrid->setColumnWidth(0, 120);
    FLanguagesGrid->setMinimumHeight(200);
    for (int row = 0; row < FLanguagesGrid->rowCount(); ++row)
        for (int column = 0; column < 2; ++column)
            FLanguagesGrid->setItem(row, column, new QTableWidgetItem);
    Column->addWidget(FLanguagesGrid);
    FLanguageInfo = new QLabel(Panel);
    FLanguageInfo->setObjectName(QStringLiteral("LanguageInfo"));
    FLanguageInfo->setTextFormat(Qt::RichText);
    FLanguageInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Column->addWidget(FLanguageInfo);
    connect(FLanguagesGrid, &QTableWidget::currentCellChanged, this,
            [this](int Row) { LanguagesGridSelectCell(Row); });
    RefreshLanguagesGrid();
    UpdateLanguageInfo();
}

void TProgramSettingsFrame::RefreshLanguagesGrid() {
    if (!FLanguagesGrid)
        return;
    QScopedValueRollback<bool> grid(FLanguagesGridInUpdate, true);
    FLanguagesGrid->setHorizontalHeaderLabels({ZTr("Locale"), ZTr("Description")});
    for (size_t i = 0; i < FLanguageInfos.size(); ++i) {
        const TLanguageInfo& info = FLanguageInfos[i];
        FLanguagesGrid->item(int(i), 0)->setText(info.Locale);
        // The first row shows the translated word "default" instead of its description.
        FLanguagesGrid->item(int(i), 1)->setText(i == 0 ? ZTr("default") : info.Description);
    }
    // Selecting the current language happens under FLanguagesGridInUpdate, so it does not call
    // ChangeLanguage again.
    const int row = ProgramSettingsLanguageIndex(FLanguageInfos, GetTranslationLanguage());
    FLanguagesGrid->setCurrentCell(row, 0);
}

void TProgramSettingsFrame::UpdateLanguageInfo() {
    if (!FLanguageInfo)
        return;
    const QString html = LanguageInfoHTML(CurrentTranslationHeader());
    if (FLanguageInfo->text() != html)
        FLanguageInfo->setText(html);
}

// Changing the language may retranslate the whole frame; QPointer checks that it still exists
// before the info is updated.
void TProgramSettingsFrame::LanguagesGridSelectCell(int Row) {
    if (FLanguagesGridInUpdate || FInUpdate || FClosing || Row < 0 || Row >= int(FLanguageInfos.size()))
        return;
    const QString locale = FLanguageInfos[size_t(Row)].Locale;
    QPointer<TProgramSettingsFrame> self(this);
    // At once on the running program, not on the edited copy: CANCEL keeps it.
    if (FMachine.ChangeLanguage)
        FMachine.ChangeLanguage(locale);
    if (self)
        UpdateLanguageInfo();
}

// ---------------------------------------------------------------------------------------
// Custom descriptions.

void TProgramSettingsFrame::BuildCustomDescriptionsPanel(QWidget* Panel, QVBoxLayout* Column) {
    // 128 user inputs and outputs, 16 analog inputs and outputs. Each prefix plus the row number
    // names the stored text.
    const struct {
        const char* Tab;
        const char* Grid;
        const char* Prefix;
        int Rows;
    } grids[] = {
        {"User Inputs", "UserInputDescriptions", "UserInput", 128},
        {"User Outputs", "UserOutputDescriptions", "UserOutput", 128},
        {"Analog Inputs", "AnalogInputDescriptions", "AnalogInput", 16},
        {"Analog Outputs", "AnalogOutputDescriptions", "AnalogOutput", 16},
    };
    auto* tabs = new QTabWidget(Panel);
    tabs->setObjectName(QStringLiteral("CustomDescriptionsPageControl"));
    for (const auto& g : grids) {
        // The grid lies at the top of its sheet, as high as whole rows allow.
        auto* holder = new QWidget(tabs);
        holder->setMinimumHeight(360);
        auto* view = new QTableView(holder);
        view->setObjectName(QLatin1String(g.Grid));
        // Parented to the frame; FDescriptionModels lets DoRetranslate refresh it.
        auto* model = new TCustomDescriptionsModel(FMessagesManager, QLatin1String(g.Prefix), g.Rows, this);
        connect(model, &TCustomDescriptionsModel::TextChanged, this, [this] {
            if (!FClosing)
                emit SettingsChanged();
        });
        FDescriptionModels.push_back(model);
        view->setModel(model);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->setColumnWidth(0, 60);
        FDescriptionViews.push_back(view);
        // Resizing, moving or showing a sheet snaps the grids again.
        new TResizeWatcher(holder, [this] { SnapDescriptionGrids(); });
        const int index = tabs->addTab(holder, QString());
        const char* caption = g.Tab;
        FCaptionSetters.push_back([tabs, index, caption] { tabs->setTabText(index, ZTr(caption)); });
    }
    Column->addWidget(tabs, 1);
    auto* note = new QLabel(Panel);
    note->setObjectName(QStringLiteral("CustomDescriptionsNoteLabel"));
    Column->addWidget(note);
    FDescriptionsNote = note;
    FDescriptionsTabs = tabs;
    // The layout may place the note after the sheets: its move counts as well.
    new TResizeWatcher(note, [this] { SnapDescriptionGrids(); });
    FCaptionSetters.push_back([note] {
        note->setText(ZTr("PS: The custom descriptions will use the current selected language."));
    });
}

// Only the shown sheet is measured. The height is capped by the note: for example, a 500-pixel
// sheet at y 40 with the note at y 480 gives min(500, 480 - 16 - 40) = 424. With 30 fixed pixels
// and 23-pixel rows that gives 30 + 17 * 23 = 421.
void TProgramSettingsFrame::SnapDescriptionGrids() {
    QWidget* holder = FDescriptionsTabs ? FDescriptionsTabs->currentWidget() : nullptr;
    if (FDescriptionViews.empty() || !holder || !holder->isVisible())
        return;
    // Every sheet of the tabs has the size of the one shown; the first grid's rows and
    // header measure them all.
    QTableView* first = FDescriptionViews.front();
    int available = holder->height();
    if (FDescriptionsNote && FDescriptionsNote->isVisible()) {
        const int top = holder->mapTo(this, QPoint(0, 0)).y();
        const int noteTop = FDescriptionsNote->mapTo(this, QPoint(0, 0)).y();
        available = std::min(available, noteTop - kDescriptionsNoteGap - top);
    }
    const int fixed = 2 * first->frameWidth() + first->horizontalHeader()->sizeHint().height();
    const int height = WholeRowsGridHeight(available, fixed, first->verticalHeader()->defaultSectionSize());
    // Every grid gets the same height and is pinned to its sheet's top left.
    for (QTableView* view : FDescriptionViews)
        view->setGeometry(0, 0, view->parentWidget()->width(), height);
}

void TProgramSettingsFrame::UpdateTheme() {
    // When ApplyFormStyle reports no change, nothing is refreshed.
    if (!ApplyFormStyle(this, FPanelsView))
        return;
    // The controls' own field colours follow the form's.
    UpdateControls();
}
