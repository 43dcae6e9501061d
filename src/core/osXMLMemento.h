#pragma once
// The XML memento: settings, library and state files as XML documents whose data
// lives in typed attributes. Every memento handed out (child, parent, query result)
// holds the document alive and sees the changes made through the others.

#include "osIMemento.h"
#include "osIPersistable.h"

#include <memory>
#include <QByteArray>
#include <QString>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

class TXMLMemento final : public IMemento,
                          public IPersistable,
                          public std::enable_shared_from_this<TXMLMemento> {
public:
    // A memento without document: getters answer false, navigation null, until a
    // load through IPersistable succeeds.
    static std::shared_ptr<TXMLMemento> CreateEmpty();
    // The root of a new document parsed from the text; null on a parse error.
    static IMementoPtr CreateFromString(const QString& text);
    // The root of a document built elsewhere; null without document or root.
    static IMementoPtr CreateFromDocument(const std::shared_ptr<pugi::xml_document>& document);

    ~TXMLMemento() override;

    // IMemento. Getters never raise; putters raise EException on an empty memento,
    // a node that cannot hold attributes or text, or an invalid attribute name.
    IMementoPtr CreateChild(const QString& name) override;
    IMementoPtr CreateChildIfMissing(const QString& name) override;
    bool GetBoolean(const QString& name, bool& value) const override;
    bool GetCardinal(const QString& name, uint32_t& value) const override;
    IMementoPtr GetChild(const QString& name) const override;
    IMementoPtr GetChildByXPath(const QString& path) const override;
    IMementoArray GetChildren(const QString& name = QString()) const override;
    IMementoArray GetChildrenByXPath(const QString& path) const override;
    bool GetColor(const QString& name, TColor& value) const override;
    bool GetDateTime(const QString& name, TDateTime& value) const override;
    bool GetDouble(const QString& name, double& value) const override;
    bool GetFontStyles(const QString& name, TFontStyles& value) const override;
    bool GetGUID(const QString& name, QUuid& value) const override;
    bool GetInteger(const QString& name, int32_t& value) const override;
    QString GetName() const override;
    IMementoPtr GetParent() const override;
    IMementoPtr GetSelfReference() const override;
    bool GetString(const QString& name, QString& value) const override;
    bool GetTextData(QString& text) const override;
    void PutBoolean(const QString& name, bool value) override;
    void PutCardinal(const QString& name, uint32_t value) override;
    void PutColor(const QString& name, TColor value) override;
    void PutDateTime(const QString& name, TDateTime value) override;
    void PutDouble(const QString& name, double value) override;
    void PutFontStyles(const QString& name, TFontStyles value) override;
    void PutGUID(const QString& name, const QUuid& value) override;
    void PutInteger(const QString& name, int32_t value) override;
    void PutString(const QString& name, const QString& value) override;
    void PutTextData(const QString& text) override;
    std::shared_ptr<IPersistable> AsPersistable() override;

    // IPersistable. A successful load gives this memento a new document (other
    // mementos keep the old one); a failed load leaves it empty.
    bool LoadFromFile(const QString& fileName) override;
    bool LoadFromStream(QIODevice& stream) override;
    bool LoadFromString(const QString& text) override;
    bool SaveToFile(const QString& fileName, int format, bool scrambled) override;
    bool SaveToStream(QIODevice& stream, int format) override;
    bool SaveToString(QString& text, int format) override;

private:
    TXMLMemento(std::shared_ptr<pugi::xml_document> document, pugi::xml_node_struct* element);
    static IMementoPtr Make(const std::shared_ptr<pugi::xml_document>& document,
                            pugi::xml_node_struct* element);
    bool Adopt(std::shared_ptr<pugi::xml_document> document);
    void Clear();
    bool FormattedText(QByteArray& utf8, int format) const;
    void SetAttributeText(const QString& name, const QString& rawText);
    bool GetAttributeText(const QString& name, QString& rawText) const;

    std::shared_ptr<pugi::xml_document> FDocument;
    pugi::xml_node_struct* FElement = nullptr;
};

// A new document with the declaration version "1.0", encoding "utf-8" and one root
// element; the root's memento, null on failure.
IMementoPtr CreateMemento(const QString& rootName);
// The root of the file's document; null when the file is missing or does not parse.
// A file that does not begin with "<?xml" is read in the scrambled form.
IMementoPtr LoadMementoFromFile(const QString& fileName);
// The file's root when it is named rootName, else the root of a new document of that
// name. The file itself is never changed.
IMementoPtr LoadMementoOrCreate(const QString& fileName, const QString& rootName);
// Writes the whole document of root as a settings file: indented UTF-8, never the
// scrambled form. False for a null root or a failed save.
bool SaveMementoToFile(const IMementoPtr& root, const QString& fileName);
// True for a readable file of 5 bytes or more whose first five bytes are not "<?xml".
bool IsScrambledMementoFile(const QString& fileName);

// The scrambled file form: same length in and out, each byte one 8-bit character.
QByteArray ScrambleMementoText(const QByteArray& text);
QByteArray DescrambleMementoText(const QByteArray& data);

// The text form of PutString: "&" and every UTF-16 unit below 32 or above 127 as
// "&#x" + four upper-case hexadecimal digits + ";".
QString EscapeMementoText(const QString& text);
// Decodes "&#x...;", "&#X...;" and "&#...;" references; anything else stays as it is.
QString UnescapeCharacterReferences(const QString& text);
