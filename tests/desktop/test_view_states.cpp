// The 3D view's states in the desktop section of the settings file.

#include "osDesktopViewStates.h"
#include "osXMLMemento.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using States = TGLSceneFrameInitPendingStates;

// A record with no field at its default, so that a field the file loses shows.
States AllChanged() {
    States s;
    s.MCSOriginVisible = false;
    s.WCSOriginVisible = false;
    s.FollowTool = true;
    s.OriginArrowsMode = gloa_None;
    s.WorkExtentsVisible = true;
    s.JointsLimitsVisible = true;
    s.GridVisible = false;
    s.MachineVisible = false;
    s.ToolVisible = false;
    s.TCPAxesReferenceVisible = true;
    s.RotaryGuideAVisible = true;
    s.RotaryGuideBVisible = true;
    s.RotaryGuideCVisible = true;
    // The four transparencies differ from one another, so a field loaded into a neighbour's place
    // also shows.
    s.GridTransparency = 11;
    s.ModelTransparency = 22;
    s.MachineTransparency = 33;
    s.ToolTransparency = 44;
    return s;
}

IMementoPtr ViewStatesFromXml(const QString& Attributes) {
    const IMementoPtr root =
        TXMLMemento::CreateFromString(QStringLiteral("<desktop><view_states %1/></desktop>").arg(Attributes));
    // A document that fails to parse yields null rather than a node, which the callers'
    // ASSERT_TRUE catches.
    return root ? root->GetChild(QLatin1String(kViewStatesElementName)) : nullptr;
}

States Loaded(const IMemento& ViewStates) {
    States s;
    // Init comes first, so a field whose attribute is absent keeps its first-start value rather
    // than whatever the record held.
    s.Init();
    s.LoadFromMemento(ViewStates);
    return s;
}

QString DocumentText(const IMementoPtr& Root) {
    // The whole document is saved from its root, so callers pass the root and not the view_states
    // node.
    QString text;
    Root->AsPersistable()->SaveToString(text, 0);
    return text;
}

} // namespace

// A first start shows the machine, the grid, the tool, both origins and the arrows.
TEST(ViewStates, InitGivesTheFirstStartsView) {
    States s = AllChanged();
    // Init resets every field, including the ones AllChanged turned away from their defaults.
    s.Init();
    EXPECT_TRUE(s.MCSOriginVisible);
    EXPECT_TRUE(s.WCSOriginVisible);
    EXPECT_TRUE(s.GridVisible);
    EXPECT_TRUE(s.MachineVisible);
    EXPECT_TRUE(s.ToolVisible);
    EXPECT_EQ(s.OriginArrowsMode, gloa_BottomLeft);
    EXPECT_FALSE(s.FollowTool);
    EXPECT_FALSE(s.WorkExtentsVisible);
    EXPECT_FALSE(s.JointsLimitsVisible);
    EXPECT_FALSE(s.TCPAxesReferenceVisible);
    EXPECT_FALSE(s.RotaryGuideCVisible);
    EXPECT_EQ(s.GridTransparency, 50);
    EXPECT_EQ(s.ToolTransparency, 100);
    // A default-constructed record equals an initialised one; the load tests below rely on this
    // when they compare with States().
    EXPECT_EQ(s, States());
}

TEST(ViewStates, RoundTripThroughTheFile) {
    const States written = AllChanged();
    const IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    const IMementoPtr node = root->CreateChild(QLatin1String(kViewStatesElementName));
    written.SaveToMemento(*node);

    // Reparsing the saved text checks the written form as well as the in-memory memento.
    const IMementoPtr reread = TXMLMemento::CreateFromString(DocumentText(root));
    ASSERT_TRUE(reread);
    const IMementoPtr rereadNode = reread->GetChild(QLatin1String(kViewStatesElementName));
    ASSERT_TRUE(rereadNode);
    EXPECT_EQ(Loaded(*rereadNode), written);
}

