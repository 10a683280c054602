// The cache of resampled planes: entries told apart by every part of their key, the least recently
// asked dropped first to stay within the budget, planes larger than the budget never kept, and the
// kept pixels safe from a caller that writes to what it was given.
#include "imaging/src/pictures/resamplecache.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using imaging::ResampleCache;
using imaging::ResampleKey;

// 12 x 10 grey planes take 120 bytes each (lines of 12 bytes need no padding).
constexpr int kWidth = 12;
constexpr int kHeight = 10;
constexpr qsizetype kPlaneBytes = kWidth * kHeight;

ResampleKey keyOf(qint64 plane)
{
    ResampleKey key;
    key.plane = plane;
    key.planeSize = QSize(40, 30);
    key.part = QRect(0, 0, 40, 30);
    key.width = kWidth;
    key.height = kHeight;
    key.shown = QSize(kWidth, kHeight);
    return key;
}

// Makes planes of one grey value each, counting what it makes.
struct Maker {
    int made = 0;
    QImage operator()(int grey, int width = kWidth)
    {
        ++made;
        QImage plane(width, kHeight, QImage::Format_Grayscale8);
        plane.fill(uint(grey));
        return plane;
    }
};

int greyOf(const QImage &plane)
{
    return plane.constScanLine(0)[0];
}

TEST(ResampleCache, EveryPartOfTheKeyTellsEntriesApart)
{
    const std::vector<std::pair<const char *, std::function<void(ResampleKey &)>>> changes = {
        {"the plane's content", [](ResampleKey &k) { k.plane = 2; }},
        {"the plane's size", [](ResampleKey &k) { k.planeSize = QSize(41, 30); }},
        {"the part's place", [](ResampleKey &k) { k.part.moveLeft(1); }},
        {"the part's size", [](ResampleKey &k) { k.part.setHeight(29); }},
        {"the width on the device", [](ResampleKey &k) { k.width = kWidth + 1; }},
        {"the height on the device", [](ResampleKey &k) { k.height = kHeight + 1; }},
        {"the first pixel shown across", [](ResampleKey &k) { k.shownX = 1; }},
        {"the first pixel shown down", [](ResampleKey &k) { k.shownY = 1; }},
        {"the pixels shown", [](ResampleKey &k) { k.shown = QSize(kWidth, kHeight - 1); }},
    };
    ResampleCache cache(100 * kPlaneBytes);
    Maker make;
    const ResampleKey base = keyOf(1);
    ASSERT_EQ(greyOf(cache.get(base, [&] { return make(0); })), 0);
    int grey = 0;
    for (const auto &change : changes) {
        SCOPED_TRACE(change.first);
        ResampleKey key = base;
        change.second(key);
        ++grey;
        EXPECT_EQ(greyOf(cache.get(key, [&] { return make(grey); })), grey);
        EXPECT_EQ(greyOf(cache.get(key, [&] { return make(255); })), grey) << "kept";
    }
    EXPECT_EQ(greyOf(cache.get(base, [&] { return make(255); })), 0);
    EXPECT_EQ(make.made, int(changes.size()) + 1);
}

TEST(ResampleCache, StaysWithinItsBudgetDroppingTheLeastRecentlyAskedFirst)
{
    ResampleCache cache(3 * kPlaneBytes);
    Maker make;
    const auto ask = [&](qint64 plane) { return greyOf(cache.get(keyOf(plane), [&] { return make(int(plane)); })); };
    for (qint64 plane : {1, 2, 3, 1})
        EXPECT_EQ(ask(plane), plane);
    EXPECT_EQ(make.made, 3);
    ask(4); // room for three: 2 was asked for least recently
    EXPECT_EQ(make.made, 4);
    ask(1);
    ask(3);
    EXPECT_EQ(make.made, 4) << "1, 3 and 4 kept";
    ask(2);
    EXPECT_EQ(make.made, 5) << "2 made again, in place of 4";
    ask(4);
    EXPECT_EQ(make.made, 6);

    // A plane larger than the whole budget is made on every ask and pushes nothing out.
    const ResampleKey wide = keyOf(9);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cache.get(wide, [&] { return make(9, 4 * kWidth); }).width(), 4 * kWidth);
    EXPECT_EQ(make.made, 8);
    for (qint64 plane : {2, 4})
        ask(plane);
    EXPECT_EQ(make.made, 8);
}

TEST(ResampleCache, WritingToAnAnswerLeavesTheKeptPixels)
{
    ResampleCache cache(3 * kPlaneBytes);
    Maker make;
    QImage answer = cache.get(keyOf(1), [&] { return make(40); });
    answer.fill(0u);
    *answer.scanLine(1) = 7;
    EXPECT_EQ(greyOf(cache.get(keyOf(1), [&] { return make(255); })), 40);
    EXPECT_EQ(make.made, 1);
}

} // namespace
