// Every alarm and warning code turns into the line the operator reads: the code in
// brackets, the text, its fields and the program line. A German catalog translates the
// texts but never the bracketed code; the custom codes read the machine builder's texts.

#include "osAlarmsWarningsTexts.h"
#include "osMessagesManager.h"
#include "osTranslate.h"

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

// One row of the table. Alarm picks GetAlarmText or GetWarningText, Code is the number shown in
// brackets, and Par1 and Par2 are the two fields passed along; what each field means depends on
// the code, as the rows show.
struct TTextCase {
    // True sends the row through GetAlarmText and its "[A" prefix, and false sends it through
    // GetWarningText and "[W". The code is zero-padded to four digits but never cut, so 12345
    // prints as [A12345]. Codes such as 209, 391, 1000 and 12345 read "CNC internal error !", and
    // warnings 99 and 1000 read "Custom Warning".
    bool Alarm;
    // Par2 is the program line wherever a row ends in "( line N )", yet codes 62 and 63 get Par2 =
    // 3 and print no line. Par1 picks a variant: 1 to 3 name a cause for 53 and 85, and 0 or 4
    // give the plain text. For 52 it is -1, and for warning 42 it is 1, that adds "with PROBE".
    // For 90, 3 is Z, 8 is V and 12 prints as a bare number.
    int32_t Code, Par1, Par2;
    // Whole expected line in UTF-8. For code 82 the existing rule works as follows: 0x9300 >> 8 is
    // 0x93, and 0x93 & 127 is 0x13, so it reads the same Y text as 0x1300. 0x1755 keeps 0x17, the
    // C axis, because the low byte drops out. 0x0500 and 0x7F00 have no text and print 5 and 7F in
    // hex inside brackets.
    const char* Expected;
};

