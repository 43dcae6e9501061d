/*
 * Tests the XML memento's attribute store through its public calls. Typed Put calls write fixed
 * text forms, which are checked in the saved document and then read back after a save-and-parse
 * round trip. Getters either convert a stored text or return false and leave the caller's variable
 * as it was. Further tests cover character-reference escaping of strings, child lookup by exact
 * name, XPath queries relative to an element, and text nodes. They also cover a failed load that
 * empties a memento until a later load, and number text under a comma-decimal locale. Each test
 * builds its own document with CreateMemento or Parse, so no test depends on another.
 */
#include "osExceptionUtils.h"
#include "osXMLMemento.h"
#include "ZcLocaleGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A failed parse is reported as a test failure that shows the text, but the null pointer is still
// returned, so callers must guard with ASSERT_NE before using it.
IMementoPtr Parse(const char* xml) {
    IMementoPtr m = TXMLMemento::CreateFromString(QString::fromUtf8(xml));
    EXPECT_NE(m, nullptr) << xml;
    return m;
}

// The attribute text as it stands in the document (references not decoded).
QString RawAttribute(const IMementoPtr& m, const char* name) {
    // Saves in format 0, which the text-data test shows as a single line without a declaration,
    // and then cuts the value out of the first match of name="; the first occurrence wins.
    QString text;
    EXPECT_TRUE(m->AsPersistable()->SaveToString(text, 0));
    const QString key = QString::fromLatin1(name) + QStringLiteral("=\"");
    const qsizetype start = text.indexOf(key);
    // A readable marker instead of slicing from -1, so a mismatch shows plainly in the EXPECT_EQ
    // message.
    if (start < 0)
        return QStringLiteral("<missing>");
    // Quotes inside values are written as &quot; (see the escape test), so the first quote after
    // the key closes the value.
    const qsizetype end = text.indexOf(QLatin1Char('"'), start + key.size());
    return text.mid(start + key.size(), end - start - key.size());
}

} // namespace

