/*
 * Loads, holds and writes settings documents as pugixml trees. A TXMLMemento is a handle that
 * pairs a shared document with one of its nodes. Child, parent and XPath lookups return new
 * handles on the same document, so each handle keeps the document alive and sees writes made
 * through the others. Values are stored as attribute text: the Put calls escape it to ASCII with
 * hex character references, and the Get calls unescape and parse it. Files are either plain XML,
 * whose encoding comes from a byte-order mark or the declaration, or a scrambled Windows-1252 byte
 * stream; saving runs through FormattedText and then optional encoding and scrambling.
 */
#include "osXMLMemento.h"

#include "osAtomicFile.h"
#include "osExceptionUtils.h"
#include "osNumberFormat.h"
#include "osTranslate.h"

#include <pugixml.hpp>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Whitespace text is kept so that a loaded document keeps its layout; comments and
// processing instructions stay nodes. A DOCTYPE is skipped unread and entities
// other than the five predefined ones stay literal text: no DTD, no external file.
// Fragment mode only makes text outside the root visible, so that it can be refused.
constexpr unsigned kLoadOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                                  pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

// One tab per nesting level in formats 1 and 2; format 0 prints raw and never uses it.
constexpr const char* kIndent = "\t";

// The scrambling constants: any change makes existing scrambled files unreadable.
constexpr uint32_t kScrambleSeed = 0x6C1D;
constexpr uint32_t kScrambleAddend = 0x3A95;
constexpr uint32_t kScrambleMultiplier = 0x4E7B;

// QUuid::fromString gives a null id for unreadable text as well, so GetGUID compares with this
// text to accept a null id only when it was written that way.
const QString kNullGuidText = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// Output sink for pugixml's printer that appends each chunk to a QByteArray it holds by reference,
// so the array must outlive the writer; in FormattedText both are locals of the same call.
class TByteArrayWriter final : public pugi::xml_writer {
public:
    explicit TByteArrayWriter(QByteArray& out) : FOut(out) {}
    // The printer may call this many times per document; appending keeps whatever FOut already
    // holds, which is how FormattedText keeps its declaration line ahead of the printed tree.
    void write(const void* data, size_t size) override {
        FOut.append(static_cast<const char*>(data), qsizetype(size));
    }

private:
    QByteArray& FOut;
};

