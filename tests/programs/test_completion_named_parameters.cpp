// The editor's completion of "#<" and the named parameters the compiler set-up defines
// before every compilation: a program author finds each parameter there, unless it is
// listed below as hidden, with the reason.

#include "osCompilerSetup.h"
#include "osGCodeCompletion.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>
#include <vector>

namespace {

struct THiddenParameter {
    const char* Name;
    const char* Reason;
};

// Named parameters defined for the compiler but deliberately not offered by completion.
const std::vector<THiddenParameter> kHidden = {};

QSet<QString> OfferedNames() {
    QSet<QString> names;
    const TGCodeCompletionChoice choice = GCodeCompletionChoose(QStringLiteral("#<"));
    EXPECT_EQ(choice.Rule, gcrSystemNames);
    for (const TGCodeCompletionEntry& entry : choice.Entries) {
        const QString insert = entry.Insert;
        if (insert.startsWith(QLatin1String("#<")) && insert.endsWith(QLatin1Char('>')))
            names.insert(insert.mid(2, insert.size() - 3).toLower());
    }
    return names;
}

TEST(CompletionOfNamedParameters, EveryParameterOfTheSetUpIsOfferedOrHiddenWithAReason) {
    const QSet<QString> offered = OfferedNames();
    ASSERT_FALSE(offered.isEmpty());
    QSet<QString> hidden;
    for (const THiddenParameter& h : kHidden) {
        EXPECT_STRNE(h.Reason, "") << h.Name << ": a hidden parameter says why";
        hidden.insert(QString::fromLatin1(h.Name));
    }

    // The names do not depend on the inputs' values: every axis and constant is defined.
    const std::vector<TCompilerNamedParameter> parameters = CompilerNamedParameters({});
    ASSERT_FALSE(parameters.empty());
    QSet<QString> defined;
    for (const TCompilerNamedParameter& p : parameters) {
        const QString name = p.Name.toLower();
        defined.insert(name);
        if (hidden.contains(name))
            EXPECT_FALSE(offered.contains(name)) << name.toStdString() << " is listed as hidden but offered";
        else
            EXPECT_TRUE(offered.contains(name))
                << "#<" << name.toStdString() << "> is not offered by completion";
    }
    // A hidden entry names a parameter that exists.
    for (const QString& name : hidden)
        EXPECT_TRUE(defined.contains(name)) << name.toStdString() << " is listed as hidden but not defined";
}

} // namespace
