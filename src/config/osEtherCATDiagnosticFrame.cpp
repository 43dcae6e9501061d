/*
 * Shows one EtherCAT reading: four header labels, a centred message label and a table with two
 * caption rows above one row per slave. A 100 ms timer calls PhaseTimerTick, which moves the phase
 * from ecdp_None to ecdp_Acquiring and starts a worker thread. The worker fills FData and then
 * sets ecdp_Acquired or ecdp_Error. The next tick turns Acquired into Done and fills the labels
 * and rows, while Error stops the timer. FPhase is shared with the worker under FPhaseLock, and
 * FData passes from worker to screen when the phase is set. All texts come from
 * osEtherCATDiagnosticRules and are rebuilt on a language change.
 */
#include "osEtherCATDiagnosticFrame.h"

#include "osBoardDiagnostics.h"
#include "osCheckboxFrame.h"
#include "osConfigLog.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osHTMLUtils.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Nine columns match the nine cells of each row EtherCATRows builds. A width of 0 in kColumnWidths
// means no fixed width: column 5 takes the space that is left.
constexpr int kColumns = 9;
constexpr int kHeaderRows = 2;
constexpr int kRowHeight = 40;
// clang-format off
constexpr int kColumnWidths[kColumns] = {60, 90, 115, 115, 90, 0, 115, 115, 115};
// clang-format on

QString Tr(const char* Text) {
    // Gives the rules functions a plain translation function to call for every caption.
    return ZTr(Text);
}

// Our own mark for the bus.
const char kLogo[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 40"><rect x="1" y="1" width="118" height="38" rx="6" )"
    R"(fill="none" stroke="#0080FF" stroke-width="2"/><text x="60" y="27" font-family="sans-serif" font-size="18" )"
    R"(font-weight="bold" text-anchor="middle" fill="#0080FF">EtherCAT</text></svg>)";

// Centred 22pt paragraph; Red adds a colour to the same style attribute. The text is escaped, so a
// "<" or "&" in a translation shows as typed. Example: MessageHtml("No Slaves in Network", false)
// ends in 22pt;">No Slaves in Network</span></p>.
QString MessageHtml(const QString& Text, bool Red) {
    QString html =
        QStringLiteral(R"(<p align="center"><span style="font-family:'Roboto Condensed'; font-size:22pt;)");
    if (Red)
        html += QStringLiteral(" color:#FF0000;");
    return html + QStringLiteral("\">") + Text.toHtmlEscaped() + QStringLiteral("</span></p>");
}

} // namespace

