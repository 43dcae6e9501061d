/*
 * Builds the folder-tree-plus-file-list browser and keeps its two Qt models in step with the disk.
 * Writing a path rebuilds the tree down to that folder, loads the folder's matching files into the
 * list, and points a filesystem watcher at it. Picking a folder in the tree, or a change on disk,
 * reloads the list. The frame moves selections itself under the FInUpdate flag so its own
 * selection handlers ignore those moves; only operator moves reach the virtual hooks and the
 * OnFileClicked/OnFileSelected callbacks. Folder children are read only when a folder is expanded,
 * via a placeholder child.
 */
#include "osFileBrowserFrame.h"

#include "osDesktopLog.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osOwnColours.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Full path of a folder item in the tree; on a top-level item it equals the shown root text.
constexpr int kPathRole = Qt::UserRole + 1;
// A folder item whose sub-folders are not read yet carries one child with this flag.
constexpr int kPlaceholderRole = Qt::UserRole + 2;

// Joins without doubling the separator: ("/", "home") gives "/home", and ("/home", "a") gives
// "/home/a".
QString JoinPath(const QString& Folder, const QString& Name) {
    return Folder.endsWith(QLatin1Char('/')) ? Folder + Name : Folder + QLatin1Char('/') + Name;
}

// The placeholder child makes the view draw an expand arrow before the folder is read;
// LoadFolderChildren swaps it for the real sub-folders.
QStandardItem* MakeFolderItem(const QString& Text, const QString& Path) {
    auto* item = new QStandardItem(Text);
    item->setEditable(false);
    item->setData(Path, kPathRole);
    auto* placeholder = new QStandardItem();
    placeholder->setData(true, kPlaceholderRole);
    item->appendRow(placeholder);
    return item;
}

QString ColorText(TColor Color) {
    return ColorToQColor(Color).name();
}