TEST(ViewStates, AttributesAreWrittenInTheirOrderAsBooleansAndIntegers) {
    const IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    const IMementoPtr node = root->CreateChild(QLatin1String(kViewStatesElementName));
    States s = AllChanged();
    // GridVisible goes back to true so that show_grid is written with its default value, not a
    // changed one.
    s.GridVisible = true;
    s.SaveToMemento(*node);

    const QString text = DocumentText(root);
    // The pattern captures each name and its quoted value as a pair.
    const QRegularExpression attribute(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    QStringList written;
    // The scan starts at the view_states tag, so attributes written before it in the document are
    // not counted.
    for (auto it = attribute.globalMatch(text.mid(text.indexOf(QLatin1String("<view_states"))));
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        written << m.captured(1) + QLatin1Char('=') + m.captured(2);
    }
    // The arrows mode is written as a boolean, gloa_None as false; the list also fixes the order
    // in which the attributes must appear.
    const QStringList expected = {
        "show_mcs_origin=false",
        "show_wcs_origin=false",
        "show_follow_tool=true",
        "show_axes_arrows=false",
        "show_tcp_feed_extents=true",
        "show_xyz_joints_limits=true",
        "show_grid=true",
        "show_machine=false",
        "show_tool=false",
        "show_tcp_axes_reference=true",
        "show_rotary_guide_for_axis_a=true",
        "show_rotary_guide_for_axis_b=true",
        "show_rotary_guide_for_axis_c=true",
        "grid_transparency=11",
        "model_transparency=22",
        "machine_transparency=33",
        "tool_transparency=44",
    };
    EXPECT_EQ(written, expected);
}

// The file keeps the arrows only at the bottom left: any other corner comes back as none.
TEST(ViewStates, ArrowsSurviveOnlyAtTheBottomLeft) {
    // clang-format off
    const struct {
        TGLOriginArrowsMode Mode;
        TGLOriginArrowsMode Reread;
    } cases[] = {
        {gloa_None, gloa_None}, {gloa_TopLeft, gloa_None}, {gloa_TopRight, gloa_None},
        {gloa_BottomLeft, gloa_BottomLeft}, {gloa_BottomRight, gloa_None}, {gloa_FullOffset, gloa_None},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        States s;
        s.OriginArrowsMode = c.Mode;
        const IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
        const IMementoPtr node = root->CreateChild(QLatin1String(kViewStatesElementName));
        s.SaveToMemento(*node);
        // The record is loaded straight from the saved node, without text, so only the mapping of
        // the mode is tested; for example gloa_TopRight is saved and comes back as gloa_None.
        EXPECT_EQ(Loaded(*node).OriginArrowsMode, c.Reread);
    }
}

TEST(ViewStates, MissingAttributesKeepTheDefaults) {
    const IMementoPtr node = ViewStatesFromXml(
        QStringLiteral("show_grid=\"false\" show_axes_arrows=\"false\" machine_transparency=\"70\""));
    ASSERT_TRUE(node);
    // Only the three named fields differ from a default record, so every other field must keep its
    // Init value.
    States expected;
    expected.GridVisible = false;
    expected.OriginArrowsMode = gloa_None;
    expected.MachineTransparency = 70;
    EXPECT_EQ(Loaded(*node), expected);

    // An element without any attributes loads as the first-start record.
    const IMementoPtr empty = ViewStatesFromXml(QString());
    ASSERT_TRUE(empty);
    EXPECT_EQ(Loaded(*empty), States());
}

// An attribute that cannot be read leaves its field as it was; its neighbours still load.
TEST(ViewStates, UnreadableAttributesAreIgnored) {
    const IMementoPtr node = ViewStatesFromXml(
        QStringLiteral("show_mcs_origin=\"maybe\" show_wcs_origin=\"false\" show_axes_arrows=\"sometimes\" "
                       "grid_transparency=\"half\" model_transparency=\"12.5\" tool_transparency=\"80\""));
    ASSERT_TRUE(node);
    States s = AllChanged();
    // The file says false for this field and the record starts at true, so the check shows that a
    // readable value still loads next to unreadable ones.
    s.WCSOriginVisible = true;
    s.LoadFromMemento(*node);
    // "maybe", "sometimes", "half" and "12.5" are all left unread, so those fields keep their
    // AllChanged values; 12.5 is not taken as an integer. Only tool_transparency changes, to 80.
    States expected = AllChanged();
    expected.ToolTransparency = 80;
    EXPECT_EQ(s, expected);
}
