// The small setters of plain widgets shared by the screens.

#include "osStyledWidgets.h"

#include <gtest/gtest.h>
#include <QLineEdit>

namespace {

TEST(EditAlignment, SetsAlignmentAndMargins) {
    QLineEdit edit;
    edit.setTextMargins(1, 2, 3, 4);
    SetEditAlignment(&edit, 1, 5, 7);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    EXPECT_EQ(edit.textMargins(), QMargins(5, 2, 7, 4));
    SetEditAlignment(&edit, 2, 0, 0);
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(edit.alignment() & Qt::AlignRight);
    SetEditAlignment(&edit, 0, 9, 9); // 0 keeps the alignment
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
    EXPECT_EQ(edit.textMargins(), QMargins(9, 2, 9, 4));
    SetEditAlignment(nullptr, 1, 0, 0); // no edit: nothing happens
}

} // namespace
