// The board symbol names: every constant of the header is in the table below, carries
// its namespace's prefix and its own name, is unique, and names a symbol (and range)
// the emulated board publishes.

#include "osBoardSymbols.h"
#include "osKavroSymbolsManager.h"

#include <BsBoard.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <set>
#include <string>

namespace {

// One row of the table: the namespace and constant name as spelled in the source, plus the
// namespace's Prefix constant and the constant's own text.
struct TNamedSymbol {
    // Namespace, Name and Key() together identify a row in failure messages, as in
    // "Intfmon::MonitorO".
    const char* Namespace;
    const char* Name;
    const char* Prefix;
    const char* Text;
};

// Stringizing Ns and Name, and naming the constants through the same tokens, ties each row's
// spelled name to the real constant, so a misspelled row fails to compile instead of failing at
// run time.
#define ZC_SYMBOL(Ns, Name)                                                                                  \
    TNamedSymbol {                                                                                           \
#Ns, #Name, BoardSymbols::Ns::Prefix, BoardSymbols::Ns::Name                                         \
    }

// Rows may share a Name across namespaces, such as Alarms::HmiNum and Warnings::HmiNum; only the
// Key and the Text must differ between rows.
const TNamedSymbol kSymbols[] = {
    ZC_SYMBOL(Intfmon, MonitorO),
    ZC_SYMBOL(Intfmon, MonitorOBlockA),
    ZC_SYMBOL(Intfmon, MonitorOBlockB),
    ZC_SYMBOL(Intfmon, MonitorOBlockC),
    ZC_SYMBOL(Intfmon, MonitorOBlockD),
    ZC_SYMBOL(Intfmon, MonitorI),
    ZC_SYMBOL(Intfmon, ProgramName),
    ZC_SYMBOL(Intfmon, EstimatedProgramDuration),
    ZC_SYMBOL(Intfmon, JobExecutionState),
    ZC_SYMBOL(Intfmon, StartJob),
    ZC_SYMBOL(Intfmon, PauseJob),
    ZC_SYMBOL(Intfmon, ResumeJob),
    ZC_SYMBOL(Intfmon, StopJob),
    ZC_SYMBOL(Intfmon, GoToPositions),
    ZC_SYMBOL(Intfmon, GoToCommand),
    ZC_SYMBOL(Intfmon, ResetAlarms),
    ZC_SYMBOL(Intfmon, ResetAlarmsHistory),
    ZC_SYMBOL(Intfmon, ResetWarnings),
    ZC_SYMBOL(Intfmon, ResetWarningsHistory),
    ZC_SYMBOL(Intfmon, AlarmWarningInfoRange),
    ZC_SYMBOL(Intfmon, StartHoming),
    ZC_SYMBOL(Intfmon, AuxOutput),
    ZC_SYMBOL(Intfmon, SpindleCW),
    ZC_SYMBOL(Intfmon, SpindleCCW),
    ZC_SYMBOL(Intfmon, Mist),
    ZC_SYMBOL(Intfmon, Flood),
    ZC_SYMBOL(Intfmon, PlasmaTorch),
    ZC_SYMBOL(Intfmon, THCDisable),
    ZC_SYMBOL(Intfmon, FastOverride),
    ZC_SYMBOL(Intfmon, FastOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, FeedOverride),
    ZC_SYMBOL(Intfmon, FeedOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, JogOverride),
    ZC_SYMBOL(Intfmon, JogOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, SpindleOverride),
    ZC_SYMBOL(Intfmon, SpindleOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, XFwOverride),
    ZC_SYMBOL(Intfmon, XFwOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, XBwOverride),
    ZC_SYMBOL(Intfmon, XBwOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, PlasmaPowerOverride),
    ZC_SYMBOL(Intfmon, PlasmaPowerOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, PlasmaVoltageOverride),
    ZC_SYMBOL(Intfmon, PlasmaVoltageOverrideChangeEvent),
    ZC_SYMBOL(Intfmon, THCVoltageProgrammedOffset),
    ZC_SYMBOL(Intfmon, THCVoltageProgrammedOffsetChangeEvent),
    ZC_SYMBOL(Intfmon, THCPiercingDelayOffset),
    ZC_SYMBOL(Intfmon, THCPiercingDelayOffsetChangeEvent),
    ZC_SYMBOL(Intfmon, THCPiercingHeightOffset),
    ZC_SYMBOL(Intfmon, THCPiercingHeightOffsetChangeEvent),
    ZC_SYMBOL(Intfmon, THCWorkingHeightOffset),
    ZC_SYMBOL(Intfmon, THCWorkingHeightOffsetChangeEvent),
    ZC_SYMBOL(Intfmon, UserMediaID),
    ZC_SYMBOL(Intfmon, UserMediaWindowType),
    ZC_SYMBOL(Intfmon, UserMediaInputArgumentsNum),
    ZC_SYMBOL(Intfmon, UserMediaRequest),
    ZC_SYMBOL(Intfmon, UserMediaDone),
    ZC_SYMBOL(Intfmon, UserMessageID),
    ZC_SYMBOL(Intfmon, UserMessageWindowType),
    ZC_SYMBOL(Intfmon, UserMessageInputArgumentsNum),
    ZC_SYMBOL(Intfmon, UserMessageRequest),
    ZC_SYMBOL(Intfmon, UserMessageDone),
    ZC_SYMBOL(Intfmon, RuntimeDataRequestType),
    ZC_SYMBOL(Intfmon, RuntimeDataCmdId),
    ZC_SYMBOL(Intfmon, RuntimeDataState),
    ZC_SYMBOL(Intfmon, RuntimeDataValue),
    ZC_SYMBOL(Intfmon, RuntimeDataValues),
    ZC_SYMBOL(Intfmon, RuntimeDataProbingPosition),
    ZC_SYMBOL(Intfmon, LastStopPosition),
    ZC_SYMBOL(Intfmon, Scan3DXOrigin),
    ZC_SYMBOL(Intfmon, Scan3DYOrigin),
    ZC_SYMBOL(Intfmon, Scan3DZOrigin),
    ZC_SYMBOL(Intfmon, Scan3DXSize),
    ZC_SYMBOL(Intfmon, Scan3DYSize),
    ZC_SYMBOL(Intfmon, Scan3DZSize),
    ZC_SYMBOL(Intfmon, Scan3DXPrecision),
    ZC_SYMBOL(Intfmon, Scan3DYPrecision),
    ZC_SYMBOL(Intfmon, Scan3DLaserVelInScanning),
    ZC_SYMBOL(Intfmon, Scan3DLaserVelInRepositioning),
    ZC_SYMBOL(Intfmon, Scan3DMode),
    ZC_SYMBOL(Intfmon, StartScan3D),
    ZC_SYMBOL(Intfmon, Scan3DDataRange),
    ZC_SYMBOL(Intfmon, Scan3DReadBlock),
    ZC_SYMBOL(Intfmon, ISOFileCRC),
    ZC_SYMBOL(Imed, SyncroState),
    ZC_SYMBOL(Imed, TotalBlocks),
    ZC_SYMBOL(Imed, InputBlockIndex),
    ZC_SYMBOL(Imed, OutputBlockIndex),
    ZC_SYMBOL(Imed, DataBlock),
    ZC_SYMBOL(SysData, Command),
    ZC_SYMBOL(SysData, CrcData),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetX),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetY),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetZ),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetA),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetB),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetC),
    ZC_SYMBOL(SysDatr, ActiveOriginOffsetID),
    ZC_SYMBOL(SysEdit, AdvancedParameters),
    ZC_SYMBOL(SysEdit, AUXParameters),
    ZC_SYMBOL(SysEdit, PLCParameters),
    ZC_SYMBOL(SysEdit, RTCPParameters),
    ZC_SYMBOL(SysEdit, ScanLaserLinearizationPs),
    ZC_SYMBOL(SysEdit, ScanLaserLinearizationMs),
    ZC_SYMBOL(Alarms, HmiNum),
    ZC_SYMBOL(Alarms, HmiPar1),
    ZC_SYMBOL(Alarms, HmiPar2),
    ZC_SYMBOL(Alarms, AlHmiUpd),
    ZC_SYMBOL(Alarms, HistHmiUpd),
    ZC_SYMBOL(Alarms, HmiPage),
    ZC_SYMBOL(Warnings, HmiNum),
    ZC_SYMBOL(Warnings, HmiPar1),
    ZC_SYMBOL(Warnings, HmiPar2),
    ZC_SYMBOL(Warnings, AlHmiUpd),
    ZC_SYMBOL(Warnings, HistHmiUpd),
    ZC_SYMBOL(Warnings, HmiPage),
    ZC_SYMBOL(Io, DigitalInputsState),
    ZC_SYMBOL(Io, DigitalOutputsState),
    ZC_SYMBOL(Io, AnalogInputsValue),
    ZC_SYMBOL(Io, AnalogOutputsValue),
    ZC_SYMBOL(Io, DigitalInputsForcedState),
    ZC_SYMBOL(Io, DigitalOutputsForcedState),
    ZC_SYMBOL(Io, AnalogInputsForced),
    ZC_SYMBOL(Io, AnalogInputsForcedValue),
    ZC_SYMBOL(Io, AnalogOutputsForced),
    ZC_SYMBOL(Io, AnalogOutputsForcedValue),
    ZC_SYMBOL(Io, MPGInputsValue),
    ZC_SYMBOL(EcMain, NetState),
    ZC_SYMBOL(EcMain, LostFramesCnt),
    ZC_SYMBOL(EcMain, ActiveSlavesNum),
    ZC_SYMBOL(EcMain, ExpectedSlavesNum),
    ZC_SYMBOL(EcFun, aSlaveVendorId),
    ZC_SYMBOL(EcFun, aSlaveProductCode),
    ZC_SYMBOL(EcFun, aSlaveSerialNumber),
    ZC_SYMBOL(EcFun, aSlavePortsStatus),
    ZC_SYMBOL(EcFun, aSlavePhyAdd),
    ZC_SYMBOL(EcGlobal, aSlaveStatus),
};

