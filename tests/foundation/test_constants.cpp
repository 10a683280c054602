/*
 * Guards rules that the column tables must keep when entries are added or changed. Codes in the
 * default layout have to match the keys of kDetailsColumns, and pseudo column keys must differ
 * from one another.
 */
#include "foundation/constants.h"

#include <gtest/gtest.h>

#include <set>

TEST(Constants, PseudoColumnKeysCannotClashWithDetailFields)
{
    std::set<CString> keys;
    for (const PseudoColumnUse &column : kPseudoColumns) {
        SCOPED_TRACE(column.key.toUtf8());
        // The leading tab sets these keys apart from field names; the length check demands
        // something after it.
        EXPECT_EQ(column.key.GetAt(0), u'\t') << column.key.toUtf8();
        EXPECT_GT(column.key.GetLength(), 1);
        keys.insert(column.key);
    }
    EXPECT_EQ(keys.size(), kPseudoColumns.size());
}

TEST(Constants, SpecialColumnsAreMarkedAndPlain)
{
    // A title ending in "*" names a field that exists only when the job defines it.
    std::set<int> special;
    for (const auto &[code, info] : kDetailsColumns) {
        if (info.title.Right(1) == "*") {
            special.insert(code);
            EXPECT_FALSE(info.bold || info.italic) << code;
            EXPECT_NE(info.description.Find(CString("(if defined)")), -1) << code;
        }
    }
    // A new column with a starred title has to be added to this list.
    EXPECT_EQ(special, (std::set<int>{7, 8, 9, 19}));
}

TEST(Constants, DefaultLayoutShowsEveryColumnOnce)
{
    std::set<int> codes;
    for (const DetailsColumnChoice &choice : kDefaultDetailsColumns) {
        EXPECT_TRUE(kDetailsColumns.count(choice.code)) << choice.code;
        codes.insert(choice.code);
    }
    // Known codes, as many different ones as there are columns, mean that none is missing; the
    // equal list length below then rules out duplicates.
    EXPECT_EQ(codes.size(), kDetailsColumns.size());
    EXPECT_EQ(kDefaultDetailsColumns.size(), kDetailsColumns.size());
}
