// Access levels: level changes, protected features, passwords and their element.

#include "SettingsTestSupport.h"

#include "osAccessLevelManager.h"
#include "osXMLMemento.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

using namespace zcsettings;

namespace {

std::unique_ptr<TAccessLevelManager> NewManager() {
    auto m = std::make_unique<TAccessLevelManager>();
    m->RegisterFeatures();
    return m;
}

IMementoPtr LevelsElement(const QString& xml) {
    return Parse(xml);
}

} // namespace

TEST(AccessLevels, NewManagerEnablesEveryFeature) {
    auto m = NewManager();
    EXPECT_EQ(m->Level(), alvl_EndUser);
    EXPECT_EQ(m->L2Password(), QLatin1String(kFactoryL2));
    EXPECT_EQ(m->L4Password(), QLatin1String(kFactoryL4));
    ASSERT_EQ(m->Count(), 8);
    EXPECT_EQ(m->Info(6)->Description, QStringLiteral("Edit of G-Code in the Program Editor"));
    EXPECT_EQ(m->Info(8), nullptr);
    EXPECT_EQ(m->Info(-1), nullptr);
    for (int id = 1; id <= 8; ++id)
        EXPECT_TRUE(m->IsFeatureEnabled(id)) << id;
    EXPECT_FALSE(m->IsFeatureEnabled(9));
}

TEST(AccessLevels, EnteredPasswordSelectsTheLevel) {
    struct Case {
        const char* Master;
        const char* Entered;
        TAccessLevel Expected;
    };
    const Case cases[] = {
        {"", "tech", alvl_EndUser}, // without a master password L2 and L3 are not accepted
        {"", "7395", alvl_EndUser},
        {"", "60318274", alvl_VKTStaff},
        {"", "", alvl_EndUser},
        {"Master", "tech", alvl_Technical},
        {"Master", "TeCH", alvl_Technical}, // letters compare in any case
        {"Master", "7395", alvl_Installer},
        {"Master", "60318274", alvl_VKTStaff},
        {"Master", "Master", alvl_EndUser},
        {"Master", "tech ", alvl_EndUser}, // entered texts are compared as they are
        {"Master", "", alvl_EndUser},
    };
    for (const Case& c : cases) {
        auto m = NewManager();
        m->ChangeL2Password(QStringLiteral("Tech"));
        m->ChangeMasterPassowrd(QLatin1String(c.Master));
        m->ChangeAccessLevel(QStringLiteral("60318274")); // a raised level is dropped by a wrong entry
        m->ChangeAccessLevel(QLatin1String(c.Entered));
        EXPECT_EQ(m->Level(), c.Expected) << c.Master << " / " << c.Entered;
    }
}

TEST(AccessLevels, OnlyAFoldOfLettersAToZ) {
    auto m = NewManager();
    m->ChangeL2Password(QStringLiteral("\u00e9t\u00e9"));
    m->ChangeMasterPassowrd(QStringLiteral("M"));
    m->ChangeAccessLevel(QStringLiteral("\u00c9T\u00c9"));
    EXPECT_EQ(m->Level(), alvl_EndUser);
    m->ChangeAccessLevel(QStringLiteral("\u00e9T\u00e9"));
    EXPECT_EQ(m->Level(), alvl_Technical);
}

TEST(AccessLevels, FeatureEnabledByLevelAndMasterPassword) {
    struct Case {
        const char* Master;
        int32_t Id;
        TAccessLevel FeatureLevel;
        const char* Entered;
        bool Expected;
    };
    const Case cases[] = {
        {"M", 7, alvl_Installer, "", false},
        {"M", 7, alvl_Installer, "4821", false},
        {"M", 7, alvl_Installer, "7395", true},
        {"M", 7, alvl_Installer, "60318274", true},
        {"", 7, alvl_Installer, "", true}, // protection off
        {"", 3, alvl_VKTStaff, "", false}, // level 4 features need level 4 always
        {"", 3, alvl_VKTStaff, "60318274", true},
        {"M", 3, alvl_VKTStaff, "7395", false},
        {"", 2, static_cast<TAccessLevel>(5), "60318274", false},
        {"", 42, alvl_EndUser, "60318274", false},
    };
    for (const Case& c : cases) {
        auto m = NewManager();
        if (PAccessLevelFeatureInfo info = m->InfoFromID(c.Id))
            info->Level = c.FeatureLevel;
        m->ChangeMasterPassowrd(QLatin1String(c.Master));
        m->ChangeAccessLevel(QLatin1String(c.Entered));
        EXPECT_EQ(m->IsFeatureEnabled(c.Id), c.Expected)
            << c.Master << " id " << c.Id << " level " << int(c.FeatureLevel) << " entered " << c.Entered;
    }
}

