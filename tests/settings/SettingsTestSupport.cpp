/*
 * Shared helpers for the settings tests: they read settings XML into mementos, write mementos back
 * to text, render a setting's value as text, and compare two XML documents element by element from
 * a given path. CompareElements parses both texts with pugixml, finds the same path in each and
 * hands the two nodes to Compare, which reports the first difference as a message; an empty string
 * means they match. A global test environment, registered while the file's statics initialise,
 * writes and loads factory access-level passwords before any test runs.
 */
#include "SettingsTestSupport.h"

#include "osAccessLevelManager.h"
#include "osInstallationSettings.h"
#include "osProgramSettings.h"
#include "osXMLMemento.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <QFile>

namespace zcsettings {

QString DataFile(const QString& name) {
    return QStringLiteral(ZC_SETTINGS_TEST_DATA "/") + name;
}

// Reads the field through the descriptor's member pointer for its kind; colours print as integers
// and enumerations as their numeric value. A kind outside the switch gives an empty string.
std::string SettingValueText(const TProgramSettingDescriptor& d, const TProgramSettings& s) {
    switch (d.Kind) {
    case pskBoolean:
        return s.*(d.Field.Boolean) ? "true" : "false";
    case pskInteger:
    case pskColor:
        return std::to_string(s.*(d.Field.Integer));
    case pskEnumeration:
        return std::to_string(d.Field.GetEnum(s));
    case pskDouble:
        return std::to_string(s.*(d.Field.Double));
    case pskString:
    case pskPassword:
        return (s.*(d.Field.String)).toStdString();
    }
    return std::string();
}

// A document that does not parse fails the current test with the XML shown, and the null root is
// still returned, so callers must check it.
IMementoPtr Parse(const QString& xml) {
    IMementoPtr root = TXMLMemento::CreateFromString(xml);
    EXPECT_TRUE(root) << xml.toStdString();
    return root;
}

// Wraps the fragment in the zelvane_cnc root element at version 1.0.1, so settings can be parsed
// without writing that root each time.
IMementoPtr ParseSettings(const QString& programSettingsXml) {
    return Parse(QStringLiteral("<zelvane_cnc version=\"1.0.1\">") + programSettingsXml +
                 QStringLiteral("</zelvane_cnc>"));
}

QString DocumentText(const IMementoPtr& memento) {
    QString text;
    // The && stops before AsPersistable when the memento is null; the text then stays empty and
    // the expectation fails.
    EXPECT_TRUE(memento && memento->AsPersistable()->SaveToString(text, 1));
    return text;
}

namespace {

pugi::xml_node Find(const pugi::xml_document& doc, const std::string& path) {
    return doc.first_element_by_path(path.c_str(), '/');
}

std::string Value(const pugi::xml_attribute& a) {
    // Attribute values are compared after UnescapeCharacterReferences, not as raw text.
    return UnescapeCharacterReferences(QString::fromUtf8(a.value())).toStdString();
}

std::string Compare(pugi::xml_node e, pugi::xml_node a, const std::string& path,
                    const std::function<bool(const std::string&, const std::string&)>& skip) {
    if (std::string(e.name()) != a.name())
        return path + ": element " + a.name() + " where " + e.name() + " was expected";
    auto ea = e.attributes_begin();
    auto aa = a.attributes_begin();
    // Attributes are matched by position, so the same attributes in another order are reported as
    // different. For example, expected a,b against actual a,c gives "path: attribute c where b was
    // expected".
    for (; ea != e.attributes_end() && aa != a.attributes_end(); ++ea, ++aa) {
        if (std::string(ea->name()) != aa->name())
            return path + ": attribute " + aa->name() + " where " + ea->name() + " was expected";
        // Skip drops only the value check; the attribute's name must still match.
        if ((!skip || !skip(path, ea->name())) && Value(*ea) != Value(*aa))
            return path + "/@" + ea->name() + ": \"" + Value(*aa) + "\" where \"" + Value(*ea) +
                   "\" was expected";
    }
    if (ea != e.attributes_end())
        return path + ": attribute " + ea->name() + " missing";
    if (aa != a.attributes_end())
        return path + ": extra attribute " + aa->name();
    pugi::xml_node ec = e.first_child();
    pugi::xml_node ac = a.first_child();
    // Children are paired by position and compared recursively, each under its parent's path plus
    // its own name; the first difference found is returned.
    for (; ec && ac; ec = ec.next_sibling(), ac = ac.next_sibling()) {
        const std::string diff = Compare(ec, ac, path + "/" + ec.name(), skip);
        if (!diff.empty())
            return diff;
    }
    if (ec)
        return path + ": child " + ec.name() + " missing";
    if (ac)
        return path + ": extra child " + ac.name();
    return std::string();
}

// Every test process starts with the factory passwords of a test installation file.
class TFactoryPasswordsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const QString fileName = zctest::DataDir() + QStringLiteral("/installation.ini");
        zctest::WriteFileText(
            fileName,
            QStringLiteral("[access_levels]\nl2_password=%1\nl3_password=%2\nl4_password=%3\n")
                .arg(QLatin1String(kFactoryL2), QLatin1String(kFactoryL3), QLatin1String(kFactoryL4)));
        QString error;
        ASSERT_TRUE(LoadInstallationSettings(fileName, error)) << error.toStdString();
    }
};

// Runs during static initialisation, before the tests start; Google Test takes ownership of the
// environment.
const bool gRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new TFactoryPasswordsEnvironment);
    return true;
}();

} // namespace

std::string CompareElements(const QString& expectedXml, const QString& actualXml, const std::string& path,
                            const std::function<bool(const std::string&, const std::string&)>& skip) {
    pugi::xml_document expected;
    pugi::xml_document actual;
    const QByteArray e = expectedXml.toUtf8();
    const QByteArray a = actualXml.toUtf8();
    if (!expected.load_buffer(e.constData(), static_cast<size_t>(e.size())))
        return "expected document does not parse";
    if (!actual.load_buffer(a.constData(), static_cast<size_t>(a.size())))
        return "actual document does not parse";
    // Both documents are searched with the same slash-separated path, and the comparison starts
    // there, so messages begin with that path.
    pugi::xml_node en = Find(expected, path);
    pugi::xml_node an = Find(actual, path);
    if (!en)
        return "no " + path + " in the expected document";
    if (!an)
        return "no " + path + " in the actual document";
    return Compare(en, an, path, skip);
}

} // namespace zcsettings
