/*
 * Lists the firmware files that TFirmwareManager finds in the context's firmware folder, shows the
 * selected one's change log, and runs a download to the board with a log and a spinning animation.
 * The manager reports back through OnDownloadAnimation and OnDownloadPhase, which feed
 * DownloadAnimation and DownloadPhase. A 100 ms PhaseTimer steps the animation and calls
 * UpdateControls, and that call and UpdateActions derive every button's state from Idle().
 * FillGrid rebuilds the table after each scan and keeps FSelectedNodeIndex while it still fits.
 * While not idle, Exit, Escape and reject do nothing; the destructor stops the download and clears
 * the callbacks before the manager goes.
 */
#include "osFirmwareManagerView.h"

#include "osBlinkText.h"
#include "osDialogUtils.h"
#include "osOwnColours.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

namespace {

// The list is white: its names black, a beta firmware's blue, the selected row light blue
// while idle.
const QColor kBetaColour(0x00, 0x00, 0xFF);
// Used as the grid's highlight while idle; during a download UpdateControls switches the highlight
// to the window's button colour.
const QColor kSelectionIdle(0xB6, 0xCA, 0xEA);

// Tool-bar pictures of our own: simple line drawings, 32 x 32, in Line with their accents
// made readable on Face (what lies behind the tool bar's buttons).
QIcon DrawIcon(int kind, const QColor& Line, const QColor& Face) {
    // The fixed blue, green and red accents pass through ReadableOn against Face, so a dark theme
    // gets variants that still stand out. The kind numbers match the data given to each tool-bar
    // action in Build; any other value draws the delete picture.
    const QColor blue = ReadableOn(QColor(0x20, 0x50, 0x90), Face);
    const QColor green = ReadableOn(QColor(0x30, 0x80, 0x30), Face);
    const QColor red = ReadableOn(QColor(0xC0, 0x20, 0x20), Face);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(blue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (kind) {
    case 0: { // download into the board: arrow down onto a chip
        p.drawLine(16, 3, 16, 17);
        p.drawPolyline(QPolygon({QPoint(10, 11), QPoint(16, 17), QPoint(22, 11)}));
        p.setBrush(Line);
        p.setPen(QPen(Line, 2));
        p.drawRect(8, 21, 16, 8);
        for (int x = 10; x <= 22; x += 4) {
            p.drawLine(x, 19, x, 21);
            p.drawLine(x, 29, x, 31);
        }
        break;
    }
    case 1: { // rescan: a circular arrow
        // Qt arc angles are in sixteenths of a degree. The arc starts at 60° and spans 280°,
        // leaving an 80° gap where the arrowhead below sits.
        p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
        p.drawPolyline(QPolygon({QPoint(20, 3), QPoint(22, 8), QPoint(17, 10)}));
        break;
    }
    case 2: { // from the web: a globe with an arrow up
        p.setPen(QPen(green, 2));
        p.drawEllipse(QRectF(4, 10, 18, 18));
        p.drawLine(4, 19, 22, 19);
        p.drawEllipse(QRectF(9, 10, 8, 18));
        // Brings back the blue arrow pen after the green globe.
        p.setPen(pen);
        p.drawLine(26, 4, 26, 16);
        p.drawPolyline(QPolygon({QPoint(22, 8), QPoint(26, 4), QPoint(30, 8)}));
        break;
    }
    default: { // delete: a cross over a sheet
        p.setPen(QPen(Line, 2));
        p.drawRect(7, 4, 16, 22);
        p.setPen(QPen(red, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(14, 15, 28, 29);
        p.drawLine(28, 15, 14, 29);
        break;
    }
    }
    // The painter must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace

// The paint box of the download animation.
class TFirmwareAnimationBox : public QWidget {
public:
    // FView is not owned; the box is a child of the view's AnimationPanel, so it never outlives
    // the view.
    TFirmwareAnimationBox(TFirmwareManagerView* view, QWidget* parent) : QWidget(parent), FView(view) {}

protected:
    // A step of -1 draws no picture, only the caption if there is one. Pictures are
    // AnimationPictureSize - 2 high, so drawing at y = 1 leaves one pixel above and below inside
    // the square box.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int step = FView->FAnimationStep;
        if (step >= 0 && step < FView->FAnimationImageList.size())
            p.drawPixmap(0, 1, FView->FAnimationImageList.at(step));
        if (!FView->FAnimationCaption.isEmpty()) {
            p.setPen(Qt::black);
            p.drawText(rect(), Qt::AlignCenter, FView->FAnimationCaption);
        }
    }

private:
    TFirmwareManagerView* FView;
};

// ------------------------------------------------------------------------ window

TFirmwareManagerView::TFirmwareManagerView(QWidget* parent)
    : TFirmwareManagerView(TFirmwareManagerViewContext::Default(), parent) {}

// Build must run first because the manager's callbacks and FillGrid touch the widgets. The list is
// read before the grid is filled, and the timer starts last, once everything it updates exists.
TFirmwareManagerView::TFirmwareManagerView(const TFirmwareManagerViewContext& context, QWidget* parent)
    : QDialog(parent), FContext(context), FFirmwareManager(std::make_unique<TFirmwareManager>()) {
    setWindowTitle(QStringLiteral(" ") + ZTr("Board Firmware Manager"));
    Build();
    BuildAnimationPictures();
    FFirmwareManager->UpdateList(FContext.FirmwarePath);
    FFirmwareManager->OnDownloadAnimation = [this](TFirmwareManager*, bool visible, int percent) {
        DownloadAnimation(visible, percent);
    };
    FFirmwareManager->OnDownloadPhase = [this](TFirmwareManager*, const QString& text, bool sameLine) {
        DownloadPhase(text, sameLine);
    };
    FFirmwareManager->SetSettingsBackupFileName(FContext.SettingsBackupFileName);
    FFirmwareManager->SetPreRelease(FContext.PreRelease);
    FillGrid();
    UpdateControls();
    PhaseTimer->start();
}

// The timer stops first so no tick calls UpdateControls on a manager being torn down. The
// callbacks are cleared and the manager is reset explicitly, so it is gone before any member or
// child widget.
TFirmwareManagerView::~TFirmwareManagerView() {
    PhaseTimer->stop();
    // The download's last events still reach the widgets, which exist until here.
    FFirmwareManager->StopDownloadFirmware();
    FFirmwareManager->OnDownloadAnimation = nullptr;
    FFirmwareManager->OnDownloadPhase = nullptr;
    FFirmwareManager.reset();
}

void TFirmwareManagerView::Build() {
    setObjectName(QStringLiteral("FirmwareManagerView"));
    // Centred on the primary screen's free area; without a screen the window stays where Qt puts
    // it.
    resize(857, 502);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto* main = new QVBoxLayout(this);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(32, 32));
    // The picture number goes into the action's data, where the style callback below reads it back
    // to draw the icon. Every trigger goes through ActionExecute, which checks again whether the
    // action is allowed.
    auto addAction = [&](const char* name, const char* caption, int picture) {
        auto* action = new QAction(ZTr(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(ZTr(caption));
        // Its picture is drawn in the colours of the theme when the window shows.
        action->setData(picture);
        ToolBar->addAction(action);
        // Pictures alone: square, at a finger's size.
        if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action)))
            button->setFixedSize(kTouchButtonHeight, kTouchButtonHeight);
        connect(action, &QAction::triggered, this, [this, action] { ActionExecute(action); });
        return action;
    };
    DownloadFirmwareAction = addAction("DownloadFirmwareAction", "Download Firmware", 0);
    ScanFirmwareFolderAction = addAction("ScanFirmwareFolderAction", "Scan Firmware Folder", 1);
    UploadFirmwareAction = addAction("UploadFirmwareAction", "Upload Firmware From Web", 2);
    DeleteFirmwareAction = addAction("DeleteFirmwareAction", "Delete Selected Firmware", 3);
    // Blue framed under the pointer and pressed, whatever the theme.
    ToolBar->setStyleSheet(
        QStringLiteral("QToolButton:hover { border: 1px solid #0000FF; background: #B6BDD2; }"
                       "QToolButton:pressed { border: 1px solid #0000FF; }"));
    SetKeepsOwnColours(ToolBar);
    main->addWidget(ToolBar);

    auto* body = new QHBoxLayout();
    main->addLayout(body, 1);

    auto* left = new QVBoxLayout();
    body->addLayout(left, 1);
    // Starts with one row so that an empty list still shows a blank line. FillGrid sets the real
    // count.
    FirmwaresGrid = new QTableWidget(1, 3, this);
    FirmwaresGrid->setObjectName(QStringLiteral("FirmwaresGrid"));
    FirmwaresGrid->setHorizontalHeaderLabels({ZTr("Product ID"), ZTr("Version"), ZTr("Release")});
    FirmwaresGrid->verticalHeader()->setVisible(false);
    FirmwaresGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FirmwaresGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FirmwaresGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FirmwaresGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FirmwaresGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FirmwaresGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    FirmwaresGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    FirmwaresGrid->setColumnWidth(0, 93);
    FirmwaresGrid->setColumnWidth(1, 55);
    FirmwaresGrid->setColumnWidth(2, 55);
    // The minimum width is the three fixed column widths plus 24, i.e. 227 pixels.
    FirmwaresGrid->setMinimumWidth(93 + 55 + 55 + 24);
    SetWhiteField(FirmwaresGrid);
    left->addWidget(FirmwaresGrid, 1);
    HaveBetaLabel =
        new QLabel(ZTr("The blue colored firmwares in upon list are BETA (use them carefully)"), this);
    HaveBetaLabel->setObjectName(QStringLiteral("HaveBetaLabel"));
    HaveBetaLabel->setWordWrap(true);
    left->addWidget(HaveBetaLabel);

    auto* right = new QVBoxLayout();
    body->addLayout(right, 2);
    ChangelogPanel = new QFrame(this);
    ChangelogPanel->setObjectName(QStringLiteral("ChangelogPanel"));
    auto* changelogLayout = new QVBoxLayout(ChangelogPanel);
    changelogLayout->setContentsMargins(0, 0, 0, 0);
    ChangelogLabel = new QLabel(ZTr("Changelog"), ChangelogPanel);
    ChangelogLabel->setObjectName(QStringLiteral("ChangelogLabel"));
    changelogLayout->addWidget(ChangelogLabel);
    auto* changelogShape = new QFrame(ChangelogPanel);
    changelogShape->setObjectName(QStringLiteral("ChangelogShape"));
    changelogShape->setFrameShape(QFrame::Box);
    auto* shapeLayout = new QVBoxLayout(changelogShape);
    shapeLayout->setContentsMargins(1, 1, 1, 1);
    // Qt has no RTF view: the change log is shown as plain text.
    Changelog = new QPlainTextEdit(changelogShape);
    Changelog->setObjectName(QStringLiteral("Changelog"));
    Changelog->setReadOnly(true);
    Changelog->setFrameShape(QFrame::NoFrame);
    Changelog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // 4 pixels between the frame and the text on either side.
    Changelog->document()->setDocumentMargin(4);
    shapeLayout->addWidget(Changelog);
    changelogLayout->addWidget(changelogShape, 1);
    right->addWidget(ChangelogPanel, 1);

    DownloadPanel = new QFrame(this);
    DownloadPanel->setObjectName(QStringLiteral("DownloadPanel"));
    auto* downloadLayout = new QVBoxLayout(DownloadPanel);
    downloadLayout->setContentsMargins(0, 0, 0, 0);
    auto* downloadLabel = new QLabel(ZTr("Download"), DownloadPanel);
    downloadLabel->setObjectName(QStringLiteral("Label1"));
    downloadLayout->addWidget(downloadLabel);
    auto* shape1 = new QFrame(DownloadPanel);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setFrameShape(QFrame::Box);
    auto* logRow = new QHBoxLayout(shape1);
    logRow->setContentsMargins(1, 1, 1, 1);
    DownloadLog = new QTextBrowser(shape1);
    DownloadLog->setObjectName(QStringLiteral("DownloadLog"));
    DownloadLog->setFrameShape(QFrame::NoFrame);
    // With link opening off, a click on a link in the log does not replace the log's content.
    DownloadLog->setOpenLinks(false);
    SetWhiteField(DownloadLog);
    logRow->addWidget(DownloadLog, 1);
    AnimationPanel = new QFrame(shape1);
    AnimationPanel->setObjectName(QStringLiteral("AnimationPanel"));
    // A fixed square that stays hidden until the manager asks for the animation.
    AnimationPanel->setFixedSize(AnimationPictureSize, AnimationPictureSize);
    // White, as the log beside it.
    AnimationPanel->setAutoFillBackground(true);
    QPalette white = AnimationPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    AnimationPanel->setPalette(white);
    SetKeepsOwnColours(AnimationPanel);
    auto* animationLayout = new QVBoxLayout(AnimationPanel);
    animationLayout->setContentsMargins(0, 0, 0, 0);
    AnimationBox = new TFirmwareAnimationBox(this, AnimationPanel);
    AnimationBox->setObjectName(QStringLiteral("AnimationBox"));
    animationLayout->addWidget(AnimationBox);
    AnimationPanel->hide();
    logRow->addWidget(AnimationPanel, 0, Qt::AlignTop);
    downloadLayout->addWidget(shape1, 1);
    right->addWidget(DownloadPanel, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    Stop = new QPushButton(ZTr("Stop"), this);
    Stop->setObjectName(QStringLiteral("Stop"));
    // Without auto-default, Enter in the dialog presses neither Stop nor Exit.
    Stop->setAutoDefault(false);
    ExitButton = new QPushButton(ZTr("Exit"), this);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    ExitButton->setAutoDefault(false);
    SetClosesWindow(ExitButton);
    for (QPushButton* button : {Stop, ExitButton})
        button->setMinimumSize(kTouchButtonWidth, kTouchButtonHeight);
    buttons->addWidget(Stop);
    buttons->addWidget(ExitButton);
    main->addLayout(buttons);

    // The touch dialogs' colours of the theme in use when it shows; the pictures and the beta
    // hint in colours that read on the window.
    KeepWindowStyle(this, [this](const TUIStyleManager&) {
        const QColor window = palette().color(QPalette::Window);
        for (QAction* action : ToolBar->actions())
            action->setIcon(DrawIcon(action->data().toInt(), palette().color(QPalette::WindowText), window));
        QPalette beta = HaveBetaLabel->palette();
        beta.setColor(QPalette::WindowText, ReadableOn(kBetaColour, window));
        HaveBetaLabel->setPalette(beta);
    });

    PhaseTimer = new QTimer(this);
    PhaseTimer->setObjectName(QStringLiteral("PhaseTimer"));
    // Started at the end of the constructor and stopped in the destructor.
    PhaseTimer->setInterval(100);

    // The log is always replaced as a whole and scrolled to its end, so the newest phase line
    // stays in view.
    FLogBlink = new TBlinkText(this);
    FLogBlink->SetCallback([this](const QString& html) {
        DownloadLog->setHtml(html);
        DownloadLog->verticalScrollBar()->setValue(DownloadLog->verticalScrollBar()->maximum());
    });

    connect(Stop, &QPushButton::clicked, this, &TFirmwareManagerView::StopClick);
    connect(ExitButton, &QPushButton::clicked, this, [this] {
        if (Idle())
            accept();
    });
    connect(PhaseTimer, &QTimer::timeout, this, &TFirmwareManagerView::PhaseTimerTimer);
    // FFilling is true while FillGrid sets the current cell itself, so a refill does not count as
    // a user's choice.
    connect(FirmwaresGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!FFilling)
            FirmwaresGridSelectCell(row);
    });
    // A click on the row already selected brings the change log back too.
    connect(FirmwaresGrid, &QTableWidget::cellClicked, this, [this](int row) {
        if (!FFilling)
            FirmwaresGridSelectCell(row);
    });
    connect(FirmwaresGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { FirmwaresGridDblClickCell(row); });
}

// The dot angles start at the top (minus π/2) and go clockwise on screen, 26 pixels from the
// centre. A dot's age is how many places it lies behind the head: at step 3, dot 3 has age 0
// (radius 4.5, colour 40,40,255) and dot 2 has age 1 (colour 54,54,251). The grey part is capped
// at 230.
void TFirmwareManagerView::BuildAnimationPictures() {
    // A ring of dots, the bright one moving round one place per picture.
    FAnimationImageList.clear();
    const int n = AnimationPictureCount;
    for (int step = 0; step < n; ++step) {
        QPixmap picture(AnimationPictureSize, AnimationPictureSize - 2);
        picture.fill(Qt::white);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF centre(AnimationPictureSize / 2.0, (AnimationPictureSize - 2) / 2.0);
        for (int i = 0; i < n; ++i) {
            const double angle = 2.0 * M_PI * i / n - M_PI / 2.0;
            const int age = (step - i + n) % n; // 0: the head
            const int shade = std::min(230, 40 + age * 14);
            p.setBrush(QColor(shade, shade, 255 - age * 4));
            const double radius = age == 0 ? 4.5 : 3.5;
            p.drawEllipse(centre + QPointF(std::cos(angle) * 26, std::sin(angle) * 26), radius, radius);
        }
        p.end();
        FAnimationImageList << picture;
    }
}

bool TFirmwareManagerView::Idle() const {
    const TDownloadPhase phase = FFirmwareManager->Phase();
    // A run just started is still at dwlp_None until its thread takes the first step.
    if (FRunStarted && phase == dwlp_None)
        return false;
    return TFirmwareManager::IsIdlePhase(phase);
}

// A check made again before every download or delete, since a rescan can shrink the list.
bool TFirmwareManagerView::SelectionValid() const {
    return FFirmwareManager->Count() > 0 && FSelectedNodeIndex >= 0 &&
           FSelectedNodeIndex < FFirmwareManager->Count();
}

// The rollback guard clears FFilling on every way out. Updates are switched off so the table does
// not repaint for each cell.
void TFirmwareManagerView::FillGrid() {
    QScopedValueRollback<bool> guard(FFilling, true);
    FirmwaresGrid->setUpdatesEnabled(false);
    FirmwaresGrid->clearContents();
    const int count = FFirmwareManager->Count();
    bool haveBeta = false;
    if (count > 0) {
        FirmwaresGrid->setRowCount(count);
        for (int i = 0; i < count; ++i) {
            const TFirmwareInfo* info = FFirmwareManager->Infos(i);
            auto cell = [](const QString& text) {
                auto* item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignCenter);
                return item;
            };
            QTableWidgetItem* name = cell(info->ProductName);
            if (info->Beta != 0) {
                haveBeta = true;
                name->setForeground(kBetaColour);
                // For Version 2, Release 5, Beta 1 the tooltip reads " This is a BETA firmware:
                // 2.5.1 ".
                name->setToolTip(
                    QStringLiteral(" ") + ZTr("This is a BETA firmware:") +
                    QStringLiteral(" %1.%2.%3 ").arg(info->Version).arg(info->Release).arg(info->Beta));
            } else {
                name->setForeground(QColor(Qt::black));
            }
            FirmwaresGrid->setItem(i, 0, name);
            FirmwaresGrid->setItem(i, 1, cell(QString::number(info->Version)));
            FirmwaresGrid->setItem(i, 2, cell(QString::number(info->Release)));
        }
        FirmwaresGrid->setEnabled(true);
        ChangelogLabel->setEnabled(true);
        Changelog->setEnabled(true);
        // The last choice stays selected while it exists; the first row otherwise.
        if (FSelectedNodeIndex < 0 || FSelectedNodeIndex >= count)
            FSelectedNodeIndex = 0;
        FirmwaresGrid->setCurrentCell(FSelectedNodeIndex, 0);
        FirmwaresGrid->selectRow(FSelectedNodeIndex);
        ShowChangelog(FSelectedNodeIndex);
    } else {
        // An empty list shows one blank, disabled row with no current cell and an empty, disabled
        // change log.
        FirmwaresGrid->setRowCount(1);
        FirmwaresGrid->clearSelection();
        FirmwaresGrid->setCurrentCell(-1, -1);
        FirmwaresGrid->setEnabled(false);
        ChangelogLabel->setEnabled(false);
        Changelog->clear();
        Changelog->setEnabled(false);
    }
    HaveBetaLabel->setVisible(haveBeta);
    FirmwaresGrid->setUpdatesEnabled(true);
}