TEST(AccessLevels, RefusedPasswordKeepsTheOldOneAndSaysWhy) {
    struct Case {
        const char* Entered;
        const char* Content; // null: accepted
    };
    const Case cases[] = {
        {"   \t", "Entered an empty password !"},
        {"7395", "Entered an already used password !"},     // L3
        {"60318274", "Entered an already used password !"}, // L4
        {"Master", "Entered an already used password !"},
        {"  1234 ", nullptr},
    };
    for (const Case& c : cases) {
        auto m = NewManager();
        m->ChangeMasterPassowrd(QStringLiteral("Master"));
        zctest::TDialogSeam seam;
        if (c.Content)
            seam.Expect(0, QStringLiteral("Invalid Password"));
        m->ChangeL2Password(QLatin1String(c.Entered));
        if (c.Content) {
            EXPECT_EQ(m->L2Password(), QLatin1String(kFactoryL2));
            ASSERT_EQ(seam.Asked().size(), 1u);
            const TDialogRequest r = seam.Asked().front();
            EXPECT_EQ(r.Instruction, QStringLiteral("Press OK button to continue"));
            EXPECT_EQ(r.Content, QLatin1String(c.Content));
            EXPECT_EQ(r.Details,
                      QStringLiteral("A valid password must be a not empty string and not an already "
                                     "used password for other access levels !"));
        } else {
            EXPECT_EQ(m->L2Password(), QStringLiteral("1234"));
            EXPECT_TRUE(seam.Asked().empty());
        }
    }
    // L3 and L4 are held against the other two levels in the same way.
    auto m = NewManager();
    zctest::TDialogSeam seam;
    seam.Expect(0, QStringLiteral("Invalid Password"));
    seam.Expect(0, QStringLiteral("Invalid Password"));
    m->ChangeL3Password(QStringLiteral("4821"));
    m->ChangeL4Password(QStringLiteral("7395"));
    EXPECT_EQ(m->L3Password(), QLatin1String(kFactoryL3));
    EXPECT_EQ(m->L4Password(), QLatin1String(kFactoryL4));
    m->ChangeL4Password(QStringLiteral("99999999"));
    EXPECT_EQ(m->L4Password(), QStringLiteral("99999999"));
}

TEST(AccessLevels, MasterPassword) {
    auto m = NewManager();
    zctest::TDialogSeam seam;
    m->ChangeMasterPassowrd(QStringLiteral("  Boss "));
    EXPECT_EQ(m->MasterPassword(), QStringLiteral("Boss"));
    seam.Expect(0, QStringLiteral("Invalid Password"));
    m->ChangeMasterPassowrd(QStringLiteral("7395"));
    EXPECT_EQ(m->MasterPassword(), QStringLiteral("Boss"));
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked().front().Content, QStringLiteral("Entered an already used password !"));
    EXPECT_EQ(
        seam.Asked().front().Details,
        QStringLiteral("A valid password must be a not an already used password for other access levels !"));
    m->ChangeMasterPassowrd(QStringLiteral(" "));
    EXPECT_TRUE(m->MasterPassword().isEmpty()); // protection off, no message
    EXPECT_EQ(seam.Asked().size(), 1u);
}

TEST(AccessLevels, EmptyFactoryPasswordNeverMatches) {
    const TAccessLevelFactoryPasswords installed = GetAccessLevelFactoryPasswords();
    SetAccessLevelFactoryPasswords({});
    auto m = NewManager();
    m->ChangeAccessLevel(QString());
    EXPECT_EQ(m->Level(), alvl_EndUser);
    m->ChangeMasterPassowrd(QStringLiteral("M"));
    m->ChangeAccessLevel(QString());
    EXPECT_EQ(m->Level(), alvl_EndUser);
    SetAccessLevelFactoryPasswords(installed);
}