TEtherCATDiagnosticFrame::TEtherCATDiagnosticFrame(IBoardDiagnostics* Diagnostics, QWidget* Parent)
    : QWidget(Parent), FDiagnostics(Diagnostics) {
    setObjectName(QStringLiteral("EtherCATDiagnosticFrame"));
    auto* column = new QVBoxLayout(this);
    auto* header = new QGridLayout;
    // names and values run in parallel: entry i gives label i its object name and the member that
    // keeps it.
    const char* names[4] = {"NetworkState", "ActiveSlaves", "LostFrames", "ExpectedSlaves"};
    QLabel** values[4] = {&FNetworkState, &FActiveSlaves, &FLostFrames, &FExpectedSlaves};
    for (int i = 0; i < 4; ++i) {
        FHeaderCaptions[i] = new QLabel(this);
        *values[i] = new QLabel(i == 0 ? QStringLiteral("None") : QStringLiteral("0"), this);
        (*values[i])->setObjectName(QLatin1String(names[i]));
        // Row i/2, columns (i%2)*2 and +1: NetworkState at (0,0-1), ActiveSlaves at (0,2-3),
        // LostFrames at (1,0-1), ExpectedSlaves at (1,2-3). RetranslateGrid sets the captions'
        // texts.
        header->addWidget(FHeaderCaptions[i], i / 2, (i % 2) * 2);
        header->addWidget(*values[i], i / 2, (i % 2) * 2 + 1);
    }
    auto* logo = new TSVGImage(this);
    logo->setObjectName(QStringLiteral("EtherCATImage"));
    logo->SetSVGText(QString::fromLatin1(kLogo));
    logo->setFixedSize(180, 60);
    // The logo spans both header rows in column 4.
    header->addWidget(logo, 0, 4, 2, 1);
    column->addLayout(header);

    FInfoMessage = new QLabel(this);
    FInfoMessage->setObjectName(QStringLiteral("InfoMessage"));
    FInfoMessage->setTextFormat(Qt::RichText);
    FInfoMessage->setAlignment(Qt::AlignCenter);
    // Message and table get the same stretch; ShowPhaseMessage makes only one of them visible.
    column->addWidget(FInfoMessage, 1);

    // Only the two caption rows at first; ShowData sets the row count for the slaves.
    FInfoGrid = new QTableWidget(kHeaderRows, kColumns, this);
    FInfoGrid->setObjectName(QStringLiteral("InfoGrid"));
    FInfoGrid->horizontalHeader()->hide();
    FInfoGrid->verticalHeader()->hide();
    FInfoGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FInfoGrid->setFocusPolicy(Qt::NoFocus);
    FInfoGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FInfoGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FInfoGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FInfoGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    FInfoGrid->setFont(QFont(QStringLiteral("Roboto Condensed"), 11));
    for (int c = 0; c < kColumns; ++c)
        if (kColumnWidths[c] > 0)
            FInfoGrid->setColumnWidth(c, kColumnWidths[c]);
    FInfoGrid->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    // Columns 0 and 1 span both caption rows. On row 0, "Status" covers columns 2-3, "Ports" 4-5
    // and "Slave Identity" 6-8, with their sub-captions on row 1. The slave rows below are not
    // spanned.
    FInfoGrid->setSpan(0, 0, 2, 1);
    FInfoGrid->setSpan(0, 1, 2, 1);
    FInfoGrid->setSpan(0, 2, 1, 2);
    FInfoGrid->setSpan(0, 4, 1, 2);
    FInfoGrid->setSpan(0, 6, 1, 3);
    column->addWidget(FInfoGrid, 1);
    // It only shows.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    FPhaseTimer = new QTimer(this);
    FPhaseTimer->setInterval(100);
    connect(FPhaseTimer, &QTimer::timeout, this, [this] { PhaseTimerTick(); });
    FPhaseTimer->start();
    // The first tick runs at once: phase None becomes Acquiring, the worker starts and the wait
    // message shows without a 100 ms delay.
    PhaseTimerTick();
    UpdateConfiguration();
    // On a language change RetranslateGrid runs again; the destructor removes the registration.
    // The manager may be absent, so both places check it.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { RetranslateGrid(); });
    RetranslateGrid();
}

// Unregister first so no retranslation runs during destruction. Stop the timer so no tick starts a
// new worker. Then wait for the worker, whose lambda uses this and writes FData.
TEtherCATDiagnosticFrame::~TEtherCATDiagnosticFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    FPhaseTimer->stop();
    StopAcquisition();
}

void TEtherCATDiagnosticFrame::UpdateConfiguration() {
    UpdateTheme();
    UpdateObjects();
}

// Locked because the worker thread calls SetPhase.
TEtherCATDiagnosticPhase TEtherCATDiagnosticFrame::GetPhase() const {
    std::lock_guard lock(FPhaseLock);
    return FPhase;
}

void TEtherCATDiagnosticFrame::SetPhase(TEtherCATDiagnosticPhase Phase) {
    std::lock_guard lock(FPhaseLock);
    FPhase = Phase;
}

// Acquiring returns without redrawing: the wait message from the previous tick stays. Done keeps
// ticking; StopAcquisition joins the finished worker once and then returns at once. Error is final
// because the timer stops. In the Acquired case ShowData runs before the message, so the table is
// already filled when it becomes visible.
void TEtherCATDiagnosticFrame::PhaseTimerTick() {
    switch (GetPhase()) {
    case ecdp_None:
        SetPhase(ecdp_Acquiring);
        StartAcquisition();
        break;
    case ecdp_Acquiring:
        return;
    case ecdp_Acquired:
        SetPhase(ecdp_Done);
        ShowData();
        break;
    case ecdp_Done:
        StopAcquisition();
        break;
    case ecdp_Error:
        StopAcquisition();
        FPhaseTimer->stop();
        break;
    }
    ShowPhaseMessage();
}

// Stopping first keeps at most one worker. MainEntryPoint is set before Start, so the thread runs
// AcquireData.
void TEtherCATDiagnosticFrame::StartAcquisition() {
    StopAcquisition();
    FAcquiringThread = std::make_unique<TThreadWrapper>(true);
    FAcquiringThread->MainEntryPoint = [this](TThreadWrapper* Thread) { AcquireData(Thread); };
    FAcquiringThread->Start();
}

