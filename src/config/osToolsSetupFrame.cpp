/*
 * Shows and edits the tool changer's slots and the spindle's tool: a grid with one column per slot
 * (its number, picture, tool number, diameter and length) and a two-column grid for the tool in
 * the spindle, both over a tool table the frame edits in place (FTools). Two models read the frame
 * for every cell and hand typed text back to its Commit methods, which emit EditStarting before a
 * change and ToolEdited for each changed row, and leave messages until the editor has closed. The
 * slot marks, the table and the spindle tool form State(), from which the actions' enabling and
 * the macro texts are derived. UpdateObjects, run on each refresh, picks up the machine state, the
 * spindle tool and changes of the table made elsewhere, found by comparing it with the clone
 * FCache.
 */
#include "osToolsSetupFrame.h"

#include "osAggButtons.h"
#include "osConfigLog.h"
#include "osDialogUtils.h"
#include "osEditorScrollBar.h"
#include "osGNUGetTextUtils.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osMachineStatus.h"
#include "osMacroCallCode.h"
#include "osNGCParameters.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osToolsLibraryRules.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Tr(const char* Text) {
    return ZTr(Text);
}

// clang-format off
const QColor kEmptySlotColor(0xC0, 0xDC, 0xC0);
const QColor kMarkedSlotColor(0x00, 0x80, 0x80);
const QColor kInactiveColor(0xD7, 0xE4, 0xF2);

// Captions go through the translation at Retranslate; STOP has none, its button shows only a
// picture. FActions is filled by Id, so this list's order does not matter.
const struct {
    TToolsSetupAction Id;
    const char* Name;
    const char* Caption;
} kActions[] = {
    {tsaClearSlot,                "ClearSlotAction",                "CLEAR\\nSLOT"},
    {tsaClearAllSlots,            "ClearAllSlotsAction",            "CLEAR ALL\\nSLOTS"},
    {tsaManualLoadUnloadPosition, "ManualLoadUnloadPositionAction", "MANUAL\\nLOAD&&UNLOAD"},
    {tsaManualRelease,            "ManualReleaseAction",            "MANUAL\\nRELEASE"},
    {tsaOpenCloseCart,            "OpenCloseCartAction",            "OPEN/CLOSE\\nCART"},
    {tsaPickPlaceTool,            "PickPlaceToolAction",            "PICK && PLACE\\nTOOL"},
    {tsaPresetTools,              "PresetToolsAction",              "PRESET\\nTOOLS"},
    {tsaStop,                     "StopAction",                     nullptr},
};
// clang-format on

// Picture 0: a holder in its slot; 1: the holder in the spindle; 2: in the spindle, from
// beyond the changer's slots.
const char* const kPictures[] = {"atc-slot-tool", "atc-spindle-tool", "atc-outside-tool"};
constexpr int kPictureSize = 96;

// An unknown name gives a transparent pixmap of the asked size rather than an empty one, so the
// cell keeps its size.
QPixmap RenderSVG(const QString& Name, int Size) {
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    const QString text = GetSVGTextByName(Name);
    if (text.isEmpty())
        return pixmap;
    QSvgRenderer renderer(text.toUtf8());
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// The picture of a slot or of the spindle tool, with the check mark of a marked slot.
QPixmap SlotPicture(int Picture, bool Marked) {
    // Keyed by picture and mark: picture 2 unmarked is key 4, picture 1 marked key 3, six keys in
    // all. Each picture is rendered once and the cache is never cleared here.
    static QHash<int, QPixmap> cache;
    const int key = Picture * 2 + (Marked ? 1 : 0);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QPixmap pixmap = RenderSVG(QLatin1String(kPictures[Picture]), kPictureSize);
    if (Marked) {
        QPainter painter(&pixmap);
        // The check mark is a third of the picture's size, inset 4 pixels from its top-left
        // corner.
        painter.drawPixmap(4, 4, RenderSVG(QStringLiteral("atc-slot-marked"), kPictureSize / 3));
    }
    cache.insert(key, pixmap);
    return pixmap;
}

// Both grids are 352 pixels high: four text rows and the picture row.
constexpr int kGridHeight = 352;
constexpr int kRowHeight = 60;
constexpr int kTitleWidth = 100;
// Between a title and its cell's edges.
constexpr int kTitleMargin = 8;

void ArrangeRows(QTableView* Grid) {
    // The picture row takes what the frame and the four text rows leave: with a 1-pixel frame, 352
    // − 2 − 240 = 110 pixels.
    const int picture = kGridHeight - 2 * Grid->frameWidth() - 4 * kRowHeight;
    Grid->setRowHeight(atrType, picture);
    for (int r : {atrSlot, atrID, atrDiameter, atrLength})
        Grid->setRowHeight(r, kRowHeight);
    Grid->setFixedHeight(kGridHeight);
}

// A grid that tells whether its editor is open.
class TATCGrid : public QTableView {
public:
    using QTableView::QTableView;
    // UpdateObjects holds back the refreshes that would repaint a cell while its editor is open.
    bool Editing() const { return state() == EditingState; }
};

// Maps a grid row to the library column logged for it; any row but the diameter's gives the length
// column.
int LibraryColumn(int Row) {
    return Row == atrDiameter ? tlcDiameter : tlcLength;
}

} // namespace