// An index with no info clears the change log instead of keeping the previous one.
void TFirmwareManagerView::ShowChangelog(int index) {
    const TFirmwareInfo* info = FFirmwareManager->Infos(index);
    Changelog->setPlainText(info ? RtfToPlainText(info->Changelog) : QString());
}

// FDownloadingFirmware is recomputed here. Picking a row after a download has ended swaps the
// download panel back for the change log.
void TFirmwareManagerView::FirmwaresGridSelectCell(int row) {
    if (row < 0 || row >= FFirmwareManager->Count() || !FirmwaresGrid->isEnabled())
        return;
    FSelectedNodeIndex = row;
    ShowChangelog(row);
    FDownloadingFirmware = !Idle();
    UpdateControls();
}

// Ignored while the download panel is shown. Otherwise it selects the row, refreshes the actions
// and triggers download through the normal path.
void TFirmwareManagerView::FirmwaresGridDblClickCell(int row) {
    if (row < 0 || row >= FFirmwareManager->Count() || !FirmwaresGrid->isEnabled() || FDownloadingFirmware)
        return;
    FirmwaresGridSelectCell(row);
    UpdateActions();
    DownloadFirmwareAction->trigger(); // nothing when the action is disabled
}

void TFirmwareManagerView::UpdateActions() {
    const bool idle = Idle();
    DownloadFirmwareAction->setEnabled(SelectionValid() && idle);
    ScanFirmwareFolderAction->setEnabled(idle);
    // Stays disabled in every state.
    UploadFirmwareAction->setEnabled(false);
    DeleteFirmwareAction->setEnabled(SelectionValid() && idle);
}

