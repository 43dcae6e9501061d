#include "osProgramSettingsFrame.h"

#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsPages.h"
#include "osProgramSettingsRules.h"
#include "osProgramSettingsTable.h"
#include "osTranslate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTreeWidth = 280;
constexpr const char* kMapdHeading = "Machine Axes Positions when CNC is Disconnected - MAPD";

// Greyed controls take the button face, enabled ones the window colour.
void SetColorRole(QWidget* Widget, bool WindowColor) {
    const QColor wanted = QApplication::palette().color(WindowColor ? QPalette::Base : QPalette::Button);
    if (Widget->palette().color(QPalette::Base) == wanted)
        return;
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Base, wanted);
    Widget->setPalette(palette);
}

template <class W> void SetEnabled(W* Widget, bool Enabled) {
    if (Widget && Widget->isEnabled() != Enabled)
        Widget->setEnabled(Enabled);
}

} // namespace

TProgramSettingsFrame::TProgramSettingsFrame(TMessagesManager& Messages, TProgramSettings& Settings,
                                             QWidget* Parent)
    : QWidget(Parent), FMessagesManager(Messages), FSettings(Settings) {
    setObjectName(QStringLiteral("ProgramSettingsFrame"));
    BuildPages();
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
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

QWidget* TProgramSettingsFrame::Panel(int Number) const {
    const auto it = FPanels.find(Number);
    return it == FPanels.end() ? nullptr : it->second;
}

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
        count += FindProgramSettingByControl(QLatin1String(info.Control)) ? 1 : 0;
    FControls.reserve(count);
    for (const TProgramSettingsPageInfo& page : ProgramSettingsPageTree()) {
        QWidget* panel = BuildPanel(page.Panel, page.PanelName);
        panel->setParent(host);
        hostLayout->addWidget(panel);
        panel->setVisible(page.Panel == pspGeneral);
        FPanels[page.Panel] = panel;
    }
}

QWidget* TProgramSettingsFrame::BuildPanel(int Number, const char* Name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QLatin1String(Name));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    QTabWidget* tabs = nullptr;
    std::map<QString, std::pair<QWidget*, QGridLayout*>> containers;
    auto containerFor = [&](const TProgramSettingsControlInfo& info) -> std::pair<QWidget*, QGridLayout*> {
        const QString key = QLatin1String(info.Tab ? info.Tab : "") + QLatin1Char('|') +
                            QLatin1String(info.Group ? info.Group : "");
        if (auto it = containers.find(key); it != containers.end())
            return it->second;
        QWidget* parent = panel;
        QVBoxLayout* parentColumn = column;
        if (info.Tab) {
            if (!tabs) {
                tabs = new QTabWidget(panel);
                tabs->setObjectName(QStringLiteral("CompilerPageControl"));
                column->addWidget(tabs);
            }
            auto* sheet = new QWidget(tabs);
            sheet->setObjectName(QLatin1String(info.Tab).toString().remove(QLatin1Char(' ')) +
                                 QStringLiteral("Tab"));
            auto* sheetColumn = new QVBoxLayout(sheet);
            const int index = tabs->addTab(sheet, QString());
            const char* caption = info.Tab;
            FCaptionSetters.push_back([tabs, index, caption] { tabs->setTabText(index, ZTr(caption)); });
            if (QLatin1String(info.Tab) == QLatin1String("Coordinates")) {
                auto* heading = new QLabel(sheet);
                heading->setObjectName(QStringLiteral("MAPDLabel"));
                sheetColumn->addWidget(heading);
                FCaptionSetters.push_back([heading] { heading->setText(ZTr(kMapdHeading)); });
            }
            parent = sheet;
            parentColumn = sheetColumn;
        }
        if (info.Group) {
            auto* group = new QGroupBox(parent);
            const char* caption = info.Group;
            FCaptionSetters.push_back([group, caption] { group->setTitle(ZTr(caption)); });
            parentColumn->addWidget(group);
            parent = group;
            parentColumn = nullptr;
        }
        QWidget* holder = parent;
        if (parentColumn) {
            holder = new QWidget(parent);
            parentColumn->addWidget(holder);
        }
        auto* grid = new QGridLayout(holder);
        grid->setColumnStretch(1, 1);
        const auto entry = std::make_pair(holder, grid);
        containers[key] = entry;
        return entry;
    };
    for (const TProgramSettingsControlInfo& info : ProgramSettingsControls()) {
        if (info.Panel != Number || !FindProgramSettingByControl(QLatin1String(info.Control)))
            continue;
        auto [holder, grid] = containerFor(info);
        AddControl(info, holder, grid, grid->rowCount());
    }
    // Everything at the top; the rest of the page stays empty.
    if (tabs) {
        for (int i = 0; i < tabs->count(); ++i)
            if (auto* sheetColumn = qobject_cast<QVBoxLayout*>(tabs->widget(i)->layout()))
                sheetColumn->addStretch(1);
    }
    column->addStretch(1);
    return panel;
}