// ---------------------------------------------------------------------------

TATCSlotsModel::TATCSlotsModel(TToolsSetupFrame& Frame) : QAbstractTableModel(&Frame), FFrame(Frame) {}

int TATCSlotsModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : atrCount;
}

int TATCSlotsModel::columnCount(const QModelIndex& Parent) const {
    // One column per slot: column c shows slot c + 1.
    return Parent.isValid() ? 0 : FFrame.Slots();
}

QVariant TATCSlotsModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return {};
    // GetSlotIndex gives a negative index for an empty slot, which blanks its text rows and
    // picture.
    const int slot = Index.column() + 1;
    const TNGCTools& tools = FFrame.Tools();
    const int index = tools.GetSlotIndex(slot);
    const int row = Index.row();
    switch (Role) {
    case Qt::DisplayRole:
        switch (row) {
        case atrSlot:
            return Tr("SLOT") + QStringLiteral(" %1").arg(slot);
        case atrID:
            return index >= 0 ? QString::number(tools.GetToolID(index)) : QString();
        case atrDiameter:
            return index >= 0 ? ToolsLengthText(GetCurrentUnitsMode(), tools.GetDiameter(index)) : QString();
        case atrLength:
            return index >= 0 ? ToolsLengthText(GetCurrentUnitsMode(), tools.GetOffsetZ(index)) : QString();
        default:
            return {};
        }
    case Qt::EditRole:
        // The editor opens empty: a typed value replaces the cell's.
        return QString();
    case Qt::DecorationRole:
        if (row != atrType || index < 0)
            return {};
        // The spindle picture replaces the slot picture when the slot's tool is the one in the
        // spindle.
        return SlotPicture(tools.GetToolID(index) == FFrame.SpindleTool() ? 1 : 0, FFrame.Marked(slot));
    case Qt::BackgroundRole:
        // The mark's colour comes before the empty-slot colour; the slot and ID rows of an empty
        // slot keep the grid's background.
        if (row == atrType && FFrame.Marked(slot))
            return QBrush(kMarkedSlotColor);
        if (index < 0 && (row == atrType || row == atrDiameter || row == atrLength))
            return QBrush(kEmptySlotColor);
        return {};
    case Qt::TextAlignmentRole:
        if (row == atrDiameter || row == atrLength)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

// Only the row titles: the column header is hidden. "ID" is the same in every language.
QVariant TATCSlotsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Vertical)
        return {};
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case atrSlot:
        return Tr("SLOT");
    case atrType:
        return Tr("TYPE");
    case atrID:
        return QStringLiteral("ID");
    case atrDiameter:
        return Tr("DIAMETER");
    case atrLength:
        return Tr("LENGTH");
    default:
        return {};
    }
}

Qt::ItemFlags TATCSlotsModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // The ID row is editable even on an empty slot, so a tool number can be typed into it; the
    // picture row is selectable and the lengths editable only while the slot holds a tool.
    const bool holds = FFrame.Tools().GetSlotIndex(Index.column() + 1) >= 0;
    switch (Index.row()) {
    case atrID:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    case atrType:
        return holds ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    case atrDiameter:
    case atrLength:
        return holds ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled;
    default:
        return Qt::ItemIsEnabled;
    }
}

bool TATCSlotsModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (!Index.isValid() || Role != Qt::EditRole)
        return false;
    // Slots are 1-based: column 0 commits slot 1. True is returned for the ID and length rows even
    // when the commit refused the text; the cell repaints from the table either way.
    const int slot = Index.column() + 1;
    if (Index.row() == atrID)
        FFrame.CommitSlotTool(slot, Value.toString());
    else if (Index.row() == atrDiameter || Index.row() == atrLength)
        FFrame.CommitSlotLength(slot, Index.row(), Value.toString());
    else
        return false;
    return true;
}

void TATCSlotsModel::Repaint() {
    // With no slots there is no valid last index, so no signal is sent.
    if (columnCount() > 0)
        emit dataChanged(index(0, 0), index(atrCount - 1, columnCount() - 1));
}

// ---------------------------------------------------------------------------

TATCLoadedToolModel::TATCLoadedToolModel(TToolsSetupFrame& Frame)
    : QAbstractTableModel(&Frame), FFrame(Frame) {}

int TATCLoadedToolModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : atrCount;
}

