/*
 * Builds and runs the modal recent-files window: a list of the control's recent entries shown by
 * file name, a label with the selected entry's full path, and OK, Delete and Cancel buttons driven
 * by actions. FillList is the one place the rows are built: it has the control purge entries whose
 * file is gone, lists the rest and reselects a row, and then UpdatePath and UpdateActions bring
 * the path and the buttons in line with the current row. After each FillList, row i of the list
 * names item i of the control's list, and the OK, Delete and path code relies on that.
 * ChooseRecentFile wraps construction, ShowModal and a last check that the chosen file still
 * exists.
 */
#include "osMRUFilesView.h"

#include "osFontStandIns.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osMRUManager.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// Layout in pixels; the constructor stacks the button row, the path frame and its caption upward
// from the window's bottom edge with these, and the list takes what is left above.
constexpr int kMargin = 12;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 60;
constexpr int kPathHeight = 30;
constexpr int kPathLabelHeight = 22;

// Rows in the list's own colours; the selected one filled with the style's selection
// colour and written in black, the text from the row's top-left corner.
class TMRURowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the row itself rather than through the base class. The selection fill comes from the
    // style manager when one exists, else from the palette's Highlight.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // Saved and restored so the pen and font set here do not leak into the next row drawn with
        // the same painter.
        Painter->save();
        const bool selected = Option.state & QStyle::State_Selected;
        if (selected) {
            const QColor fill = UIStyleManager ? ColorToQColor(UIStyleManager->FieldSelectedFocusedFillColor)
                                               : Option.palette.color(QPalette::Highlight);
            Painter->fillRect(Option.rect, fill);
            Painter->setPen(Qt::black);
        } else {
            Painter->fillRect(Option.rect, Option.palette.color(QPalette::Base));
            Painter->setPen(Option.palette.color(QPalette::Text));
        }
        Painter->setFont(Option.font);
        Painter->drawText(Option.rect, Qt::AlignLeft | Qt::AlignTop, Index.data(Qt::DisplayRole).toString());
        if (Option.state & QStyle::State_HasFocus) {
            Painter->setPen(
                QPen(selected ? Qt::black : Option.palette.color(QPalette::Text), 1, Qt::DotLine));
            // A one-pixel pen's rectangle covers one pixel more than its width and height, so
            // without the shrink its right and bottom edges would fall outside the row.
            Painter->drawRect(Option.rect.adjusted(0, 0, -1, -1));
        }
        Painter->restore();
    }

    // Every row gets RowHeight, which FillList sets from the list's font; with uniform item sizes
    // the view can take this hint for all rows.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight};
    }

    // Only the starting value; FillList replaces it with the measured font height before any row
    // is added.
    int RowHeight = 20;
};

