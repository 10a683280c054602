#include "imaging/src/core/idtable.h"
#include "imaging/src/core/object.h"
#include "imagingtest.h"

#include "platform/com/guidliteral.h"

#include <vector>

namespace {

using imaging::detail::IdTable;
using imaging::detail::idSlot;
using Table = IdTable<int>;

// Ids that hash to `slot`, made by counting up the first field of `base`.
std::vector<GUID> idsInSlot(unsigned slot, size_t count, GUID base)
{
    std::vector<GUID> ids;
    while (ids.size() < count) {
        if (idSlot(base, Table::kBits) == slot)
            ids.push_back(base);
        ++base.Data1;
    }
    return ids;
}

TEST(IdTable, CollidingIdsEachFindTheirOwnValue)
{
    // Four ids in the last slot wrap around to the first ones, where an id of slot 0 has to move
    // on past them; a refused id of either slot walks the same chain to its end.
    const std::vector<GUID> last = idsInSlot(Table::kSlots - 1, 5, GuidLiteral("00000000-1111-2222-3333-444455556666"));
    const std::vector<GUID> first = idsInSlot(0, 2, GuidLiteral("00000000-7777-8888-9999-AAAABBBBCCCC"));
    const Table table({{&last[0], 1}, {&last[1], 2}, {&first[0], 3}, {&last[2], 4}, {&last[3], 5}, {&last[0], 6}});
    struct Case {
        const char *what;
        const GUID &id;
        int value;
    } cases[] = {
        {"first in its slot", last[0], 1},
        {"second, one further", last[1], 2},
        {"wrapped to slot 0", last[2], 4},
        {"wrapped further", last[3], 5},
        {"slot 0 behind the wrapped ones", first[0], 3},
        {"refused after the wrapped chain", last[4], 0},
        {"refused in slot 0", first[1], 0},
        {"refused, another slot", GuidLiteral("12345678-1234-1234-1234-123456789ABC"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(table.find(c.id), c.value);
    }
}

TEST(IdTable, IdsDifferingInOneByteAreTold)
{
    // Interface families differ in the first field only, or in the last byte only.
    const GUID a = GuidLiteral("00000109-0000-0000-C000-000000000046");
    const GUID b = GuidLiteral("00000000-0000-0000-C000-000000000046");
    const GUID c = GuidLiteral("00000109-0000-0000-C000-000000000047");
    const Table table({{&a, 1}, {&b, 2}});
    EXPECT_EQ(table.find(a), 1);
    EXPECT_EQ(table.find(b), 2);
    EXPECT_EQ(table.find(c), 0);
}

constexpr IID kFirstId = GuidLiteral("6B0C0A51-1E2D-4F8A-9B3C-0D1E2F3A4B51");
constexpr IID kSecondId = GuidLiteral("6B0C0A51-1E2D-4F8A-9B3C-0D1E2F3A4B52");
constexpr IID kThirdId = GuidLiteral("6B0C0A51-1E2D-4F8A-9B3C-0D1E2F3A4B53");
constexpr IID kUnlistedId = GuidLiteral("6B0C0A51-1E2D-4F8A-9B3C-0D1E2F3A4B54");
constexpr CLSID kProbeClass = GuidLiteral("6B0C0A51-1E2D-4F8A-9B3C-0D1E2F3A4B50");

struct IFirst : IUnknown {
    static const IID &iid() { return kFirstId; }
    virtual int first() = 0;
};
struct ISecond : IUnknown {
    static const IID &iid() { return kSecondId; }
    virtual int second() = 0;
};
struct IThird : IUnknown {
    static const IID &iid() { return kThirdId; }
    virtual int third() = 0;
};

class Probe : public imaging::Object<Probe, IFirst, ISecond, IThird> {
public:
    static constexpr const CLSID &kClassId = kProbeClass;
    static constexpr char16_t kSource[] = u"hvzImage.Probe";
    int first() override { return 1; }
    int second() override { return 2; }
    int third() override { return 3; }
};

using ObjectQueries = ImagingTest;

TEST_F(ObjectQueries, EachInterfaceIsItsOwnBase)
{
    using Answer = std::pair<HRESULT, void *>;
    ComPtr<Probe> probe(new Probe);
    const auto query = [&](REFIID iid) {
        void *out = reinterpret_cast<void *>(1);
        const HRESULT hr = probe->QueryInterface(iid, &out);
        if (SUCCEEDED(hr))
            static_cast<IUnknown *>(out)->Release();
        return Answer(hr, out);
    };
    IFirst *first = probe.get();
    struct Case {
        const char *what;
        const IID &iid;
        Answer answer;
    } cases[] = {
        {"IUnknown, through the first interface", IUnknown::iid(), {S_OK, static_cast<IUnknown *>(first)}},
        {"first", kFirstId, {S_OK, first}},
        {"second", kSecondId, {S_OK, static_cast<ISecond *>(probe.get())}},
        {"third", kThirdId, {S_OK, static_cast<IThird *>(probe.get())}},
        {"unlisted", kUnlistedId, {E_NOINTERFACE, nullptr}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(query(c.iid), c.answer);
    }
    EXPECT_EQ(probe->QueryInterface(kFirstId, nullptr), E_POINTER);

    imaging::testing::HideInterface(kProbeClass, kSecondId);
    EXPECT_EQ(query(kSecondId), Answer(E_NOINTERFACE, nullptr));
    EXPECT_EQ(query(kThirdId).first, S_OK);
    imaging::testing::ShowAllInterfaces();

    ComPtr<ISecond> second;
    ASSERT_EQ(ComPtr<IThird>(probe.get()).query(second), S_OK);
    EXPECT_EQ(second->second(), 2);
}

} // namespace
