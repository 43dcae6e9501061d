/*
 * Turns one reading of the machine into the texts and colours of an info panel with two columns,
 * plus an optional plasma column, and writes them into its labels. The free functions take a
 * TCNCInfoInputs and return plain records (TCNCInfoDisplay, the modal lines, a group's
 * TCNCInfoGroupLayout) without touching any widget. TCNCInfoFrame builds its widgets once, then
 * UpdateConfiguration applies the display options and lays out, UpdateTheme sets fonts and
 * colours, and UpdateObjects handles each refresh: it reads, evaluates and lets Apply write the
 * labels. FApplied, FAppliedInputs and FAppliedParameters form a cache that UpdateObjects fills
 * and that UpdateConfiguration and UpdateTheme clear, so the next refresh writes every label. The
 * constructor must call CreateControls before UpdateConfiguration, which writes into the created
 * labels.
 */
#include "osCNCInfoFrame.h"
#include "osStyledWidgets.h"

#include "osDROInfoFrame.h"

#include "osBlinkText.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osFontStandIns.h"
#include "osGNUGetTextUtils.h"
#include "osGradientArea.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osKavroDataMonitorReadings.h"
#include "osMessagesManager.h"
#include "osNGCParameters.h"
#include "osPlasmaControlsFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsLabels.h"
#include "osUnitsUtils.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// UpdateObjects logs the exceptions it catches under this category instead of letting them leave
// the refresh.
Q_LOGGING_CATEGORY(lcCNCInfo, "zc.panels.cncinfo")

constexpr int kTitleHeight = 24;
// The height of each caption/value row in the states panel; four rows stack from below the title
// bar.
constexpr int kStateLineHeight = 26;
// The minimum height of a modal line; a wrapped line grows past it in LayoutModalLines.
constexpr int kModalLineHeight = 22;
// The inset on the left and, in the layouts, on the right of each column.
constexpr int kLeftMargin = 8;
// What runs blinks half of a 700 ms period.
constexpr int kBlinkHalfPeriodMs = 350;

// clang-format off
struct TValueInfo {
    // Name is the object-name prefix of the line's three labels and, after "DRO_", the key of its
    // customized caption; Description and Unit are the English captions passed to ZTr.
    const char* Name;
    const char* Description;
    const char* Unit;
    // When false, the unit stays as written and is never passed to the translator.
    bool TranslateUnit;
};
// Indexed by TCNCInfoValue in every loop, so the entries must keep the enum's order: feeds first,
// then spindle values.
constexpr TValueInfo kValues[civCount] = {
    {"ProgrammedFeed",  "PROGRAMMED", "mm/min", true},
    {"TargetFeed",      "TARGET",     "mm/min", true},
    {"ReferenceFeed",   "REFERENCE",  "mm/min", true},
    {"ProgrammedSpeed", "PROGRAMMED", "RPM",    true},
    {"TargetSpeed",     "TARGET",     "RPM",    true},
    {"ActualSpeed",     "ACTUAL",     "RPM",    true},
    {"SpindleLoad",     "LOAD",       "A",      false},
    {"SpindleTorque",   "TORQUE",     "%",      false},
};

// Indexed directly by the machine state value, so the texts must follow the state enum from 0 up
// to smRetract; the static_assert below checks only the count.
constexpr const char* kStateTexts[] = {
    "DISCONNECTED", "SIMULATOR", "INIT", "INIT FIELD BUS", "ALARM", "IDLE", "HOMING", "JOG", "RUN",
    "PAUSE", "LIMIT", "MEASURE TOOL", "SCANNING", "SAFETY JOG", "CHANGE TOOL", "SAFETY",
    "WAIT MAIN POWER", "RETRACT",
};
// clang-format on
static_assert(std::size(kStateTexts) == smRetract + 1);

// Test inputs may leave Translate unset; the English source text is then used as it is.
QString Translated(const TCNCInfoInputs& In, const char* Text) {
    return In.Translate ? In.Translate(Text) : QString::fromUtf8(Text);
}

// Only the opening tag; each caller closes it with "</FONT>" after the coloured part. The hex
// digits are lower-cased.
QString FontPrefix(TColor Color) {
    return QStringLiteral("<FONT color=\"#%1\">").arg(ColorToHexRGB(Color).toLower());
}

// Three decimals, trailing zeros and a bare point dropped; NaN reads as 0.
QString TrimmedNumber(double Value) {
    return FormatFloatTrimmed(3, 3, std::isnan(Value) ? 0.0 : Value);
}

// The read-outs' digits: our monospace face, or the installed one.
QFont ValueFont(int PointSize) {
    // The point size is set on the returned copy, so each caller gets the same face at its own
    // size.
    QFont font = MonospacedFace(QStringLiteral("Klartext Mono"));
    font.setPointSize(PointSize);
    return font;
}

// Setting the text only when it differs keeps repeated configuration and refresh passes from
// rewriting unchanged labels.
void SetPlainText(QLabel* Label, const QString& Text) {
    if (Label->text() != Text)
        Label->setText(Text);
}

} // namespace

QString CNCInfoValueName(TCNCInfoValue Value) {
    // The enum is unsigned, so a single upper check covers every invalid value; civCount or more
    // yields an empty name.
    return Value < civCount ? QString::fromLatin1(kValues[Value].Name) : QString();
}

