#pragma once
// What the board monitor shows, without widgets: the symbol groups of each section and
// the change of subscriptions, the function each input and output has by the board
// settings, the order code and its features, the jog controller's LEDs, the grid texts
// and the forcing values written. Captions go through the given translation.

#include "osTranslate.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A board setting by name; nothing when the set has no such parameter.
using TMonitorSettingReader = std::function<std::optional<int32_t>(const QString& Name)>;

// The symbol groups, bits 1, 2, 4, 8, 16.
enum TControllerMonitorSmartSymbol {
    cmss_DigitalInputs,
    cmss_DigitalOutputs,
    cmss_AnalogInputs,
    cmss_AnalogOutputs,
    cmss_MPGInputs,
    cmss_Count
};
using TControllerMonitorSmartSymbols = uint8_t;
constexpr TControllerMonitorSmartSymbols SmartSymbolBit(TControllerMonitorSmartSymbol S) {
    return TControllerMonitorSmartSymbols(1u << S);
}

constexpr int kMonitorSections = 9;
constexpr int kMonitorDigitals = 128;
constexpr int kMonitorAnalogs = 16;

// The subscribed references of a group, in the table's order.
QStringList MonitorGroupSymbols(TControllerMonitorSmartSymbol Group);
// The groups of a section (0 to 8).
TControllerMonitorSmartSymbols MonitorSectionSymbols(int Section);
// The section captions, untranslated.
const char* MonitorSectionCaption(int Section);

struct TMonitorSubscriptionChange {
    QStringList Remove; // in the table's order
    QStringList Add;
};
// Nothing when equal; else the symbols of the groups left, then those of every group of New.
TMonitorSubscriptionChange MonitorSubscriptionChange(TControllerMonitorSmartSymbols Old,
                                                     TControllerMonitorSmartSymbols New);

// The functions of the 128 inputs ("label=logic") and the 128 outputs; first match wins.
struct TMonitorFeatures {
    QStringList DigitalInputs;
    QStringList DigitalOutputs;
    QStringList AnalogInputs;
};
TMonitorFeatures MonitorFeatures(const TMonitorSettingReader& Setting, int32_t KavroCPUID,
                                 const std::vector<int16_t>& AUXParameters, const TTranslate& Tr);
// The two parts of an input entry: the name and the logic ("N/O", "N/C" or empty).
QString MonitorFeatureName(const QString& Entry);
QString MonitorFeatureLogic(const QString& Entry);

// "Order Code": ten upper-case hexadecimal digits joined by " / ".
QString MonitorOrderCodeText(uint32_t FeatureInfo1, uint32_t FeatureInfo2);
// The features of the order code as HTML (with "<IND x=12>" indents).
QString MonitorFeaturesHtml(uint32_t FeatureInfo1, int32_t KavroCPUID, const TTranslate& Tr);
// The indents as rich text can show them: a 12-pixel indent each.
QString MonitorHtmlForRichText(const QString& Html);

// One LED of the jog controller: short name, label, its bit (1-based; 0 always off).
struct TMonitorJogLed {
    QString Name;
    QString Label;
    int Bit = 0;
    bool On = false;
};
struct TMonitorJogPanel {
    std::array<TMonitorJogLed, 11> Leds;
    QString PulseLabel; // "Controller Pulses"; hidden for type 0
    bool PulseVisible = false;
    QString PulseText;
};
// By "JogControllerType"; Image the inputs image (bits from 1), Encoder the counter;
// Missing: every LED off and "***  " for the counter.
TMonitorJogPanel MonitorJogPanel(int32_t JogControllerType, int32_t Image, int32_t Encoder, bool Missing,
                                 const TTranslate& Tr);

// Panel texts end with two spaces; a missing value reads "***  ".
QString MonitorPanelText(const QString& Value);
QString MonitorMissingText();

// Grid texts.
enum TMonitorForced { cmfd_None = 0, cmfd_Low = 1, cmfd_High = 2 };
// The forced-state HTML of a digital code, or of the analog flag (Analog true).
QString MonitorForcedHtml(int Code, bool Analog, const TTranslate& Tr);
// value / 10, two decimals.
QString MonitorTenthsText(double Value);
// The LED of a digital cell: fill lime when on (or forced high), else dark; a red border
// when forced.
struct TMonitorLedLook {
    bool Lit = false;
    bool RedBorder = false;
};
TMonitorLedLook MonitorLedLook(int State, int Forced);
// Forcing values from the drop-down: "LOW" 1, "HIGH" 2, anything else 0 (translated
// words compared); analog "enabled" 1 else 0.
int MonitorDigitalForcingValue(const QString& Text, const TTranslate& Tr);
int MonitorAnalogForcingValue(const QString& Text, const TTranslate& Tr);
// A forced analog value typed in percent: "." as the only separator, finite, times 10,
// within 0 to 1000; nothing otherwise.
std::optional<double> MonitorAnalogForcedValue(const QString& Text);

// The custom text names of descriptions.
QString MonitorUserInputName(int Number);
QString MonitorUserOutputName(int Number);
QString MonitorAnalogInputName(int Number);
