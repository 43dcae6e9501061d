/*
 * Implements every IMemento method by throwing an EException that carries the fixed Reason text,
 * whether the call reads, writes, navigates or converts. A test hands it to a load or save routine
 * and checks that the routine catches the exception and turns it into its result instead of
 * letting it escape.
 */
#pragma once
// A settings element whose storage breaks under every call: each one raises, as a putter
// does when its node cannot take the value. It drives the guards of the load and save
// operations that turn such a failure into their result.

#include "osExceptionUtils.h"
#include "osIMemento.h"

#include <QUuid>

class TZcFailingMemento final : public IMemento {
public:
    // Public, so a test can compare the error text that a guarded operation reports against it.
    static inline const QString Reason = QStringLiteral("the settings storage is gone");

    // Fail is marked noreturn, so overrides that declare a return type need no return statement.
    // None of them ever yields a value or a child.
    IMementoPtr CreateChild(const QString&) override { Fail(); }
    IMementoPtr CreateChildIfMissing(const QString&) override { Fail(); }
    bool GetBoolean(const QString&, bool&) const override { Fail(); }
    bool GetCardinal(const QString&, uint32_t&) const override { Fail(); }
    IMementoPtr GetChild(const QString&) const override { Fail(); }
    IMementoPtr GetChildByXPath(const QString&) const override { Fail(); }
    IMementoArray GetChildren(const QString&) const override { Fail(); }
    IMementoArray GetChildrenByXPath(const QString&) const override { Fail(); }
    bool GetColor(const QString&, TColor&) const override { Fail(); }
    bool GetDateTime(const QString&, TDateTime&) const override { Fail(); }
    bool GetDouble(const QString&, double&) const override { Fail(); }
    bool GetFontStyles(const QString&, TFontStyles&) const override { Fail(); }
    bool GetGUID(const QString&, QUuid&) const override { Fail(); }
    bool GetInteger(const QString&, int32_t&) const override { Fail(); }
    QString GetName() const override { Fail(); }
    IMementoPtr GetParent() const override { Fail(); }
    IMementoPtr GetSelfReference() const override { Fail(); }
    bool GetString(const QString&, QString&) const override { Fail(); }
    bool GetTextData(QString&) const override { Fail(); }
    void PutBoolean(const QString&, bool) override { Fail(); }
    void PutCardinal(const QString&, uint32_t) override { Fail(); }
    void PutColor(const QString&, TColor) override { Fail(); }
    void PutDateTime(const QString&, TDateTime) override { Fail(); }
    void PutDouble(const QString&, double) override { Fail(); }
    void PutFontStyles(const QString&, TFontStyles) override { Fail(); }
    void PutGUID(const QString&, const QUuid&) override { Fail(); }
    void PutInteger(const QString&, int32_t) override { Fail(); }
    void PutString(const QString&, const QString&) override { Fail(); }
    void PutTextData(const QString&) override { Fail(); }
    std::shared_ptr<IPersistable> AsPersistable() override { Fail(); }

private:
    // Static and shared by all overrides, so each one throws the same message; a new EException is
    // built on every call.
    [[noreturn]] static void Fail() { throw EException(Reason); }
};
