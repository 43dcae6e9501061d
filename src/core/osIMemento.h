#pragma once
// One element of an XML settings document. Readers never raise: a getter that cannot
// deliver answers false and leaves the caller's variable unchanged, so defaults set
// beforehand survive a missing or malformed attribute. Putters raise EException
// (osExceptionUtils.h) when the node cannot take the value; the saving operation's
// own guard turns that into a failed save. The factories are in osXMLMemento.h.

#include "osSysUtils.h"

#include <cstdint>
#include <memory>
#include <QString>
#include <QUuid>
#include <vector>

class IMemento;
class IPersistable;
using IMementoPtr = std::shared_ptr<IMemento>;
using IMementoArray = std::vector<IMementoPtr>;

class IMemento {
public:
    virtual ~IMemento() = default;

    virtual IMementoPtr CreateChild(const QString& name) = 0;
    virtual IMementoPtr CreateChildIfMissing(const QString& name) = 0;
    virtual bool GetBoolean(const QString& name, bool& value) const = 0;
    virtual bool GetCardinal(const QString& name, uint32_t& value) const = 0;
    virtual IMementoPtr GetChild(const QString& name) const = 0;
    virtual IMementoPtr GetChildByXPath(const QString& path) const = 0;
    virtual IMementoArray GetChildren(const QString& name = QString()) const = 0;
    virtual IMementoArray GetChildrenByXPath(const QString& path) const = 0;
    virtual bool GetColor(const QString& name, TColor& value) const = 0;
    virtual bool GetDateTime(const QString& name, TDateTime& value) const = 0;
    virtual bool GetDouble(const QString& name, double& value) const = 0;
    virtual bool GetFontStyles(const QString& name, TFontStyles& value) const = 0;
    virtual bool GetGUID(const QString& name, QUuid& value) const = 0;
    virtual bool GetInteger(const QString& name, int32_t& value) const = 0;
    virtual QString GetName() const = 0;
    virtual IMementoPtr GetParent() const = 0;
    virtual IMementoPtr GetSelfReference() const = 0;
    virtual bool GetString(const QString& name, QString& value) const = 0;
    virtual bool GetTextData(QString& text) const = 0;
    virtual void PutBoolean(const QString& name, bool value) = 0;
    virtual void PutCardinal(const QString& name, uint32_t value) = 0;
    virtual void PutColor(const QString& name, TColor value) = 0;
    virtual void PutDateTime(const QString& name, TDateTime value) = 0;
    virtual void PutDouble(const QString& name, double value) = 0;
    virtual void PutFontStyles(const QString& name, TFontStyles value) = 0;
    virtual void PutGUID(const QString& name, const QUuid& value) = 0;
    virtual void PutInteger(const QString& name, int32_t value) = 0;
    virtual void PutString(const QString& name, const QString& value) = 0;
    virtual void PutTextData(const QString& text) = 0;

    // The document-level operations of the memento (the interface query of the
    // original design); never null for a memento made by this layer.
    virtual std::shared_ptr<IPersistable> AsPersistable() = 0;
};