void TProgramSettingsFrame::AddControl(const TProgramSettingsControlInfo& Info, QWidget* Parent,
                                       QGridLayout* Grid, int Row) {
    const QString name = QLatin1String(Info.Control);
    const TProgramSettingDescriptor& d = *FindProgramSettingByControl(name);
    TControl control;
    control.Info = &Info;
    const char* caption = Info.Caption;
    if (d.Editing.Entry == pse_Check) {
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
        if (d.Editing.Entry == pse_List) {
            control.List = new QComboBox(Parent);
            control.List->setObjectName(name);
            Grid->addWidget(control.List, Row, 1, 1, 3);
        } else {
            control.Edit = new QLineEdit(Parent);
            control.Edit->setObjectName(name);
            Grid->addWidget(control.Edit, Row, 1);
            if (Info.Unit != psu_None) {
                control.UnitLabel = new QLabel(Parent);
                control.UnitLabel->setObjectName(ProgramSettingsUnitLabelName(name));
                Grid->addWidget(control.UnitLabel, Row, 2);
            }
            if (Info.Button) {
                control.Button = new QPushButton(QStringLiteral("..."), Parent);
                control.Button->setObjectName(QLatin1String(Info.Button));
                Grid->addWidget(control.Button, Row, 3);
            }
        }
    }
    FControls.push_back(control);
    TControl* c = &FControls.back();
    if (c->Check)
        connect(c->Check, &QCheckBox::clicked, this, [this, c](bool checked) { CheckBoxClick(*c, checked); });
    if (c->List)
        connect(c->List, &QComboBox::activated, this, [this, c](int index) { ComboBoxClick(*c, index); });
    if (c->Edit) {
        // Enter and leaving both finish the edit.
        connect(c->Edit, &QLineEdit::editingFinished, this, [this, c] { EditExit(*c); });
        connect(c->Edit, &QLineEdit::textEdited, this, [this, c] { FPendingEdit = c->Edit; });
    }
    if (c->Button)
        connect(c->Button, &QPushButton::clicked, this, [this, c] { ButtonClick(*c); });
}

TProgramSettingsFrame::TControl* TProgramSettingsFrame::FindControl(const QString& Name) {
    for (TControl& c : FControls)
        if (QLatin1String(c.Info->Control) == Name)
            return &c;
    return nullptr;
}