#undef ZC_SYMBOL

// Joins namespace and name with "::", the same form the header scan below builds, so the two sets
// can be compared directly.
std::string Key(const TNamedSymbol& S) {
    return std::string(S.Namespace) + "::" + S.Name;
}

// Splits a constant's text into Base, First and Second through the symbols manager; the tests read
// First and Second as the range part, empty when the text names a plain symbol.
TJzwReferenceSymbols Parsed(const TNamedSymbol& S) {
    TJzwReferenceSymbols r;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; on a nonzero
    // result the failure is recorded and r is still returned as the call left it.
    EXPECT_EQ(TKavroSymbolsManager().ExtractSymbolsFromReference(QString::fromLatin1(S.Text), r), 0)
        << S.Text;
    return r;
}

} // namespace

// A constant added to the header without a row here would escape the checks below.
TEST(BoardSymbols, TableHoldsEveryConstantOfTheHeader) {
    // Reads the header named by the ZC_BOARD_SYMBOLS_HEADER macro as text, so the table is checked
    // against the declarations themselves rather than against itself.
    QFile header(QStringLiteral(ZC_BOARD_SYMBOLS_HEADER));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly | QIODevice::Text)) << ZC_BOARD_SYMBOLS_HEADER;
    // Both patterns are anchored at the line start, so only unindented namespace openings and
    // constant declarations are counted.
    const QRegularExpression space(QStringLiteral(R"(^namespace (\w+) \{)"));
    const QRegularExpression constant(QStringLiteral(R"(^inline constexpr char (\w+)\[\])"));
    std::set<std::string> declared;
    QString current;
    // A constant is filed under the last namespace opened above it; for nested openings only the
    // innermost name is kept.
    for (const QByteArray& line : header.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line);
        // Prefix is skipped because every namespace has one and the table reaches it through the
        // macro, not as a row.
        if (const auto m = space.match(text); m.hasMatch())
            current = m.captured(1);
        else if (const auto c = constant.match(text);
                 c.hasMatch() && c.captured(1) != QLatin1String("Prefix"))
            declared.insert((current + QStringLiteral("::") + c.captured(1)).toStdString());
    }
    // Inserting each Key also catches a row listed twice, which a plain set comparison would hide.
    std::set<std::string> listed;
    for (const TNamedSymbol& s : kSymbols)
        EXPECT_TRUE(listed.insert(Key(s)).second) << Key(s) << " twice";
    // Each direction reports separately: a header constant missing from the table, then a table
    // row the header no longer declares.
    for (const std::string& name : declared)
        EXPECT_TRUE(listed.count(name)) << name << " is not in the table";
    for (const std::string& name : listed)
        EXPECT_TRUE(declared.count(name)) << name << " is not in the header";
}