// The button takes its text and enabled state from the action, so UpdateActions governs the
// buttons through the actions alone.
QToolButton* MakeButton(QAction* Action, const QString& Name, QWidget* Parent) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setDefaultAction(Action);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// The title bar is kept but without system buttons, so the window closes only through its own
// buttons, a double-click, or a reject.
TMRUFilesView::TMRUFilesView(IMachineControl& Control, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FControl(Control) {
    setObjectName(QStringLiteral("MRUFilesView"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);

    // With a 409-pixel client height: buttons at 337, path frame at 295, its caption at 271, and
    // the list from 12 with height 271 - 24 = 247, ending 12 pixels above the caption.
    const int buttonsTop = ClientHeight - kMargin - kButtonHeight;
    const int pathTop = buttonsTop - kMargin - kPathHeight;
    const int pathLabelTop = pathTop - kPathLabelHeight - 2;

    FMRUListBox = new QListWidget(this);
    FMRUListBox->setObjectName(QStringLiteral("MRUListBox"));
    FMRUListBox->setGeometry(kMargin, kMargin, ClientWidth - 2 * kMargin, pathLabelTop - 2 * kMargin);
    FMRUListBox->setUniformItemSizes(true);
    FMRUListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FMRUListBox->setItemDelegate(new TMRURowDelegate(FMRUListBox));
    // FillList blocks this signal while it rebuilds, which is why it calls UpdatePath and
    // UpdateActions itself.
    connect(FMRUListBox, &QListWidget::currentRowChanged, this, [this] {
        UpdatePath();
        UpdateActions();
    });
    connect(FMRUListBox, &QListWidget::itemDoubleClicked, this, [this] { OKExecute(); });

    FFullPathLabel = new QLabel(QStringLiteral("SELECTED FILE FULL PATH"), this);
    FFullPathLabel->setObjectName(QStringLiteral("FullPathLabel"));
    FFullPathLabel->setGeometry(kMargin, pathLabelTop, ClientWidth - 2 * kMargin, kPathLabelHeight);
    // The one-line path in its grey frame.
    FFullPath = new QLabel(QStringLiteral(" "), this);
    FFullPath->setObjectName(QStringLiteral("FullPath"));
    FFullPath->setGeometry(kMargin, pathTop, ClientWidth - 2 * kMargin, kPathHeight);
    // Plain text, so a path holding characters such as < or & shows as written instead of being
    // read as markup.
    FFullPath->setTextFormat(Qt::PlainText);

    FOKAction = new QAction(QStringLiteral("OK"), this);
    FOKAction->setObjectName(QStringLiteral("OKAction"));
    connect(FOKAction, &QAction::triggered, this, [this] { OKExecute(); });
    FDeleteAction = new QAction(QStringLiteral("DELETE"), this);
    FDeleteAction->setObjectName(QStringLiteral("DeleteAction"));
    connect(FDeleteAction, &QAction::triggered, this, [this] { DeleteExecute(); });
    FCancelAction = new QAction(QStringLiteral("CANCEL"), this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    connect(FCancelAction, &QAction::triggered, this, [this] { done(QDialog::Rejected); });

    FDeleteButton = MakeButton(FDeleteAction, QStringLiteral("DeleteButton"), this);
    FDeleteButton->move(kMargin, buttonsTop);
    FCancelButton = MakeButton(FCancelAction, QStringLiteral("CancelButton"), this);
    SetClosesWindow(FCancelButton);
    FCancelButton->move(ClientWidth - kMargin - kButtonWidth, buttonsTop);
    FOKButton = MakeButton(FOKAction, QStringLiteral("OKButton"), this);
    // OK sits left of Cancel: Cancel at 974 - 12 - 150 = 812, OK at 812 - 12 - 150 = 650.
    FOKButton->move(FCancelButton->x() - kMargin - kButtonWidth, buttonsTop);

    // The touch dialogs' colours of the theme in use when it shows; the path's frame grey in
    // every theme (its style sheet names the text's colour too: the window's would not reach it).
    KeepWindowStyle(this, [this](const TUIStyleManager&) {
        FFullPath->setStyleSheet(QStringLiteral("QLabel { border: 1px solid gray; color: %1; }")
                                     .arg(palette().color(QPalette::WindowText).name()));
    });
    // A modal window sees no language change while open: translated once.
    TranslateComponent(this);
    setWindowTitle(QStringLiteral("  ") + ZTr("LAST OPENED FILES"));

    // The font is set before FillList because FillList measures the row height from the list's
    // current font.
    QFont font = MonospacedFace(QStringLiteral("Klartext Mono"));
    font.setPointSize(17);
    FMRUListBox->setFont(font);
    FillList(0);
}

TMRUFilesView::~TMRUFilesView() = default;

// The delegate lookup is guarded, so the row height stays at its previous value if another
// delegate has been installed.
void TMRUFilesView::FillList(int Select) {
    // Fixed rows: the font's height in pixels and a little air.
    if (auto* delegate = dynamic_cast<TMRURowDelegate*>(FMRUListBox->itemDelegate()))
        delegate->RowHeight = QFontMetrics(FMRUListBox->font()).height() + 4;
    // Without the blocker, clear and setCurrentRow would each fire currentRowChanged in turn; it
    // releases at the end of the method.
    const QSignalBlocker block(FMRUListBox);
    FMRUListBox->clear();
    // Files that are gone leave the list itself, not only the window.
    FControl.ValidateRecentFiles();
    // Rows are numbered from 1 and show only the file name, for example " 3: part.nc"; the full
    // path appears in the label below.
    if (const TMRUManager* recent = FControl.MRUManager())
        for (int i = 0; i < recent->Count(); ++i)
            FMRUListBox->addItem(
                QStringLiteral(" %1: %2").arg(i + 1).arg(QFileInfo(recent->Items(i)).fileName()));
    // An empty list selects no row, which leaves OK and Delete disabled. Otherwise Select is
    // clamped: with three rows, 5 selects row 2 and -1 selects row 0.
    if (FMRUListBox->count() == 0)
        setResult(QDialog::Rejected);
    else
        FMRUListBox->setCurrentRow(qBound(0, Select, FMRUListBox->count() - 1));
    UpdatePath();
    UpdateActions();
}

// Reads the path from the control by row index; with no valid row only the leading space remains.
void TMRUFilesView::UpdatePath() {
    const int row = FMRUListBox->currentRow();
    const TMRUManager* recent = FControl.MRUManager();
    const bool valid = recent && row >= 0 && row < recent->Count();
    FFullPath->setText(QStringLiteral(" ") + (valid ? recent->Items(row) : QString()));
}

// OK and Delete need a current row; Cancel is always available.
void TMRUFilesView::UpdateActions() {
    const bool selected = FMRUListBox->currentRow() >= 0;
    FOKAction->setEnabled(selected);
    FDeleteAction->setEnabled(selected);
    FCancelAction->setEnabled(true);
}

// Checks the row against the control's count, so a double-click or OK with no usable row does
// nothing and the window stays open.
void TMRUFilesView::OKExecute() {
    const int row = FMRUListBox->currentRow();
    const TMRUManager* recent = FControl.MRUManager();
    if (!recent || row < 0 || row >= recent->Count())
        return;
    FFileName = recent->Items(row);
    done(QDialog::Accepted);
}

// A false answer from the control leaves the window as it was. When the last of five rows (index
// 4) is deleted, FillList(4) is clamped to the new last row, 3.
void TMRUFilesView::DeleteExecute() {
    const int row = FMRUListBox->currentRow();
    if (!FControl.DeleteRecentFile(row))
        return;
    const TMRUManager* recent = FControl.MRUManager();
    if (!recent || recent->Count() == 0) {
        done(QDialog::Rejected);
        return;
    }
    // The same place, or the new last row when the last one went.
    FillList(row);
    // A purge while filling may have emptied the list.
    if (FMRUListBox->count() == 0)
        done(QDialog::Rejected);
}

// Answers Rejected without showing anything when FillList found no rows.
int TMRUFilesView::ShowModal() {
    if (FMRUListBox->count() == 0)
        return QDialog::Rejected;
    return exec();
}

void TMRUFilesView::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Centred on the main form, else on the screen.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // With a main window of 1920 by 1080 at the origin, its centre (960, 540) moves this window to
    // (960 - 487, 540 - 204) = (473, 336).
    const QRect area = main                               ? main->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    // Shown without rows (exec called directly): nothing to choose.
    if (FMRUListBox->count() == 0)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// The view lives on the stack for the duration of the modal loop, and FileName is read before it
// is destroyed.
QString ChooseRecentFile(QWidget* Parent, IMachineControl& Control) {
    TMRUFilesView view(Control, Parent);
    if (view.ShowModal() != QDialog::Accepted)
        return QString();
    const QString file = view.FileName();
    // The file may have gone while the window was open.
    return !file.isEmpty() && QFileInfo::exists(file) ? file : QString();
}