// The panels follow FDownloadingFirmware, not Idle, so a finished download's log stays visible
// until a row is selected. The grid's palette is set only when the colour changes, which avoids a
// repaint on every 100 ms tick.
void TFirmwareManagerView::UpdateControls() {
    const bool idle = Idle();
    ChangelogPanel->setVisible(!FDownloadingFirmware);
    DownloadPanel->setVisible(FDownloadingFirmware);
    Stop->setVisible(!idle);
    ExitButton->setEnabled(idle);
    // The selected row light blue while idle; while a download runs, in the buttons' face.
    QPalette grid = FirmwaresGrid->palette();
    const QColor selection = idle ? kSelectionIdle : palette().color(QPalette::Button);
    if (grid.color(QPalette::Highlight) != selection) {
        grid.setColor(QPalette::Highlight, selection);
        grid.setColor(QPalette::HighlightedText, TextColorOn(selection));
        FirmwaresGrid->setPalette(grid);
    }
    UpdateActions();
}

// The actions are refreshed before the check, so a trigger made in an older state, such as from a
// double click, is refused if it is no longer allowed.
void TFirmwareManagerView::ActionExecute(QAction* action) {
    UpdateActions();
    if (!action->isEnabled())
        return;
    if (action == DownloadFirmwareAction)
        DownloadFirmware();
    else if (action == ScanFirmwareFolderAction)
        ScanFirmwareFolder();
    else if (action == DeleteFirmwareAction)
        DeleteFirmware();
    UpdateControls();
}

