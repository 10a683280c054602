// Template sets: keys without case, the refresh rule of a repeated key, the three orders, designs
// made once and shared until a refresh, image copies, and the failures with their codes.
#include "designstest.h"

#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "templates/templateset.h"

namespace {

using namespace templatetest;

// Gives each test an empty set, a short way to add entries, a walk that turns an iterator into a
// list of keys, and raised(), which turns either kind of exception into its code. Tests about keys
// and orders use entries with no file behind them; those about designs and images make real files
// with MakeDesign.
class TemplateSetTest : public DesignsTest {
protected:
    // Adds a template entry without a file behind it.
    void add(const CString &key, const CString &folder, const CString &name, const CString &Key = CString())
    {
        // The path is made from the key but nothing is written there. That is enough for keys,
        // names, folders and orders, but asking such an entry for its design would fail.
        set.Add(key, CDesignLocation(CString(path(key.qstring() + ".tgt"))), folder, name, Key, u"P", u"S", u"T", u"D",
                0);
    }
    std::vector<std::string> walk(CTemplateSet::Iterator it) const
    {
        std::vector<std::string> keys;
        // The iterator is a copy that Next moves on, in the order it was begun with, so the same
        // loop serves index, name and folder walks.
        for (; it.IsValid(); set.Next(it))
            keys.push_back(it.GetKey().qstring().toStdString());
        return keys;
    }
    template <class F> static HRESULT raised(F &&f)
    {
        try {
            f();
        } catch (const CMyException &e) {
            // Errors of the set's own type must also mention "designs" in their text; a _com_error
            // is judged by its code alone.
            EXPECT_NE(std::string(e.what()).find("designs"), std::string::npos) << e.what();
            return e.GetResult();
        } catch (const _com_error &e) {
            return e.Error();
        }
        // Reached when nothing was thrown, so a call that wrongly succeeds shows up as S_OK
        // against the expected code.
        return S_OK;
    }