int TATCLoadedToolModel::columnCount(const QModelIndex& Parent) const {
    // Column 0 holds the titles and column 1 the values; the top row spans both (setSpan in the
    // frame).
    return Parent.isValid() ? 0 : 2;
}

QVariant TATCLoadedToolModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return {};
    const TNGCTools& tools = FFrame.Tools();
    // A negative spindle tool reads as 0, no tool loaded; a tool number the table lacks gives
    // index -1, which blanks the value cells.
    const int spindle = std::max(FFrame.SpindleTool(), 0);
    const int index = spindle > 0 ? tools.GetToolIndex(spindle) : -1;
    const int row = Index.row();
    const bool value = Index.column() == 1;
    switch (Role) {
    case Qt::DisplayRole:
        // The top row tells three cases apart: no tool, a tool in the table, and a tool number the
        // table lacks.
        if (row == atrSlot) {
            if (spindle == 0)
                return Tr("NONE LOADED TOOL");
            return index >= 0 ? Tr("LOADED TOOL") : Tr("LOADED TOOL NOT IN LIBRARY");
        }
        if (!value) {
            // titles is read by row number, so its entries must follow the row order; the ID title
            // is not translated.
            static const char* const titles[] = {"", "TYPE", "ID", "DIAMETER", "LENGTH"};
            return row == atrID ? QStringLiteral("ID") : Tr(titles[row]);
        }
        if (row == atrID)
            return spindle == 0 ? Tr("NONE") : QString::number(spindle);
        if (index < 0)
            return QString();
        if (row == atrDiameter)
            return ToolsLengthText(GetCurrentUnitsMode(), tools.GetDiameter(index));
        if (row == atrLength)
            return ToolsLengthText(GetCurrentUnitsMode(), tools.GetOffsetZ(index));
        return {};
    case Qt::EditRole:
        return QString();
    case Qt::DecorationRole:
        if (!value || row != atrType || index < 0)
            return {};
        {
            // A tool whose slot number lies beyond the changer's slots gets the outside picture
            // (2); any other, slot 0 included, the spindle picture (1).
            const int slot = tools.GetSlotID(index);
            return SlotPicture(slot > FFrame.Slots() ? 2 : 1, false);
        }
    case Qt::BackgroundRole:
        // Value cells grey out while the grid is disabled (disconnected) and, for a tool missing
        // from the table, every value cell but the ID.
        if (value && row != atrSlot && (!FFrame.LoadedGridEnabled() || (index < 0 && row != atrID)))
            return QBrush(kInactiveColor);
        return {};
    case Qt::TextAlignmentRole:
        if (value && (row == atrDiameter || row == atrLength))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TATCLoadedToolModel::flags(const QModelIndex& Index) const {
    // The title column and a disabled grid never edit. The ID stays editable so another tool
    // number can be set; the picture and lengths need the spindle's tool to be in the table.
    if (!Index.isValid() || Index.column() != 1 || !FFrame.LoadedGridEnabled())
        return Qt::ItemIsEnabled;
    const int spindle = std::max(FFrame.SpindleTool(), 0);
    const bool inTable = spindle > 0 && FFrame.Tools().GetToolIndex(spindle) >= 0;
    switch (Index.row()) {
    case atrID:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    case atrType:
        return inTable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    case atrDiameter:
    case atrLength:
        return inTable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled;
    default:
        return Qt::ItemIsEnabled;
    }
}

bool TATCLoadedToolModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    // Only the value column commits; the title column is never given an editor by flags.
    if (!Index.isValid() || Role != Qt::EditRole || Index.column() != 1)
        return false;
    if (Index.row() == atrID)
        FFrame.CommitLoadedTool(Value.toString());
    else if (Index.row() == atrDiameter || Index.row() == atrLength)
        FFrame.CommitLoadedLength(Index.row(), Value.toString());
    else
        return false;
    return true;
}

void TATCLoadedToolModel::Repaint() {
    emit dataChanged(index(0, 0), index(atrCount - 1, 1));
}

// ---------------------------------------------------------------------------

