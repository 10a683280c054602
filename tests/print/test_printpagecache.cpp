// The process-wide page cache: capacity from "Print/PageCacheSize" read once, least recently used
// files going with their entries, the settings prefix in the keys, and nothing left after the
// release; the key order and text of render keys.
#include "print/outputs/printpagecache.h"

#include "tests/print/printtesting.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

RenderKey keyOf(uint8_t first, uint8_t last = 0)
{
    RenderKey key{};
    key[0] = first;
    key[15] = last;
    return key;
}

class PageCacheTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
        ReleasePrintPageCache();
    }
    void TearDown() override
    {
        ReleasePrintPageCache();
        qputenv("TMPDIR", m_oldTemp);
        PrintTest::TearDown();
    }
    // The cache made afresh with the capacity setting (none when negative).
    CPrintPageCache &cacheOf(int capacity)
    {
        ReleasePrintPageCache();
        if (capacity >= 0)
            QSettings().setValue("Print/PageCacheSize", capacity);
        return CPrintPageCache::Get();
    }
    QStringList files() const { return QDir(m_temp.path()).entryList({"~kq*"}, QDir::Files); }

    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
};

} // namespace

TEST_F(PageCacheTest, TheCapacityBoundsTheFilesKept)
{
    struct Case {
        int setting; // -1: not set
        int capacity;
        int kept;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {100, 100, 100}, {-1, 100, 100}, {3, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        QSettings().remove("Print/PageCacheSize");
        CPrintPageCache &cache = cacheOf(c.setting);
        EXPECT_EQ(cache.GetCapacity(), c.capacity);
        for (int i = 0; i < 120; ++i) {
            const CString path = cache.Add(keyOf(uint8_t(i)));
            EXPECT_EQ(path.IsEmpty(), c.capacity == 0);
        }
        EXPECT_EQ(cache.GetCount(), c.kept);
        EXPECT_EQ(files().size(), c.kept) << "evicted entries take their files with them";
        // The most recent ones stay.
        if (c.kept > 0) {
            EXPECT_TRUE(cache.Contains(keyOf(119)));
            EXPECT_FALSE(cache.Contains(keyOf(uint8_t(119 - c.kept))));
        }
    }
}

TEST_F(PageCacheTest, ALookupKeepsAnEntryFromEviction)
{
    CPrintPageCache &cache = cacheOf(2);
    const CString a = cache.Add(keyOf(1));
    cache.Add(keyOf(2));
    EXPECT_EQ(cache.Lookup(keyOf(1)), a);
    cache.Add(keyOf(3));
    EXPECT_TRUE(cache.Contains(keyOf(1)));
    EXPECT_FALSE(cache.Contains(keyOf(2)));
    EXPECT_TRUE(QFileInfo::exists(a.qstring()));
    EXPECT_TRUE(cache.Lookup(keyOf(2)).IsEmpty());
    // Adding a key again replaces its entry and file.
    const CString again = cache.Add(keyOf(1));
    EXPECT_NE(again, a);
    EXPECT_FALSE(QFileInfo::exists(a.qstring()));
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_TRUE(cache.Remove(keyOf(1)));
    EXPECT_FALSE(QFileInfo::exists(again.qstring()));
    EXPECT_FALSE(cache.Remove(keyOf(1)));
}

TEST_F(PageCacheTest, TheCapacityIsReadOnceAndTheReleaseLeavesNoFile)
{
    CPrintPageCache &cache = cacheOf(5);
    for (int i = 0; i < 4; ++i)
        cache.Add(keyOf(uint8_t(i)));
    QSettings().setValue("Print/PageCacheSize", 1);
    EXPECT_EQ(CPrintPageCache::Get().GetCapacity(), 5);
    EXPECT_EQ(files().size(), 4);
    ReleasePrintPageCache();
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(CPrintPageCache::Get().GetCapacity(), 1);
}

TEST_F(PageCacheTest, ThePrefixSeparatesTheOutputsSettings)
{
    CPrintPageCache &cache = cacheOf(10);
    cache.SetKeyPrefix(keyOf(7));
    cache.Add(keyOf(1));
    cache.SetKeyPrefix(keyOf(8));
    EXPECT_FALSE(cache.Contains(keyOf(1)));
    cache.SetKeyPrefix(keyOf(7));
    EXPECT_TRUE(cache.Contains(keyOf(1)));
}

TEST(RenderKeys, TextAndOrderFollowTheGuidLayout)
{
    RenderKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(0xA0 + i);
    EXPECT_EQ(RenderKeyText(key), "A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF");
    const GuidLess less;
    // The first field is a little-endian number: its last byte weighs most.
    RenderKey a{}, b{};
    a[0] = 0xFF;
    b[3] = 0x01;
    EXPECT_TRUE(less(a, b));
    EXPECT_FALSE(less(b, a));
    // Then the 16-bit fields, then the bytes in order, all unsigned.
    RenderKey c{}, d{};
    c[8] = 0x7F;
    d[8] = 0x80;
    EXPECT_TRUE(less(c, d));
    RenderKey e{}, f{};
    e[4] = 0xFF;
    f[5] = 0x01;
    EXPECT_TRUE(less(e, f));
    EXPECT_FALSE(less(a, a));
}