// Without a state callback the program counts as disconnected, so no question is asked.
TConnectionState TFirmwareManagerView::ProgramConnectionState() const {
    return FContext.ConnectionState ? FContext.ConnectionState() : cncs_Disconnected;
}

void TFirmwareManagerView::DisconnectSharedConnection() {
    if (FContext.Disconnect)
        FContext.Disconnect();
}

void TFirmwareManagerView::DownloadFirmware() {
    if (ProgramConnectionState() != cncs_Disconnected) {
        const int answer = ShowCustomMessage(
            ZTr("Connection already active"), ZTr("Select desired option:"),
            ZTr("Found an already active connection with a CNC Board which need to be closed."),
            ZTr("To update the CNC Board firmware is necessary to close the active connection and open a new "
                "one\\n\\nContinue: Closes active connection to opens a new one.\\nAbort: Stop download "
                "firmware "
                "procedure."),
            {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
        // Only "Continue" goes on: "Abort" and a dialog closed otherwise start nothing.
        if (answer != TaskDialogFirstButtonResult)
            return;
    }
    // The list may have changed under an open question; start only what is still valid.
    if (!SelectionValid() || !Idle())
        return;
    // The shared connection is closed before the manager opens its own. FRunStarted is set before
    // the start so that Idle reports busy while the phase is still dwlp_None.
    DisconnectSharedConnection();
    FDownloadingFirmware = true;
    // Starts each run with an empty log.
    FLogLines.clear();
    PublishLog();
    FRunStarted = true;
    UpdateControls();
    FFirmwareManager->StartDownloadFirmware(FSelectedNodeIndex,
                                            FContext.ResourceIP ? FContext.ResourceIP() : QString());
}

// Only the first button deletes. The selection index is kept, and the refill moves it to row 0 if
// it now lies past the end.
void TFirmwareManagerView::DeleteFirmware() {
    const int answer = ShowCustomMessage(ZTr("Delete Firmware"), ZTr("Select desired option:"),
                                         ZTr("Delete selected firmware from list."), QString(),
                                         {ZTr("Delete"), ZTr("Exit")}, tiQuestion);
    if (answer != TaskDialogFirstButtonResult)
        return;
    if (const TFirmwareInfo* info = FFirmwareManager->Infos(FSelectedNodeIndex))
        QFile::remove(info->FileName); // a file that stays is simply listed again
    ScanFirmwareFolder();
}

void TFirmwareManagerView::ScanFirmwareFolder() {
    FFirmwareManager->UpdateList(FContext.FirmwarePath);
    FillGrid();
}

// Once FRunStarted is cleared, Idle depends on the manager's phase alone.
void TFirmwareManagerView::StopClick() {
    FFirmwareManager->StopDownloadFirmware();
    FRunStarted = false; // the run's thread has ended
    UpdateControls();
}

// Each visible tick advances the step from 0 to AnimationPictureCount - 1 and then wraps. A hidden
// box resets it to -1, so the next show starts at picture 0. The UpdateControls call on each tick
// is how phase changes from the download reach the buttons.
void TFirmwareManagerView::PhaseTimerTimer() {
    if (AnimationBox->isVisibleTo(this)) {
        ++FAnimationStep;
        if (FAnimationStep < 0 || FAnimationStep >= AnimationPictureCount)
            FAnimationStep = 0;
        AnimationBox->update();
    } else {
        FAnimationStep = -1;
    }
    UpdateControls();
}

// The caption shows only a percent from 0 to 100; -1, for example, leaves the spinner without a
// number. Showing and hiding both reset the step and caption, so each appearance starts fresh.
void TFirmwareManagerView::DownloadAnimation(bool visible, int percent) {
    if (visible) {
        if (AnimationPanel->isHidden()) {
            FAnimationStep = -1;
            AnimationBox->show();
            AnimationPanel->show();
            FAnimationCaption.clear();
        }
        FAnimationCaption = percent >= 0 && percent <= 100 ? QString::number(percent) : QString();
        AnimationBox->update();
    } else if (!AnimationPanel->isHidden()) {
        AnimationPanel->hide();
        FAnimationCaption.clear();
        AnimationBox->hide();
        FAnimationStep = -1;
    }
}

// Each entry ends in <BR> because the log is HTML. With sameLine, "Writing 10%" followed by
// "Writing 20%" replaces the last line instead of adding one. An identical repeat is dropped so
// the log is not published again.
void TFirmwareManagerView::DownloadPhase(const QString& text, bool sameLine) {
    const QString line = text + QStringLiteral("<BR>");
    if (sameLine && !FLogLines.isEmpty()) {
        if (FLogLines.last() == line)
            return;
        FLogLines.last() = line;
    } else {
        FLogLines << line;
    }
    PublishLog();
}

void TFirmwareManagerView::PublishLog() {
    FLogBlink->SetText(FLogLines.join(QString()));
}

// The window cannot be closed this way while a download is running or just started.
void TFirmwareManagerView::reject() {
    if (!Idle())
        return;
    QDialog::reject();
}

// Escape goes through reject, so it is blocked during a download too. The event is accepted so it
// does not travel further.
void TFirmwareManagerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