TToolsSetupFrame::TToolsSetupFrame(IMachineControl& Control, TNGCTools& Tools, QWidget* Parent)
    : QWidget(Parent), FControl(Control), FTools(Tools), FCache(Tools.Clone()) {
    setObjectName(QStringLiteral("ToolsSetupFrame"));
    // ATCSlotCount turns the parameter's value into the slot count; without parameters FSlots
    // keeps its initial value.
    if (const TNGCParameters* parameters = Control.NGCParameters())
        FSlots = ATCSlotCount(parameters->GetValue(6060));
    // One mark per slot, all clear; Marked and ToggleMark index it by slot minus one.
    FMarked.assign(size_t(FSlots), false);
    const QString macros = Control.Status().Folders.Macros;
    const QStringList& names = ATCMacroNames();
    // names is read by position 0 to 5, one per call; each call is built once, at construction,
    // from the macros folder.
    FCalls.ManualLoadUnloadPosition = MacroG65CallCode(macros, names[0]);
    FCalls.ManualRelease = MacroG65CallCode(macros, names[1]);
    FCalls.OpenCloseCart = MacroG65CallCode(macros, names[2]);
    FCalls.PickPlaceTool = MacroG65CallCode(macros, names[3]);
    FCalls.PresetTools = MacroG65CallCode(macros, names[4]);
    FCalls.SetLoadedTool = MacroG65CallCode(macros, names[5]);

    for (const auto& a : kActions) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        const TToolsSetupAction id = a.Id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a.Id)] = action;
    }

    FSlotsTitle = new QLabel(this);
    FSlotsTitle->setObjectName(QStringLiteral("ToolsSlotsTitle"));
    FSlotsTitle->setAlignment(Qt::AlignCenter);
    auto* slotsGrid = new TATCGrid(this);
    FSlotsGrid = slotsGrid;
    FSlotsGrid->setObjectName(QStringLiteral("ToolsSlotsGrid"));
    FSlotsModel = new TATCSlotsModel(*this);
    FSlotsGrid->setModel(FSlotsModel);
    FSlotsGrid->horizontalHeader()->hide();
    FSlotsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FSlotsGrid->verticalHeader()->setFixedWidth(kTitleWidth);
    ArrangeRows(FSlotsGrid);
    FSlotsGrid->setIconSize(QSize(kPictureSize, kPictureSize));
    FSlotsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FSlotsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FSlotsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    FSlotsGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    FSlotsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSlotsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSlotsGrid->viewport()->installEventFilter(this);
    // A click on a picture cell toggles the slot's mark; ToggleMark ignores empty slots.
    connect(FSlotsGrid, &QTableView::clicked, this, [this](const QModelIndex& Index) {
        if (Index.row() == atrType)
            ToggleMark(Index.column() + 1);
    });
    connect(FSlotsGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) {
                // Ignored while the bar is hidden (all slots fit) or while the bar itself is
                // moving the grid.
                if (!Current.isValid() || FInUpdateScrollBars || !FBar->isVisible())
                    return;
                // The bar follows the grid's left column.
                FInUpdateScrollBars = true;
                // The bar counts from 1 and the grid's columns from 0: a left column of 3 sets the
                // bar to 4. The flag makes BarMoved return at once, so the grid is not scrolled
                // back.
                FBar->setValue(FSlotsGrid->columnAt(0) + 1);
                FInUpdateScrollBars = false;
            });

    FBar = new TEditorScrollBar(Qt::Horizontal, this);
    FBar->setObjectName(QStringLiteral("ToolsSlotsBar"));
    // ATCBarRange decides whether the bar shows at all; a page step of 1 moves by one slot.
    const TATCBarRange range = ATCBarRange(FSlots);
    FBar->setRange(range.Min, range.Max);
    FBar->setPageStep(1);
    FBar->setValue(1);
    FBar->setVisible(range.Visible);
    FBar->setEnabled(range.Visible);
    connect(FBar, &QScrollBar::valueChanged, this, [this](int Value) { BarMoved(Value); });

    auto* loaded = new TATCGrid(this);
    FLoadedGrid = loaded;
    FLoadedGrid->setObjectName(QStringLiteral("LoadedToolGrid"));
    FLoadedModel = new TATCLoadedToolModel(*this);
    FLoadedGrid->setModel(FLoadedModel);
    FLoadedGrid->horizontalHeader()->hide();
    FLoadedGrid->verticalHeader()->hide();
    // The top row spans both columns for the loaded tool's heading.
    FLoadedGrid->setSpan(0, 0, 1, 2);
    ArrangeRows(FLoadedGrid);
    FLoadedGrid->setIconSize(QSize(kPictureSize, kPictureSize));
    FLoadedGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FLoadedGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    FLoadedGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLoadedGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One selection colour for an unfocused grid, one for a focused grid and one for a disabled
    // grid, the last matching the inactive cells.
    const QString selection =
        QStringLiteral("QTableView { selection-background-color: #E1E3E8; selection-color: black; }"
                       "QTableView:focus { selection-background-color: #B6CAEA; }"
                       "QTableView:disabled { selection-background-color: #D7E4F2; }");
    FSlotsGrid->setStyleSheet(selection);
    FLoadedGrid->setStyleSheet(selection);

    FSpindleTitle = new QLabel(this);
    FSpindleTitle->setAlignment(Qt::AlignCenter);
    FSpindleState = new QLabel(this);
    FSpindleState->setObjectName(QStringLiteral("SpindleStateLabel"));
    FSpindleState->setTextFormat(Qt::RichText);
    FSpindleState->setWordWrap(true);
    FSpindleState->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The state's texts are black or red whatever the theme: they sit on white, as the grids'.
    SetBackgroundColor(FSpindleState, 0xFFFFFF);
    FSpindleState->setMargin(8);
    FStopTitle = new QLabel(this);
    FStopTitle->setAlignment(Qt::AlignCenter);
    FStopButton = new TAggButton(this);
    FStopButton->setObjectName(QStringLiteral("StopButton"));
    // The STOP button runs tsaStop's action, so its enabling follows UpdateActions.
    FStopButton->SetAction(Action(tsaStop));
    FStopButton->SetImageEnabledName(QStringLiteral("cnc-stop"));
    FStopButton->SetImageDisabledName(QStringLiteral("cnc-stop"));
    FStopButton->SetImageCollection(SharedSVGImages());
    FStopButton->setFixedSize(120, 120);

    auto* spindle = new QVBoxLayout;
    spindle->addWidget(FSpindleTitle);
    spindle->addWidget(FSpindleState, 1);
    auto* stop = new QVBoxLayout;
    stop->addWidget(FStopTitle);
    stop->addWidget(FStopButton, 0, Qt::AlignHCenter);
    stop->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(FLoadedGrid, 0, Qt::AlignTop);
    lower->addLayout(spindle, 1);
    lower->addLayout(stop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FSlotsTitle);
    layout->addWidget(FSlotsGrid);
    layout->addWidget(FBar);
    layout->addSpacing(16);
    layout->addLayout(lower, 1);

    UpdateConfiguration();
    // A language change retranslates and repaints the cells, whose texts are translated as they
    // are read; the destructor removes this entry.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] {
            Retranslate();
            UpdateFields();
        });
    Retranslate();
}