void TEtherCATDiagnosticFrame::StopAcquisition() {
    if (!FAcquiringThread)
        return;
    FAcquiringThread->Terminate();
    FAcquiringThread.reset(); // waits for the worker's end
}

// Runs on the worker thread. The callback lets AcquireEtherCAT stop once Terminate was called. A
// null FDiagnostics gives false, so the phase becomes Error. Exceptions are logged and end as
// Error instead of leaving the thread.
void TEtherCATDiagnosticFrame::AcquireData(TThreadWrapper* Thread) {
    // The worker owns FData until it sets the phase; the screen reads it only after.
    bool ok = false;
    try {
        ok = FDiagnostics && FDiagnostics->AcquireEtherCAT(FData, [Thread] { return Thread->Terminated(); });
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "EtherCAT diagnostics: the acquisition raised:" << CurrentExceptionText();
        ok = false;
    }
    // A failed reading leaves no partial data behind.
    if (!ok)
        FData.Clear();
    // The phase is set last, after FData is final; from then on the screen reads it.
    SetPhase(ok ? ecdp_Acquired : ecdp_Error);
}

// Runs on the screen's thread, only after the worker has set Acquired. For a state
// EtherCATNetStateFillsGrid rejects, the rows are empty and the table keeps only its caption rows.
void TEtherCATDiagnosticFrame::ShowData() {
    FNetworkState->setText(EtherCATNetStateText(FData.NetState, Tr));
    FLostFrames->setText(QString::number(FData.LostFramesCnt));
    FActiveSlaves->setText(QString::number(FData.ActiveSlavesNum));
    FExpectedSlaves->setText(QString::number(FData.ExpectedSlavesNum));
    const std::vector<QStringList> rows =
        EtherCATNetStateFillsGrid(FData.NetState) ? EtherCATRows(FData, Tr) : std::vector<QStringList>();
    // Example: three slaves give five rows, with slave r in table row 2+r. A row shorter than
    // kColumns leaves its last cells empty.
    FInfoGrid->setRowCount(kHeaderRows + int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < kColumns && c < rows[size_t(r)].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[size_t(r)][c]);
            item->setTextAlignment(Qt::AlignCenter);
            FInfoGrid->setItem(kHeaderRows + r, c, item);
        }
}

void TEtherCATDiagnosticFrame::ShowPhaseMessage() {
    FInUpdate = true;
    bool error = false;
    // The message is empty only in Done with slaves, and then the table shows instead. The label
    // text changes only when the HTML differs, because this runs on every 100 ms tick.
    const QString message = EtherCATPhaseMessage(GetPhase(), FData, Tr, &error);
    FInfoGrid->setVisible(message.isEmpty());
    FInfoMessage->setVisible(!message.isEmpty());
    const QString html = message.isEmpty() ? QString()
                                           : ReadableHtml(MessageHtml(message, error),
                                                          FInfoMessage->palette().color(QPalette::Window));
    if (FInfoMessage->text() != html)
        FInfoMessage->setText(html);
    FInUpdate = false;
}

// Column 0 holds the slave number and has no caption. Each caption's row and column fit the spans
// set in the constructor.
void TEtherCATDiagnosticFrame::RetranslateGrid() {
    const char* captions[4] = {"Network State", "Active Slaves", "Lost Frames", "Expected Slaves"};
    for (int i = 0; i < 4; ++i)
        FHeaderCaptions[i]->setText(Tr(captions[i]));
    // clang-format off
    const struct { int Row, Column; const char* Text; } cells[] = {
        {0, 1, "Address"}, {0, 2, "Status"}, {0, 4, "Ports"}, {0, 6, "Slave Identity"},
        {1, 2, "Error Code"}, {1, 3, "State"}, {1, 4, "Code"}, {1, 5, "Analysis"},
        {1, 6, "Vendor ID"}, {1, 7, "Product Code"}, {1, 8, "Serial Number"},
    };
    // clang-format on
    for (const auto& cell : cells) {
        // setItem replaces, and deletes, the item in that cell.
        auto* item = new QTableWidgetItem(Tr(cell.Text));
        item->setTextAlignment(Qt::AlignCenter);
        FInfoGrid->setItem(cell.Row, cell.Column, item);
    }
    // The slave rows hold translated state and port texts, so they are rebuilt too.
    if (GetPhase() == ecdp_Done)
        ShowData();
}

void TEtherCATDiagnosticFrame::UpdateTheme() {
    ApplyFormStyle(this);
}