// The flat program settings become one option per value, in the enum's order. kValues and every
// indexed loop depend on that order.
TCNCInfoValueOptions CNCInfoValueOptions(const TProgramSettings& s) {
    // clang-format off
    auto option = [](bool Visible, bool Customized, double Factor, double Offset, int32_t Decimals) {
        // A plain aggregate, so the array reads as one row per value in the same column order as
        // the settings.
        return TCNCInfoValueOption{Visible, Customized, Factor, Offset, Decimals};
    };
    return {
        option(s.ProgrammedFeedVisible,  s.ProgrammedFeedCustomized,  s.ProgrammedFeedFactor,  s.ProgrammedFeedOffset,  s.ProgrammedFeedDecimals),
        option(s.TargetFeedVisible,      s.TargetFeedCustomized,      s.TargetFeedFactor,      s.TargetFeedOffset,      s.TargetFeedDecimals),
        option(s.ReferenceFeedVisible,   s.ReferenceFeedCustomized,   s.ReferenceFeedFactor,   s.ReferenceFeedOffset,   s.ReferenceFeedDecimals),
        option(s.ProgrammedSpeedVisible, s.ProgrammedSpeedCustomized, s.ProgrammedSpeedFactor, s.ProgrammedSpeedOffset, s.ProgrammedSpeedDecimals),
        option(s.TargetSpeedVisible,     s.TargetSpeedCustomized,     s.TargetSpeedFactor,     s.TargetSpeedOffset,     s.TargetSpeedDecimals),
        option(s.ActualSpeedVisible,     s.ActualSpeedCustomized,     s.ActualSpeedFactor,     s.ActualSpeedOffset,     s.ActualSpeedDecimals),
        option(s.SpindleLoadVisible,     s.SpindleLoadCustomized,     s.SpindleLoadFactor,     s.SpindleLoadOffset,     s.SpindleLoadDecimals),
        option(s.SpindleTorqueVisible,   s.SpindleTorqueCustomized,   s.SpindleTorqueFactor,   s.SpindleTorqueOffset,   s.SpindleTorqueDecimals),
    };
    // clang-format on
}

QString CustomizedValueText(double Raw, const TCNCInfoValueOption& Option) {
    // Factor, Offset and Decimals come straight from the operator's settings; the formatting
    // itself belongs to the DRO helper.
    return DROCustomizedValueText(Raw, Option.Factor, Option.Offset, Option.Decimals);
}

QString CNCInfoStateText(int State) {
    // Both ends are checked: -1 or smRetract + 1 gives an empty text, which EvaluateCNCInfo turns
    // into an empty StateText.
    if (State < 0 || State > smRetract)
        return {};
    return QString::fromLatin1(kStateTexts[State]);
}

TColor CNCInfoRoleColor(TCNCInfoColorRole Role) {
    // Without a style manager, each role falls back to a fixed colour so the frame still paints
    // readable text.
    const TUIStyleManager* s = UIStyleManager.get();
    switch (Role) {
    case cicrEnabled:
        return s ? s->CNCInfoTextEnabledColor : TColor(0xFFFFFF);
    case cicrDisabled:
        return s ? s->CNCInfoTextDisabledColor : TColor(0x808080);
    case cicrHighlight:
        return s ? s->CNCInfoTextBlikingColor : TColor(0x00FFFF);
    }
    // Reached only for a role value outside the three handled above.
    return 0;
}