TToolsSetupFrame::~TToolsSetupFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

bool TToolsSetupFrame::Marked(int Slot) const {
    // Slots outside 1 to FSlots read as unmarked, so the models may ask about any column.
    return Slot >= 1 && Slot <= FSlots && FMarked[size_t(Slot - 1)];
}

void TToolsSetupFrame::ToggleMark(int Slot) {
    // Only a slot holding a tool can be marked; each change repaints the grid and recomputes the
    // actions, whose enabling depends on the marks.
    if (Slot < 1 || Slot > FSlots || FTools.GetSlotIndex(Slot) < 0)
        return;
    FMarked[size_t(Slot - 1)] = !FMarked[size_t(Slot - 1)];
    FSlotsModel->Repaint();
    UpdateActions();
}

void TToolsSetupFrame::UncheckAllSlots() {
    FMarked.assign(size_t(FSlots), false);
    FSlotsModel->Repaint();
    UpdateActions();
}

// A snapshot for the rules: the table by pointer, a copy of the marks and a negative spindle tool
// as 0.
TATCState TToolsSetupFrame::State() const {
    TATCState s;
    s.Tools = &FTools;
    s.Slots = FSlots;
    s.SpindleTool = std::max(FSpindleTool, 0);
    s.Marked = FMarked;
    return s;
}

void TToolsSetupFrame::Retranslate() {
    for (const auto& a : kActions) {
        // STOP's caption stays empty, so its button shows only its picture.
        const QString caption = a.Caption ? Tr(a.Caption) : QString();
        if (Action(a.Id)->text() != caption)
            Action(a.Id)->setText(caption);
    }
    FSlotsTitle->setText(Tr("ATC SLOTS"));
    FSpindleTitle->setText(Tr("SPINDLE STATE"));
    FStopTitle->setText(Tr("STOP COMMAND"));
    // Makes the grid read the row titles again in the new language.
    FSlotsModel->headerDataChanged(Qt::Vertical, 0, atrCount - 1);
    // Titles of another language may need another width.
    ArrangeColumns();
}

void TToolsSetupFrame::UpdateFields() {
    // Marks on slots that have lost their tool (a cleared slot, a tool moved) are dropped before
    // the repaint, so State does not carry a mark on an empty slot.
    for (int s = 1; s <= FSlots; ++s)
        if (FMarked[size_t(s - 1)] && FTools.GetSlotIndex(s) < 0)
            FMarked[size_t(s - 1)] = false;
    FSlotsModel->Repaint();
    FLoadedModel->Repaint();
}

bool TToolsSetupFrame::SlotsEditing() const {
    // Both grids are made as TATCGrid in the constructor, which this cast and LoadedEditing's rely
    // on.
    return static_cast<TATCGrid*>(FSlotsGrid)->Editing();
}

bool TToolsSetupFrame::LoadedEditing() const {
    return static_cast<TATCGrid*>(FLoadedGrid)->Editing();
}

