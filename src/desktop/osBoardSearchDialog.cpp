/*
 * Builds the "Change Board IP" dialog and keeps its widgets in step with one TKavroSearch. The
 * adapter tree supplies the source IP for a search, the board list mirrors the search's boards in
 * order, and the data panel shows and edits the board on the current row. Buttons and edits lead
 * into SearchClick, WriteClick and EditExit, which change the search object or the selected record
 * and then call Refresh to redraw every widget from it. FInUpdate is raised while the code itself
 * changes widgets, so the signals this fires neither re-enter Refresh nor clear the boards. A
 * write is followed by a new search, and SearchFinished selects the same board again by serial
 * number.
 */
#include "osBoardSearchDialog.h"

#include "osDialogUtils.h"
#include "osNumericKeypad.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osWindowClosing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Socket edit i edits field kSocketFields[i], in the same order as SocketEdits and the socket
// captions; Refresh and EditExit both index it 0 to 3.
const TKavroField kSocketFields[4] = {TKavroField::Socket1, TKavroField::Socket2, TKavroField::Socket3,
                                      TKavroField::Socket4};

} // namespace

TConfiguratorView::TConfiguratorView(bool technicianDetails, QWidget* parent)
    : QDialog(parent), FTechnicianDetails(technicianDetails) {
    setWindowTitle(QStringLiteral(" ") + ZTr("Change Board IP"));
    // The chosen adapter and board show selected.
    SetReadableSelection(this);
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    // The stretch factors 3 and 2 give the left column three fifths of the width and the right
    // column two fifths.
    main->addLayout(left, 3);
    main->addLayout(right, 2);

    auto* adaptersLabel = new QLabel(ZTr("Network Adapters [ IPv4 ]"), this);
    adaptersLabel->setObjectName(QStringLiteral("Label1"));
    left->addWidget(adaptersLabel);
    NetworkAdapters = new QTreeWidget(this);
    NetworkAdapters->setObjectName(QStringLiteral("NetworkAdapters"));
    // FillAdapters fills the three columns with each adapter's IP, mask and name, in that order.
    NetworkAdapters->setColumnCount(3);
    NetworkAdapters->setHeaderHidden(true);
    NetworkAdapters->setRootIsDecorated(false);
    NetworkAdapters->setMaximumHeight(140);
    left->addWidget(NetworkAdapters);

    auto* listLabel = new QLabel(ZTr("CNC Board List"), this);
    listLabel->setObjectName(QStringLiteral("KavroListLabel"));
    left->addWidget(listLabel);
    KavroList = new QListWidget(this);
    KavroList->setObjectName(QStringLiteral("KavroList"));
    left->addWidget(KavroList, 1);

    DirectSerialNumberSearchLabel = new QLabel(ZTr("Direct CNC Board Serial Number Search"), this);
    DirectSerialNumberSearchLabel->setObjectName(QStringLiteral("DirectSerialNumberSearchLabel"));
    left->addWidget(DirectSerialNumberSearchLabel);
    auto* searchRow = new QHBoxLayout();
    DirectSerialNumberSearch = new QLineEdit(this);
    DirectSerialNumberSearch->setObjectName(QStringLiteral("DirectSerialNumberSearch"));
    DirectSerialNumberSearch->setPlaceholderText(ZTr("For Direct Search Enter a Serial Number"));
    DirectSerialNumberSearch->setToolTip(ZTr("For Direct Search Enter a Serial Number"));
    SearchButton = new QPushButton(ZTr("Search"), this);
    SearchButton->setObjectName(QStringLiteral("Search"));
    searchRow->addWidget(DirectSerialNumberSearch, 1);
    searchRow->addWidget(SearchButton);
    left->addLayout(searchRow);

    auto* dataLabel = new QLabel(ZTr("CNC Board Data"), this);
    dataLabel->setObjectName(QStringLiteral("DeviceDataLabel"));
    right->addWidget(dataLabel);
    DeviceDataPanel = new QWidget(this);
    DeviceDataPanel->setObjectName(QStringLiteral("DeviceDataPanel"));
    auto* grid = new QGridLayout(DeviceDataPanel);
    // Each row: "<name>Label" with its caption, then "<name>Value" or "<name>Edit".
    auto addCaption = [&](int row, const char* name, const QString& caption) {
        auto* label = new QLabel(caption, DeviceDataPanel);
        label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
        grid->addWidget(label, row, 0);
    };
    auto addValue = [&](int row, const char* name, const QString& caption) {
        addCaption(row, name, caption);
        // The value label starts as "?" and is overwritten by the Refresh call at the end of the
        // constructor, which either clears it or sets the board's value.
        auto* value = new QLabel(QStringLiteral("?"), DeviceDataPanel);
        value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
        grid->addWidget(value, row, 1);
        return value;
    };
    auto addEdit = [&](int row, const char* name, const QString& caption) {
        addCaption(row, name, caption);
        // Every edit made here is found again by the findChildren loops below, which connect it to
        // EditExit and give it the white field style.
        auto* edit = new QLineEdit(DeviceDataPanel);
        edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
        grid->addWidget(edit, row, 1);
        return edit;
    };
    // Rows 0 to 2 are read-only labels and rows 3 to 5 are edits; the object names come out as,
    // for example, "MACValue" and "IPAddressEdit".
    MACValue = addValue(0, "MAC", ZTr("MAC Address"));
    SerialNumberValue = addValue(1, "SerialNumber", ZTr("Serial Number"));
    FirmwareValue = addValue(2, "Firmware", ZTr("RTOS Version"));
    IPAddressEdit = addEdit(3, "IPAddress", ZTr("IP Address"));
    NetmaskEdit = addEdit(4, "Netmask", ZTr("Netmask"));
    GatewayEdit = addEdit(5, "Gateway", ZTr("Gateway"));
    // One catalog text per caption, as the translators see them.
    const QString socketCaptions[4] = {ZTr("Socket 1"), ZTr("Socket 2"), ZTr("Socket 3"), ZTr("Socket 4")};
    const char* socketNames[4] = {"Socket1", "Socket2", "Socket3", "Socket4"};
    // The socket edits take rows 6 to 9, below the gateway.
    for (int i = 0; i < 4; ++i)
        SocketEdits[i] = addEdit(6 + i, socketNames[i], socketCaptions[i]);
    right->addWidget(DeviceDataPanel);
    WriteButton = new QPushButton(ZTr("Write"), this);
    WriteButton->setObjectName(QStringLiteral("Write"));
    right->addWidget(WriteButton);
    // The way out on a touch panel that has neither Esc nor a title bar; as large as the
    // other dialogs' buttons.
    CloseButton = new QPushButton(ZTr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(kTouchButtonWidth, kTouchButtonHeight);
    SetClosesWindow(CloseButton);
    // Close rejects the dialog, so a caller that runs it modally gets Rejected.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Return in an edit only finishes that edit: no button is a default button that a
    // dialog would press for it.
    for (QPushButton* button : {SearchButton, WriteButton, CloseButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumSize(kTouchButtonWidth, kTouchButtonHeight);
    }

    TouchKeyboardArea = new QWidget(this);
    TouchKeyboardArea->setObjectName(QStringLiteral("TouchKeyboardArea"));
    auto* keyboardLayout = new QVBoxLayout(TouchKeyboardArea);
    keyboardLayout->setContentsMargins(0, 0, 0, 0);
    FTouchKeyboard = new TNumericKeypad(TouchKeyboardArea);
    keyboardLayout->addWidget(FTouchKeyboard);
    FTouchKeyboard->FollowFocusIn(this);
    // The area starts hidden, and ShowTouchKeyboard only acts while it is hidden, so the window
    // grows for the keypad only once.
    TouchKeyboardArea->setVisible(false);
    right->addWidget(TouchKeyboardArea);
    // The stretch pushes the Close button to the bottom right corner, below the keypad when the
    // keypad is shown.
    right->addStretch(1);
    right->addWidget(CloseButton, 0, Qt::AlignRight);

    // Passing true lets SearchClick ask the operator first; WriteClick searches with false, so the
    // question is skipped.
    connect(SearchButton, &QPushButton::clicked, this, [this] { SearchClick(true); });
    connect(WriteButton, &QPushButton::clicked, this, &TConfiguratorView::WriteClick);
    // A row chosen by the operator redraws the data panel. Rows set by Refresh or SearchFinished
    // run under FInUpdate and are skipped here.
    connect(KavroList, &QListWidget::currentRowChanged, this, [this] {
        if (!FInUpdate)
            Refresh();
    });
    // Boards found through another adapter are not listed for this one.
    connect(NetworkAdapters, &QTreeWidget::currentItemChanged, this, [this] {
        // The check on FInUpdate covers the clear and reselect that FillAdapters does itself;
        // while a search runs, the boards it is filling are kept.
        if (FInUpdate || FSearch.Searching())
            return;
        FSearch.Boards().clear();
        Refresh();
    });
    // editingFinished fires on Return or when the edit loses focus, so leaving any edit, including
    // the direct search field, commits its text through EditExit.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { EditExit(edit); });
    // BoardsChanged only redraws. The end of a search also restores the previous selection.
    connect(&FSearch, &TKavroSearch::BoardsChanged, this, &TConfiguratorView::Refresh);
    connect(&FSearch, &TKavroSearch::SearchFinished, this, &TConfiguratorView::SearchFinished);

    // The board list and the edits white while they take an entry, the keypad on its grey
    // gradient; the rest in the touch dialogs' colours of the theme in use when it shows.
    SetWhiteField(KavroList);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        SetWhiteField(edit);
    KeepWindowStyle(this, [this](const TUIStyleManager& s) { StyleGreyTouchKeypad(FTouchKeyboard, s); });

    // The guard covers the signals fired by setCurrentItem in FillAdapters and setCurrentRow in
    // Refresh. Their own nested guards restore true, not false, when they finish.
    QScopedValueRollback<bool> guard(FInUpdate, true);
    FillAdapters();
    Refresh();
}

TConfiguratorView::~TConfiguratorView() = default;

void TConfiguratorView::SetTouchKeyboardVisible(bool visible) {
    // While the dialog is hidden the flag only takes effect at the next showEvent. While it is
    // shown the keypad appears at once. Clearing the flag never hides a keypad that is already
    // shown.
    FTouchKeyboardVisible = visible;
    if (isVisible())
        ShowTouchKeyboard();
}

void TConfiguratorView::ShowTouchKeyboard() {
    // An unwanted keypad, or one already shown, leaves the size alone, so repeated show events
    // cannot grow the window twice.
    if (!FTouchKeyboardVisible || !TouchKeyboardArea->isHidden())
        return;
    // The keypad goes below the data: the window grows by its height and a margin.
    TouchKeyboardArea->setFixedHeight(230);
    TouchKeyboardArea->show();
    // For example, a window 480 high becomes 716 high, and the keypad area inside it is 230 high.
    resize(width(), height() + 236);
}

void TConfiguratorView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowTouchKeyboard();
}

void TConfiguratorView::FillAdapters() {
    QScopedValueRollback<bool> guard(FInUpdate, true);
    // The row position is saved before clear(), so a refill keeps the same position; this may be a
    // different adapter if the list has changed.
    int index = NetworkAdapters->indexOfTopLevelItem(NetworkAdapters->currentItem());
    FNetworkAdapters = GetLocalNetworkAdapters();
    NetworkAdapters->clear();
    for (const TNetworkAdapter& a : FNetworkAdapters)
        NetworkAdapters->addTopLevelItem(new QTreeWidgetItem(QStringList{a.IP, a.Mask, a.Name}));
    if (FNetworkAdapters.isEmpty())
        return;
    // For example, no current row (-1) gives 0, and a saved index of 4 with three adapters now
    // found gives 2.
    index = std::clamp(index < 0 ? 0 : index, 0, static_cast<int>(FNetworkAdapters.size()) - 1);
    NetworkAdapters->setCurrentItem(NetworkAdapters->topLevelItem(index));
    for (int c = 0; c < 3; ++c)
        NetworkAdapters->resizeColumnToContents(c);
}

// Maps the list's current row to the search's board at the same index. This relies on Refresh
// keeping the list in board order. It returns null when there is no row or the row is out of
// range.
const TKavroInfo* TConfiguratorView::Selected() const {
    const int row = KavroList->currentRow();
    if (row < 0 || row >= FSearch.Boards().size())
        return nullptr;
    return &FSearch.Boards().at(row);
}

// Gives EditExit write access to the record in the search's own list, so edits stay there until
// WriteClick sends them.
TKavroInfo* TConfiguratorView::Selected() {
    const int row = KavroList->currentRow();
    if (row < 0 || row >= FSearch.Boards().size())
        return nullptr;
    return &FSearch.Boards()[row];
}

void TConfiguratorView::SearchClick(bool byOperator) {
    if (byOperator && !FTechnicianDetails) {
        // Only the first button, Continue, goes on to search; Abort or closing the message returns
        // with nothing changed.
        const int answer = ShowCustomMessage(
            ZTr("Info About Search"), ZTr("Select desired option:"),
            ZTr("Search Message must be routed to the right Network Adapter that CNC Boards are connected to "
                "find them, so if, after a Search, you don't find any CNC Board you must check the power "
                "supply of the CNC Boards and the LAN cable connections or retry selecting the correct "
                "Network Adapter from the list.\\n\\nPS: If you are in a Virtual Machine the Network "
                "Adapter must be in BRIDGED MODE."),
            QString(), {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
        if (answer != TaskDialogFirstButtonResult)
            return;
    }
    const TKavroInfo* selected = Selected();
    // The serial is remembered so that SearchFinished can reselect the same board; 0 means no
    // board was selected.
    FSerialNumberSelected = selected ? selected->SerialNumber : 0;
    const int adapter = NetworkAdapters->indexOfTopLevelItem(NetworkAdapters->currentItem());
    FSearch.SetAdapterIP(adapter >= 0 && adapter < FNetworkAdapters.size() ? FNetworkAdapters.at(adapter).IP
                                                                           : QStringLiteral("0.0.0.0"));
    // The direct search serial is used for this search only. Resetting it to 0 lets Refresh below
    // blank the search field.
    const int32_t serial = FSerialNumber;
    FSerialNumber = 0;
    // Refresh runs even after a failed start, so the buttons and cursor match Searching() in every
    // case.
    if (!FSearch.StartSearch(serial))
        ShowErrorMessage(ZTr("Change Board IP"), ZTr("Press OK button to continue application"),
                         FSearch.LastError(), QString());
    Refresh();
}

void TConfiguratorView::WriteClick() {
    const TKavroInfo* selected = Selected();
    if (!selected)
        return;
    // The record is copied out of the board list before it is sent.
    const TKavroInfo record = *selected;
    if (!FSearch.SendAddressWrite(record)) {
        ShowErrorMessage(ZTr("Change Board IP"), ZTr("Press OK button to continue application"),
                         FSearch.LastError(), QString());
        return;
    }
    // Searching again lists the board with its new answer and selects it again.
    SearchClick(false);
}

void TConfiguratorView::SearchFinished() {
    Refresh();
    // A saved serial of 0 keeps the row Refresh already chose, which is row 0 when the old row is
    // out of range. The loop does not stop at a match, so if two boards share the serial, the last
    // one is selected.
    if (FSerialNumberSelected != 0) {
        for (int i = 0; i < FSearch.Boards().size(); ++i)
            if (FSearch.Boards().at(i).SerialNumber == FSerialNumberSelected) {
                QScopedValueRollback<bool> guard(FInUpdate, true);
                KavroList->setCurrentRow(i);
            }
        // setCurrentRow ran under the guard and did not redraw, so this second Refresh loads the
        // reselected board's data into the panel.
        Refresh();
    }
}

void TConfiguratorView::EditExit(QLineEdit* edit) {
    if (FInUpdate)
        return;
    // An entry that ParseDirectSearchSerial rejects leaves FSerialNumber as it was, and Refresh
    // then puts the previous serial, or a blank, back into the field.
    if (edit == DirectSerialNumberSearch) {
        int32_t serial = 0;
        if (ParseDirectSearchSerial(edit->text(), serial))
            FSerialNumber = serial;
    } else if (TKavroInfo* info = Selected()) {
        if (edit == IPAddressEdit)
            ApplyKavroFieldText(*info, TKavroField::IP, edit->text());
        else if (edit == NetmaskEdit)
            ApplyKavroFieldText(*info, TKavroField::Netmask, edit->text());
        else if (edit == GatewayEdit)
            ApplyKavroFieldText(*info, TKavroField::Gateway, edit->text());
        for (int i = 0; i < 4; ++i)
            if (edit == SocketEdits[i])
                ApplyKavroFieldText(*info, kSocketFields[i], edit->text());
    }
    // The edit gets its text back from the record, so text that the record did not take is
    // replaced by the stored value.
    Refresh();
}

void TConfiguratorView::Refresh() {
    QScopedValueRollback<bool> guard(FInUpdate, true);
    const bool searching = FSearch.Searching();
    const QList<TKavroInfo>& boards = FSearch.Boards();
    QList<QLineEdit*> dataEdits{IPAddressEdit, NetmaskEdit, GatewayEdit};
    for (QLineEdit* e : SocketEdits)
        dataEdits << e;
    // The panel shows nothing while a search runs, even if it has already found boards, because
    // the list is cleared and disabled until the search ends.
    if (boards.isEmpty() || searching) {
        KavroList->clear();
        KavroList->setEnabled(false);
        DeviceDataPanel->setEnabled(false);
        for (QLabel* v : {MACValue, SerialNumberValue, FirmwareValue})
            v->clear();
        for (QLineEdit* e : dataEdits)
            e->clear();
        WriteButton->setEnabled(false);
    } else {
        int row = KavroList->currentRow();
        QStringList lines;
        for (const TKavroInfo& b : boards)
            lines << b.ListText();
        QStringList shown;
        for (int i = 0; i < KavroList->count(); ++i)
            shown << KavroList->item(i)->text();
        // The list is rebuilt only when its texts differ, because clear() would drop the current
        // row and scroll position for no change.
        if (shown != lines) {
            KavroList->clear();
            KavroList->addItems(lines);
        }
        // A stale or missing row falls back to the first board; the list is not empty here.
        if (row < 0 || row >= boards.size())
            row = 0;
        KavroList->setCurrentRow(row);
        KavroList->setEnabled(true);
        DeviceDataPanel->setEnabled(true);
        const TKavroInfo& info = boards.at(row);
        MACValue->setText(info.MACText());
        SerialNumberValue->setText(QString::number(info.SerialNumber));
        FirmwareValue->setText(info.FirmwareText());
        IPAddressEdit->setText(KavroFieldText(info, TKavroField::IP));
        NetmaskEdit->setText(KavroFieldText(info, TKavroField::Netmask));
        GatewayEdit->setText(KavroFieldText(info, TKavroField::Gateway));
        for (int i = 0; i < 4; ++i)
            SocketEdits[i]->setText(KavroFieldText(info, kSocketFields[i]));
        IPAddressEdit->setEnabled(true);
        NetmaskEdit->setEnabled(true);
        // Only the technician switch makes the gateway and socket edits editable; IP and netmask
        // are always editable while boards are listed.
        GatewayEdit->setEnabled(FTechnicianDetails);
        for (QLineEdit* e : SocketEdits)
            e->setEnabled(FTechnicianDetails);
        WriteButton->setEnabled(true);
    }
    DirectSerialNumberSearchLabel->setEnabled(!searching);
    DirectSerialNumberSearch->setEnabled(!searching);
    SearchButton->setEnabled(!searching);
    NetworkAdapters->setEnabled(!searching);
    if (searching)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    // The direct search field shows the serial that the next search will use, and stays blank
    // while that serial is 0.
    DirectSerialNumberSearch->setText(FSerialNumber != 0 ? QString::number(FSerialNumber) : QString());
}