// clang-format off
const TTextCase kFixedCases[] = {
    {true, 1,   0, 0,   "[A0001] Corrupted data"},
    {true, 2,   0, 0,   "[A0002] Stop for emergency"},
    {true, 3,   0, 0,   "[A0003] Limit swtich"},
    {true, 4,   0, 0,   "[A0004] Limit switch axis X"},
    {true, 5,   0, 0,   "[A0005] Limit switch axis Y"},
    {true, 6,   0, 0,   "[A0006] Limit switch axis Z"},
    {true, 7,   0, 0,   "[A0007] Limit switch axis A"},
    {true, 8,   0, 0,   "[A0008] Limit switch axis B"},
    {true, 9,   0, 0,   "[A0009] Limit switch axis C"},
    {true, 10,  0, 0,   "[A0010] Stop for safety state"},
    {true, 11,  0, 0,   "[A0011] CNC internal error !"},
    {true, 41,  0, 0,   "[A0041] Spindle not ready"},
    {true, 42,  0, 0,   "[A0042] Error during spindle enabling"},
    {true, 43,  0, 0,   "[A0043] Error during spindle speed changing"},
    {true, 44,  0, 0,   "[A0044] Error during spindle range changing"},
    {true, 45,  0, 0,   "[A0045] Error for an invalid active spindle range"},
    {true, 51,  0, 0,   "[A0051] Torch Arc Ok Missing"},
    {true, 52,  0, 0,   "[A0052] Torch collision"},
    {true, 52,  -1, 0,  "[A0052] Torch collision detected with PROBE"},
    {true, 53,  1, 5,   "[A0053] Torch probing failed: signal already tripped ( line 5 )"},
    {true, 53,  2, 5,   "[A0053] Torch probing failed: signal was not tripped ( line 5 )"},
    {true, 53,  3, 5,   "[A0053] Torch probing failed: signal tripped wrongly ( line 5 )"},
    {true, 53,  4, 5,   "[A0053] Torch probing failed ( line 5 )"},
    {true, 61,  0, 3,   "[A0061] Unsupported instruction ( line 3 )"},
    {true, 62,  0, 3,   "[A0062] Invalid protocol version"},
    {true, 63,  0, 3,   "[A0063] Invalid protocol release"},
    {true, 64,  0, 3,   "[A0064] Spindle speed not in range between 1 and 500000 RPM ( line 3 )"},
    {true, 65,  0, 3,   "[A0065] Tool number not in range between 1 and 9999 ( line 3 )"},
    {true, 66,  0, 3,   "[A0066] Selected an unsupported measure unit (only mm) ( line 3 )"},
    {true, 67,  0, 3,   "[A0067] THC not possible ( line 3 )"},
    {true, 68,  0, 3,   "[A0068] Wrong feed reference type ( line 3 )"},
    {true, 69,  0, 3,   "[A0069] Plane selection is wrong ( line 3 )"},
    {true, 70,  0, 3,   "[A0070] Output enabling out of range ( line 3 )"},
    {true, 71,  0, 3,   "[A0071] Output disabling out of range ( line 3 )"},
    {true, 72,  0, 3,   "[A0072] Input or level out of range ( line 3 )"},
    {true, 73,  0, 3,   "[A0073] Motion control mode not supported ( line 3 )"},
    {true, 74,  0, 3,   "[A0074] Tool length stack overflow ( line 3 )"},
    {true, 75,  0, 3,   "[A0075] Override feed mode not supported ( line 3 )"},
    {true, 76,  0, 3,   "[A0076] Override spindle speed mode not supported ( line 3 )"},
    {true, 81,  0, 3,   "[A0081] M-Code execution error ( line 3 )"},
    {true, 83,  0, 3,   "[A0083] Start program/interpolation error ( line 3 )"},
    {true, 84,  0, 3,   "[A0084] Wait input timeout ( line 3 )"},
    {true, 85,  1, 3,   "[A0085] Probing failed: PROBE signal is already tripped ( line 3 )"},
    {true, 85,  2, 3,   "[A0085] Probing failed: PROBE signal was not tripped ( line 3 )"},
    {true, 85,  3, 3,   "[A0085] Probing failed: PROBE signal tripped in the wrong way ( line 3 )"},
    {true, 85,  0, 3,   "[A0085] Probing failed ( line 3 )"},
    {true, 86,  0, 120, "[A0086] Homing failed ( line 120 )"},
    {true, 87,  0, 3,   "[A0087] Risk of Z-Axis collision due to movement to a position lower than that captured after M18 ( line 3 )"},
    {true, 88,  0, 3,   "[A0088] Spindle command refused ( line 3 )"},
    {true, 89,  0, 3,   "[A0089] Plasma torch disabled ( line 3 )"},
    {true, 90,  3, 4,   "[A0090] Target Z position out of bounds ( line 4 )"},
    {true, 90,  8, 4,   "[A0090] Target V position out of bounds ( line 4 )"},
    {true, 90,  12, 4,  "[A0090] Target 12 position out of bounds ( line 4 )"},
    {true, 91,  0, 3,   "[A0091] A plasma tool was required but the plasma function is not enabled ( line 3 )"},
    {true, 92,  0, 3,   "[A0092] The maximum time to execute the STOP command in the interpolator has expired ( line 3 )"},
    {true, 93,  0, 3,   "[A0093] The maximum time for executing the spindle orientation command has expired ( line 3 )"},
    {true, 94,  0, 3,   "[A0094] Spindle orientation failed ( line 3 )"},
    {true, 95,  7, -2,  "[A0095] Error updating kinematics parameters: Code=7, Par=-2"},
    {true, 100, 0, 0,   "[A0100] The axes drivers are not ready"},
    {true, 101, 0, 0,   "[A0101] The X axis driver is not ready"},
    {true, 106, 0, 0,   "[A0106] The C axis driver is not ready"},
    {true, 107, 0, 0,   "[A0107] The Spindle driver is not ready"},
    {true, 108, 0, 0,   "[A0108] Missing Mist validation input"},
    {true, 109, 0, 0,   "[A0109] Missing Flood validation input"},
    {true, 161, 5, 6,   "[A0161] Error updating parameters: Code=5, Par=6"},
    {true, 162, 0, 0,   "[A0162] Error PC disconnected"},
    {true, 163, 9, 120, "[A0163] Error during homing: Gantry 1 not enabled"},
    {true, 163, 9, 121, "[A0163] Error during homing: Gantry 1 not configured"},
    {true, 163, 9, 122, "[A0163] Error during homing: Gantry 2 not enabled."},
    {true, 163, 9, 123, "[A0163] Error during homing: Gantry 2 not configured"},
    {true, 163, 9, 124, "[A0163] Error during homing: Gantry1 misalignment"},
    {true, 163, 9, 125, "[A0163] Error during homing: Gantry2 misalignment"},
    {true, 163, 9, 126, "[A0163] Error during homing: ID=9, Code=126"},
    {true, 164, 0, 0,   "[A0164] Error during retract"},
    {true, 171, 1, 2,   "[A0171] Error init fieldbus: Phase=1 AxisID=2"},
    {true, 172, 1, 2,   "[A0172] Unable to reset drive alarm: Phase=1"},
    {true, 173, 1, 2,   "[A0173] Unable to reach idle state: Phase=1, AxisID=2"},
    {true, 174, 1, 2,   "[A0174] Unable to reach run state: Phase=1, AxisID=2"},
    {true, 175, 1, 2,   "[A0175] Unable to reach safety state: Phase=1, AxisID=2"},
    {true, 176, 1, 2,   "[A0176] Error gantry monitoring: D1=1, D2=2"},
    {true, 177, 1, 2,   "[A0177] Invalid retentive data: D1=1, D2=2"},
    {true, 178, 1, 2,   "[A0178] Main power is OFF: D1=1, D2=2"},
    {true, 179, 1, 2,   "[A0179] Periodic interrupt missed: D1=1, D2=2"},
    {true, 180, 1, 2,   "[A0180] File storage not formatted: D1=1, D2=2"},
    {true, 181, 1, 2,   "[A0181] EtherCAT configuration do not match: D1=1, D2=2"},
    {true, 191, 0, 0,   "[A0191] EtherCAT one or more slaves are disconnected"},
    {true, 192, 0, 0,   "[A0192] EtherCAT one or more slaves are exit from operational"},
    {true, 193, 0, 0,   "[A0193] EtherCAT network error"},
    {true, 194, 0, 0,   "[A0194] EtherCAT communication is not working"},
    {true, 243, 0, 0,   "[A0243] The drive Z is not in enabled state during motion"},
    {true, 209, 0, 0,   "[A0209] CNC internal error !"},
    {true, 391, 0, 0,   "[A0391] CNC internal error !"},
    {true, 441, 0, 0,   "[A0441] Axis lubricant reservoir empty"},
    {true, 451, 0, 0,   "[A0451] Spindle lubricant reservoir empty"},
    {true, 1000, 0, 0,  "[A1000] CNC internal error !"},
    {true, 12345, 0, 0, "[A12345] CNC internal error !"},
    // CNC Error: S = (Par1 >> 8) and 127
    {true, 82, 0x1200, 7, "[A0082] CNC Error: A movement has been requested for the X axis that exceeds the set limits ( line 7 )"},
    {true, 82, 0x1300, 7, "[A0082] CNC Error: A movement has been requested for the Y axis that exceeds the set limits ( line 7 )"},
    {true, 82, 0x1400, 7, "[A0082] CNC Error: Tool height greater than the space necessary to continue the work ( line 7 )"},
    {true, 82, 0x1500, 7, "[A0082] CNC Error: A movement has been requested for the A axis that exceeds the set limits ( line 7 )"},
    {true, 82, 0x1600, 7, "[A0082] CNC Error: A movement has been requested for the B axis that exceeds the set limits ( line 7 )"},
    {true, 82, 0x1755, 7, "[A0082] CNC Error: A movement has been requested for the C axis that exceeds the set limits ( line 7 )"},
    {true, 82, 0x9300, 7, "[A0082] CNC Error: A movement has been requested for the Y axis that exceeds the set limits ( line 7 )"},
    {true, 82, 0x0500, 7, "[A0082] CNC Error: [5] internal error ( line 7 )"},
    {true, 82, 0x7F00, 7, "[A0082] CNC Error: [7F] internal error ( line 7 )"},
    // Warnings
    {false, 21, 0, 0,  "[W0021] Axis lubricant reservoir close to be empty"},
    {false, 22, 3, 10, "[W0022] Axis lubrication pump feedback pulses not reached [ 3 of 10 ]"},
    {false, 31, 0, 0,  "[W0031] Spindle lubricant reservoir close to be empty"},
    {false, 32, 4, 9,  "[W0032] Spindle lubrication pump feedback pulses not reached [ 4 of 9 ]"},
    {false, 41, 0, 0,  "[W0041] Torch Arc Ok Missing"},
    {false, 42, 0, 0,  "[W0042] Torch collision"},
    {false, 42, 1, 0,  "[W0042] Torch collision detected with PROBE"},
    {false, 43, 1, 8,  "[W0043] Torch probing failed: signal already tripped ( line 8 )"},
    {false, 43, 2, 8,  "[W0043] Torch probing failed: signal was not tripped ( line 8 )"},
    {false, 43, 3, 8,  "[W0043] Torch probing failed: signal tripped wrongly ( line 8 )"},
    {false, 43, 4, 8,  "[W0043] Torch probing failed ( line 8 )"},
    {false, 99, 0, 0,  "[W0099] Custom Warning"},
    {false, 1000, 0, 0, "[W1000] Custom Warning"},
};
// clang-format on