// Black or white, whichever reads better on Fill (the contrast of the eye's luminances): the
// selection's fill is the style's, and differs in lightness between the themes and the
// focus states.
QColor SelectedTextColor(const QColor& Fill) {
    // Converts a 0..1 sRGB channel to linear light before weighting.
    const auto channel = [](double V) {
        return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * channel(Fill.redF()) + 0.7152 * channel(Fill.greenF()) + 0.0722 * channel(Fill.blueF());
    // Picks the colour with the higher contrast ratio, and black on a tie. For the fallback fill
    // #c0c0c0, each channel is 0.753, which is about 0.527 linear, so luminance is 0.527. Black
    // gives 0.577/0.05 = 11.5 and white gives 1.05/0.577 = 1.82, so the text is black.
    return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

// Sorts only the timed entries and writes them back into the timed slots. For [a(t1), b(invalid),
// c(t3)] the slots are {0,2} and the sorted timed list is [c,a], giving [c, b, a]. stable_sort
// keeps the input order of names that are equal when lower-cased.
void SortOpenFileEntries(std::vector<TOpenFileEntry>& Entries) {
    std::vector<size_t> places;
    std::vector<TOpenFileEntry> timed;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Modified.isValid()) {
            places.push_back(i);
            timed.push_back(Entries[i]);
        }
    std::stable_sort(timed.begin(), timed.end(), [](const TOpenFileEntry& A, const TOpenFileEntry& B) {
        if (A.Modified != B.Modified)
            return A.Modified > B.Modified;
        return A.Name.toLower() < B.Name.toLower();
    });
    for (size_t i = 0; i < places.size(); ++i)
        Entries[places[i]] = std::move(timed[i]);
}

// "/" always comes first. Empty roots and repeats are dropped: ["", "/", "/m", "/m"] gives ["/",
// "/m"].
QStringList OpenFrameDriveRoots(const QStringList& MountedRoots) {
    QStringList roots{QStringLiteral("/")};
    for (const QString& root : MountedRoots)
        if (!root.isEmpty() && !roots.contains(root))
            roots << root;
    return roots;
}

// The panel holds the folder tree; the file list sits in its own column to the right and takes all
// the spare width.
TFileBrowserFrame::TFileBrowserFrame(QWidget* Parent)
    : QWidget(Parent), FDirectoryPanel(new QWidget(this)), FDirectoryTreeView(new QTreeView(FDirectoryPanel)),
      FFileTreeView(new QTreeView(this)), FDirectoryModel(new QStandardItemModel(this)),
      FFileModel(new QStandardItemModel(0, 3, this)), FDirectoryChangeNotify(new QFileSystemWatcher(this)) {
    FDirectoryPanel->setObjectName(QStringLiteral("DirectoryPanel"));
    FDirectoryTreeView->setObjectName(QStringLiteral("DirectoryTreeView"));
    FFileTreeView->setObjectName(QStringLiteral("FileTreeView"));
    FDirectoryChangeNotify->setObjectName(QStringLiteral("DirectoryChangeNotify"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FDirectoryPanel);
    // The list's column: a page may add a line below the list.
    FFileColumn = new QVBoxLayout();
    FFileColumn->setContentsMargins(0, 0, 0, 0);
    FFileColumn->setSpacing(0);
    FFileColumn->addWidget(FFileTreeView, 1);
    layout->addLayout(FFileColumn, 1);
    // The panel is 1px wider than the tree on its right (margins below), and that strip shows the
    // panel's grey as a border.
    FDirectoryPanel->setFixedWidth(DirectoryPanelWidth);
    auto* panel = new QHBoxLayout(FDirectoryPanel);
    // The grey border of the folder tree is the panel showing around it. The panel and both
    // lists are white, grey and silver in every theme.
    SetKeepsOwnColours(FDirectoryPanel);
    SetKeepsOwnColours(FFileTreeView);
    panel->setContentsMargins(0, 0, 1, 0);
    panel->setSpacing(0);
    panel->addWidget(FDirectoryTreeView);

    // Folder and file names are the operator's, of any length: a long one keeps its start
    // and its end.
    FDirectoryTreeView->setTextElideMode(Qt::ElideMiddle);
    FFileTreeView->setTextElideMode(Qt::ElideMiddle);
    FDirectoryModel->setColumnCount(1);
    // The tree has no selection model before setModel, so the model must be set before connecting
    // to selectionModel().
    FDirectoryTreeView->setModel(FDirectoryModel);
    FDirectoryTreeView->setUniformRowHeights(true);
    FDirectoryTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Expanding a folder reads its sub-folders; for a folder already read this is a no-op.
    connect(FDirectoryTreeView, &QTreeView::expanded, this,
            [this](const QModelIndex& Index) { LoadFolderChildren(FDirectoryModel->itemFromIndex(Index)); });
    connect(FDirectoryTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) { DirectoryCurrentChanged(Current); });

    // The three columns are name, size and date; size and date start hidden, matching the false
    // defaults of their visibility flags.
    FFileTreeView->setModel(FFileModel);
    FFileTreeView->setRootIsDecorated(false);
    FFileTreeView->setItemsExpandable(false);
    FFileTreeView->setUniformRowHeights(true);
    FFileTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFileTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    FFileTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = FFileTreeView->header();
    header->setStretchLastSection(false);
    // Only the name column stretches; size and date keep fixed widths.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, SizeColumnWidth);
    header->resizeSection(2, DateColumnWidth);
    FFileTreeView->setColumnHidden(1, true);
    FFileTreeView->setColumnHidden(2, true);
    connect(FFileTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) { FileCurrentChanged(Current); });
    connect(FFileTreeView, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& Index) { FileDoubleClicked(Index); });
    connect(FDirectoryChangeNotify, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });

    // Focus changes of either tree re-colour the selection (see eventFilter).
    FDirectoryTreeView->installEventFilter(this);
    FFileTreeView->installEventFilter(this);

    // Runs after both models exist, because Retranslate writes their header items.
    Retranslate();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    UpdateTheme();
}

TFileBrowserFrame::~TFileBrowserFrame() {
    // Unregisters the callback that captures this, so a later language change does not call into a
    // destroyed frame.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // The child views outlive this destructor's body, so the filters are removed before their
    // teardown can send focus events to eventFilter.
    FDirectoryTreeView->removeEventFilter(this);
    FFileTreeView->removeEventFilter(this);
}