TEST(BoardSymbols, EachIsItsNamespacePrefixAndItsNameAndUnique) {
    // Text must be unique across all namespaces, so two constants naming the same board symbol
    // fail here.
    std::set<std::string> seen;
    for (const TNamedSymbol& s : kSymbols) {
        const std::string text = s.Text;
        EXPECT_TRUE(seen.insert(text).second) << Key(s) << " repeats " << text;
        // rfind with position 0 only matches at the start, so this checks that the text begins
        // with the namespace's Prefix; ASSERT stops the test, because the slicing below depends on
        // it.
        ASSERT_EQ(text.rfind(s.Prefix, 0), 0u) << Key(s) << " = " << text;
        // The name is the board's, but for its case; a reference adds a word for its range.
        const TJzwReferenceSymbols r = Parsed(s);
        // Drops as many characters from Base as Prefix has; for example a 10-character Base with a
        // 4-character Prefix leaves 6 characters to compare with the name, and a Base shorter than
        // Prefix leaves an empty string.
        const QString board = r.Base.mid(qsizetype(std::string(s.Prefix).size()));
        const QString name = QString::fromLatin1(s.Name);
        // With no range the name must equal the rest of Base ignoring case; with a range it must
        // start with it and be strictly longer, so for a Base rest "Abc" the name "AbcRange"
        // passes and "Abc" alone fails.
        if (r.First.isEmpty())
            EXPECT_EQ(name.compare(board, Qt::CaseInsensitive), 0) << Key(s) << " = " << text;
        else
            EXPECT_TRUE(name.startsWith(board, Qt::CaseInsensitive) && name.size() > board.size())
                << Key(s) << " = " << text;
    }
}