    CTemplateSet set;
};

TEST_F(TemplateSetTest, KeysAreFoundWithoutRegardToCase)
{
    add(u"class photo", u"", u"Class");
    EXPECT_TRUE(set.Contains(u"Class Photo"));
    EXPECT_TRUE(set.Contains(u"CLASS PHOTO"));
    EXPECT_FALSE(set.Contains(u"class photos"));
    EXPECT_EQ(set.GetEntryName(u"CLASS photo"), CString(u"Class"));
    EXPECT_EQ(set.GetFilePath(u"Class Photo"), CString(path("class photo.tgt")));
}

TEST_F(TemplateSetTest, MissingKeysRaiseInvalidArgument)
{
    add(u"a", u"", u"A");
    const struct {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"GetDesign", [&] { set.GetDesign(u"b"); }},
        {"GetEntryName", [&] { set.GetEntryName(u"b"); }},
        {"GetFilePath", [&] { set.GetFilePath(u"b"); }},
        {"GetCutMarks", [&] { set.GetCutMarks(u"b"); }},
        {"HasCustomerVersion", [&] { set.HasCustomerVersion(u"b"); }},
        {"GetVersionImage", [&] { set.GetVersionImage(u"b", false); }},
        {"GetPreviewImage", [&] { set.GetPreviewImage(u"b", true, false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each call that takes a key answers an unknown one with the same code, distinct from the
        // E_FAIL used further down for a known key that lacks the image asked for.
        EXPECT_EQ(raised(c.call), E_INVALIDARG);
    }
}

TEST_F(TemplateSetTest, ARepeatedKeyKeepsTheFirstLocationAndTakesTheLastTexts)
{
    const QString x = MakeDesign("x/A.tgt", {4, {"From x", "KX", "", "", "", ""}});
    const QString y = MakeDesign("y/a.tgt", {4, {"From y", "KY", "", "", "", ""}});
    set.Add(u"A", CDesignLocation(CString(x)), u"x", u"From x", u"KX", u"", u"", u"", u"", 0);
    // Fetched before the key is repeated, so the test can tell whether the refresh lets go of the
    // design already made.
    const std::shared_ptr<CDesign> before = set.GetDesign(u"a");
    set.Add(u"a", CDesignLocation(CString(y)), u"y", u"From y", u"KY", u"", u"", u"", u"", 1);

    ASSERT_EQ(set.GetCount(), 1);
    const CTemplateSet::Entry &entry = set.GetEntries().front();
    EXPECT_EQ(entry.key, CString(u"A"));
    EXPECT_EQ(set.GetFilePath(u"a"), CString(x));
    EXPECT_EQ(entry.folder, CString(u"x"));
    // The name, the Key text and the variant come from the second Add, while the key's spelling,
    // the file and the folder stay those of the first.
    EXPECT_EQ(entry.displayName, CString(u"From y"));
    EXPECT_EQ(entry.Key, CString(u"KY"));
    EXPECT_EQ(entry.variant, 1);
    EXPECT_EQ(walk(set.Begin(1)), std::vector<std::string>{"A"});
    EXPECT_EQ(set.GetEntryName(u"A"), CString(u"From y"));
    const std::shared_ptr<CDesign> after = set.GetDesign(u"a");
    // The old design is still held here, so the new one cannot happen to get the same address.
    EXPECT_NE(after, before);
    EXPECT_EQ(before->GetType(), 4); // the earlier caller keeps a working design
}

TEST_F(TemplateSetTest, AnEntryWithoutLocationIsNotRefreshedFromAFileNorTheOtherWay)
{
    add(u"k", u"", u"File");
    set.Add(u"K", CDesignLocation(), u"", u"Memory", u"", u"", u"", u"", u"", 0);
    // One entry has a file and the other has none, so the repeated key changes nothing and the
    // first entry stays whole. The second pair checks the opposite order.
    EXPECT_EQ(set.GetEntryName(u"k"), CString(u"File"));

    set.Add(u"m", CDesignLocation(), u"", u"Memory", u"", u"", u"", u"", u"", 0);
    set.Add(u"M", CDesignLocation(CString(u"/x/m.tgt")), u"", u"File", u"", u"", u"", u"", u"", 0);
    EXPECT_EQ(set.GetEntryName(u"m"), CString(u"Memory"));
}

TEST_F(TemplateSetTest, OrdersOfAddingNamesAndFolders)
{
    add(u"k3", u"sub/inner", u"beta");
    add(u"k1", u"", u"Alpha");
    add(u"k2", u"sub/inner", u"");
    add(u"k4", u"sub", u"ALPHA");
    add(u"k5", u"Sub/Inner", u"k2");
    EXPECT_EQ(walk(set.Begin(0)), (std::vector<std::string>{"k3", "k1", "k2", "k4", "k5"}));
    // Equal names keep their order of indexing; names compare without case.
    EXPECT_EQ(walk(set.Begin(1)), (std::vector<std::string>{"k2", "k1", "k4", "k3", "k5"}));
    // k5 was added under "Sub/Inner" and still belongs here. A folder walk leaves out subfolders,
    // so "SUB" below gives k4 alone.
    EXPECT_EQ(walk(set.BeginFolder(u"sub/inner")), (std::vector<std::string>{"k3", "k2", "k5"}));
    EXPECT_EQ(walk(set.BeginFolder(u"SUB")), std::vector<std::string>{"k4"});
    EXPECT_FALSE(set.BeginFolder(u"other").IsValid());

    // Folders come sorted and not as added, since "sub/inner" was indexed first. Each is given
    // once, in the spelling that came first, and an empty CString marks the end.
    EXPECT_EQ(set.NextFolder(u""), CString(u"sub"));
    EXPECT_EQ(set.NextFolder(u"sub"), CString(u"sub/inner"));
    EXPECT_EQ(set.NextFolder(u"SUB/INNER"), CString());
}

TEST_F(TemplateSetTest, WalkingFailures)
{
    add(u"k", u"", u"K");
    // The orders are 0 for adding and 1 for names; 2 is refused.
    EXPECT_EQ(raised([&] { set.Begin(2); }), E_INVALIDARG);
    CTemplateSet::Iterator it = set.Begin(0);
    // The set has a single entry, so one step reaches the end. Reading a key there raises
    // E_HANDLE, while another step is harmless.
    set.Next(it);
    ASSERT_FALSE(it.IsValid());
    EXPECT_EQ(raised([&] { it.GetKey(); }), E_HANDLE);
    set.Next(it); // stays at the end
    EXPECT_FALSE(it.IsValid());
}

TEST_F(TemplateSetTest, RemoveAndClear)
{
    add(u"a", u"f", u"A");
    add(u"b", u"g", u"B");
    set.Remove(u"A");
    EXPECT_FALSE(set.Contains(u"a"));
    EXPECT_EQ(walk(set.Begin(1)), std::vector<std::string>{"b"});
    EXPECT_FALSE(set.BeginFolder(u"f").IsValid());
    EXPECT_EQ(set.NextFolder(u""), CString(u"f")); // the folder text stays
    // Removing a key that is not there is no error.
    set.Remove(u"nothing");
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_FALSE(set.Begin(0).IsValid());
    // Clear forgets the folder texts too, which Remove had kept.
    EXPECT_EQ(set.NextFolder(u""), CString());
}

TEST_F(TemplateSetTest, CallersShareOneDesignUntilARefresh)
{
    const QString file = MakeDesign("g.tgt");
    set.Add(u"g", CDesignLocation(CString(file)), u"", u"G", u"", u"", u"", u"", u"", 0);
    const std::shared_ptr<CDesign> first = set.GetDesign(u"g");
    EXPECT_EQ(set.GetDesign(u"G"), first);
    // The same key and the same file again still count as a refresh, so the shared design is
    // dropped and the next request makes a new one.
    set.Add(u"g", CDesignLocation(CString(file)), u"", u"G2", u"", u"", u"", u"", u"", 0);
    EXPECT_NE(set.GetDesign(u"g"), first);
}

TEST_F(TemplateSetTest, ADesignThatCannotBeOpenedIsTriedAgainOnTheNextRequest)
{
    const QString file = path("late.tgt");
    // Add does not open the file, so a missing one shows only when the design is asked for.
    set.Add(u"late", CDesignLocation(CString(file)), u"", u"Late", u"", u"", u"", u"", u"", 0);
    EXPECT_ANY_THROW(set.GetDesign(u"late"));
    MakeDesign("late.tgt");
    // The failure was not remembered: the same entry works as soon as the file exists, without
    // another Add.
    EXPECT_EQ(set.GetDesign(u"late")->GetType(), 4);
}

TEST_F(TemplateSetTest, ImagesAreNewCopiesEveryCall)
{
    const QString plain = MakeDesign("plain.tgt");
    const QString customer = MakeDesign("customer.tgt", {4, CDesignTemplate::Texts(), false, true});
    set.Add(u"plain", CDesignLocation(CString(plain)), u"", u"", u"", u"", u"", u"", u"", 0);
    set.Add(u"customer", CDesignLocation(CString(customer)), u"", u"", u"", u"", u"", u"", u"", 0);

    // The key is known but the design has no such image, hence E_FAIL and not E_INVALIDARG. It
    // holds both ways, since the customer design has no preview image either.
    EXPECT_EQ(raised([&] { set.GetCustomerImage(u"plain", true, false); }), E_FAIL);
    EXPECT_EQ(raised([&] { set.GetPreviewImage(u"customer", false, false); }), E_FAIL);
    EXPECT_FALSE(set.HasCustomerVersion(u"plain"));
    EXPECT_TRUE(set.HasCustomerVersion(u"customer"));
    EXPECT_FALSE(set.GetVersionFlag(u"customer", 2));

    // Both values of the second argument give an image, each an object of its own.
    const ComPtr<IImageItems> h = set.GetCustomerImage(u"customer", true, false);
    const ComPtr<IImageItems> v = set.GetCustomerImage(u"customer", false, false);
    ASSERT_TRUE(h && v);
    EXPECT_NE(h.get(), v.get());
    // Index 2 is the customer version. This is the design's own object, which must not be handed
    // out by the set, or a caller's change would reach everyone sharing the design.
    const ComPtr<IImageItems> cached = set.GetDesign(u"customer")->GetVersionImage(2, false);
    EXPECT_NE(h.get(), cached.get());

    const ComPtr<IImageItems> a = set.GetVersionImage(u"plain", false);
    const ComPtr<IImageItems> b = set.GetOrientedImage(u"plain", true, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a.get(), set.GetDesign(u"plain")->GetImage(false).get());
}

} // namespace

namespace {

// Reads the size through the image's IImage interface. The size starts zeroed, so if GetSize
// fails, the comparisons work on defined values.
PageSize sizeOf(const ComPtr<IImageItems> &items)
{
    ComPtr<IImage> image;
    EXPECT_EQ(items.query(image), S_OK);
    PageSize size{};
    EXPECT_EQ(image->GetSize(&size), S_OK);
    return size;
}

} // namespace

TEST_F(TemplateSetTest, FreshImagesAreTheCallersOwnToChange)
{
    const QString plain = MakeDesign("plain.tgt");
    set.Add(u"plain", CDesignLocation(CString(plain)), u"", u"", u"", u"", u"", u"", u"", 0);
    const std::shared_ptr<CDesign> design = set.GetDesign(u"plain");
    const PageSize stored = sizeOf(design->GetImage(false));
    // Width and height grow by different amounts, so both differ from the stored size and cannot
    // be mistaken for each other.
    const PageSize changed{stored.units, stored.width + 1, stored.height + 2, 0};
    const std::function<ComPtr<IImageItems>()> getters[] = {
        [&] { return set.GetVersionImage(u"plain", true); },
        [&] { return set.GetOrientedImage(u"plain", false, true); },
    };
    for (const auto &fresh : getters) {
        const ComPtr<IImageItems> first = fresh();
        // Made before the change, while another copy is fetched after it. Together they cover
        // images already handed out and those still to come.
        const ComPtr<IImageItems> second = fresh();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_NE(first.get(), design->GetImage(false).get());
        ComPtr<IImage> image;
        ASSERT_EQ(first.query(image), S_OK);
        ASSERT_EQ(image->SetSize(&changed), S_OK);
        // Neither the next fresh image nor the design's own sees the change.
        EXPECT_EQ(sizeOf(fresh()).width, stored.width);
        EXPECT_EQ(sizeOf(second).height, stored.height);
        EXPECT_EQ(sizeOf(design->GetImage(false)).width, stored.width);
        // Shows that the change did take effect on the first image; without this the checks above
        // would pass even if SetSize did nothing.
        EXPECT_EQ(sizeOf(first).width, stored.width + 1);
    }
}