TEST(Memento, TypedValuesWriteTheirTextFormsAndReadBack) {
    IMementoPtr root = CreateMemento(QStringLiteral("root"));
    ASSERT_NE(root, nullptr);
    const QUuid guid = QUuid::fromString(QStringLiteral("{8f50ce52-4311-45a6-a928-ca15e25ed249}"));
    root->PutBoolean(QStringLiteral("b_true"), true);
    root->PutBoolean(QStringLiteral("b_false"), false);
    // The largest uint32 value; it must be written in full and not as a negative number.
    root->PutCardinal(QStringLiteral("card_max"), 4294967295u);
    root->PutInteger(QStringLiteral("int_neg"), -1);
    root->PutInteger(QStringLiteral("int_min"), std::numeric_limits<int32_t>::min());
    // Colors are written as eight uppercase hex digits: 0xFF00000F gives "FF00000F", and 0x0000FF
    // is padded to "000000FF".
    root->PutColor(QStringLiteral("sys_color"), TColor(0xFF00000Fu));
    root->PutColor(QStringLiteral("red"), 0x0000FF);
    root->PutDouble(QStringLiteral("half"), 0.5);
    root->PutDouble(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
    root->PutDouble(QStringLiteral("inf"), std::numeric_limits<double>::infinity());
    root->PutDouble(QStringLiteral("ninf"), -std::numeric_limits<double>::infinity());
    root->PutDouble(QStringLiteral("tiny"), 1.25e-300);
    // In binary, 0.1 + 0.2 lies just above 0.3, yet the expected text is "0.3", so the written
    // form is rounded rather than exact; this value is never read back below.
    root->PutDouble(QStringLiteral("digits"), 0.1 + 0.2);
    root->PutDouble(QStringLiteral("max"), -std::numeric_limits<double>::max());
    // A date is a plain double, written in the same decimal form as PutDouble.
    root->PutDateTime(QStringLiteral("date"), 45000.75);
    // Font styles are written in decimal: 0x0B gives "11".
    root->PutFontStyles(QStringLiteral("styles"), TFontStyles(0x0B));
    // The GUID is given in lowercase but is expected in braces with uppercase hex.
    root->PutGUID(QStringLiteral("guid"), guid);

    // Each attribute name paired with the exact text the writer must produce for it.
    const struct {
        const char* name;
        const char* text;
    } forms[] = {
        {"b_true", "true"},
        {"b_false", "false"},
        {"card_max", "4294967295"},
        {"int_neg", "-1"},
        {"int_min", "-2147483648"},
        {"sys_color", "FF00000F"},
        {"red", "000000FF"},
        {"half", "0.5"},
        {"nan", "NAN"},
        {"inf", "INF"},
        {"ninf", "-INF"},
        {"tiny", "1.25e-300"},
        {"digits", "0.3"},
        {"date", "45000.75"},
        {"styles", "11"},
        {"guid", "{8F50CE52-4311-45A6-A928-CA15E25ED249}"},
    };
    // Checks each name against the raw format-0 text, before any reference decoding.
    for (const auto& f : forms)
        EXPECT_EQ(RawAttribute(root, f.name), QString::fromLatin1(f.text)) << f.name;

    // Read back from the saved text, so that the values survive a file.
    QString text;
    // Format 1 adds a declaration and indentation, and the values must still parse back from that
    // text.
    ASSERT_TRUE(root->AsPersistable()->SaveToString(text, 1));
    IMementoPtr back = TXMLMemento::CreateFromString(text);
    ASSERT_NE(back, nullptr);
    // b starts false, turns true on b_true and must turn false again on b_false, which shows that
    // the getter writes its result on success.
    bool b = false;
    EXPECT_TRUE(back->GetBoolean(QStringLiteral("b_true"), b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(back->GetBoolean(QStringLiteral("b_false"), b));
    EXPECT_FALSE(b);
    uint32_t card = 0;
    EXPECT_TRUE(back->GetCardinal(QStringLiteral("card_max"), card));
    EXPECT_EQ(card, 4294967295u);
    int32_t i = 0;
    EXPECT_TRUE(back->GetInteger(QStringLiteral("int_neg"), i));
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(back->GetInteger(QStringLiteral("int_min"), i));
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
    TColor color = 0;
    EXPECT_TRUE(back->GetColor(QStringLiteral("sys_color"), color));
    // Compared as uint32 so that the high byte 0xFF is checked as well.
    EXPECT_EQ(uint32_t(color), 0xFF00000Fu);
    double d = 0;
    EXPECT_TRUE(back->GetDouble(QStringLiteral("half"), d));
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(back->GetDouble(QStringLiteral("nan"), d));
    // NaN never compares equal to itself, so it is checked with isnan.
    EXPECT_TRUE(std::isnan(d));
    EXPECT_TRUE(back->GetDouble(QStringLiteral("inf"), d));
    EXPECT_EQ(d, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(back->GetDouble(QStringLiteral("ninf"), d));
    EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
    // Fifteen digits would round it out of range.
    EXPECT_TRUE(back->GetDouble(QStringLiteral("max"), d));
    // The text of "max" is never checked; only the exact value coming back matters here.
    EXPECT_EQ(d, -std::numeric_limits<double>::max());
    EXPECT_TRUE(back->GetDouble(QStringLiteral("tiny"), d));
    EXPECT_EQ(d, 1.25e-300);
    TDateTime date = 0;
    EXPECT_TRUE(back->GetDateTime(QStringLiteral("date"), date));
    EXPECT_EQ(date, 45000.75);
    TFontStyles styles = 0;
    EXPECT_TRUE(back->GetFontStyles(QStringLiteral("styles"), styles));
    EXPECT_EQ(styles, 0x0B);
    QUuid id;
    EXPECT_TRUE(back->GetGUID(QStringLiteral("guid"), id));
    EXPECT_EQ(id, guid);
}

// Each getter on a stored text: read or refused with the variable left alone.
TEST(Memento, GettersReadTextFormsOrLeaveTheVariableUnchanged) {
    // One attribute per case: accepted and refused spellings for each getter, including texts past
    // the 32-bit limits.
    IMementoPtr m = Parse(R"(<r b1="TRUE" b2="fAlSe" b3="yes" b4="1" b5=" true"
        c1="4294967295" c2="-1" c3="4294967296" c4="0" c5="12x"
        i1="-1" i2="2147483648" i3="1.5" i4="+7"
        d1="nan" d2="NaN" d3="1.5e3" d4="1,5" d5="abc" d6="-inf" d7="-0.25" d8="1e999"
        k1="ff" k2="FF00000F" k3="123456789" k4="G1" k5=""
        f1="271" f2="x"
        g1="{8f50ce52-4311-45a6-a928-ca15e25ed249}" g2="8F50CE52-4311-45A6-A928-CA15E25ED249"
        g3="{00000000-0000-0000-0000-000000000000}" g4="{8F50CE52-4311-45A6-A928-CA15E25ED24Z}"/>)");
    ASSERT_NE(m, nullptr);

    const struct {
        const char* name;
        bool ok;
        bool value;
    } bools[] = {{"b1", true, true},   {"b2", true, false},  {"b3", false, false},
                 {"b4", false, false}, {"b5", false, false}, {"missing", false, false}};
    for (const auto& c : bools) {
        // Runs each case with both starting values, so a refusal that still wrote false or true
        // would be caught.
        for (bool initial : {false, true}) {
            bool v = initial;
            EXPECT_EQ(m->GetBoolean(QString::fromLatin1(c.name), v), c.ok) << c.name;
            EXPECT_EQ(v, c.ok ? c.value : initial) << c.name;
        }
    }

    const struct {
        const char* name;
        bool ok;
        uint32_t value;
    } cards[] = {{"c1", true, 4294967295u}, {"c2", false, 0}, {"c3", false, 0},
                 {"c4", true, 0},           {"c5", false, 0}, {"missing", false, 0}};
    for (const auto& c : cards) {
        uint32_t v = 77;
        EXPECT_EQ(m->GetCardinal(QString::fromLatin1(c.name), v), c.ok) << c.name;
        // 77 is a sentinel: any refused case must leave it as it was.
        EXPECT_EQ(v, c.ok ? c.value : 77u) << c.name;
    }

    const struct {
        const char* name;
        bool ok;
        int32_t value;
    } ints[] = {{"i1", true, -1}, {"i2", false, 0}, {"i3", false, 0}, {"i4", true, 7}, {"missing", false, 0}};
    for (const auto& c : ints) {
        int32_t v = 77;
        EXPECT_EQ(m->GetInteger(QString::fromLatin1(c.name), v), c.ok) << c.name;
        EXPECT_EQ(v, c.ok ? c.value : 77) << c.name;
    }

    const struct {
        const char* name;
        bool ok;
        double value; // NaN: expect NaN
    } doubles[] = {{"d1", true, NAN},   {"d2", true, NAN}, {"d3", true, 1500},
                   {"d4", false, 0},    {"d5", false, 0},  {"d6", true, -INFINITY},
                   {"d7", true, -0.25}, {"d8", false, 0},  {"missing", false, 0}};
    for (const auto& c : doubles) {
        double v = 77;
        TDateTime t = 77;
        EXPECT_EQ(m->GetDouble(QString::fromLatin1(c.name), v), c.ok) << c.name;
        // The same texts go through GetDateTime and must give the same accept or refuse result.
        EXPECT_EQ(m->GetDateTime(QString::fromLatin1(c.name), t), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(v, 77) << c.name;
            EXPECT_EQ(t, 77) << c.name;
        } else if (std::isnan(c.value)) {
            // For NaN only the double is checked; t is not compared.
            EXPECT_TRUE(std::isnan(v)) << c.name;
        } else {
            EXPECT_EQ(v, c.value) << c.name;
            EXPECT_EQ(t, c.value) << c.name;
        }
    }

    const struct {
        const char* name;
        bool ok;
        uint32_t value;
    } colors[] = {{"k1", true, 0xFF}, {"k2", true, 0xFF00000Fu}, {"k3", false, 0},
                  {"k4", false, 0},   {"k5", false, 0},          {"missing", false, 0}};
    for (const auto& c : colors) {
        TColor v = 77;
        EXPECT_EQ(m->GetColor(QString::fromLatin1(c.name), v), c.ok) << c.name;
        EXPECT_EQ(uint32_t(v), c.ok ? c.value : 77u) << c.name;
    }

    TFontStyles styles = 3;
    EXPECT_TRUE(m->GetFontStyles(QStringLiteral("f1"), styles));
    // 271 is 0x10F, whose low byte 0x0F is 15, so a value out of range is cut down rather than
    // refused.
    EXPECT_EQ(styles, 15); // low byte of 271
    styles = 3;
    // "x" is not a number, so the styles stay at 3.
    EXPECT_FALSE(m->GetFontStyles(QStringLiteral("f2"), styles));
    EXPECT_EQ(styles, 3);

    // A random starting value, so an unchanged variable cannot be mistaken for one the getter
    // parsed.
    const QUuid original = QUuid::createUuid();
    const struct {
        const char* name;
        bool ok;
    } guids[] = {{"g1", true}, {"g2", false}, {"g3", true}, {"g4", false}, {"missing", false}};
    for (const auto& c : guids) {
        QUuid v = original;
        EXPECT_EQ(m->GetGUID(QString::fromLatin1(c.name), v), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(v, original) << c.name;
        }
    }
    QUuid g;
    ASSERT_TRUE(m->GetGUID(QStringLiteral("g1"), g));
    // QUuid prints lowercase hex, so both sides are compared in uppercase.
    EXPECT_EQ(g.toString(QUuid::WithBraces).toUpper(),
              QStringLiteral("{8F50CE52-4311-45A6-A928-CA15E25ED249}"));
    ASSERT_TRUE(m->GetGUID(QStringLiteral("g3"), g));
    // g3 parses to the null GUID, which counts as success and not as a refusal.
    EXPECT_TRUE(g.isNull());

    // Attribute names are case-sensitive.
    bool b = false;
    EXPECT_FALSE(m->GetBoolean(QStringLiteral("B1"), b));
}

TEST(Memento, TextEscapesControlAndNonAsciiCharactersAndReadsBack) {
    IMementoPtr root = CreateMemento(QStringLiteral("root"));
    ASSERT_NE(root, nullptr);
    // The text holds a tab, the character 0xE9, the four markup quote and bracket characters, and
    // the DEL character 0x7F.
    const QString text = QStringLiteral("a\tb") + QChar(0xE9) + QStringLiteral("<\"'>\x7F");
    root->PutString(QStringLiteral("t"), text);
    // In the document: one reference per character; the writer escapes its "&" again.
    EXPECT_EQ(RawAttribute(root, "t"), QStringLiteral("a&amp;#x0009;b&amp;#x00E9;&lt;&quot;'>\x7F"));
    QString back;
    // GetString decodes the references, so the text comes back equal to what was put.
    ASSERT_TRUE(root->GetString(QStringLiteral("t"), back));
    EXPECT_EQ(back, text);

    // Outside the 16-bit range: one reference per UTF-16 unit, and the pair comes back.
    const QString emoji = QString::fromUtf8("x\xF0\x9F\x98\x80y\n");
    root->PutString(QStringLiteral("e"), emoji);
    // The four-byte UTF-8 character turns into its two UTF-16 units, each written as a four-digit
    // reference, and the newline becomes &#x000A;.
    EXPECT_EQ(RawAttribute(root, "e"), QStringLiteral("x&amp;#xD83D;&amp;#xDE00;y&amp;#x000A;"));
    ASSERT_TRUE(root->GetString(QStringLiteral("e"), back));
    EXPECT_EQ(back, emoji);

    // Replacing keeps one attribute of that name.
    root->PutString(QStringLiteral("t"), QStringLiteral("plain"));
    ASSERT_TRUE(root->GetString(QStringLiteral("t"), back));
    EXPECT_EQ(back, QStringLiteral("plain"));
    QString saved;
    ASSERT_TRUE(root->AsPersistable()->SaveToString(saved, 0));
    // A second attribute of the same name would show up as a second " t=" in the saved text.
    EXPECT_EQ(saved.count(QStringLiteral(" t=")), 1);
}

// A program text that itself looks like a character reference must come back as put.
TEST(Memento, AmpersandInTextReadsBackUnchanged) {
    // Texts that already look like decimal references, hex references or entities, plus a lone
    // "&".
    const QString texts[] = {QStringLiteral("&#65;"), QStringLiteral("&#x41;"),
                             QStringLiteral("a & b &amp; c"), QStringLiteral("&"),
                             QStringLiteral("&#x0026;#65;")};
    for (const QString& text : texts) {
        // A fresh root each time, so no case can see an attribute left by the one before.
        IMementoPtr root = CreateMemento(QStringLiteral("root"));
        root->PutString(QStringLiteral("t"), text);
        QString saved;
        ASSERT_TRUE(root->AsPersistable()->SaveToString(saved, 1));
        IMementoPtr back = TXMLMemento::CreateFromString(saved);
        ASSERT_NE(back, nullptr);
        QString value;
        ASSERT_TRUE(back->GetString(QStringLiteral("t"), value));
        // Round trip through the saved text and a fresh parse, not just the live document.
        EXPECT_EQ(value, text) << saved.toStdString();
    }
    IMementoPtr root = CreateMemento(QStringLiteral("root"));
    root->PutString(QStringLiteral("t"), QStringLiteral("&#65;"));
    // Worked case: "&" is stored as &#x0026;, so "&#65;" becomes "&#x0026;#65;", and the XML
    // writer escapes that "&" again. Reading reverses both steps exactly once.
    EXPECT_EQ(RawAttribute(root, "t"), QStringLiteral("&amp;#x0026;#65;"));
}

TEST(Memento, UnescapeCharacterReferencesFollowsTheScanRules) {
    const struct {
        const char* in;
        QString out;
    } cases[] = {
        {"plain & text", QStringLiteral("plain & text")},
        {"a&#65;b", QStringLiteral("aAb")},
        {"&#x41;&#X42;&#x00e9;", QStringLiteral("AB") + QChar(0xE9)},
        {"&#x10041;", QStringLiteral("A")}, // low 16 bits
        {"&#65", QStringLiteral("&#65")},   // no ";"
        {"&#;&#x;", QStringLiteral("&#;&#x;")},
        {"&#12 3;", QStringLiteral("&#12 3;")},
        {"&#xG1;", QStringLiteral("&#xG1;")},
        {"&&#65;;", QStringLiteral("&A;")},
        {"&#", QStringLiteral("&#")},
        {"&#x26;#65;", QStringLiteral("&#65;")}, // decoded once only
    };
    // A reference is "&#" with decimal digits, or "&#x"/"&#X" with hex digits, closed by ";"; only
    // the low 16 bits are kept (0x10041 gives 0x0041, "A"). A missing ";", no digits, a space or a
    // non-hex digit leaves the text literal. "&&#65;;" decodes only the second "&", and decoded
    // output is never scanned again.
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeCharacterReferences(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(Memento, ChildrenNavigationAndSharedDocument) {
    IMementoPtr root = CreateMemento(QStringLiteral("root"));
    ASSERT_NE(root, nullptr);
    IMementoPtr a = root->CreateChild(QStringLiteral("item"));
    // "Item" differs from "item" only in case; it is a separate name for every lookup below.
    IMementoPtr b = root->CreateChild(QStringLiteral("Item"));
    IMementoPtr c = root->CreateChild(QStringLiteral("item"));
    ASSERT_TRUE(a && b && c);
    a->PutInteger(QStringLiteral("n"), 1);
    c->PutInteger(QStringLiteral("n"), 3);

    // GetChild returns the first match in document order, which is a with n = 1.
    IMementoPtr first = root->GetChild(QStringLiteral("item"));
    ASSERT_NE(first, nullptr);
    int32_t n = 0;
    EXPECT_TRUE(first->GetInteger(QStringLiteral("n"), n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(root->GetChildren(QStringLiteral("item")).size(), 2u);
    EXPECT_EQ(root->GetChildren(QStringLiteral("Item")).size(), 1u);
    // With no name, GetChildren returns every child, whatever its name.
    EXPECT_EQ(root->GetChildren().size(), 3u);
    EXPECT_EQ(root->GetChild(QStringLiteral("ITEM")), nullptr);
    EXPECT_TRUE(root->GetChildren(QStringLiteral("none")).empty());

    // CreateChildIfMissing finds the first one and creates only what is missing.
    IMementoPtr again = root->CreateChildIfMissing(QStringLiteral("item"));
    ASSERT_TRUE(again->GetInteger(QStringLiteral("n"), n));
    EXPECT_EQ(n, 1);
    // "extra" does not exist yet, so one child is added, bringing the total from 3 to 4.
    ASSERT_NE(root->CreateChildIfMissing(QStringLiteral("extra")), nullptr);
    EXPECT_EQ(root->GetChildren().size(), 4u);

    // A change through one memento is seen through another over the same element.
    IMementoPtr self = a->GetSelfReference();
    ASSERT_NE(self, nullptr);
    // GetSelfReference returns a separate memento object that still shares a's element.
    EXPECT_NE(self.get(), a.get());
    self->PutInteger(QStringLiteral("n"), 10);
    ASSERT_TRUE(a->GetInteger(QStringLiteral("n"), n));
    EXPECT_EQ(n, 10);

    // Parents: the root's parent is the document node, which has none.
    EXPECT_EQ(c->GetParent()->GetName(), QStringLiteral("root"));
    IMementoPtr doc = root->GetParent();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetName(), QStringLiteral("#document"));
    EXPECT_EQ(doc->GetParent(), nullptr);
    // The document holds the declaration and the root; it takes no second root.
    const IMementoArray top = doc->GetChildren();
    // The first top-level child is the declaration, named "xml"; the second is the root.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->GetName(), QStringLiteral("xml"));
    // The document node already has a root element and refuses a second one.
    EXPECT_EQ(doc->CreateChild(QStringLiteral("second")), nullptr);

    // Invalid names are refused rather than written into an unreadable file.
    EXPECT_EQ(root->CreateChild(QStringLiteral("1abc")), nullptr);
    EXPECT_EQ(root->CreateChild(QStringLiteral("a b")), nullptr);
    EXPECT_EQ(root->CreateChild(QString()), nullptr);
    // Attribute names are checked as well, but a bad one throws EException instead of returning a
    // value.
    EXPECT_THROW(root->PutString(QStringLiteral("bad name"), QStringLiteral("x")), EException);
    // A root name that is not a valid XML name makes CreateMemento return null.
    EXPECT_EQ(CreateMemento(QStringLiteral("<x>")), nullptr);

    // Any memento keeps the document alive.
    IMementoPtr kept = root->GetChild(QStringLiteral("extra"));
    // Every other pointer is dropped, including the document node. kept must still reach its
    // parent and siblings, so each memento keeps the whole document alive.
    root.reset();
    first.reset();
    a.reset();
    b.reset();
    c.reset();
    again.reset();
    self.reset();
    doc.reset();
    ASSERT_NE(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetParent()->GetChildren(QStringLiteral("item")).size(), 2u);
}

TEST(Memento, TextData) {
    IMementoPtr m = Parse("<r><a/>first<b/>second</r>");
    QString text = QStringLiteral("unchanged");
    // Returns the first text child, "first", and not "second" after b.
    ASSERT_TRUE(m->GetTextData(text));
    EXPECT_EQ(text, QStringLiteral("first"));
    m->PutTextData(QStringLiteral("new & <text>"));
    ASSERT_TRUE(m->GetTextData(text));
    EXPECT_EQ(text, QStringLiteral("new & <text>"));
    // Children are a, text, b and text; PutTextData overwrote the first text node in place.
    EXPECT_EQ(m->GetChildren().size(), 4u); // replaced, not added

    IMementoPtr child = m->GetChild(QStringLiteral("a"));
    text = QStringLiteral("unchanged");
    // An element without text returns false and leaves the variable alone.
    EXPECT_FALSE(child->GetTextData(text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // With no text child present, PutTextData adds one.
    child->PutTextData(QStringLiteral("inner"));
    ASSERT_TRUE(child->GetTextData(text));
    EXPECT_EQ(text, QStringLiteral("inner"));

    QString saved;
    ASSERT_TRUE(m->AsPersistable()->SaveToString(saved, 0));
    // The replaced text stays between a and b, and "&", "<" and ">" are escaped as entities in
    // text.
    EXPECT_EQ(saved, QStringLiteral("<r><a>inner</a>new &amp; &lt;text&gt;<b/>second</r>"));

    // A text node is no element: no attributes, no text children.
    IMementoPtr textNode = m->GetChildren()[1];
    EXPECT_EQ(textNode->GetName(), QStringLiteral("#text"));
    // Put calls on a non-element throw, while CreateChild returns null instead.
    EXPECT_THROW(textNode->PutTextData(QStringLiteral("x")), EException);
    EXPECT_THROW(textNode->PutInteger(QStringLiteral("x"), 1), EException);
    EXPECT_EQ(textNode->CreateChild(QStringLiteral("x")), nullptr);
}

TEST(Memento, XPathQueries) {
    IMementoPtr m = Parse(
        R"(<cfg><axis name="x"><limit v="1"/></axis><axis name="y"><limit v="2"/></axis><other/></cfg>)");
    // The predicate matches on the value of the name attribute.
    IMementoPtr y = m->GetChildByXPath(QStringLiteral("axis[@name='y']"));
    ASSERT_NE(y, nullptr);
    QString name;
    ASSERT_TRUE(y->GetString(QStringLiteral("name"), name));
    EXPECT_EQ(name, QStringLiteral("y"));

    // Relative to the context element; results in document order.
    const IMementoArray limits = m->GetChildrenByXPath(QStringLiteral("//limit"));
    // "//limit" finds both limits in document order, so index 1 is the one with v = 2.
    ASSERT_EQ(limits.size(), 2u);
    int32_t v = 0;
    ASSERT_TRUE(limits[1]->GetInteger(QStringLiteral("v"), v));
    EXPECT_EQ(v, 2);
    ASSERT_EQ(y->GetChildrenByXPath(QStringLiteral("limit")).size(), 1u);
    // ".." resolves to the parent element.
    EXPECT_EQ(y->GetChildByXPath(QStringLiteral(".."))->GetName(), QStringLiteral("cfg"));
    EXPECT_EQ(m->GetChildByXPath(QStringLiteral("axis"))
                  ->GetChild(QStringLiteral("limit"))
                  ->GetParent()
                  ->GetParent()
                  ->GetName(),
              QStringLiteral("cfg"));

    // No match, a bad expression, a non-node result or attributes: nothing.
    for (const char* path : {"missing", "axis[", "count(axis)", "axis/@name", ""}) {
        // An unknown path, a syntax error, a number result, attribute nodes and an empty path all
        // yield null or an empty array.
        EXPECT_EQ(m->GetChildByXPath(QString::fromLatin1(path)), nullptr) << path;
        EXPECT_TRUE(m->GetChildrenByXPath(QString::fromLatin1(path)).empty()) << path;
    }
}

TEST(Memento, FailedLoadLeavesAnEmptyMementoThatALaterLoadRevives) {
    IMementoPtr root = CreateMemento(QStringLiteral("root"));
    IMementoPtr child = root->CreateChild(QStringLiteral("child"));
    child->PutInteger(QStringLiteral("n"), 5);
    auto persist = root->AsPersistable();
    ASSERT_NE(persist, nullptr);

    // Each case is an unclosed tag, empty text, two roots, text after or before the root, or
    // mismatched tags.
    for (const char* bad : {"<broken", "", "<a/><b/>", "<a/>text", "text<a/>", "<a></b>"}) {
        EXPECT_FALSE(persist->LoadFromString(QString::fromLatin1(bad))) << bad;
        // After a failed load the memento is empty: no self reference, name, parent or children.
        // Getters return false, a save fails and leaves its output untouched, and Put throws.
        EXPECT_EQ(root->GetSelfReference(), nullptr);
        EXPECT_EQ(root->GetName(), QString());
        EXPECT_EQ(root->GetParent(), nullptr);
        EXPECT_TRUE(root->GetChildren().empty());
        EXPECT_EQ(root->CreateChild(QStringLiteral("x")), nullptr);
        int32_t n = 9;
        EXPECT_FALSE(root->GetInteger(QStringLiteral("n"), n));
        EXPECT_EQ(n, 9);
        QString text = QStringLiteral("same");
        EXPECT_FALSE(persist->SaveToString(text, 1));
        EXPECT_EQ(text, QStringLiteral("same"));
        EXPECT_THROW(root->PutInteger(QStringLiteral("n"), 1), EException);
        // The static parser refuses the same text by returning null.
        EXPECT_EQ(TXMLMemento::CreateFromString(QString::fromLatin1(bad)), nullptr) << bad;
    }

    // Mementos taken before the load keep their own document.
    int32_t n = 0;
    // child holds a share of its own document, which the failed loads never touched.
    ASSERT_TRUE(child->GetInteger(QStringLiteral("n"), n));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(child->GetParent()->GetName(), QStringLiteral("root"));

    // A successful load makes the same emptied object usable again, now with the new root.
    ASSERT_TRUE(persist->LoadFromString(QStringLiteral("<other x=\"7\"><c/></other>")));
    EXPECT_EQ(root->GetName(), QStringLiteral("other"));
    ASSERT_TRUE(root->GetInteger(QStringLiteral("x"), n));
    EXPECT_EQ(n, 7);
    EXPECT_NE(root->GetSelfReference(), nullptr);
    EXPECT_NE(root->GetChild(QStringLiteral("c")), nullptr);

    // CreateEmpty starts in the same empty state that a failed load leaves.
    auto empty = TXMLMemento::CreateEmpty();
    EXPECT_EQ(empty->GetSelfReference(), nullptr);
    ASSERT_TRUE(empty->LoadFromString(QStringLiteral("<e/>")));
    EXPECT_EQ(empty->GetName(), QStringLiteral("e"));
}

TEST(Memento, NumbersIgnoreTheCommaDecimalLocale) {
    ZcCommaLocale locale;
    // Stops the test, naming the locale it needs, when the comma locale could not be switched on.
    ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is not installed";
    IMementoPtr root = CreateMemento(QStringLiteral("root"));
    root->PutDouble(QStringLiteral("d"), 0.5);
    root->PutDateTime(QStringLiteral("t"), 1234.25);
    // Numbers are still written with a point under the comma locale.
    EXPECT_EQ(RawAttribute(root, "d"), QStringLiteral("0.5"));
    EXPECT_EQ(RawAttribute(root, "t"), QStringLiteral("1234.25"));
    IMementoPtr m = Parse(R"(<r d="0.5" c="0,5"/>)");
    double d = 0;
    ASSERT_TRUE(m->GetDouble(QStringLiteral("d"), d));
    EXPECT_EQ(d, 0.5);
    d = 3;
    // "0,5" is refused even though the current locale uses the comma, and d stays 3.
    EXPECT_FALSE(m->GetDouble(QStringLiteral("c"), d));
    EXPECT_EQ(d, 3);
}