TEST(AccessLevels, ScrambledPasswordForm) {
    EXPECT_EQ(TAccessLevelManager::ScramblePassword(QString()), QString());
    for (const QString& password :
         {QStringLiteral("1234"), QStringLiteral("Gr\u00fc\u00dfe \u20ac"), QStringLiteral("a")}) {
        const QString scrambled = TAccessLevelManager::ScramblePassword(password);
        EXPECT_EQ(scrambled.size(), password.toUtf8().size() * 2);
        EXPECT_EQ(scrambled, scrambled.toUpper());
        EXPECT_NE(scrambled, password);
        EXPECT_EQ(TAccessLevelManager::DescramblePassword(scrambled), password);
        EXPECT_EQ(TAccessLevelManager::DescramblePassword(scrambled.toLower()), password);
        EXPECT_EQ(TAccessLevelManager::DescramblePassword(scrambled + QLatin1Char('7')), password);
    }
    EXPECT_EQ(TAccessLevelManager::DescramblePassword(QStringLiteral("1G")), QString());
    EXPECT_EQ(TAccessLevelManager::DescramblePassword(QStringLiteral("12 4")), QString());
}

TEST(AccessLevels, VersionTwoIsReadPlainAndSavedScrambled) {
    auto m = NewManager();
    ASSERT_TRUE(m->LoadFromMemento(LevelsElement(QStringLiteral(
        "<access_levels version=\"2\"><general master_password=\"Boss\" l2_password=\"1111\" "
        "l3_password=\"2222\">"
        "<feature id=\"2\" data=\"1\"/><feature id=\"99\" data=\"3\"/><feature id=\"8\" data=\"259\"/>"
        "</general></access_levels>"))));
    EXPECT_EQ(m->MasterPassword(), QStringLiteral("Boss"));
    EXPECT_EQ(m->L2Password(), QStringLiteral("1111"));
    EXPECT_EQ(m->L3Password(), QStringLiteral("2222"));
    EXPECT_EQ(m->InfoFromID(2)->Level, alvl_Technical);
    EXPECT_EQ(m->InfoFromID(8)->Level, alvl_VKTStaff); // lowest byte of 259
    EXPECT_EQ(m->Count(), 8);

    IMementoPtr parent = CreateMemento(QStringLiteral("program_settings"));
    ASSERT_TRUE(m->SaveToMemento(parent));
    IMementoPtr element = parent->GetChild(QStringLiteral("access_levels"));
    ASSERT_TRUE(element);
    int32_t version = 0;
    ASSERT_TRUE(element->GetInteger(QStringLiteral("version"), version));
    EXPECT_EQ(version, 3);
    QString stored;
    ASSERT_TRUE(
        element->GetChild(QStringLiteral("general"))->GetString(QStringLiteral("l2_password"), stored));
    EXPECT_EQ(stored, TAccessLevelManager::ScramblePassword(QStringLiteral("1111")));
    EXPECT_EQ(element->GetChild(QStringLiteral("general"))->GetChildren(QStringLiteral("feature")).size(),
              8u);

    auto again = NewManager();
    ASSERT_TRUE(again->LoadFromMemento(element));
    EXPECT_EQ(again->MasterPassword(), QStringLiteral("Boss"));
    EXPECT_EQ(again->L3Password(), QStringLiteral("2222"));
    EXPECT_EQ(again->InfoFromID(2)->Level, alvl_Technical);
    EXPECT_EQ(again->Level(), alvl_EndUser);
}