void TFileBrowserFrame::Retranslate() {
    // The two leading spaces indent the left-aligned header texts.
    FDirectoryModel->setHorizontalHeaderLabels({QStringLiteral("  ") + ZTr("PATH")});
    FFileModel->setHorizontalHeaderLabels(
        {QStringLiteral("  ") + ZTr("FILE NAME"), ZTr("SIZE"), ZTr("DATE")});
    // The header items exist only after setHorizontalHeaderLabels, so this must come after it.
    for (int column : {1, 2})
        FFileModel->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
}

void TFileBrowserFrame::SetPath(const QString& Value) {
    try {
        // Empty path: drive list, empty file list, watching off, and the focus goes to the tree.
        if (Value.isEmpty()) {
            FPath.clear();
            ShowDrives();
            ClearFiles();
            Watch(QString());
            FDirectoryTreeView->setFocus();
            return;
        }
        const QFileInfo folder(Value);
        // Clears the tree under FInUpdate so that removing the current row does not trigger a
        // folder load. Watch is not called, so the previous folder stays watched.
        if (!folder.isDir()) {
            FPath.clear();
            {
                QScopedValueRollback<bool> update(FInUpdate, true);
                FDirectoryModel->removeRows(0, FDirectoryModel->rowCount());
            }
            ClearFiles();
            return;
        }
        // Normalises the path, for example "/a/b/../c/" becomes "/a/c", so later comparisons with
        // tree paths in DirectoryCurrentChanged match.
        FPath = QDir::cleanPath(folder.absoluteFilePath());
        // ShowFolderTree moves the tree's current item under FInUpdate, so the files are loaded
        // explicitly here, and then the hook chooses the selection.
        ShowFolderTree(FPath);
        LoadFiles(FPath);
        AfterFolderLoaded(true);
        FFileTreeView->setFocus();
        Watch(FPath);
    } catch (...) {
        // A failure part way leaves whatever was already built; it is logged, not rethrown.
        qCWarning(lcDesktop).noquote()
            << "File browser: browsing" << Value << "raised:" << CurrentExceptionText();
    }
}

void TFileBrowserFrame::SetFilter(const QString& Value) {
    FFilter = Value;
    // With no folder shown there is nothing to reload. This path always selects and reports the
    // first file; it does not go through AfterFolderLoaded.
    if (!FPath.isEmpty()) {
        LoadFiles(FPath);
        SelectFirstFile();
    }
}

void TFileBrowserFrame::SetFileDateVisible(bool Value) {
    FFileDateVisible = Value;
    FFileTreeView->setColumnHidden(2, !Value);
}

void TFileBrowserFrame::SetFileSizeVisible(bool Value) {
    FFileSizeVisible = Value;
    FFileTreeView->setColumnHidden(1, !Value);
}

bool TFileBrowserFrame::HasFileSelection() const {
    // Both parts are needed: a selected row whose file name was never recorded does not count.
    return FFileTreeView->selectionModel()->hasSelection() && !FFileSelected.isEmpty();
}

void TFileBrowserFrame::SetMultiSelection(bool Value) {
    FFileTreeView->setSelectionMode(Value ? QAbstractItemView::MultiSelection
                                          : QAbstractItemView::SingleSelection);
}

QStringList TFileBrowserFrame::SelectedFiles() const {
    // selectedRows lists rows in the order they were selected; sorting by row gives top-to-bottom.
    QModelIndexList rows = FFileTreeView->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    QStringList files;
    for (const QModelIndex& row : rows)
        files << FileOfRow(row.row());
    return files;
}

QString TFileBrowserFrame::WatchedFolder() const {
    // Watch keeps at most one folder, so the first entry is the only one.
    const QStringList folders = FDirectoryChangeNotify->directories();
    return folders.isEmpty() ? QString() : folders.first();
}

QStringList TFileBrowserFrame::FileNames() const {
    QStringList names;
    for (int row = 0; row < FFileModel->rowCount(); ++row)
        names << FFileModel->item(row, 0)->text();
    return names;
}

QStringList TFileBrowserFrame::DirectoryRoots() const {
    QStringList roots;
    for (int row = 0; row < FDirectoryModel->rowCount(); ++row)
        roots << FDirectoryModel->item(row)->data(kPathRole).toString();
    return roots;
}