void TToolsSetupFrame::UpdateActions() {
    const TMachineStatus& status = FControl.Status();
    // A slot counts as selected only while the slots grid has the focus, so a current cell left
    // behind after the focus moved does not count.
    const bool slotSelected = FSlotsGrid->hasFocus() && FSlotsGrid->currentIndex().isValid();
    const TATCActionsEnabled e =
        ATCActions(State(), FCalls, status.CanExecuteMacro, slotSelected, status.State);
    // enabled is indexed by action, so its entries follow TToolsSetupAction's order.
    const bool enabled[tsaCount] = {e.ClearSlot,     e.ClearAllSlots, e.ManualLoadUnloadPosition,
                                    e.ManualRelease, e.OpenCloseCart, e.PickPlaceTool,
                                    e.PresetTools,   e.Stop};
    for (int i = 0; i < tsaCount; ++i)
        if (FActions[size_t(i)]->isEnabled() != enabled[i])
            FActions[size_t(i)]->setEnabled(enabled[i]);
}

void TToolsSetupFrame::SendMacro(const std::function<QString()>& Text) {
    // OnMacroStarting runs first and can stop the macro. The text is a function so that it is
    // built only after that, from the table as it then stands; an empty text sends nothing.
    if (OnMacroStarting && !OnMacroStarting())
        return;
    // A refused command (a job runs, the compilation fails) is not reported here.
    if (const QString text = Text(); !text.isEmpty())
        FControl.ExecuteMDI(text);
}

void TToolsSetupFrame::SetLoadedTool(int ToolID) {
    // SendMacro calls the function before it returns, so capturing ToolID by reference holds.
    SendMacro([&] { return SetLoadedToolMDI(ToolID, FCalls.SetLoadedTool); });
}

void TToolsSetupFrame::ExecuteAction(TToolsSetupAction Id) {
    // The enabling is recomputed first, so an action whose button was stale does nothing.
    UpdateActions();
    if (!Action(Id)->isEnabled())
        return;
    switch (Id) {
    case tsaClearSlot: {
        // EditStarting comes before the change, so the page folds the run's changes into the table
        // before this edit lands on it.
        emit EditStarting();
        const QModelIndex current = FSlotsGrid->currentIndex();
        if (const int index = current.isValid() ? FTools.GetSlotIndex(current.column() + 1) : -1;
            index >= 0) {
            // A slot number of 0 frees the slot; the tool itself stays in the table.
            FTools.SetSlotID(index, 0);
            emit ToolEdited(index, tlcSlotID);
        }
        UpdateFields();
        break;
    }
    case tsaClearAllSlots:
        // Only Continue, the first button, clears the slots; the fields are refreshed whatever the
        // answer.
        if (ShowCustomMessage(Tr("User Confirmation Request"), Tr("Select desired option:"),
                              Tr("This operation will clear all slots !") + QStringLiteral("\\n\\n") +
                                  Tr("Are you sure you want to continue ?"),
                              QString(), {Tr("Continue"), Tr("Abort")},
                              tiQuestion) == TaskDialogFirstButtonResult) {
            emit EditStarting();
            for (int i = 0; i < FTools.Count(); ++i)
                if (FTools.GetSlotID(i) != 0) {
                    FTools.SetSlotID(i, 0);
                    emit ToolEdited(i, tlcSlotID);
                }
        }
        UpdateFields();
        break;
    case tsaManualLoadUnloadPosition:
        SendMacro([&] { return FCalls.ManualLoadUnloadPosition; });
        break;
    case tsaManualRelease:
        SendMacro([&] { return FCalls.ManualRelease; });
        break;
    case tsaOpenCloseCart:
        SendMacro([&] { return FCalls.OpenCloseCart; });
        break;
    case tsaPickPlaceTool:
        SendMacro([&] { return PickPlaceMDI(State(), FCalls.PickPlaceTool); });
        break;
    case tsaPresetTools:
        SendMacro([&] { return PresetToolsMDI(State(), FCalls.PresetTools); });
        break;
    case tsaStop:
        // STOP goes straight to the machine control, without OnMacroStarting.
        FControl.JobStop();
        break;
    default:
        break;
    }
    UpdateActions();
}

