// The plain program document that stands for the editor: its text as given, and the
// emptiness rule every editor follows.

#include "osPlainGCodeDocument.h"

#include <gtest/gtest.h>

TEST(PlainGCodeDocument, KeepsItsTextAndIsEmptyOnlyWithoutAnyCharacter) {
    struct Case {
        QString text;
        bool empty;
    };
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral(" "), false},
        {QStringLiteral("G0 X1"), false},
        {QStringLiteral("\n"), false},       // two empty lines
        {QStringLiteral("\r\n\r\n"), false}, // three
        {QStringLiteral("\r"), false},
    };
    TPlainGCodeDocument document;
    EXPECT_TRUE(document.GetIsEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        document.SetText(c.text);
        EXPECT_EQ(document.GetText(), c.text);
        EXPECT_EQ(document.GetIsEmpty(), c.empty);
    }
}