void TFileBrowserFrame::ShowDrives() {
    // FInUpdate stays set for the whole rebuild, so making the first root current does not load
    // any files.
    QScopedValueRollback<bool> update(FInUpdate, true);
    FDirectoryModel->removeRows(0, FDirectoryModel->rowCount());
    QStringList mounted;
    // Only volumes that are valid and ready are offered.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            mounted << volume.rootPath();
    for (const QString& root : OpenFrameDriveRoots(mounted))
        FDirectoryModel->appendRow(MakeFolderItem(root, root));
    if (FDirectoryModel->rowCount() > 0)
        FDirectoryTreeView->setCurrentIndex(FDirectoryModel->index(0, 0));
}

void TFileBrowserFrame::ShowFolderTree(const QString& Folder) {
    QScopedValueRollback<bool> update(FInUpdate, true);
    FDirectoryModel->removeRows(0, FDirectoryModel->rowCount());
    // Falls back to "/" when the folder is not under its reported mount root.
    QString root = QStorageInfo(Folder).rootPath();
    if (root.isEmpty() || !Folder.startsWith(root))
        root = QStringLiteral("/");
    QStandardItem* item = MakeFolderItem(root, root);
    FDirectoryModel->appendRow(item);
    // Open the tree from the drive down to the folder, one level at a time.
    const QStringList parts = Folder.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        LoadFolderChildren(item);
        FDirectoryTreeView->expand(item->index());
        QStandardItem* next = nullptr;
        // The match is case-sensitive on the shown text.
        for (int row = 0; row < item->rowCount() && !next; ++row)
            if (item->child(row)->text() == part)
                next = item->child(row);
        // Folders the listing skipped, such as hidden ones, are added on demand. If the part is no
        // folder, the walk stops at the deepest folder found.
        if (!next)
            next = AddHiddenFolderItem(item, part);
        if (!next)
            break;
        item = next;
    }
    // Still under FInUpdate, so selecting the target does not reload the files SetPath loads
    // itself.
    FDirectoryTreeView->setCurrentIndex(item->index());
    FDirectoryTreeView->scrollTo(item->index());
}

void TFileBrowserFrame::LoadFolderChildren(QStandardItem* Item) {
    // Acts only while the sole child is the placeholder, so repeated calls and re-expansion are
    // no-ops. A folder with no sub-folders ends with no children and loses its arrow.
    if (!Item || Item->rowCount() != 1 || !Item->child(0)->data(kPlaceholderRole).toBool())
        return;
    // QScopedValueRollback restores the earlier value, so this nests inside ShowFolderTree's own
    // update without clearing it early.
    QScopedValueRollback<bool> update(FInUpdate, true);
    Item->removeRow(0);
    const QString folder = Item->data(kPathRole).toString();
    const QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        Item->appendRow(MakeFolderItem(name, JoinPath(folder, name)));
}

QStandardItem* TFileBrowserFrame::AddHiddenFolderItem(QStandardItem* Parent, const QString& Name) {
    // The tree lists no hidden folder, but one on the way to the shown folder must be
    // there: the tree ends at the folder whose files the list shows.
    const QString path = JoinPath(Parent->data(kPathRole).toString(), Name);
    if (!QFileInfo(path).isDir())
        return nullptr;
    int row = 0;
    // Inserts at the case-insensitive position among the siblings: in ["bin","tmp"], ".cache" goes
    // to row 0 because '.' sorts before 'b'.
    while (row < Parent->rowCount() && Parent->child(row)->text().compare(Name, Qt::CaseInsensitive) < 0)
        ++row;
    QStandardItem* item = MakeFolderItem(Name, path);
    Parent->insertRow(row, item);
    return item;
}