QString Text(const TTextCase& c, const TMessagesManager* Messages = nullptr) {
    // Passes one row to the alarm or warning formatter with both fields. Messages defaults to
    // null, so the fixed table is checked with no custom texts loaded.
    return c.Alarm ? GetAlarmText(c.Code, c.Par1, c.Par2, Messages)
                   : GetWarningText(c.Code, c.Par1, c.Par2, Messages);
}

} // namespace

// Checks the whole fixed table in the default language, with no messages manager.
TEST(AlarmsWarningsTexts, EveryFixedCodeWithItsFields) {
    // EXPECT_EQ keeps going after a wrong row, and the kind and code streamed after it name that
    // row. Rows that share a code, such as the five of 53, are told apart by the expected text
    // printed in the failure.
    for (const TTextCase& c : kFixedCases)
        EXPECT_EQ(Text(c), QString::fromUtf8(c.Expected)) << (c.Alarm ? "alarm " : "warning ") << c.Code;
}

// Walks two drive blocks of twenty consecutive alarm codes and checks that offset k of a block
// reads text k of kByOffset, with the block's letter in place of %1. Every code gets Par1 = 17 and
// Par2 = -3. Offset 1 shows them as SDO=17, SDOSub=-3, and offset 9 shows Code=11, which is 17 in
// hexadecimal.
TEST(AlarmsWarningsTexts, DriveBlocksByOffset) {
    // clang-format off
    const char* const kByOffset[20] = {
        "Invalid drive %1 configuration data",
        "Error in W/R parameters during the drive %1 configuration: SDO=17, SDOSub=-3",
        "The drive %1 is not in enabled state during motion",
        "The drive %1 is in fault state",
        "Timeout of the drive %1 during a command execution",
        "Loading of drive %1 absolute encoder value",
        "The absolute encoder zero of the drive %1 and desired zero are too far",
        "The drive %1 has exceeded the programmed threshold between the current position and the commanded one",
        "CNC internal error !",
        "Drive %1 manufacturer fault code: ID=0, Code=11",
    };
    // clang-format on
    const struct {
        // First code of the block. Offset k gives code First + k, so X spans 201 to 220 and S
        // spans 381 to 400.
        int32_t First;
        // Letter put in place of %1 in the drive texts. It is a C string, hence the QLatin1String
        // wrapping below.
        const char* Letter;
    } blocks[] = {{201, "X"}, {381, "S"}};
    for (const auto& b : blocks) {
        // Twenty offsets per block, 0 to 19, matching the declared size of kByOffset.
        for (int k = 0; k < 20; ++k) {
            // Entries 10 to 19 are left out of the kByOffset initializer and so are null. Like
            // entry 8, they stand for the internal-error text.
            const QString text =
                kByOffset[k] ? QString::fromUtf8(kByOffset[k]) : QStringLiteral("CNC internal error !");
            // Builds the line the formatter must give: the code zero-padded to four digits in base
            // 10, so 201 + 2 gives "[A0203] ", then the text. Only texts that hold %1 get the
            // letter, because QString::arg on a string with no placeholder warns and leaves it
            // unchanged.
            const QString expected =
                QStringLiteral("[A%1] ").arg(b.First + k, 4, 10, QLatin1Char('0')) +
                (text.contains(QLatin1String("%1")) ? text.arg(QLatin1String(b.Letter)) : text);
            // The spindle's last offset is code 400, the first custom alarm.
            if (b.First + k == 400)
                EXPECT_EQ(GetAlarmText(400, 17, -3, nullptr), QStringLiteral("[A0400] Custom Alarm"));
            else
                EXPECT_EQ(GetAlarmText(b.First + k, 17, -3, nullptr), expected)
                    << b.Letter << " offset " << k;
        }
    }
    // GetDriveAlarmText takes the letter and the offset directly and returns the text without the
    // bracketed code. Offset 19, past the given texts, reads as the internal error.
    EXPECT_EQ(GetDriveAlarmText(QStringLiteral("S"), 19, 0, 0), QStringLiteral("CNC internal error !"));
    // The manufacturer's code in upper-case hexadecimal, also for a negative value.
    EXPECT_EQ(GetDriveAlarmText(QStringLiteral("Y"), 9, -1, 0),
              QStringLiteral("Drive Y manufacturer fault code: ID=0, Code=FFFFFFFF"));
    // 0xABC is 2748, and it prints as ABC with no leading zeros, not in decimal.
    EXPECT_EQ(GetDriveAlarmText(QStringLiteral("W"), 9, 0xABC, 0),
              QStringLiteral("Drive W manufacturer fault code: ID=0, Code=ABC"));
}

