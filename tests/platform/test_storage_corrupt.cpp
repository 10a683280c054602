// Damaged and hostile compound files give STG_E_DOCFILECORRUPT, without hanging or crashing.
#include "storagetesthelpers.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace storagetest;

namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// A small file of 512-byte sectors and the places of its structures.
class Image {
public:
    Image()
    {
        auto bytes = MakeCom<MemoryLockBytes>();
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, root.put()), S_OK);
        NewStream(root.get(), QStringLiteral("big"), Pattern(5000, 1));
        NewStream(root.get(), QStringLiteral("small"), Pattern(100, 2));
        auto sub = NewStorage(root.get(), QStringLiteral("sub"));
        NewStream(sub.get(), QStringLiteral("inner"), Pattern(5000, 3));
        sub.reset();
        root.reset();
        data = bytes->data;
    }
    uint32_t get(qint64 at) const { return qFromLittleEndian<uint32_t>(data.constData() + at); }
    void set(qint64 at, uint32_t v) { qToLittleEndian<uint32_t>(v, data.data() + at); }
    void set64(qint64 at, uint64_t v) { qToLittleEndian<uint64_t>(v, data.data() + at); }
    qint64 sector(uint32_t s) const { return (qint64(s) + 1) * 512; }
    qint64 fat(uint32_t s) const { return sector(get(76)) + 4 * qint64(s); }
    // Directory entries by name, in the first directory sectors (4 entries each).
    qint64 entry(const QString &name) const
    {
        for (uint32_t s = get(48); s < 0xFFFFFFF0; s = get(fat(s)))
            for (int i = 0; i < 4; ++i) {
                const qint64 at = sector(s) + 128 * i;
                const int units = qFromLittleEndian<uint16_t>(data.constData() + at + 64) / 2 - 1;
                if (units > 0 && QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + at), units) == name)
                    return at;
            }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return 0;
    }
    uint32_t sid(const QString &name) const
    {
        const qint64 at = entry(name);
        for (uint32_t s = get(48), index = 0; s < 0xFFFFFFF0; s = get(fat(s)), index += 4)
            if (at >= sector(s) && at < sector(s) + 512)
                return index + uint32_t((at - sector(s)) / 128);
        return 0;
    }
    uint32_t start(const QString &name) const { return get(entry(name) + 116); }

    QByteArray data;
};

// Opens the bytes and reads every element; the first failure.
HRESULT OpenAndReadAll(const QByteArray &data)
{
    auto bytes = MakeCom<MemoryLockBytes>();
    bytes->data = data;
    ComPtr<IStorage> root;
    HRESULT hr = StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put());
    std::vector<ComPtr<IStorage>> pending{root};
    while (SUCCEEDED(hr) && !pending.empty()) {
        ComPtr<IStorage> storage = pending.back();
        pending.pop_back();
        ComPtr<IEnumSTATSTG> e;
        hr = storage->EnumElements(0, nullptr, 0, e.put());
        STATSTG st;
        while (SUCCEEDED(hr) && e->Next(1, &st, nullptr) == S_OK) {
            const std::u16string name = U(st.pwcsName);
            if (st.type == STGTY_STORAGE) {
                ComPtr<IStorage> sub;
                hr = storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.put());
                pending.push_back(sub);
            } else {
                ComPtr<IStream> stream;
                hr = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
                char buf[4096];
                ULONG got = 0;
                while (SUCCEEDED(hr) && SUCCEEDED(hr = stream->Read(buf, sizeof buf, &got)) && got > 0) {
                }
            }
        }
    }
    return hr;
}

TEST(StorageCorrupt, IntactImageReads)
{
    EXPECT_EQ(OpenAndReadAll(Image().data), S_OK);
}

TEST(StorageCorrupt, DamageIsReported)
{
    const struct {
        const char *what;
        std::function<void(Image &)> damage;
    } cases[] = {
        {"stream chain loops back", [](Image &m) { m.set(m.fat(m.start("big") + 5), m.start("big") + 2); }},
        {"stream chain leaves the file", [](Image &m) { m.set(m.fat(m.start("big") + 3), 0x00FFFFFF); }},
        {"stream chain ends before its size", [](Image &m) { m.set(m.fat(m.start("big")), 0xFFFFFFFE); }},
        {"stream chain runs into a free sector", [](Image &m) { m.set(m.fat(m.start("big")), 0xFFFFFFFF); }},
        {"absurd stream size", [](Image &m) { m.set64(m.entry("big") + 120, 1ull << 31); }},
        {"two streams share sectors", [](Image &m) { m.set(m.entry("inner") + 116, m.start("big")); }},
        {"mini chain beyond the mini stream", [](Image &m) { m.set(m.entry("small") + 116, 5000); }},
        {"directory tree loops", [](Image &m) { m.set(m.entry("inner") + 68, m.sid("sub")); }},
        {"directory child out of range", [](Image &m) { m.set(m.entry("sub") + 76, 100000); }},
        {"directory chain loops", [](Image &m) { m.set(m.fat(m.get(48)), m.get(48)); }},
        {"FAT count beyond the file", [](Image &m) { m.set(44, 0x7FFFFFFF); }},
        {"DIFAT count beyond the file", [](Image &m) { m.set(72, 0x10000000); }},
        {"FAT sector outside the file", [](Image &m) { m.set(76, 0x00FFFFFF); }},
        {"unknown entry type in the tree", [](Image &m) { m.data[int(m.entry("small") + 66)] = 7; }},
        {"name length not even", [](Image &m) { m.data[int(m.entry("small") + 64)] = 7; }},
        {"wrong sector size for the version", [](Image &m) { m.data[30] = 12; }},
        {"cut short", [](Image &m) { m.data.truncate(1024); }},
    };
    for (const auto &c : cases) {
        Image image;
        c.damage(image);
        EXPECT_EQ(OpenAndReadAll(image.data), STG_E_DOCFILECORRUPT) << c.what;
    }
}

TEST(StorageCorrupt, NotACompoundFile)
{
    EXPECT_EQ(OpenAndReadAll(QByteArray(4096, 'x')), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(OpenAndReadAll(QByteArray()), STG_E_FILEALREADYEXISTS);
}

} // namespace