void TFileBrowserFrame::LoadFiles(const QString& Folder) {
    ClearFiles();
    // An empty filter gives no masks, and QDir then matches every file. Hidden files are listed
    // too.
    const QStringList masks = FFilter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QFileInfoList files =
        QDir(Folder).entryInfoList(masks, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    std::vector<TOpenFileEntry> entries;
    entries.reserve(files.size());
    for (const QFileInfo& file : files)
        entries.push_back({file.fileName(), file.lastModified()});
    SortOpenFileEntries(entries);
    QScopedValueRollback<bool> update(FInUpdate, true);
    for (const TOpenFileEntry& entry : entries) {
        const QFileInfo info(JoinPath(Folder, entry.Name));
        auto* name = new QStandardItem(entry.Name);
        // Size and date come from a fresh QFileInfo per row; a file that could not be read shows
        // an empty date.
        auto* size = new QStandardItem(QString::number(info.size()));
        auto* date = new QStandardItem(entry.Modified.isValid()
                                           ? entry.Modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                           : QString());
        size->setTextAlignment(Qt::AlignCenter);
        date->setTextAlignment(Qt::AlignCenter);
        FFileModel->appendRow({name, size, date});
    }
}

void TFileBrowserFrame::ClearFiles() {
    QScopedValueRollback<bool> update(FInUpdate, true);
    FFileModel->removeRows(0, FFileModel->rowCount());
}

bool TFileBrowserFrame::SelectFirstRow() {
    if (FFileModel->rowCount() == 0)
        return false;
    SelectRow(0);
    return true;
}

// Runs under FInUpdate, so FileCurrentChanged stays quiet; callers report the file themselves.
void TFileBrowserFrame::SelectRow(int Row) {
    QScopedValueRollback<bool> update(FInUpdate, true);
    // Choosing several files starts from none: the row is only made current.
    if (FFileTreeView->selectionMode() == QAbstractItemView::MultiSelection)
        FFileTreeView->selectionModel()->setCurrentIndex(FFileModel->index(Row, 0),
                                                         QItemSelectionModel::NoUpdate);
    else
        FFileTreeView->setCurrentIndex(FFileModel->index(Row, 0));
}

bool TFileBrowserFrame::SelectFirstFile() {
    if (!SelectFirstRow())
        return false;
    // Records the first file and reports it as tapped, once, via OnFileClicked.
    FFileSelected = FileOfRow(0);
    if (OnFileClicked)
        OnFileClicked(this, FFileSelected);
    return true;
}

// The default ignores Browsed and treats a browse and a tree pick the same.
void TFileBrowserFrame::AfterFolderLoaded(bool) {
    SelectFirstFile();
}

void TFileBrowserFrame::FileRowChosen(int Row) {
    // -1 returns early and leaves FFileSelected as it was; HasFileSelection then depends on the
    // view's selection.
    if (Row < 0)
        return;
    FFileSelected = FileOfRow(Row);
    if (OnFileClicked)
        OnFileClicked(this, FFileSelected);
}

// Reads the first root's sub-folders if needed; the first child is the lowest name ignoring case.
QString TFileBrowserFrame::FirstFolderBelowFirstRoot() {
    QStandardItem* root = FDirectoryModel->item(0);
    if (!root)
        return QString();
    LoadFolderChildren(root);
    QStandardItem* first = root->rowCount() > 0 ? root->child(0) : nullptr;
    // Returns empty if the first child is still the placeholder.
    return first && !first->data(kPlaceholderRole).toBool() ? first->data(kPathRole).toString() : QString();
}

void TFileBrowserFrame::AddBelowFileList(QWidget* Widget) {
    // Added after the list with no stretch, so the list keeps the rest of the height.
    FFileColumn->addWidget(Widget);
}

int TFileBrowserFrame::FileRowCount() const {
    return FFileModel->rowCount();
}

void TFileBrowserFrame::Watch(const QString& Folder) {
    // Drops every watched folder before adding the new one, so at most one folder is watched; an
    // empty Folder leaves watching off.
    const QStringList watched = FDirectoryChangeNotify->directories();
    if (!watched.isEmpty())
        FDirectoryChangeNotify->removePaths(watched);
    if (!Folder.isEmpty())
        FDirectoryChangeNotify->addPath(Folder);
}

void TFileBrowserFrame::DirectoryCurrentChanged(const QModelIndex& Current) {
    // Ignores the frame's own selection moves and moves to no item.
    if (FInUpdate || !Current.isValid())
        return;
    try {
        const QString folder = Current.data(kPathRole).toString();
        if (folder.isEmpty())
            return;
        // Picking the current folder again reloads nothing but still renews the watch.
        if (folder != FPath) {
            FPath = folder;
            LoadFiles(FPath);
            AfterFolderLoaded(false);
        }
        Watch(FPath);
    } catch (...) {
        // A folder that cannot be read shows what could be read.
        qCWarning(lcDesktop).noquote()
            << "File browser: reading" << FPath << "raised:" << CurrentExceptionText();
    }
}

void TFileBrowserFrame::FileCurrentChanged(const QModelIndex& Current) {
    if (FInUpdate)
        return;
    // An invalid index becomes -1, "no file".
    FileRowChosen(Current.isValid() ? Current.row() : -1);
}

void TFileBrowserFrame::FileDoubleClicked(const QModelIndex& Index) {
    if (!Index.isValid())
        return;
    FFileSelected = FileOfRow(Index.row());
    // FileOfRow gives an empty name when no folder is shown, so blank names never reach
    // OnFileSelected.
    if (!FFileSelected.trimmed().isEmpty() && OnFileSelected)
        OnFileSelected(this, FFileSelected);
}

void TFileBrowserFrame::FolderChanged() {
    if (FPath.isEmpty())
        return;
    // Rebuilding the list drops the rows and with them the list's selection; nothing is reselected
    // here.
    LoadFiles(FPath);
    // A removed folder stops being watched by the watcher itself; keep following it when
    // it comes back under the same name is not attempted.
    if (FDirectoryChangeNotify->directories().isEmpty() && QFileInfo(FPath).isDir())
        FDirectoryChangeNotify->addPath(FPath);
}

QString TFileBrowserFrame::FileOfRow(int Row) const {
    const QStandardItem* item = FFileModel->item(Row, 0);
    // Out-of-range rows have no item and give an empty name, as does an empty FPath.
    return item && !FPath.isEmpty() ? JoinPath(FPath, item->text()) : QString();
}

void TFileBrowserFrame::UpdateConfiguration() {
    // UpdateObjects does nothing in this class.
    UpdateTheme();
    UpdateObjects();
}

void TFileBrowserFrame::UpdateTheme() {
    FDirectoryPanel->setAutoFillBackground(true);
    QPalette pal = FDirectoryPanel->palette();
    // Fixed mid grey in every theme; it shows as the tree's 1px right border.
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    FDirectoryPanel->setPalette(pal);
    for (QTreeView* tree : {FDirectoryTreeView, FFileTreeView}) {
        // Matches the 30px header height in the style sheet.
        tree->header()->setFixedHeight(30);
        tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    UpdateSelectionColors();
}

void TFileBrowserFrame::UpdateSelectionColors() {
    const TUIStyleManager* s = UIStyleManager.get();
    for (QTreeView* tree : {FDirectoryTreeView, FFileTreeView}) {
        // The fill follows each tree's own focus; without a style manager it falls back to silver,
        // which gets black text.
        const QString fill = s ? ColorText(tree->hasFocus() ? s->FieldSelectedFocusedFillColor
                                                            : s->FieldSelectedUnfocusedFillColor)
                               : QStringLiteral("#c0c0c0");
        const QString text = SelectedTextColor(QColor(fill)).name();
        // clang-format off
        tree->setStyleSheet(QStringLiteral(
            "QTreeView { background: white; color: black; border: none; font-family: \"KlarText Mono\"; font-size: 17pt; }"
            "QTreeView::item { height: 27px; }"
            "QTreeView::item:selected { background: %1; border: 1px solid %1; color: %2; }"
            "QHeaderView::section { background: silver; color: black; border: none; height: 30px;"
            " font-family: \"Roboto Condensed\"; font-size: 12pt; font-weight: bold; }").arg(fill, text));
        // clang-format on
    }
}

bool TFileBrowserFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // Re-colours on every focus change of either tree; the event is then passed on unchanged.
    if ((Watched == FDirectoryTreeView || Watched == FFileTreeView) &&
        (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut))
        UpdateSelectionColors();
    return QWidget::eventFilter(Watched, Event);
}