// Loads custom texts from an ini file and checks, in English, how custom codes map onto its keys.
// CustomInputAlarm01 is A0400 and CustomInputWarning01 is W0001. CustomModbusWarning08 is W0017,
// so Modbus warnings start at W0010 and W0009 belongs to neither range. A key that is missing or
// holds only spaces falls back to the generic custom text.
TEST(AlarmsWarningsTexts, CustomTextsInTheCurrentLanguage) {
    const QString ini = zctest::MakeSubDir(QStringLiteral("messages")) + QStringLiteral("/zelvanecnc1.ini");
    {
        // Kept in its own block so the QFile is closed, and its bytes written, before LoadFromFile
        // reads the file.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The three spaces after CustomModbusAlarm08 give the blank case. The DE line must not
        // show, since the language is English.
        f.write("[EN]\nCustomInputAlarm01=Door open\nCustomModbusAlarm08=   \n"
                "CustomInputWarning01=Air pressure low\nCustomModbusWarning08=Chiller warm\n"
                "[DE]\nCustomInputAlarm01=Tuer offen\n");
    }
    TMessagesManager messages;
    // Stops the test at once if the file cannot be loaded, because every case below depends on it.
    ASSERT_TRUE(messages.LoadFromFile(ini));
    // Accepts either a successful switch to English or English already being the current language,
    // so the EN section is the one that applies.
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("en")) ||
                GetTranslationLanguage() == QLatin1String("en"));

    // clang-format off
    const TTextCase cases[] = {
        {true, 400, 0, 0,  "[A0400] Door open"},
        {true, 415, 0, 0,  "[A0415] Custom Alarm"},    // blank
        {true, 407, 0, 0,  "[A0407] Custom Alarm"},    // missing
        {false, 1, 0, 0,   "[W0001] Air pressure low"},
        {false, 8, 0, 0,   "[W0008] Custom Warning"},
        {false, 17, 0, 0,  "[W0017] Chiller warm"},
        {false, 10, 0, 0,  "[W0010] Custom Warning"},
        {false, 9, 0, 0,   "[W0009] Custom Warning"},  // between the two ranges
    };
    // clang-format on
    for (const TTextCase& c : cases)
        EXPECT_EQ(Text(c, &messages), QString::fromUtf8(c.Expected)) << c.Code;
    // Without custom messages the fallbacks.
    EXPECT_EQ(GetAlarmText(400, 0, 0, nullptr), QStringLiteral("[A0400] Custom Alarm"));
}