TEST(AccessLevels, BrokenElementLeavesTheFactoryState) {
    const QString l2 = TAccessLevelManager::ScramblePassword(QStringLiteral("1111"));
    const QString l3 = TAccessLevelManager::ScramblePassword(QStringLiteral("2222"));
    const QString good =
        QStringLiteral("master_password=\"\" l2_password=\"%1\" l3_password=\"%2\"").arg(l2, l3);
    const QString cases[] = {
        QStringLiteral("<access_level version=\"3\"><general %1/></access_level>").arg(good),
        QStringLiteral("<access_levels version=\"4\"><general %1/></access_levels>").arg(good),
        QStringLiteral("<access_levels version=\"1\"><general %1/></access_levels>").arg(good),
        QStringLiteral("<access_levels><general %1/></access_levels>").arg(good),
        QStringLiteral("<access_levels version=\"3\"><settings %1/></access_levels>").arg(good),
        QStringLiteral(
            "<access_levels version=\"3\"><general master_password=\"\" l2_password=\"%1\"/></access_levels>")
            .arg(l2),
        QStringLiteral("<access_levels version=\"2\"><general master_password=\"2222\" l2_password=\"1111\" "
                       "l3_password=\"2222\"/></access_levels>"),
        QStringLiteral("<access_levels version=\"2\"><general master_password=\"\" l2_password=\"1111\" "
                       "l3_password=\"1111\"/></access_levels>"),
        QStringLiteral("<access_levels version=\"2\"><general master_password=\"\" l2_password=\"60318274\" "
                       "l3_password=\"2222\"/></access_levels>"),
        QStringLiteral("<access_levels version=\"3\"><general master_password=\"\" l2_password=\"ZZ\" "
                       "l3_password=\"%1\"/></access_levels>")
            .arg(l3),
        QStringLiteral("<access_levels version=\"3\"><general %1><feature id=\"2\" data=\"1\"/>"
                       "<feature id=\"3\"/></general></access_levels>")
            .arg(good),
        QStringLiteral("<access_levels version=\"3\"><general %1><feature id=\"x\" data=\"1\"/></general>"
                       "</access_levels>")
            .arg(good),
    };
    for (const QString& xml : cases) {
        auto m = NewManager();
        m->ChangeMasterPassowrd(QStringLiteral("Old"));
        m->InfoFromID(2)->Level = alvl_Installer;
        EXPECT_FALSE(m->LoadFromMemento(LevelsElement(xml))) << xml.toStdString();
        EXPECT_TRUE(m->MasterPassword().isEmpty()) << xml.toStdString();
        EXPECT_EQ(m->L2Password(), QLatin1String(kFactoryL2)) << xml.toStdString();
        EXPECT_EQ(m->L3Password(), QLatin1String(kFactoryL3)) << xml.toStdString();
        for (int i = 0; i < m->Count(); ++i)
            EXPECT_EQ(m->Info(i)->Level, alvl_EndUser) << xml.toStdString();
    }
    auto m = NewManager();
    EXPECT_FALSE(m->LoadFromMemento(nullptr));
}

TEST(AccessLevels, MasterPasswordThatIsNotHexadecimalSwitchesProtectionOff) {
    auto m = NewManager();
    ASSERT_TRUE(m->LoadFromMemento(LevelsElement(
        QStringLiteral("<access_levels version=\"3\"><general master_password=\"XY12\" l2_password=\"%1\" "
                       "l3_password=\"%2\"/></access_levels>")
            .arg(TAccessLevelManager::ScramblePassword(QStringLiteral("1111")),
                 TAccessLevelManager::ScramblePassword(QStringLiteral("2222"))))));
    EXPECT_TRUE(m->MasterPassword().isEmpty());
    EXPECT_EQ(m->L2Password(), QStringLiteral("1111"));
}

TEST(AccessLevels, AssignCopiesFeaturesPasswordsAndLevel) {
    auto source = NewManager();
    source->AddFeatureInfo(3, alvl_Installer, QStringLiteral("again"));
    source->ChangeL3Password(QStringLiteral("3030"));
    source->ChangeMasterPassowrd(QStringLiteral("M"));
    source->ChangeAccessLevel(QStringLiteral("3030"));
    TAccessLevelManager target;
    target.Assign(*source);
    EXPECT_EQ(target.Count(), 9);
    EXPECT_EQ(target.InfoFromID(3)->Level, alvl_EndUser); // the first with that id
    EXPECT_EQ(target.Info(8)->Description, QStringLiteral("again"));
    EXPECT_NE(target.Info(0), source->Info(0));
    EXPECT_EQ(target.L3Password(), QStringLiteral("3030"));
    EXPECT_EQ(target.MasterPassword(), QStringLiteral("M"));
    EXPECT_EQ(target.Level(), alvl_Installer);
}