void TToolsSetupFrame::CommitSlotTool(int Slot, const QString& Text) {
    emit EditStarting();
    // The holder before the commit is taken first, since the commit can move the slot to another
    // tool; then both rows are logged, the old one only if it no longer sits in this slot.
    const int before = FTools.GetSlotIndex(Slot);
    const TATCSlotCommit commit = ATCSlotToolCommit(FTools, Slot, Text);
    if (commit.Kind == ascChanged) {
        if (before >= 0 && FTools.GetSlotID(before) != Slot)
            emit ToolEdited(before, tlcSlotID);
        if (const int now = FTools.GetSlotIndex(Slot); now >= 0)
            emit ToolEdited(now, tlcSlotID);
    }
    UpdateFields();
    // Only an out-of-bounds number or one missing from the library leaves a message.
    if (commit.Kind != ascOutOfBounds && commit.Kind != ascNotInLibrary)
        return;
    // The message opens once the cell editor has closed.
    QTimer::singleShot(0, this, [this, commit, Text, Slot] {
        // The message's answer decides whether the missing tool is made; OnRequestAddNewTool makes
        // it for this slot, and a missing handler counts as a failure. commit, Text and Slot are
        // copies, since the commit has returned by now.
        if (!ShowATCSlotMessage(commit, Text.trimmed(), Tr))
            return;
        const bool done = OnRequestAddNewTool && OnRequestAddNewTool(commit.Number, Slot);
        if (done)
            emit TableRestructured();
        else
            ShowErrorMessage(Tr("Error in tool creation"), Tr("Press OK button to continue"),
                             Tr("Found and error during new tool creation !"), QString());
        UpdateFields();
    });
}

void TToolsSetupFrame::CommitSlotLength(int Slot, int Row, const QString& Text) {
    emit EditStarting();
    // An empty slot or a refused text leaves the table unchanged and shows no message; the refresh
    // repaints the old value.
    const int index = FTools.GetSlotIndex(Slot);
    double value = 0;
    if (index >= 0 && ParseATCLength(GetCurrentUnitsMode(), Text, value)) {
        if (Row == atrDiameter)
            FTools.SetDiameter(index, value);
        else
            FTools.SetOffsetZ(index, value);
        emit ToolEdited(index, LibraryColumn(Row));
    }
    UpdateFields();
}

void TToolsSetupFrame::CommitLoadedTool(const QString& Text) {
    // No EditStarting or ToolEdited: a set-loaded result becomes the set-loaded macro through
    // SendMacro; any other result but none leaves a message after the editor has closed.
    const TATCLoadedCommit commit = ATCLoadedToolCommit(FTools, std::max(FSpindleTool, 0), Text);
    if (commit.Kind == alcSetLoaded)
        SetLoadedTool(commit.Number);
    UpdateFields();
    if (commit.Kind == alcNone || commit.Kind == alcSetLoaded)
        return;
    QTimer::singleShot(0, this, [commit, Text] { ShowATCLoadedMessage(commit, Text.trimmed(), Tr); });
}

void TToolsSetupFrame::CommitLoadedLength(int Row, const QString& Text) {
    emit EditStarting();
    // Without a spindle tool in the table there is no row to change.
    const int index = FSpindleTool > 0 ? FTools.GetToolIndex(FSpindleTool) : -1;
    double value = 0;
    if (index >= 0 && ParseATCLength(GetCurrentUnitsMode(), Text, value)) {
        if (Row == atrDiameter)
            FTools.SetDiameter(index, value);
        else
            FTools.SetOffsetZ(index, value);
        emit ToolEdited(index, LibraryColumn(Row));
    }
    UpdateFields();
}

bool TToolsSetupFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // A right-button press on the slots unmarks them all.
    if (Watched == FSlotsGrid->viewport() && Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
        UncheckAllSlots();
        // Returning true keeps the press from the grid, so it neither selects nor opens an editor.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TToolsSetupFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    ArrangeColumns();
}

// The widest row title in the current language plus its margins, and at least 100 pixels.
int TToolsSetupFrame::TitleColumnWidth() const {
    const QFontMetrics metrics(FSlotsGrid->verticalHeader()->font());
    int widest = 0;
    for (int r = 0; r < atrCount; ++r)
        widest = std::max(widest, metrics.horizontalAdvance(
                                      FSlotsModel->headerData(r, Qt::Vertical, Qt::DisplayRole).toString()));
    return std::max(kTitleWidth, widest + 2 * kTitleMargin);
}

void TToolsSetupFrame::ArrangeColumns() {
    // Ten slots visible; the titles take the rest, and at least what their words need.
    const int inner = FSlotsGrid->width() - 2 * FSlotsGrid->frameWidth();
    const int titles = TitleColumnWidth();
    // With an inner width of 1005 and titles of 100: column = 905 / 10 = 90, and the titles take
    // 1005 − 900 = 105, the rest of the division. A grid too narrow still gets columns of 20, and
    // the titles keep their own width.
    const int column = std::max((inner - titles) / 10, 20);
    FSlotsGrid->verticalHeader()->setFixedWidth(std::max(inner - 10 * column, titles));
    for (int c = 0; c < FSlots; ++c)
        FSlotsGrid->setColumnWidth(c, column);
    // The loaded grid's title column matches the slots' titles and its value column one slot, so
    // the two grids line up.
    FLoadedGrid->setColumnWidth(0, FSlotsGrid->verticalHeader()->width());
    FLoadedGrid->setColumnWidth(1, column);
    FLoadedGrid->setFixedWidth(FSlotsGrid->verticalHeader()->width() + column +
                               2 * FLoadedGrid->frameWidth());
    // With per-item scrolling the grid's scroll value is a column number, so the bar's position is
    // applied again after widths change: bar value v shows slot v at the left.
    BarMoved(FBar->value());
}