// Writes a German .mo catalog, points the translator at it and checks that the pieces of an alarm
// line are translated one by one. The pieces are the main text, the "( line %d )" suffix, and
// "Limit switch axis %s" with the axis letter filled in after translation. The bracketed code
// stays as it is, even though the catalog maps its format string to an [X…] form.
TEST(AlarmsWarningsTexts, GermanCatalogTranslatesTextsNeverTheCode) {
    // Saved so it can be restored at the end, because the translation settings are global and
    // outlive the test.
    const QString oldFolder = GetTranslationLocaleFolder();
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    // The empty msgid holds the catalog header, whose charset lets the UTF-8 translations be
    // decoded.
    zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                           zctest::BuildMoCatalog({
                               {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                               {"Homing failed", "Referenzfahrt fehlgeschlagen"},
                               {"( line %d )", "( Zeile %d )"},
                               {"Limit switch axis %s", "Endschalter Achse %s"},
                               {"Custom Alarm", "Eigener Alarm"},
                               // A catalog that would translate the prefix is not asked for it.
                               {"[A%.4d] ", "[X%.4d] "},
                           }));
    // The folder is set before the language so that switching to de finds the catalog just
    // written.
    SetTranslationLocaleFolder(folder);
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    // Par2 = 12 becomes the line number inside the translated suffix, giving "( Zeile 12 )".
    EXPECT_EQ(GetAlarmText(86, 0, 12, nullptr),
              QStringLiteral("[A0086] Referenzfahrt fehlgeschlagen ( Zeile 12 )"));
    // Alarm 5 is axis Y. One translated msgid serves every limit-switch axis, and the letter is
    // kept.
    EXPECT_EQ(GetAlarmText(5, 0, 0, nullptr), QStringLiteral("[A0005] Endschalter Achse Y"));
    // With no messages manager, custom code 401 falls back to the generic text, which the catalog
    // then translates.
    EXPECT_EQ(GetAlarmText(401, 0, 0, nullptr), QStringLiteral("[A0401] Eigener Alarm"));
    // A text the catalog lacks stays English.
    EXPECT_EQ(GetAlarmText(2, 0, 0, nullptr), QStringLiteral("[A0002] Stop for emergency"));
    // Back to English and the old folder, so later tests see the default texts.
    SetTranslationLanguage(QStringLiteral("en"));
    SetTranslationLocaleFolder(oldFolder);
}