QString CNCInfoTimeText(int64_t Milliseconds) {
    // Negative times clamp to 0 and the milliseconds are truncated. Example: 3723456 ms gives 3723
    // s, shown as "01:02:03". The field width 2 is only a minimum, so 100 hours reads "100:00:00".
    const int64_t seconds = std::max<int64_t>(0, Milliseconds) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CNCInfoModalCode(double Code) {
    // A finite whole code is zero-padded to two digits (0 gives "G00", 17 gives "G17"). Any other
    // value, NaN included, takes the one-decimal branch, so 59.1 gives "G59.1".
    if (std::isfinite(Code) && Code == std::trunc(Code))
        return QStringLiteral("G%1").arg(int64_t(Code), 2, 10, QLatin1Char('0'));
    return QStringLiteral("G") + QString::number(Code, 'f', 1);
}

std::array<QString, 4> CNCInfoModalLines(const TCNCInfoInputs& In) {
    auto parameter = [&](int Index) {
        // With no parameter source, every code reads as NaN and takes CNCInfoModalCode's decimal
        // branch.
        return In.Parameter ? In.Parameter(Index) : std::numeric_limits<double>::quiet_NaN();
    };
    const QString highlight = FontPrefix(In.HighlightColor);
    // The separator is a space and a "|" in the separator colour; codes() adds a space after it,
    // so two codes read "G00 | G17".
    const QString separator = QLatin1Char(' ') + FontPrefix(In.SeparatorColor) + QStringLiteral("|</FONT>");
    auto codes = [&](std::initializer_list<int> Parameters) {
        QString line;
        for (const int p : Parameters) {
            if (!line.isEmpty())
                line += separator + QLatin1Char(' ');
            line += CNCInfoModalCode(parameter(p));
        }
        return line;
    };
    std::array<QString, 4> lines;
    // This line holds eight codes, which is why the status labels wrap.
    lines[0] = codes({5112, 5101, 5102, 5106, 5107, 5108, 5103, 5104});
    lines[1] = codes({5117, 5111, 5116, 5105, 5110});
    // 61 and 64 are compared exactly and 61.1 with a tolerance, because 61.1 has no exact binary
    // form. Any other value, NaN included, leaves the line empty before the G104 part, so it then
    // begins with the separator.
    const double pathMode = parameter(5113);
    if (pathMode == 61)
        lines[2] = QStringLiteral("G61");
    else if (std::abs(pathMode - 61.1) < 1e-9)
        lines[2] = QStringLiteral("G61.1");
    else if (pathMode == 64)
        lines[2] = QStringLiteral("G64 ") + highlight +
                   QStringLiteral("P%1 Q%2</FONT>")
                       .arg(TrimmedNumber(parameter(5140)), TrimmedNumber(parameter(5141)));
    // This part is appended in every path-mode case; the parameters inside it are shown in the
    // highlight colour.
    lines[2] += separator + QStringLiteral(" G104 ") + highlight +
                QStringLiteral("A%1 D%2 J%3</FONT>")
                    .arg(TrimmedNumber(parameter(5128)), TrimmedNumber(parameter(5129)),
                         TrimmedNumber(parameter(5127)));
    // The F value is formatted for the current units mode as a speed. The S value goes through the
    // same helper with udtpDummy.
    lines[3] = QStringLiteral("F") + FormatUnitsValueByMode(In.Units, udtpSpeed, 3, 5, parameter(5130)) +
               separator + QStringLiteral(" S") +
               FormatUnitsValueByMode(In.Units, udtpDummy, 3, 5, parameter(5131));
    return lines;
}

TCNCInfoDisplay EvaluateCNCInfo(const TCNCInfoInputs& In) {
    TCNCInfoDisplay d;
    // A failed read is shown exactly as a disconnected machine.
    const int state = In.ReadFailed ? int(smDisconnected) : In.State;
    std::array<bool, civCount> enabled{};
    std::array<double, civCount> raw{};
    bool spindleEnabled = false;
    // In the simulator only the feeds are enabled and take their readings; the spindle values stay
    // 0 and disabled. The spindle state and the times follow whether a board is connected. When
    // disconnected, everything stays 0 and disabled.
    if (state == smSimulator) {
        for (int i = 0; i < CNCInfoFeedCount; ++i) {
            enabled[i] = true;
            raw[i] = In.Raw[i];
        }
        spindleEnabled = In.BoardConnected;
    } else if (state != smDisconnected) {
        enabled.fill(true);
        raw = In.Raw;
        spindleEnabled = true;
    }
    // A hidden value keeps the record's defaults, so changes to its reading never make two
    // displays differ.
    for (int i = 0; i < civCount; ++i) {
        TCNCInfoValueDisplay& v = d.Values[i];
        const TCNCInfoValueOption& option = In.Options[i];
        v.Visible = option.Visible;
        if (!v.Visible)
            continue;
        v.Enabled = enabled[i];
        v.Raw = raw[i];
        // The text is chosen in this order: the customized rule, then feeds left to the units
        // helper in Apply, then speeds truncated (1234.9 gives "1234"), then load and torque
        // divided by ten with one decimal (125 gives "12.5").
        if (option.Customized)
            v.Text = CustomizedValueText(raw[i], option);
        else if (i < CNCInfoFeedCount)
            v.FeedText = true;
        else if (i < civSpindleLoad)
            v.Text = QString::number(int64_t(std::trunc(raw[i])));
        else
            v.Text = QString::number(raw[i] / 10.0, 'f', 1);
    }

    const QString stateText = CNCInfoStateText(state);
    // The English text is translated through a Latin-1 round trip; an out-of-range state keeps
    // StateText empty.
    d.StateText = stateText.isEmpty() ? QString() : Translated(In, stateText.toLatin1().constData());
    // Every state except disconnected (and so every failed read) shows the state in the enabled
    // colour.
    d.StateEnabled = state != smDisconnected;

    QString spindle;
    // While waiting and turning, the at-speed text is used if an at-speed input is configured
    // (non-zero). While stopping, the zero-speed text is used if a zero-speed input is configured.
    // Otherwise "WAIT SEATTLE TIME" is used. The waiting text is bold, highlighted and wrapped in
    // <BLINK>.
    if (!spindleEnabled) {
        spindle = Translated(In, "OFF");
    } else if (In.WaitingForSpindle) {
        const char* wait = (In.SpindleCW || In.SpindleCCW)
                               ? (In.AtSpeedInputNum != 0 ? "WAIT AT SPEED INPUT" : "WAIT SEATTLE TIME")
                               : (In.ZeroSpeedInputNum != 0 ? "WAIT ZERO INPUT" : "WAIT SEATTLE TIME");
        spindle = FontPrefix(In.HighlightColor) + QStringLiteral("<B><BLINK>") + Translated(In, wait) +
                  QStringLiteral("</BLINK></B></FONT>");
    } else {
        // CCW wins when both direction flags are set.
        spindle = Translated(In, In.SpindleCCW ? "CCW" : In.SpindleCW ? "CW" : "OFF");
    }
    // Every spindle text, "OFF" included, becomes a right-aligned HTML paragraph, which matches
    // the rich-text label it goes to.
    d.SpindleStateText = QStringLiteral("<P align=\"right\">") + spindle + QStringLiteral("</P>");
    d.SpindleStateEnabled = spindleEnabled;

    d.EstimatedTime = CNCInfoTimeText(In.EstimatedTimeMs);
    d.WorkedTime = CNCInfoTimeText(In.WorkedTimeMs);
    // The job times share the spindle's enabled flag: they are disabled when disconnected, and in
    // the simulator without a board.
    d.TimesEnabled = spindleEnabled;

    // The modal lines are computed only in these five states. In all others they stay empty and no
    // parameter is asked for, which UpdateObjects' cache relies on.
    d.ModalVisible = state == smDisconnected || state == smAlarm || state == smIdle || state == smLimit ||
                     state == smSafetyIdle;
    if (d.ModalVisible)
        d.ModalLines = CNCInfoModalLines(In);
    return d;
}

TCNCInfoGroupLayout CNCInfoGroupLayout(const std::vector<bool>& Visible) {
    TCNCInfoGroupLayout layout;
    layout.LineTops.assign(Visible.size(), -1);
    layout.SeparatorTops.assign(Visible.empty() ? 0 : Visible.size() - 1, -1);
    int top = 0;
    int shown = 0;
    for (size_t i = 0; i < Visible.size(); ++i) {
        if (!Visible[i])
            continue;
        if (shown > 0) {
            layout.SeparatorTops[shown - 1] = top;
            top += 1;
        }
        layout.LineTops[i] = top;
        top += TCNCInfoFrame::LineHeight;
        ++shown;
    }
    layout.Height = top;
    return layout;
}

// ---- the frame ----

TCNCInfoFrame::TCNCInfoFrame(QWidget* Parent, IMachineControl& Control) : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("CNCInfoFrame"));
    // The labels must exist before UpdateConfiguration writes captions and layout into them.
    CreateControls();
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        // A language change re-runs UpdateConfiguration, which retranslates every caption. The
        // manager is then asked to retranslate at once.
        manager->Add(this, [this] { UpdateConfiguration(); });
        manager->Retranslate();
    }
}