void TToolsSetupFrame::BarMoved(int Value) {
    // Ignored while the bar is being set from the grid.
    if (FInUpdateScrollBars)
        return;
    FSlotsGrid->horizontalScrollBar()->setValue(Value - 1);
}

void TToolsSetupFrame::UpdateConfiguration() {
    Retranslate();
    UpdateTheme();
    UpdateFields();
    UpdateObjects();
}

void TToolsSetupFrame::UpdateTheme() {
    const TUIStyleManager* s = UIStyleManager.get();
    if (!s) {
        // No theme: the titles still stand out from the grids.
        QFont title = font();
        title.setBold(true);
        for (QLabel* label : {FSlotsTitle, FSpindleTitle, FStopTitle})
            label->setFont(title);
        return;
    }
    // The theme's colours and fonts replace the bold default titles set when no theme exists.
    SetBackgroundColor(this, s->CNCInfoBackgroundColor);
    const QFont title = StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize, s->CNCInfoTitleFontStyle);
    for (QLabel* label : {FSlotsTitle, FSpindleTitle, FStopTitle}) {
        SetBackgroundColor(label, s->CNCInfoTitleBackgroundColor);
        SetTextColor(label, s->CNCInfoTitleFontColor);
        label->setFont(title);
    }
    // The STOP button sits on the title colour, as the titles' shapes.
    FStopButton->BeginUpdate();
    FStopButton->SetColor(s->CNCInfoBackgroundColor);
    FStopButton->SetButtonColor(s->CNCInfoTitleBackgroundColor);
    FStopButton->SetButtonDownColor(s->UIButtonDownColor);
    FStopButton->SetButtonHotColor(s->UIButtonHotColor);
    FStopButton->SetImageDisabledColor(s->UIButtonImageDisabledColor);
    FStopButton->SetImageEnabledColor(s->UIButtonImageEnabledColor);
    FStopButton->EndUpdate();
    // FBar was made as TEditorScrollBar, which this cast relies on.
    static_cast<TEditorScrollBar*>(FBar)->Style(*s);
    const QFont cells = StyleFont(s->WorkCoordinatesCellFontName, s->WorkCoordinatesCellFontSize, 0);
    for (QTableView* grid : {FSlotsGrid, FLoadedGrid}) {
        grid->setFont(cells);
        grid->verticalHeader()->setFont(cells);
    }
    // Fonts change the title widths, so the columns are arranged again.
    ArrangeColumns();
}

void TToolsSetupFrame::UpdateObjects() {
    try {
        Retranslate();
        const TMachineStatus& status = FControl.Status();
        const bool connected = status.State != smDisconnected;
        // The loaded grid is enabled and repainted only when the connection flips, not on every
        // tick.
        if (connected != FConnected) {
            FConnected = connected;
            FLoadedGrid->setEnabled(connected);
            FLoadedModel->Repaint();
        }
        // While the loaded tool's editor is open the spindle tool is not taken over, so the row
        // being typed into does not change under it.
        if (!LoadedEditing() && status.Monitor.ToolIDInUse() != FSpindleTool) {
            FSpindleTool = status.Monitor.ToolIDInUse();
            FLoadedModel->Repaint();
            FSlotsModel->Repaint();
        }
        // ReadableHtml gets the label's own background, the white set in the constructor; the text
        // is set only when it differs.
        const QString html = ReadableHtml(SpindleStateHTML(connected, status.Monitor.SpindleStatus(), Tr),
                                          FSpindleState->palette().color(QPalette::Window));
        if (FSpindleState->text() != html)
            FSpindleState->setText(html);
        // A change of the machine state repaints the fields, whose enabling and colours may depend
        // on it.
        if (status.State != FState) {
            FState = status.State;
            UpdateFields();
        }
        // Changes made to the table outside this frame show only while no editor is open; FCache
        // then takes the table, so the next tick compares against it.
        if (!SlotsEditing() && !LoadedEditing() && !FTools.IsEqualTo(*FCache)) {
            FCache->Assign(FTools);
            UpdateFields();
        }
        UpdateActions();
        // A good tick clears the failure record, so a later failure is logged again.
        FRefreshFailure.Clear();
    } catch (...) {
        // A refresh never stops the desktop's timer; a failure of every tick leaves one line.
        const QString failure = CurrentExceptionText();
        if (FRefreshFailure.Changed(failure))
            qCWarning(lcConfig).noquote() << "Tools set-up: the refresh raised:" << failure;
    }
}