// Checks that while German is current, a custom alarm reads the manager's de entry rather than its
// en entry. It then checks that switching back to English picks the en entry from the same
// manager.
TEST(AlarmsWarningsTexts, CustomTextOfTheGermanSection) {
    const QString oldFolder = GetTranslationLocaleFolder();
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    // A catalog with only the header lets the switch to de succeed while translating nothing, so
    // any German text must come from the messages manager.
    zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                           zctest::BuildMoCatalog({
                               {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                           }));
    SetTranslationLocaleFolder(folder);
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    TMessagesManager messages;
    // CustomInputAlarm02 is code 401, one past CustomInputAlarm01 at 400.
    messages.SetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm02"),
                      QStringLiteral("Guard open"));
    messages.SetValue(QStringLiteral("de"), QStringLiteral("CustomInputAlarm02"),
                      QStringLiteral("Schutz offen"));
    EXPECT_EQ(GetAlarmText(401, 0, 0, &messages), QStringLiteral("[A0401] Schutz offen"));
    SetTranslationLanguage(QStringLiteral("en"));
    SetTranslationLocaleFolder(oldFolder);
    // Same manager, now in English. The lookup follows the language current at call time, not the
    // one current when the values were set.
    EXPECT_EQ(GetAlarmText(401, 0, 0, &messages), QStringLiteral("[A0401] Guard open"));
}