TEST(BoardSymbols, EachNamesWhatTheEmulatedBoardPublishes) {
    // A single emulated board serves every row, and it is only read, so the rows do not affect one
    // another.
    boardsim::Board board;
    for (const TNamedSymbol& s : kSymbols) {
        const TJzwReferenceSymbols r = Parsed(s);
        const std::string base = r.Base.toStdString();
        // The Base must exist on the board even when the text also carries a range.
        EXPECT_TRUE(board.HasSymbol(base)) << Key(s) << " = " << s.Text;
        if (!r.First.isEmpty()) {
            // toUInt yields 0 for text it cannot read, so an unparsable start index is checked as
            // index 0.
            const uint32_t first = r.First.toUInt();
            // An empty Second means a single element, for example a start of 5 with no count reads
            // only element 5.
            const int count = r.Second.isEmpty() ? 1 : r.Second.toInt();
            const auto values = board.Values(base, first, count);
            // Fails both when the board returns nothing for the range and when it returns a
            // different number of values than asked.
            EXPECT_TRUE(values && int(values->size()) == count) << Key(s) << " = " << s.Text;
        }
    }
}

// Checks the indexed form of the six origin offsets against the axis order X, Y, Z, A, B, C.
TEST(BoardSymbols, OriginOffsetsByAxisIndex) {
    // Only the six letters are indexed; the string's terminating null is never read.
    const char axes[] = "XYZABC";
    for (int i = 0; i < 6; ++i) {
        const std::string text = BoardSymbols::SysDatr::ActiveOriginOffsets[i];
        // For index 2 the expected text is the SysDatr Prefix followed by "ActiveOriginOffsetZ",
        // which must match element 2 of the array.
        EXPECT_EQ(text, std::string(BoardSymbols::SysDatr::Prefix) + "ActiveOriginOffset" + axes[i]) << i;
    }
}