// The characters that may begin an XML name: letters, ':' and '_' and the listed ranges; digits,
// '-' and '.' are left out here and allowed only from the second character by IsNameChar.
bool IsNameStartChar(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds digits, '-', '.', the middle dot and the combining ranges, which may follow the first
// character but not start a name.
bool IsNameChar(char32_t c) {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The XML library writes any name it is given; an invalid one would make the
// saved file unreadable, so it is refused here as the DOM would.
bool IsXmlName(const QString& name) {
    // An empty name would still be written by the library, as an element or attribute with no
    // name.
    if (name.isEmpty())
        return false;
    bool first = true;
    // toUcs4 joins surrogate pairs so that a character above U+FFFF is tested as one code point
    // against the 0x10000 range, not as two halves.
    for (char32_t c : name.toUcs4()) {
        if (first ? !IsNameStartChar(c) : !IsNameChar(c))
            return false;
        first = false;
    }
    return true;
}

// Only the four XML whitespace characters count; an empty string is blank.
bool IsBlank(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

// The library also accepts fragments; a memento document has exactly one root.
bool HasSingleRoot(const pugi::xml_document& doc) {
    // Declarations, comments, processing instructions and blank text may surround the root; any
    // other text fails at once. For example "<a/><b/>" counts 2 elements and "" counts 0, so both
    // give false.
    int elements = 0;
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (!IsBlank(child.value()))
                return false;
            break;
        default:
            break;
        }
    }
    return elements == 1;
}

// Answers null for a parse error or anything other than one root; the document is shared so that
// every memento on one of its nodes can hold it.
std::shared_ptr<pugi::xml_document> ParseBuffer(const char* data, size_t size, pugi::xml_encoding encoding) {
    auto doc = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result = doc->load_buffer(data, size, kLoadOptions, encoding);
    // The root check must come before the removal loop below, which only drops text that
    // HasSingleRoot has already found blank.
    if (!result || !HasSingleRoot(*doc))
        return nullptr;
    // Blank text outside the root is no node of the document.
    for (pugi::xml_node child = doc->first_child(); child;) {
        // The next sibling is taken before removal, because a removed node no longer links to its
        // siblings.
        pugi::xml_node next = child.next_sibling();
        // Only text nodes are dropped; the declaration, comments and processing instructions
        // around the root stay.
        if (child.type() == pugi::node_pcdata)
            doc->remove_child(child);
        child = next;
    }
    return doc;
}

std::shared_ptr<pugi::xml_document> ParseUtf8(const QByteArray& utf8) {
    return ParseBuffer(utf8.constData(), size_t(utf8.size()), pugi::encoding_utf8);
}

// The text becomes UTF-8 and is parsed as such, so an encoding named in its declaration has no
// effect here.
std::shared_ptr<pugi::xml_document> ParseText(const QString& text) {
    return ParseUtf8(text.toUtf8());
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones stand for the C1 controls,
// as the platform's own conversion maps them, so that every byte reads back.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up map to the same code point, for example 0xE9 to U+00E9; only
// 0x80..0x9F go through the table.
char16_t From1252(uint8_t b) {
    return b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : char16_t(b);
}

// The same text as UTF-8, without a detour through a 16-bit text.
QByteArray Utf8From1252(const QByteArray& bytes) {
    // No char16_t takes more than three UTF-8 bytes, so three per input byte covers the worst
    // case; the array is cut back to what was written below.
    QByteArray utf8(bytes.size() * 3, Qt::Uninitialized);
    char* p = utf8.data();
    for (char c : bytes) {
        const char16_t u = From1252(uint8_t(c));
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    // p - constData is the count of bytes actually written.
    utf8.truncate(p - utf8.constData());
    return utf8;
}

// False when a character has no 8-bit form: writing "?" instead would lose it.
bool Encode1252(const QString& text, QByteArray& bytes) {
    // Each UTF-16 unit becomes exactly one byte, so the output never grows.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0..0xFF are their own byte, the inverse of the direct branch of From1252.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *p++ = char(u);
            continue;
        }
        // Searches the 32 table entries for the byte that From1252 maps to u, so encoding and
        // decoding are each other's inverse.
        int found = -1;
        for (int i = 0; i < 32 && found < 0; ++i)
            if (k1252High[i] == u)
                found = i;
        if (found < 0)
            return false;
        *p++ = char(0x80 + found);
    }
    // bytes is assigned only on success; after a false answer it keeps what the caller had.
    bytes = out;
    return true;
}

// The comparison ignores case through toLower. Names that match are left to pugixml's own
// detection in ParseFileBytes; any other name is decoded by QStringDecoder.
bool IsUnicodeEncodingName(const QString& name) {
    const QString n = name.toLower();
    return n == u"utf-8" || n == u"utf8" || n.startsWith(u"utf-16") || n.startsWith(u"utf-32") ||
           n.startsWith(u"ucs-2") || n.startsWith(u"ucs-4") || n == u"unicode";
}

// A file as the DOM reads it: a byte-order mark or UTF-16 layout decides first, then
// the encoding its declaration names; UTF-8 otherwise.
std::shared_ptr<pugi::xml_document> ParseFileBytes(const QByteArray& bytes) {
    // A zero in the first two bytes is how UTF-16 or UTF-32 text of "<" looks without a byte-order
    // mark.
    const bool unicodeLayout = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                               bytes.startsWith("\xFE\xFF") ||
                               (bytes.size() >= 2 && (bytes[0] == 0 || bytes[1] == 0));
    // Only 8-bit text that begins with a declaration is checked for a named encoding.
    if (!unicodeLayout && bytes.startsWith("<?xml")) {
        static const QRegularExpression declaration(
            QStringLiteral("^<\\?xml[^>]*?\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
        // The head is the declaration alone, up to and with "?>"; without "?>" it is empty, the
        // pattern cannot match and the bytes are read as UTF-8.
        const qsizetype end = bytes.indexOf("?>");
        // Latin-1 maps each byte to one character, enough for reading an ASCII declaration.
        const QString head = QString::fromLatin1(bytes.left(end < 0 ? 0 : end + 2));
        const QRegularExpressionMatch match = declaration.match(head);
        // For example encoding="windows-1252" is decoded here and then parsed as UTF-8 text, while
        // encoding="UTF-8" falls through to the byte parser.
        if (match.hasMatch() && !IsUnicodeEncodingName(match.captured(1))) {
            QStringDecoder decoder(match.captured(1).toLatin1().constData());
            // An encoding name the converter does not know gives no document rather than a UTF-8
            // guess.
            if (!decoder.isValid())
                return nullptr;
            const QString text = decoder(bytes);
            if (decoder.hasError())
                return nullptr;
            return ParseText(text);
        }
    }
    // encoding_auto lets pugixml read the byte-order mark or the UTF-16 layout; everything else is
    // taken as UTF-8.
    return ParseBuffer(bytes.constData(), size_t(bytes.size()),
                       unicodeLayout ? pugi::encoding_auto : pugi::encoding_utf8);
}

// A memento file in the plain form starts with the declaration; anything else of
// five bytes or more (a byte-order mark too) is taken as the scrambled form.
bool IsScrambledHead(const QByteArray& bytes) {
    return bytes.size() >= 5 && !bytes.startsWith("<?xml");
}

// False when the file cannot be opened or a read error is reported; bytes may already be changed
// then.
bool ReadFileBytes(const QString& fileName, QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFile::NoError;
}

// The name the DOM gives a node.
QString DomName(pugi::xml_node node) {
    // Elements and processing instructions give their own names; the other kinds give the fixed
    // names the DOM uses, and a doctype gives the first word of its value.
    switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
        return QString::fromUtf8(node.name());
    case pugi::node_pcdata:
        return QStringLiteral("#text");
    case pugi::node_cdata:
        return QStringLiteral("#cdata-section");
    case pugi::node_comment:
        return QStringLiteral("#comment");
    case pugi::node_document:
        return QStringLiteral("#document");
    case pugi::node_declaration:
        return QStringLiteral("xml");
    case pugi::node_doctype:
        return QString::fromUtf8(node.value()).section(QLatin1Char(' '), 0, 0);
    default:
        return QString();
    }
}

// Elements and processing instructions are compared byte for byte with the name already in UTF-8,
// saving a conversion per child; other kinds go through DomName, so GetChild("#comment") can find
// a comment.
bool NodeNameIs(pugi::xml_node node, const QString& name, const QByteArray& utf8) {
    if (node.type() == pugi::node_element || node.type() == pugi::node_pi)
        return std::strcmp(node.name(), utf8.constData()) == 0;
    return DomName(node) == name;
}

// One to eight hex digits of either case, no prefix or sign; eight digits at most keeps the value
// within 32 bits, for example "FFFFFFFF" gives 4294967295.
bool ReadHex32(QStringView text, uint32_t& value) {
    if (text.isEmpty() || text.size() > 8)
        return false;
    uint32_t v = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        uint32_t digit = 0;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else
            return false;
        v = v * 16 + digit;
    }
    value = v;
    return true;
}

// "nan", "inf", "+inf" and "-inf" in any case are taken before ParseDouble, so the non-finite
// values DoubleText may write read back.
bool ReadDoubleText(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.compare(u"nan", Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (t.compare(u"inf", Qt::CaseInsensitive) == 0 || t.compare(u"+inf", Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (t.compare(u"-inf", Qt::CaseInsensitive) == 0) {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    return ParseDouble(t, value);
}

// Each output byte is the input byte XOR the key's high byte. The key then moves on from the
// scrambled byte, which is out[i] when scrambling and in[i] when descrambling, so both directions
// see the same key sequence and undo each other. The length never changes.
QByteArray ScrambleBytes(const QByteArray& input, bool scrambling) {
    QByteArray output(input.size(), Qt::Uninitialized);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(input.constData());
    uint8_t* out = reinterpret_cast<uint8_t*>(output.data());
    uint32_t key = kScrambleSeed;
    for (qsizetype i = 0; i < input.size(); ++i) {
        out[i] = uint8_t(in[i] ^ (key >> 8));
        const uint32_t scrambled = scrambling ? out[i] : in[i];
        // The mask keeps the key at 16 bits, so key >> 8 is always one byte; wrap-around in the
        // 32-bit product does not touch the low 16 bits that are kept.
        key = (kScrambleAddend - ((key + scrambled) & 0xFFFF) * kScrambleMultiplier) & 0xFFFF;
    }
    return output;
}

// Fifteen significant digits round the largest doubles up past the range, where
// they would no longer read back; those few keep every digit they need.
QString DoubleText(double value) {
    // Fifteen significant digits give short texts, for example 0.1 as "0.1"; NaN and infinities
    // skip the read-back check.
    QString text = FormatGeneral(value, 15);
    double check = 0;
    if (std::isfinite(value) && !ParseDouble(text, check))
        text = FormatShortest(value);
    return text;
}

// Every failed write ends here with an EException that names the attribute, or "#text" for
// PutTextData.
[[noreturn]] void RaiseWriteError(const QString& name) {
    throw EException(ZTr("The settings element cannot take the value \"%1\".").arg(name));
}

} // namespace

// ---------------------------------------------------------------------------------
// Text forms

QString EscapeMementoText(const QString& text) {
    // Control characters below 32, everything above 127 and '&' become "&#x" with four uppercase
    // hex digits and ';', so the result is ASCII only; for example "é" gives "&#x00E9;" and a tab
    // "&#x0009;". A character above U+FFFF gives two references, one per UTF-16 half.
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u > 127 || u == u'&') {
            out += QLatin1String("&#x");
            out += QLatin1Char(kHex[(u >> 12) & 0xF]);
            out += QLatin1Char(kHex[(u >> 8) & 0xF]);
            out += QLatin1Char(kHex[(u >> 4) & 0xF]);
            out += QLatin1Char(kHex[u & 0xF]);
            out += QLatin1Char(';');
        } else {
            out += c;
        }
    }
    return out;
}

// Text without "&#" comes back unchanged. Both hex ("&#x41;") and decimal ("&#65;") references
// give "A"; anything that cannot be read is copied one character at a time, so it stays literal.
QString UnescapeCharacterReferences(const QString& text) {
    if (!text.contains(QLatin1String("&#")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // n - i > 2 makes sure text[i + 2], read for the 'x', exists.
        if (text[i] == u'&' && n - i > 2 && text[i + 1] == u'#') {
            // The first ';' after the '&' is taken, wherever it is: in "&#x41 b;" the digits "41
            // b" do not read, and the '&' is copied as it stands.
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
            if (semi > 0) {
                const bool hex = text[i + 2] == u'x' || text[i + 2] == u'X';
                const qsizetype first = i + (hex ? 3 : 2);
                const QStringView digits = QStringView(text).mid(first, semi - first);
                bool read = false;
                uint32_t code = 0;
                if (hex) {
                    read = ReadHex32(digits, code);
                } else {
                    int32_t decimal = 0;
                    // Decimal digits go through ParseInt32 and the same cast to an unsigned code.
                    read = ParseInt32(digits, decimal);
                    code = uint32_t(decimal);
                }
                if (read) {
                    // Each reference gives one UTF-16 unit, the low 16 bits of the code, matching
                    // the four digits EscapeMementoText writes.
                    out += QChar(char16_t(code & 0xFFFF));
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// The scrambling direction: the key advances from each output byte.
QByteArray ScrambleMementoText(const QByteArray& text) {
    return ScrambleBytes(text, true);
}

// The descrambling direction: the key advances from each input byte, which is the scrambled one.
QByteArray DescrambleMementoText(const QByteArray& data) {
    return ScrambleBytes(data, false);
}

// ---------------------------------------------------------------------------------
// TXMLMemento

TXMLMemento::TXMLMemento(std::shared_ptr<pugi::xml_document> document, pugi::xml_node_struct* element)
    : FDocument(std::move(document)), FElement(element) {}

TXMLMemento::~TXMLMemento() = default;

// A handle with no document: every reader answers false or null and every writer raises until a
// Load call adopts a document.
std::shared_ptr<TXMLMemento> TXMLMemento::CreateEmpty() {
    return std::shared_ptr<TXMLMemento>(new TXMLMemento(nullptr, nullptr));
}

// Every handle is made here; a missing document or node gives null, for example the parent of the
// document node.
IMementoPtr TXMLMemento::Make(const std::shared_ptr<pugi::xml_document>& document,
                              pugi::xml_node_struct* element) {
    if (!document || !element)
        return nullptr;
    return std::shared_ptr<TXMLMemento>(new TXMLMemento(document, element));
}

// A document without a root element has a null document_element, and Make then answers null.
IMementoPtr TXMLMemento::CreateFromDocument(const std::shared_ptr<pugi::xml_document>& document) {
    if (!document)
        return nullptr;
    return Make(document, document->document_element().internal_object());
}

// Text that does not parse to one root gives null through CreateFromDocument.
IMementoPtr TXMLMemento::CreateFromString(const QString& text) {
    try {
        return CreateFromDocument(ParseText(text));
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::CreateFromString:" << CurrentExceptionText();
        return nullptr;
    }
}

// Only this handle moves to the new document; other handles on the old one keep it alive through
// their own pointers. FElement is read before the move, which empties document.
bool TXMLMemento::Adopt(std::shared_ptr<pugi::xml_document> document) {
    if (!document) {
        Clear();
        return false;
    }
    FElement = document->document_element().internal_object();
    FDocument = std::move(document);
    return true;
}

// Both fields are emptied together, so the readers' !FDocument || !FElement tests always agree.
void TXMLMemento::Clear() {
    FElement = nullptr;
    FDocument.reset();
}

// Appends an element at the end of this node's children. Invalid names, handles on non-elements
// and a document node that already has its root element give null, so a document keeps a single
// root.
IMementoPtr TXMLMemento::CreateChild(const QString& name) {
    try {
        pugi::xml_node node(FElement);
        if (!FDocument || !FElement || !IsXmlName(name))
            return nullptr;
        // A handle on the document node comes from GetParent of the root element.
        if (node.type() == pugi::node_document) {
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element)
                    return nullptr;
        } else if (node.type() != pugi::node_element) {
            return nullptr;
        }
        pugi::xml_node child = node.append_child(name.toUtf8().constData());
        return Make(FDocument, child.internal_object());
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::CreateChild:" << CurrentExceptionText();
        return nullptr;
    }
}

// An existing child of that name, even a non-element one, is returned as it is; otherwise a new
// element is appended.
IMementoPtr TXMLMemento::CreateChildIfMissing(const QString& name) {
    IMementoPtr child = GetChild(name);
    return child ? child : CreateChild(name);
}

// The first child in document order whose name matches; comments and text match by their DOM names
// as well.
IMementoPtr TXMLMemento::GetChild(const QString& name) const {
    try {
        if (!FDocument || !FElement)
            return nullptr;
        const QByteArray utf8 = name.toUtf8();
        for (pugi::xml_node child = pugi::xml_node(FElement).first_child(); child;
             child = child.next_sibling())
            if (NodeNameIs(child, name, utf8))
                return Make(FDocument, child.internal_object());
        return nullptr;
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetChild:" << CurrentExceptionText();
        return nullptr;
    }
}

// An empty name returns every child node, text and comments among them, and the whitespace text
// kept on load shows up here too.
IMementoArray TXMLMemento::GetChildren(const QString& name) const {
    IMementoArray result;
    try {
        if (!FDocument || !FElement)
            return result;
        const QByteArray utf8 = name.toUtf8();
        for (pugi::xml_node child = pugi::xml_node(FElement).first_child(); child;
             child = child.next_sibling())
            if (name.isEmpty() || NodeNameIs(child, name, utf8))
                result.push_back(Make(FDocument, child.internal_object()));
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetChildren:" << CurrentExceptionText();
        result.clear();
    }
    return result;
}

// The first node in document order, since GetChildrenByXPath sorts its result.
IMementoPtr TXMLMemento::GetChildByXPath(const QString& path) const {
    IMementoArray all = GetChildrenByXPath(path);
    return all.empty() ? nullptr : all.front();
}

// The path is evaluated from this node. A query whose result is no node set, such as "count(*)",
// gives an empty array; a syntax error gives an empty array whether it shows as a false query or
// as a caught exception.
IMementoArray TXMLMemento::GetChildrenByXPath(const QString& path) const {
    IMementoArray result;
    try {
        if (!FDocument || !FElement)
            return result;
        const QByteArray utf8 = path.toUtf8();
        pugi::xpath_query query(utf8.constData());
        if (!query || query.return_type() != pugi::xpath_type_node_set)
            return result;
        pugi::xpath_node_set nodes = query.evaluate_node_set(pugi::xml_node(FElement));
        // Evaluation along reverse axes may yield nodes out of order; sorting puts them in
        // document order.
        nodes.sort();
        for (const pugi::xpath_node& found : nodes) {
            // Attributes are not elements: a memento cannot stand for one.
            if (found.attribute() || !found.node())
                continue;
            result.push_back(Make(FDocument, found.node().internal_object()));
        }
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetChildrenByXPath:" << CurrentExceptionText();
        result.clear();
    }
    return result;
}

// The stored text as it stands, without unescaping; only element nodes carry attributes.
bool TXMLMemento::GetAttributeText(const QString& name, QString& rawText) const {
    try {
        pugi::xml_node node(FElement);
        if (!FDocument || node.type() != pugi::node_element)
            return false;
        const pugi::xml_attribute attribute = node.attribute(name.toUtf8().constData());
        if (!attribute)
            return false;
        rawText = QString::fromUtf8(attribute.value());
        return true;
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetAttributeText:" << CurrentExceptionText();
        return false;
    }
}

// Every typed Get call reads through here, and value stays untouched when the attribute is
// missing.
bool TXMLMemento::GetString(const QString& name, QString& value) const {
    QString raw;
    if (!GetAttributeText(name, raw))
        return false;
    value = UnescapeCharacterReferences(raw);
    return true;
}

// Only "true" and "false" in any case; "1" answers false and leaves value unchanged.
bool TXMLMemento::GetBoolean(const QString& name, bool& value) const {
    QString text;
    if (!GetString(name, text))
        return false;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

// Read as 64 bits first so that "-1" and "4294967296" are refused instead of wrapping.
bool TXMLMemento::GetCardinal(const QString& name, uint32_t& value) const {
    QString text;
    int64_t wide = 0;
    if (!GetString(name, text) || !ParseInt64(text, wide) || wide < 0 || wide > 4294967295LL)
        return false;
    value = uint32_t(wide);
    return true;
}

// Hex with no prefix, the form PutColor writes, for example "000000FF".
bool TXMLMemento::GetColor(const QString& name, TColor& value) const {
    QString text;
    uint32_t color = 0;
    if (!GetString(name, text) || !ReadHex32(text, color))
        return false;
    value = TColor(color);
    return true;
}

// Read as a plain double through the same rules as GetDouble.
bool TXMLMemento::GetDateTime(const QString& name, TDateTime& value) const {
    QString text;
    double v = 0;
    if (!GetString(name, text) || !ReadDoubleText(text, v))
        return false;
    value = v;
    return true;
}

bool TXMLMemento::GetDouble(const QString& name, double& value) const {
    QString text;
    double v = 0;
    if (!GetString(name, text) || !ReadDoubleText(text, v))
        return false;
    value = v;
    return true;
}

// Only the low 8 bits are kept: "259" gives 3.
bool TXMLMemento::GetFontStyles(const QString& name, TFontStyles& value) const {
    QString text;
    int32_t v = 0;
    if (!GetString(name, text) || !ParseInt32(text, v))
        return false;
    value = TFontStyles(v & 0xFF);
    return true;
}

// Only the 38-character braced form is accepted, the one PutGUID writes.
bool TXMLMemento::GetGUID(const QString& name, QUuid& value) const {
    QString text;
    if (!GetString(name, text) || text.size() != 38 || !text.startsWith(u'{') || !text.endsWith(u'}'))
        return false;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != kNullGuidText)
        return false;
    value = id;
    return true;
}

// value goes straight to ParseInt32, so what it holds after a failed parse is up to ParseInt32.
bool TXMLMemento::GetInteger(const QString& name, int32_t& value) const {
    QString text;
    return GetString(name, text) && ParseInt32(text, value);
}

// The root element gives its tag, a handle on the document node "#document", an empty handle an
// empty text.
QString TXMLMemento::GetName() const {
    try {
        if (!FDocument || !FElement)
            return QString();
        return DomName(pugi::xml_node(FElement));
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetName:" << CurrentExceptionText();
        return QString();
    }
}

// The root element's parent is the document node, whose own parent is null, so climbing stops
// there.
IMementoPtr TXMLMemento::GetParent() const {
    try {
        if (!FDocument || !FElement)
            return nullptr;
        return Make(FDocument, pugi::xml_node(FElement).parent().internal_object());
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetParent:" << CurrentExceptionText();
        return nullptr;
    }
}

// A new handle on the same node and document; an empty memento gives null through Make.
IMementoPtr TXMLMemento::GetSelfReference() const {
    try {
        return Make(FDocument, FElement);
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetSelfReference:" << CurrentExceptionText();
        return nullptr;
    }
}

// Only the first text child is read, and CDATA is not. In an indented element that has children,
// this is the whitespace before the first child, which is kept on load.
bool TXMLMemento::GetTextData(QString& text) const {
    try {
        if (!FDocument || !FElement)
            return false;
        for (pugi::xml_node child = pugi::xml_node(FElement).first_child(); child;
             child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata) {
                text = QString::fromUtf8(child.value());
                return true;
            }
        }
        return false;
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::GetTextData:" << CurrentExceptionText();
        return false;
    }
}

// An existing attribute is overwritten in place and keeps its position; a new one is appended
// last.
void TXMLMemento::SetAttributeText(const QString& name, const QString& rawText) {
    pugi::xml_node node(FElement);
    if (!FDocument || node.type() != pugi::node_element || !IsXmlName(name))
        RaiseWriteError(name);
    const QByteArray key = name.toUtf8();
    pugi::xml_attribute attribute = node.attribute(key.constData());
    if (!attribute)
        attribute = node.append_attribute(key.constData());
    if (!attribute || !attribute.set_value(rawText.toUtf8().constData()))
        RaiseWriteError(name);
}

// Escaping keeps attribute values ASCII, so they never make Encode1252 fail when saving.
void TXMLMemento::PutString(const QString& name, const QString& value) {
    SetAttributeText(name, EscapeMementoText(value));
}

void TXMLMemento::PutBoolean(const QString& name, bool value) {
    PutString(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void TXMLMemento::PutCardinal(const QString& name, uint32_t value) {
    PutString(name, QString::number(value));
}

void TXMLMemento::PutColor(const QString& name, TColor value) {
    // Eight uppercase hex digits, for example 255 as "000000FF", which GetColor reads back.
    PutString(name, QString::number(uint32_t(value), 16).toUpper().rightJustified(8, QLatin1Char('0')));
}

void TXMLMemento::PutDateTime(const QString& name, TDateTime value) {
    PutString(name, DoubleText(value));
}

void TXMLMemento::PutDouble(const QString& name, double value) {
    PutString(name, DoubleText(value));
}

// Written in decimal; GetFontStyles keeps only the low 8 bits when reading.
void TXMLMemento::PutFontStyles(const QString& name, TFontStyles value) {
    PutString(name, QString::number(uint32_t(value)));
}

void TXMLMemento::PutGUID(const QString& name, const QUuid& value) {
    // Braced and uppercase, 38 characters, the form GetGUID checks.
    PutString(name, value.toString(QUuid::WithBraces).toUpper());
}

void TXMLMemento::PutInteger(const QString& name, int32_t value) {
    PutString(name, QString::number(value));
}

// Replaces the value of the first text child, or appends a text node after the existing children;
// unlike attributes, the text is not escaped.
void TXMLMemento::PutTextData(const QString& text) {
    pugi::xml_node node(FElement);
    if (!FDocument || node.type() != pugi::node_element)
        RaiseWriteError(QStringLiteral("#text"));
    pugi::xml_node textNode;
    for (pugi::xml_node child = node.first_child(); child && !textNode; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata)
            textNode = child;
    if (!textNode)
        textNode = node.append_child(pugi::node_pcdata);
    if (!textNode || !textNode.set_value(text.toUtf8().constData()))
        RaiseWriteError(QStringLiteral("#text"));
}

// shared_from_this needs an object owned by a shared_ptr, which is how CreateEmpty and Make create
// every handle.
std::shared_ptr<IPersistable> TXMLMemento::AsPersistable() {
    return shared_from_this();
}

// ---------------------------------------------------------------------------------
// IPersistable

bool TXMLMemento::LoadFromFile(const QString& fileName) {
    // Reads the plain form only, with no descrambling, unlike LoadMementoFromFile; any failure
    // leaves the handle empty.
    try {
        QByteArray bytes;
        if (!ReadFileBytes(fileName, bytes)) {
            Clear();
            return false;
        }
        return Adopt(ParseFileBytes(bytes));
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::LoadFromFile:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

// A random-access stream is read from its start; the bytes are always taken as Windows-1252, the
// form SaveToStream writes, whatever the declaration names.
bool TXMLMemento::LoadFromStream(QIODevice& stream) {
    try {
        if (!stream.isReadable()) {
            Clear();
            return false;
        }
        if (!stream.isSequential())
            stream.seek(0);
        return Adopt(ParseUtf8(Utf8From1252(stream.readAll())));
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::LoadFromStream:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

// The text must hold exactly one root element, as in CreateFromString; on failure Adopt or the
// catch empties the handle.
bool TXMLMemento::LoadFromString(const QString& text) {
    try {
        return Adopt(ParseText(text));
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::LoadFromString:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

// The whole document from its root: format 0 as it is without declaration, 1 and 2
// indented behind a declaration naming "utf-8" or "utf-16". Text already indented
// (whitespace kept on load) is written as it stands, so loads and saves do not pile
// up blank space.
bool TXMLMemento::FormattedText(QByteArray& utf8, int format) const {
    // utf8 is cleared because the writer appends; format 2 is still produced as UTF-8 here, and
    // SaveToFile converts it.
    if (!FDocument)
        return false;
    const pugi::xml_node root = FDocument->document_element();
    if (!root)
        return false;
    utf8.clear();
    TByteArrayWriter writer(utf8);
    switch (format) {
    case 0:
        root.print(writer, kIndent, pugi::format_raw, pugi::encoding_utf8);
        return true;
    case 1:
    case 2:
        // The declaration goes in first, and the print below appends the tree after it.
        utf8 = format == 1 ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           : "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";
        root.print(writer, kIndent, pugi::format_indent, pugi::encoding_utf8);
        return true;
    default:
        return false;
    }
}

// Scrambled output is Windows-1252 then scrambled; text with a character outside that set answers
// false and nothing is written. Otherwise format 2 becomes UTF-16LE with a byte-order mark, to
// match its declaration, and the other formats stay UTF-8.
bool TXMLMemento::SaveToFile(const QString& fileName, int format, bool scrambled) {
    try {
        QByteArray utf8;
        if (!FormattedText(utf8, format))
            return false;
        QByteArray data;
        if (scrambled) {
            QByteArray bytes;
            if (!Encode1252(QString::fromUtf8(utf8), bytes))
                return false;
            data = ScrambleMementoText(bytes);
        } else if (format == 2) {
            QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
            data = encoder(QString::fromUtf8(utf8));
            if (encoder.hasError())
                return false;
        } else {
            data = utf8;
        }
        return WriteFileAtomic(fileName, data);
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::SaveToFile:" << CurrentExceptionText();
        return false;
    }
}

// Always Windows-1252 and never scrambled, the form LoadFromStream reads; a short write answers
// false.
bool TXMLMemento::SaveToStream(QIODevice& stream, int format) {
    try {
        QByteArray utf8;
        QByteArray bytes;
        if (!stream.isWritable() || !FormattedText(utf8, format) ||
            !Encode1252(QString::fromUtf8(utf8), bytes))
            return false;
        return stream.write(bytes) == bytes.size();
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::SaveToStream:" << CurrentExceptionText();
        return false;
    }
}

// text is set only when formatting succeeds.
bool TXMLMemento::SaveToString(QString& text, int format) {
    try {
        QByteArray utf8;
        if (!FormattedText(utf8, format))
            return false;
        text = QString::fromUtf8(utf8);
        return true;
    } catch (...) {
        qCWarning(lcCore).noquote() << "TXMLMemento::SaveToString:" << CurrentExceptionText();
        return false;
    }
}

// ---------------------------------------------------------------------------------
// Factories

IMementoPtr CreateMemento(const QString& rootName) {
    // A new document with a UTF-8 declaration and an empty root; a name that is not an XML name
    // gives null.
    try {
        if (!IsXmlName(rootName))
            return nullptr;
        auto doc = std::make_shared<pugi::xml_document>();
        pugi::xml_node declaration = doc->append_child(pugi::node_declaration);
        declaration.append_attribute("version").set_value("1.0");
        declaration.append_attribute("encoding").set_value("utf-8");
        doc->append_child(rootName.toUtf8().constData());
        return TXMLMemento::CreateFromDocument(doc);
    } catch (...) {
        qCWarning(lcCore).noquote() << "CreateMemento:" << CurrentExceptionText();
        return nullptr;
    }
}

// Looks at the first five bytes only; a file that cannot be opened or is shorter than five bytes
// is not scrambled.
bool IsScrambledMementoFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return IsScrambledHead(file.read(5));
}

// Missing paths and directories give null. Scrambled files are descrambled, read as Windows-1252
// and parsed as UTF-8, so their declaration is ignored; plain files go through ParseFileBytes.
IMementoPtr LoadMementoFromFile(const QString& fileName) {
    try {
        const QFileInfo info(fileName);
        if (!info.exists() || !info.isFile())
            return nullptr;
        QByteArray bytes;
        if (!ReadFileBytes(fileName, bytes))
            return nullptr;
        if (IsScrambledHead(bytes))
            return TXMLMemento::CreateFromDocument(ParseUtf8(Utf8From1252(DescrambleMementoText(bytes))));
        return TXMLMemento::CreateFromDocument(ParseFileBytes(bytes));
    } catch (...) {
        qCWarning(lcCore).noquote() << "LoadMementoFromFile:" << CurrentExceptionText();
        return nullptr;
    }
}

// Any handle of the document saves the whole document, since FormattedText starts from the root
// element; it is written as format 1, plain UTF-8.
bool SaveMementoToFile(const IMementoPtr& root, const QString& fileName) {
    if (!root)
        return false;
    const std::shared_ptr<IPersistable> document = root->AsPersistable();
    return document && document->SaveToFile(fileName, 1, false);
}

// A file that is missing, unreadable or has another root name gives a fresh document; nothing is
// written to the file here.
IMementoPtr LoadMementoOrCreate(const QString& fileName, const QString& rootName) {
    try {
        IMementoPtr memento = LoadMementoFromFile(fileName);
        if (memento && memento->GetName() == rootName)
            return memento;
        return CreateMemento(rootName);
    } catch (...) {
        qCWarning(lcCore).noquote() << "LoadMementoOrCreate:" << CurrentExceptionText();
        return nullptr;
    }
}