void TProgramSettingsFrame::UpdateControls() {
    const bool was = FInUpdate;
    FInUpdate = true;
    try {
        const TProgramSettingsDisplay display = ProgramSettingsDisplay(FSettings, FMessagesManager);
        for (TControl& c : FControls) {
            const auto it = display.constFind(QLatin1String(c.Info->Control));
            if (it == display.constEnd())
                continue;
            const TProgramSettingControlState& s = *it;
            if (c.Edit) {
                if (c.Edit->text() != s.Text)
                    c.Edit->setText(s.Text);
                c.Shown = s.Text;
                SetEnabled(c.Edit, s.Enabled);
                SetColorRole(c.Edit, s.WindowColor);
            }
            if (c.List) {
                if (c.List->currentIndex() != s.ItemIndex)
                    c.List->setCurrentIndex(s.ItemIndex);
                SetEnabled(c.List, s.Enabled);
                SetColorRole(c.List, s.WindowColor);
            }
            if (c.Check) {
                if (c.Check->isChecked() != s.Checked)
                    c.Check->setChecked(s.Checked);
                SetEnabled(c.Check, s.Enabled);
            }
            SetEnabled(c.Label, s.Enabled);
            SetEnabled(c.Button, s.Enabled);
            if (c.UnitLabel && c.UnitLabel->text() != s.UnitLabel)
                c.UnitLabel->setText(s.UnitLabel);
            for (QWidget* w : {static_cast<QWidget*>(c.Edit), static_cast<QWidget*>(c.List),
                               static_cast<QWidget*>(c.Check)})
                if (w && w->isVisibleTo(w->parentWidget()) != s.Visible)
                    w->setVisible(s.Visible);
        }
    } catch (...) {
        FInUpdate = was;
        throw;
    }
    FInUpdate = was;
}

void TProgramSettingsFrame::DoRetranslate() {
    FPanelsViewInUpdate = true;
    FPanelsView->clear();
    for (const TProgramSettingsPageInfo& page : ProgramSettingsPageTree()) {
        auto* item = new QTreeWidgetItem(FPanelsView, QStringList{ZTr(page.Caption)});
        item->setData(0, Qt::UserRole, page.Panel);
    }
    const int index = FNodeIndex >= 0 && FNodeIndex < FPanelsView->topLevelItemCount() ? FNodeIndex : 0;
    if (QTreeWidgetItem* item = FPanelsView->topLevelItem(index))
        FPanelsView->setCurrentItem(item);
    FPanelsViewInUpdate = false;
    PanelsViewChange();

    const bool was = FInUpdate;
    FInUpdate = true;
    for (TControl& c : FControls) {
        if (!c.List)
            continue;
        const int kept = c.List->currentIndex();
        c.List->clear();
        for (const TProgramSettingsListItem& item : c.Info->Items)
            c.List->addItem(ZTr(item.Text));
        c.List->setCurrentIndex(kept);
    }
    FInUpdate = was;
    RetranslateCaptions();
    UpdateControls();
}

void TProgramSettingsFrame::RetranslateCaptions() {
    for (const auto& set : FCaptionSetters)
        set();
}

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
    if (FInUpdate || FInCommit || FClosing)
        return;
    FInCommit = true;
    if (FPendingEdit == Control.Edit)
        FPendingEdit = nullptr;
    const TProgramSettingCommit result = CommitProgramSetting(QLatin1String(Control.Info->Control),
                                                              Control.Edit->text(), Control.Shown, FSettings);
    FInCommit = false;
    if (FClosing)
        return;
    UpdateControls();
    Control.Edit->selectAll();
    if (result == psc_Stored)
        emit SettingsChanged();
}

void TProgramSettingsFrame::CommitPendingEdit() {
    if (!FPendingEdit)
        return;
    for (TControl& c : FControls)
        if (c.Edit == FPendingEdit) {
            EditExit(c);
            return;
        }
}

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

void TProgramSettingsFrame::ButtonClick(TControl& Control) {
    if (FInUpdate || FClosing || !Control.Info->ButtonTitle || !Control.Edit)
        return;
    QString folder;
    if (!RequestFolder(ZTr(Control.Info->ButtonTitle), Control.Edit->text(), folder) || FClosing)
        return;
    const TProgramSettingCommit result =
        CommitProgramSetting(QLatin1String(Control.Info->Control), folder, Control.Shown, FSettings);
    UpdateControls();
    if (result == psc_Stored)
        emit SettingsChanged();
}