TCNCInfoFrame::~TCNCInfoFrame() {
    // The registered callback captures this, so it is removed before the frame goes away.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TCNCInfoFrame::CreateControls() {
    // Every label made here has a translucent background; the panel titles are created separately
    // below so they stay opaque.
    auto label = [](QWidget* Parent, const QString& Name) {
        auto* l = new QLabel(Parent);
        l->setObjectName(Name);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    // Chopping the five characters of "Panel" names a title after its panel, so "FeedPanel" gives
    // "FeedTitleLabel". The titles are pushed as Feed, Spindle, States, Modal, the order
    // UpdateConfiguration's titles array assumes.
    auto panel = [&](const QString& Name, const char* Title) {
        auto* p = new QWidget(this);
        p->setObjectName(Name);
        // Opaque: a title fills its bar with the style's colour. (A translucent label
        // paints no background at all, so the bar showed whatever was on screen before.)
        auto* title = new QLabel(p);
        title->setObjectName(Name.chopped(5) + QStringLiteral("TitleLabel"));
        title->setText(QString::fromLatin1(Title));
        title->setAlignment(Qt::AlignCenter);
        title->setGeometry(0, 0, ColumnWidth, kTitleHeight);
        FTitles.push_back(title);
        return p;
    };
    FFeedPanel = panel(QStringLiteral("FeedPanel"), "FEED");
    FSpindlePanel = panel(QStringLiteral("SpindlePanel"), "SPINDLE");
    FStatesPanel = panel(QStringLiteral("StatesPanel"), "CNC STATES");
    FModalPanel = panel(QStringLiteral("ModalPanel"), "G-CODE MODAL STATES");
    // The plasma column starts hidden; UpdateConfiguration shows it when the controller settings
    // ask for it.
    FPlasmaControlsFrame = new TPlasmaControlsFrame(this, FControl);
    FPlasmaControlsFrame->hide();
    FFeedContainer = new QWidget(FFeedPanel);
    FFeedContainer->setObjectName(QStringLiteral("FeedContainer"));
    FSpindleContainer = new QWidget(FSpindlePanel);
    FSpindleContainer->setObjectName(QStringLiteral("SpindleContainer"));
    // The first CNCInfoFeedCount values go into the feed container and the rest into the spindle
    // container. Each gets "<Name>Label", "<Name>" and "<Name>Unit" labels, for example
    // "TargetFeedLabel".
    for (int i = 0; i < civCount; ++i) {
        QWidget* container = i < CNCInfoFeedCount ? FFeedContainer : FSpindleContainer;
        const QString name = QString::fromLatin1(kValues[i].Name);
        FLines[i].Description = label(container, name + QStringLiteral("Label"));
        FLines[i].Value = label(container, name);
        FLines[i].Value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FLines[i].Unit = label(container, name + QStringLiteral("Unit"));
    }
    // Three feed lines need at most two separators and five spindle lines at most four, named
    // "FeedGradientArea01" to "SpindleGradientArea04". All start hidden until LayoutGroup places
    // them.
    for (int i = 1; i <= 4; ++i) {
        auto makeSeparator = [&](QWidget* Parent, const char* Prefix) {
            auto* g = new TGradientArea(Parent);
            g->setObjectName(QStringLiteral("%1GradientArea%2")
                                 .arg(QLatin1String(Prefix))
                                 .arg(i, 2, 10, QLatin1Char('0')));
            g->hide();
            return g;
        };
        if (i <= 2)
            FFeedSeparators.push_back(makeSeparator(FFeedContainer, "Feed"));
        FSpindleSeparators.push_back(makeSeparator(FSpindleContainer, "Spindle"));
    }

    // Holding the addresses of the member pointers lets one loop create each caption/value pair
    // and store it in its field.
    struct TStateRow {
        QLabel** Caption;
        QLabel** Value;
        const char* Name;
        const char* Text;
    };
    const TStateRow rows[] = {
        {&FStatesCNCStateLabel, &FStatesCNCState, "StatesCNCState", "CNC"},
        {&FStatesSpindleStateLabel, &FStatesSpindleState, "StatesSpindleState", "SPINDLE"},
        {&FWorkEstimatedTimeLabel, &FWorkEstimatedTime, "WorkEstimatedTime", "ESTIMATED TIME"},
        {&FWorkedTimeLabel, &FWorkedTime, "WorkedTime", "WORKED TIME"},
    };
    for (const TStateRow& row : rows) {
        const QString name = QString::fromLatin1(row.Name);
        *row.Caption = label(FStatesPanel, name + QStringLiteral("Label"));
        (*row.Caption)->setText(QString::fromLatin1(row.Text));
        *row.Value = label(FStatesPanel, name);
        (*row.Value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The first layout uses the default width and font; UpdateTheme measures the captions again
    // once their font is set.
    LayoutStateRows(ColumnWidth);
    // The spindle value takes EvaluateCNCInfo's HTML, and its blinking goes through the blink
    // helper bound to this label.
    FStatesSpindleState->setTextFormat(Qt::RichText);
    FSpindleBlink = new TBlinkText(this);
    FSpindleBlink->SetInterval(kBlinkHalfPeriodMs);
    FSpindleBlink->SetLabel(FStatesSpindleState);

    for (int i = 0; i < 4; ++i) {
        FStatusLines[i] = label(FModalPanel, QStringLiteral("StatusLine%1").arg(i + 1));
        FStatusLines[i]->setTextFormat(Qt::RichText);
        // Eight modal codes are wider than a column: the line breaks between them.
        FStatusLines[i]->setWordWrap(true);
    }
    LayoutModalLines(ColumnWidth);
}

// Example: a caption 40 pixels wide gives captionWidth 44 and a value left of 56, so at width 270
// the value is 206 wide. The rows start at 28 and step by 26, and the panel ends up 136 high.
void TCNCInfoFrame::LayoutStateRows(int Width) {
    const std::pair<QLabel*, QLabel*> rows[] = {{FStatesCNCStateLabel, FStatesCNCState},
                                                {FStatesSpindleStateLabel, FStatesSpindleState},
                                                {FWorkEstimatedTimeLabel, FWorkEstimatedTime},
                                                {FWorkedTimeLabel, FWorkedTime}};
    int top = kTitleHeight + 4;
    for (const auto& [caption, value] : rows) {
        // A short caption leaves its value the room a long state text needs ("DISCONNECTED").
        const int captionWidth = QFontMetrics(caption->font()).horizontalAdvance(caption->text()) + 4;
        caption->setGeometry(kLeftMargin, top, captionWidth, kStateLineHeight);
        const int valueLeft = kLeftMargin + captionWidth + 4;
        value->setGeometry(valueLeft, top, std::max(0, Width - valueLeft - kLeftMargin), kStateLineHeight);
        top += kStateLineHeight;
    }
    FStatesPanel->resize(Width, top + 4);
}

void TCNCInfoFrame::LayoutModalLines(int Width) {
    const int lineWidth = Width - 2 * kLeftMargin;
    int top = kTitleHeight + 4;
    for (QLabel* line : FStatusLines) {
        // heightForWidth gives the wrapped height of a word-wrapped label; an empty line still
        // takes 22 pixels. At width 270 each line is 254 wide.
        const int height = std::max(kModalLineHeight, line->heightForWidth(lineWidth));
        line->setGeometry(kLeftMargin, top, lineWidth, height);
        top += height;
    }
    FModalPanel->resize(Width, top + 4);
}

void TCNCInfoFrame::LayoutGroup(QWidget* Panel, QWidget* Container, int First, int Count,
                                const std::vector<TGradientArea*>& Separators, int Top) {
    // Visibility comes from the configured options, not from readings, so the group's layout only
    // changes with the configuration.
    std::vector<bool> visible;
    for (int i = First; i < First + Count; ++i)
        visible.push_back(FOptions[i].Visible);
    const TCNCInfoGroupLayout layout = CNCInfoGroupLayout(visible);
    const int width = Panel->width();
    for (int k = 0; k < Count; ++k) {
        const TLine& line = FLines[First + k];
        const int t = layout.LineTops[k];
        for (QLabel* l : {line.Description, line.Value, line.Unit})
            l->setVisible(t >= 0);
        if (t < 0)
            continue;
        // Fixed positions: the description sits at the margin, the value spans from x 96 to 62
        // pixels short of the edge, and the unit takes the last 58 pixels.
        line.Value->setGeometry(96, t + 4, width - 96 - 62, LineHeight - 8);
        line.Description->setGeometry(kLeftMargin, t + 12, 100, 18);
        line.Unit->setGeometry(width - 58, t + 15, 54, 16);
    }
    for (size_t k = 0; k < Separators.size(); ++k) {
        // A separator past the layout's count, or one it left at -1, is hidden.
        const int t = k < layout.SeparatorTops.size() ? layout.SeparatorTops[k] : -1;
        Separators[k]->setVisible(t >= 0);
        if (t >= 0)
            Separators[k]->setGeometry(kLeftMargin, t, width - 2 * kLeftMargin, 1);
    }
    Container->setGeometry(0, kTitleHeight, width, layout.Height);
    // A group with no visible line hides its panel and gets height 0, so the spindle panel moves
    // up to the top.
    Panel->setVisible(layout.Height > 0);
    Panel->setGeometry(Panel->x(), Top, width, layout.Height > 0 ? kTitleHeight + layout.Height : 0);
}

int TCNCInfoFrame::PlasmaExtraWidth() const {
    // The extra pixel is the second divider that paintEvent draws left of the plasma column.
    return FPlasmaControlsFrame->isHidden() ? 0 : TPlasmaControlsFrame::FrameWidth + 1;
}

void TCNCInfoFrame::LayoutColumns() {
    // Each column is half of what is left after the plasma column and the 1-pixel divider, but
    // never narrower than ColumnWidth. Example: width 600 without plasma gives (600 - 0 - 1) / 2 =
    // 299.
    const int column = std::max(ColumnWidth, (width() - PlasmaExtraWidth() - 1) / 2);
    // The plasma panel stands right of the second divider, as high as the frame less 1.
    if (!FPlasmaControlsFrame->isHidden())
        FPlasmaControlsFrame->setGeometry(2 * column + 2, 0, TPlasmaControlsFrame::FrameWidth,
                                          std::max(0, height() - 1));
    // Columns: the left one spans 0 to column - 1, the divider sits at column, and the right one
    // starts at column + 1. Its divider is at 2 * column + 1, which paintEvent derives from the
    // panels' x positions.
    for (QWidget* p : {FFeedPanel, FSpindlePanel})
        p->setGeometry(0, p->y(), column, p->height());
    for (QWidget* p : {FStatesPanel, FModalPanel})
        p->setGeometry(column + 1, p->y(), column, p->height());
    LayoutStateRows(column);
    LayoutModalLines(column);
    for (QLabel* title : FTitles)
        title->resize(column, kTitleHeight);
    LayoutGroup(FFeedPanel, FFeedContainer, 0, CNCInfoFeedCount, FFeedSeparators, 0);
    LayoutGroup(FSpindlePanel, FSpindleContainer, CNCInfoFeedCount, civCount - CNCInfoFeedCount,
                FSpindleSeparators, FFeedPanel->isVisibleTo(this) ? FFeedPanel->height() : 0);
    FLeftHeight = FSpindlePanel->y() + (FSpindlePanel->isVisibleTo(this) ? FSpindlePanel->height() : 0);
    FStatesPanel->move(FStatesPanel->x(), 0);
    FModalPanel->move(FModalPanel->x(), FStatesPanel->height());
    // The right column counts the modal panel's height even while Apply hides it, so the frame's
    // height does not change with the machine state.
    const int right = FStatesPanel->height() + FModalPanel->height();
    // The extra pixel leaves room for the bottom edge of the border that paintEvent draws.
    FFrameHeight = std::max(FLeftHeight, right) + 1;
}

void TCNCInfoFrame::UpdateConfiguration() {
    // Test inputs supply the options; without settings, every value uses the defaults (visible,
    // not customized).
    if (OnReadInputs) {
        FOptions = OnReadInputs().Options;
    } else {
        const TProgramSettings* settings = FControl.ProgramSettings();
        FOptions = settings ? CNCInfoValueOptions(*settings) : TCNCInfoValueOptions{};
    }
    const TCNCInfoValueOptions& options = FOptions;
    // The old plasma width is taken before the visibility changes, so the width of the two columns
    // is kept and only the plasma part is swapped.
    const int oldExtra = PlasmaExtraWidth();
    const bool plasma = OnReadInputs ? OnReadInputs().PlasmaControls : ReadPlasmaControls();
    FPlasmaControlsFrame->setVisible(plasma);
    if (plasma)
        FPlasmaControlsFrame->UpdateConfiguration();
    const TMessagesManager* messages = FControl.MessagesManager();
    for (int i = 0; i < civCount; ++i) {
        const TValueInfo& info = kValues[i];
        QString description = ZTr(info.Description);
        QString unit = info.TranslateUnit ? ZTr(info.Unit) : QString::fromLatin1(info.Unit);
        // A visible customized value takes its caption and unit from the messages manager, for
        // example the key "DRO_TargetFeed_Description" in the current language.
        if (options[i].Visible && options[i].Customized && messages) {
            const QString language = GetTranslationLanguage();
            const QString key = QStringLiteral("DRO_") + QString::fromLatin1(info.Name);
            description = messages->GetValue(language, key + QStringLiteral("_Description"));
            unit = messages->GetValue(language, key + QStringLiteral("_Units"));
        }
        SetPlainText(FLines[i].Description, description);
        SetPlainText(FLines[i].Unit, unit);
    }
    const char* titles[] = {"FEED", "SPINDLE", "CNC STATES", "G-CODE MODAL STATES"};
    for (size_t i = 0; i < FTitles.size(); ++i)
        SetPlainText(FTitles[i], ZTr(titles[i]));
    SetPlainText(FStatesCNCStateLabel, ZTr("CNC"));
    SetPlainText(FStatesSpindleStateLabel, ZTr("SPINDLE"));
    SetPlainText(FWorkEstimatedTimeLabel, ZTr("ESTIMATED TIME"));
    SetPlainText(FWorkedTimeLabel, ZTr("WORKED TIME"));
    // Clearing the cache makes the next UpdateObjects, called at the end of UpdateTheme, write
    // every label again.
    FSpindleHtml.clear();
    FApplied.reset();
    // The frame's width follows the plasma panel.
    const int columns = width() > 0 ? std::max(width() - oldExtra, 2 * ColumnWidth + 1) : 2 * ColumnWidth + 1;
    resize(columns + PlasmaExtraWidth(), FFrameHeight);
    LayoutColumns();
    UpdateTheme();
}

void TCNCInfoFrame::UpdateTheme() {
    const TUIStyleManager* s = UIStyleManager.get();
    // Without a style manager, each colour and font falls back to a fixed value or the frame's own
    // font.
    const TColor background = s ? s->CNCInfoBackgroundColor : TColor(0x202020);
    const TColor titleBackground = s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040);
    SetBackgroundColor(this, background);
    for (QWidget* p : {FFeedPanel, FSpindlePanel, FStatesPanel, FModalPanel})
        SetBackgroundColor(p, background);
    const QFont titleFont =
        s ? StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize, s->CNCInfoTitleFontStyle) : font();
    for (QLabel* title : FTitles) {
        SetBackgroundColor(title, titleBackground);
        title->setFont(titleFont);
        SetTextColor(title, s ? s->CNCInfoTitleFontColor : TColor(0xFFFFFF));
    }
    QFont textFont = font();
    // Only the family comes from the style; the captions keep the frame font's size.
    if (s && !s->CNCInfoTextFontName.isEmpty())
        textFont.setFamily(s->CNCInfoTextFontName);
    for (QLabel* l : {FStatesCNCStateLabel, FStatesSpindleStateLabel, FWorkEstimatedTimeLabel,
                      FWorkedTimeLabel, FStatesSpindleState})
        l->setFont(textFont);
    // The captions' widths follow their font.
    LayoutStateRows(FStatesPanel->width());
    for (const TLine& line : FLines) {
        line.Description->setFont(textFont);
        line.Value->setFont(ValueFont(16));
    }
    for (QLabel* l : {FStatesCNCState, FWorkEstimatedTime, FWorkedTime})
        l->setFont(ValueFont(13));
    for (QLabel* l : FStatusLines) {
        l->setFont(ValueFont(11));
        SetTextColor(l, CNCInfoRoleColor(cicrEnabled));
    }
    const TColor g1 = s ? s->CNCInfoGradient01Color : TColor(0x404040);
    const TColor g2 = s ? s->CNCInfoGradient02Color : TColor(0x808080);
    // Each separator is a gradient from g1 through g2 in the middle and back to g1.
    for (const auto* separators : {&FFeedSeparators, &FSpindleSeparators})
        for (TGradientArea* g : *separators) {
            g->SetColor(g1);
            g->SetColorMiddle(g2);
            g->SetColorMiddleEnabled(true);
            g->SetColorTo(g1);
        }
    // The labels' colours were set under the old theme, so the cache is dropped and UpdateObjects
    // rewrites every label.
    FSpindleHtml.clear();
    FApplied.reset();
    update();
    if (!FPlasmaControlsFrame->isHidden())
        FPlasmaControlsFrame->UpdateTheme();
    UpdateObjects();
}

void TCNCInfoFrame::UpdateAfterSoftOnShow() {
    FPlasmaControlsFrame->UpdateAfterSoftOnShow();
}

bool TCNCInfoFrame::ReadPlasmaControls() const {
    const TControllerSettings* cs = FControl.ControllerSettings();
    // Both settings must hold exactly these values; without controller settings there is no plasma
    // column.
    return cs && cs->GetValueByName(std::string_view("PTorchEnabled")) == 1 &&
           cs->GetValueByName(std::string_view("PTorchHeightControlMode")) == 2;
}

TCNCInfoInputs TCNCInfoFrame::ReadInputs() const {
    TCNCInfoInputs in;
    // Each reading is translated with ZTr; Apply compares only whether a translator is present,
    // not its results.
    in.Translate = [](const char* Text) { return ZTr(Text); };
    in.HighlightColor = CNCInfoRoleColor(cicrHighlight);
    in.SeparatorColor = CNCInfoRoleColor(cicrDisabled);
    const TMachineStatus& status = FControl.Status();
    in.Units = status.UnitsMode;
    if (const TProgramSettings* settings = FControl.ProgramSettings())
        in.Options = CNCInfoValueOptions(*settings);
    in.BoardConnected = status.ConnectionState == cncs_Connected;
    if (const TControllerSettings* cs = FControl.ControllerSettings()) {
        in.AtSpeedInputNum = cs->GetValueByName(std::string_view("AtSpeedInputNum"));
        in.ZeroSpeedInputNum = cs->GetValueByName(std::string_view("ZeroSpeedInputNum"));
    }
    in.PlasmaControls = ReadPlasmaControls();
    if (const TProjectManager* project = FControl.ProjectManager())
        in.EstimatedTimeMs = project->ToolPathInfo().WorkEstimatedTime;
    in.WorkedTimeMs = status.ExecutionTimeMs;
    if (const TNGCParameters* parameters = FControl.NGCParameters())
        in.Parameter = [parameters](int Index) { return parameters->GetValue(Index); };
    const TKavroDataMonitorReadings& m = status.Monitor;
    in.State = status.State;
    // While disconnected, the values stay 0 and the spindle flags false, so such readings compare
    // equal from one refresh to the next.
    if (in.State != smDisconnected) {
        in.Raw = {double(m.FeedProgrammed()),   double(m.FeedTarget()),        double(m.FeedReference()),
                  double(m.SpeedProgrammed()),  double(m.SpeedTarget()),       double(m.SpeedActual()),
                  double(m.SpindleMotorLoad()), double(m.SpindleMotorTorque())};
        in.WaitingForSpindle = m.IsWaitingForSpindle();
        in.SpindleCW = m.SpindleCW();
        in.SpindleCCW = m.SpindleCCW();
    }
    return in;
}

namespace {

// The same reading, but for its functions: a value equals itself even when it is NaN.
bool SameReading(const TCNCInfoInputs& A, const TCNCInfoInputs& B) {
    // Comparing the bits makes a NaN reading equal to the same NaN, so an unknown value does not
    // force a refresh each tick. It also tells 0.0 from -0.0.
    const auto same = [](double X, double Y) {
        return std::bit_cast<uint64_t>(X) == std::bit_cast<uint64_t>(Y);
    };
    for (int i = 0; i < civCount; ++i)
        if (!same(A.Raw[i], B.Raw[i]))
            return false;
    // Parameter and Translate are compared only by presence; what Parameter returns is checked
    // separately by UpdateObjects.
    return A.State == B.State && A.ReadFailed == B.ReadFailed && A.BoardConnected == B.BoardConnected &&
           A.WaitingForSpindle == B.WaitingForSpindle && A.SpindleCW == B.SpindleCW &&
           A.SpindleCCW == B.SpindleCCW && A.AtSpeedInputNum == B.AtSpeedInputNum &&
           A.ZeroSpeedInputNum == B.ZeroSpeedInputNum && A.PlasmaControls == B.PlasmaControls &&
           A.EstimatedTimeMs == B.EstimatedTimeMs && A.WorkedTimeMs == B.WorkedTimeMs && A.Units == B.Units &&
           A.Options == B.Options && A.HighlightColor == B.HighlightColor &&
           A.SeparatorColor == B.SeparatorColor && bool(A.Parameter) == bool(B.Parameter) &&
           bool(A.Translate) == bool(B.Translate);
}

} // namespace

void TCNCInfoFrame::UpdateObjects() {
    if (!FPlasmaControlsFrame->isHidden())
        FPlasmaControlsFrame->UpdateObjects();
    try {
        // The fast path returns without evaluating when a display is applied, the reading matches,
        // and each parameter asked for last time still has the same bits.
        TCNCInfoInputs in = OnReadInputs ? OnReadInputs() : ReadInputs();
        const auto parameterOf = [&in](int Index) {
            return in.Parameter ? in.Parameter(Index) : std::numeric_limits<double>::quiet_NaN();
        };
        // Most ticks read what the labels show already: the rule's texts are not made again.
        if (FApplied && SameReading(in, FAppliedInputs) &&
            std::all_of(FAppliedParameters.begin(), FAppliedParameters.end(), [&](const auto& P) {
                return std::bit_cast<uint64_t>(parameterOf(P.first)) == std::bit_cast<uint64_t>(P.second);
            }))
            return;
        // The callback records each parameter index the rule asks for with its value. In states
        // without modal lines the list is empty, so parameter changes are then ignored.
        std::vector<std::pair<int, double>> asked;
        TCNCInfoInputs noted = in;
        noted.Parameter = [&](int Index) {
            const double value = parameterOf(Index);
            asked.emplace_back(Index, value);
            return value;
        };
        // noted's callback refers to in through parameterOf, so in is moved only after the
        // evaluation has finished.
        TCNCInfoDisplay d = EvaluateCNCInfo(noted);
        // An equal display only refreshes the record the fast path compares against; no label is
        // touched.
        if (FApplied && *FApplied == d) {
            FAppliedInputs = std::move(in);
            FAppliedParameters = std::move(asked);
            return;
        }
        // The cache is dropped before Apply, so if Apply throws, the next refresh writes every
        // label again instead of trusting a half-applied record.
        FApplied.reset();
        Apply(d);
        FApplied = std::move(d);
        FAppliedInputs = std::move(in);
        FAppliedParameters = std::move(asked);
    } catch (...) {
        // The failure is logged and the labels keep what they showed before.
        qCWarning(lcCNCInfo).noquote() << "The refresh raised:" << CurrentExceptionText();
    }
}

void TCNCInfoFrame::Apply(const TCNCInfoDisplay& d) {
    for (int i = 0; i < civCount; ++i) {
        const TCNCInfoValueDisplay& v = d.Values[i];
        // Hidden lines are left untouched; LayoutGroup has already hidden their labels.
        if (!v.Visible)
            continue;
        const TLine& line = FLines[i];
        const TColor color = CNCInfoRoleColor(v.Enabled ? cicrEnabled : cicrDisabled);
        for (QLabel* l : {line.Description, line.Value, line.Unit})
            SetTextColor(l, color);
        // A feed's value and unit labels are both written by the units helper from the raw
        // reading.
        if (v.FeedText) {
            // QLabel skips an unchanged text itself.
            ShowFeedText(line.Value, line.Unit, v.Raw);
        } else {
            SetPlainText(line.Value, v.Text);
        }
    }
    const TColor stateColor = CNCInfoRoleColor(d.StateEnabled ? cicrEnabled : cicrDisabled);
    SetTextColor(FStatesCNCState, stateColor);
    SetTextColor(FStatesCNCStateLabel, stateColor);
    SetPlainText(FStatesCNCState, d.StateText);

    const TColor spindleColor = CNCInfoRoleColor(d.SpindleStateEnabled ? cicrEnabled : cicrDisabled);
    // The caption in its value's colour, as the machine state's.
    SetTextColor(FStatesSpindleStateLabel, spindleColor);
    // Compared with the last HTML handed to the blink helper; the colour and the text are set only
    // when it changes, or after a theme or configuration pass clears it.
    if (d.SpindleStateText != FSpindleHtml) {
        FSpindleHtml = d.SpindleStateText;
        SetTextColor(FStatesSpindleState, spindleColor);
        FSpindleBlink->SetText(FSpindleHtml);
    }
    const TColor timesColor = CNCInfoRoleColor(d.TimesEnabled ? cicrEnabled : cicrDisabled);
    for (QLabel* l : {FWorkEstimatedTimeLabel, FWorkEstimatedTime, FWorkedTimeLabel, FWorkedTime})
        SetTextColor(l, timesColor);
    SetPlainText(FWorkEstimatedTime, d.EstimatedTime);
    SetPlainText(FWorkedTime, d.WorkedTime);

    if (FModalPanel->isVisibleTo(this) != d.ModalVisible)
        FModalPanel->setVisible(d.ModalVisible);
    bool linesChanged = false;
    for (int i = 0; i < 4; ++i) {
        // The change is noted before UpdateHTMLabelText writes, because new texts may wrap to
        // other heights and need a relayout.
        linesChanged = linesChanged || FStatusLines[i]->text() != d.ModalLines[i];
        UpdateHTMLabelText(d.ModalLines[i], FStatusLines[i], false);
    }
    if (linesChanged)
        LayoutColumns();
}

void TCNCInfoFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Every resize re-runs the column layout, which also recomputes FFrameHeight.
    LayoutColumns();
}

void TCNCInfoFrame::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    const TUIStyleManager* s = UIStyleManager.get();
    QPainter painter(this);
    const QColor line = ColorToQColor(s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040));
    painter.setPen(line);
    // Shrinking the rectangle by one pixel on the right and bottom keeps the border inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The divider between the two columns.
    const int x = FStatesPanel->x() - 1;
    painter.drawLine(x, 0, x, height());
    if (!FPlasmaControlsFrame->isHidden()) {
        const int second = FPlasmaControlsFrame->x() - 1;
        painter.drawLine(second, 0, second, height());
    }
}
