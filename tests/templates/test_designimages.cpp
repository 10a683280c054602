// The version table: which versions a file holds, images loaded on demand and cached (or fresh for
// read-only templates), versions split, kept, copied and discarded, and what saving writes to and
// removes from "@Images".
#include "templatetest.h"

#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "templates/designimages.h"
#include "templates/designkinds.h"

#include <QRegularExpression>

namespace {

using namespace templatetest;

class DesignImages : public TemplateTest {
protected:
    // Opens a template by path. The check inside does not stop the test, so a caller may still
    // receive an empty pointer and has to assert on its own where that matters.
    std::unique_ptr<CDesignTemplate> open(const QString &file, bool writable)
    {
        std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(CDesignLocation(CString(file)), writable, true);
        EXPECT_TRUE(design);
        return design;
    }
    // Asks the items object for its IImage side, because the size is only reachable there. The
    // page size is how these tests tell one stored image from another.
    static PageSize sizeOf(const ComPtr<IImageItems> &image)
    {
        ComPtr<IImage> i;
        EXPECT_EQ(image.query(i), S_OK);
        PageSize size;
        EXPECT_EQ(i->GetSize(&size), S_OK);
        return size;
    }
    // The names in "@Images" as olefile lists them.
    static QStringList images(const QString &file)
    {
        QStringList names;
        // Only names below the storage count; mid(8) drops the eight characters of "@Images/", so
        // "@Images/Default" gives "Default".
        for (const QString &element : Elements(file))
            if (element.startsWith("@Images/"))
                names << element.mid(8);
        return names;
    }
};

TEST_F(DesignImages, VersionsReadFromTheFile)
{
    // Each row lists the names put in the file and what must be recognised. A plain name beats a
    // complete pair, half a pair counts as nothing, and the names are those of the kind: for kind
    // 5 "Rotated" and "NonRotated" form the pair, while "Preview" and "Customer" are ignored.
    struct Case {
        const char *what;
        int type;
        unsigned flags;
        QStringList names;
        const char *versions; // per version 0..2: '-' missing, 'p' plain, 'o' orientation
    } cases[] = {
        {"the plain name wins", 4, 0, {"Default", "Horizontal", "Vertical"}, "p--"},
        {"orientation pair", 4, 1, {"Horizontal", "Vertical"}, "o--"},
        {"half a preview pair", 0, 0, {"Default", "Preview-Horizontal"}, "p--"},
        {"all three", 0, 0, {"Default", "Preview-Horizontal", "Preview-Vertical", "Customer"}, "pop"},
        {"composite page names", 5, 1, {"Rotated", "NonRotated", "Preview", "Customer"}, "o--"},
        {"composite page with group names", 5, 0, {"Default", "Horizontal", "Vertical"}, "p--"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The row's index goes into the name, giving v0.tgt to v5.tgt, so no case meets the file
        // of another.
        const QString file = MakeTemplate(QStringLiteral("v%1.tgt").arg(&c - cases), c.type, c.flags, c.names);
        const std::unique_ptr<CDesignTemplate> design = open(file, false);
        ASSERT_TRUE(design);
        for (int version = 0; version < 3; ++version) {
            SCOPED_TRACE(version);
            EXPECT_EQ(design->HasVersion(version), c.versions[version] != '-');
            // Only 'o' answers true here, so a version with just a plain image exists without
            // having orientation versions.
            EXPECT_EQ(design->HasOrientationVersions(version), c.versions[version] == 'o');
        }
        EXPECT_EQ(design->HasPreviewVersion(), c.versions[1] != '-');
        EXPECT_EQ(design->HasCustomerVersion(), c.versions[2] != '-');
        EXPECT_EQ(FakeImageStore::loads, 0) << "opening loads no image";
    }
}

TEST_F(DesignImages, ImagesAreLoadedOnDemandFreshOrCached)
{
    // The images are 7 wide and 5 high in unit 3; the width read back below shows that the content
    // came from this file.
    const QString file =
        MakeTemplate(QStringLiteral("lazy.tgt"), 0, 0, {"Default", "Preview", "Customer"}, SizeBytes(3, 7, 5));
    const std::unique_ptr<CDesignTemplate> readOnly = open(file, false);
    EXPECT_EQ(FakeImageStore::loads, 0);
    const ComPtr<IImageItems> cached = readOnly->GetImage(false);
    EXPECT_EQ(sizeOf(cached).width, 7.0);
    // GetImage(false) and version 0 share one cache entry: the same object comes back and the load
    // count stays at 1.
    EXPECT_EQ(readOnly->GetVersionImage(0, false), cached);
    EXPECT_EQ(FakeImageStore::loads, 1);
    // Passing true asks a read-only template for a new image each time. The two calls go round the
    // cache and raise the count from 1 to 3.
    const ComPtr<IImageItems> fresh1 = readOnly->GetImage(true), fresh2 = readOnly->GetImage(true);
    EXPECT_NE(fresh1, fresh2);
    EXPECT_NE(fresh1, cached);
    EXPECT_EQ(FakeImageStore::loads, 3);
    EXPECT_EQ(readOnly->StorageUses(), 0) << "the storage is held only while loading";
    // Variants the kind has no name for are empty; a missing name in the file raises.
    EXPECT_FALSE(readOnly->GetVersionImage(3, false));
    try {
        // Kind 0 does have a name for this variant, but the file holds only "Default" for version
        // 0. That is an error with E_INVALIDARG, unlike version 3 above, which simply gives
        // nothing.
        readOnly->GetHorizontalImage(0, false);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }

    // A writable template caches even fresh requests, loading an image of its own.
    FakeImageStore::offerShared = false;
    const std::unique_ptr<CDesignTemplate> writable = open(file, true);
    const ComPtr<IImageItems> a = writable->GetVersionImage(1, true);
    // The second request for a fresh image returns the first object, where a read-only template
    // would have loaded another.
    EXPECT_EQ(writable->GetVersionImage(1, true), a);
}

TEST_F(DesignImages, AFileWithoutImagesStorageFailsToLoad)
{
    // The file is built by hand with only "@Header" and "@Attributes", so reading it gets as far
    // as the images before it fails.
    const QString file =
        MakeByGsf(QStringLiteral("noimages.tgt"),
                  {{QStringLiteral("@Header"), PackedHeader(QStringLiteral("0100"), 4, 0, 1, {"a", "b"})},
                   {QStringLiteral("@Attributes"), QByteArray("\x00\x01", 2)}});
    // Opening reads the versions from "@Images", which is missing.
    try {
        OpenDesignTemplate(CDesignLocation(CString(file)), false, true);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        // The storage error comes through unchanged, which sets a missing "@Images" apart from a
        // single missing image, reported as E_INVALIDARG.
        EXPECT_EQ(e.GetResult(), STG_E_FILENOTFOUND);
    }
}

TEST_F(DesignImages, OrientationVersionsFromAPlainImage)
{
    // The shape decides which variant receives the content. Wider than high makes the horizontal
    // one the copy; everything else, the square included, goes to the vertical one. The other
    // variant is a blank page with the sides swapped.
    struct Case {
        const char *what;
        double width, height;
        bool horizontalIsCopy;
    } cases[] = {
        {"landscape 10 x 8", 10, 8, true},
        {"portrait 8 x 10", 8, 10, false},
        {"square", 9, 9, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file =
            MakeTemplate(QStringLiteral("o%1.tgt").arg(&c - cases), 4, 0, {"Default"}, SizeBytes(3, c.width, c.height));
        const std::unique_ptr<CDesignTemplate> design = open(file, true);
        // The split works on the image in memory and does not load it, so GetImage must come
        // first. The failed attempt must leave the template unmodified, as checked after the load.
        EXPECT_THROW(design->MakeOrientationVersions(0), _com_error) << "the plain image is not loaded";
        const ComPtr<IImageItems> plain = design->GetImage(false);
        EXPECT_FALSE(design->IsModified());
        design->MakeOrientationVersions(0);
        design->MakeOrientationVersions(2); // no such version: nothing
        EXPECT_TRUE(design->IsModified());
        EXPECT_TRUE(design->HasOrientationVersions());
        EXPECT_FALSE(design->HasVersion(2));
        const ComPtr<IImageItems> h = design->GetHorizontalImage(false), v = design->GetVerticalImage(false);
        // Naming the two by role lets the same checks serve all rows. For 10 x 8 the copy is the
        // horizontal image; for 8 x 10 and 9 x 9 it is the vertical one.
        const ComPtr<IImageItems> copy = c.horizontalIsCopy ? h : v, blank = c.horizontalIsCopy ? v : h;
        EXPECT_NE(copy, plain);
        EXPECT_EQ(sizeOf(copy).width, c.width);
        EXPECT_EQ(sizeOf(copy).height, c.height);
        // The blank takes the plain page's height as its width: 10 x 8 gives a blank of 8 x 10.
        EXPECT_EQ(sizeOf(blank).width, c.height);
        EXPECT_EQ(sizeOf(blank).height, c.width);
        // Starting at -1 shows that the zero below was written by GetCount and is not left over.
        LONG count = -1;
        ASSERT_EQ(blank->GetCount(&count), S_OK);
        EXPECT_EQ(count, 0);
        // The plain image is dropped by the split. If it stayed, version 0 would hold both forms,
        // and a plain image wins over a pair.
        EXPECT_FALSE(design->Versions().at(0).plain);

        // Keeping one variant makes a plain version of a copy of it.
        design->KeepVerticalVersion(0);
        EXPECT_FALSE(design->HasOrientationVersions());
        const ComPtr<IImageItems> kept = design->GetImage(false);
        EXPECT_NE(kept, v);
        // For the 10 x 8 row the vertical image is 8 wide, so the kept plain image is 8 wide too
        // and the original 10 x 8 content is gone.
        EXPECT_EQ(sizeOf(kept).width, sizeOf(v).width);
        EXPECT_FALSE(design->Versions().at(0).horizontal);
    }
}

TEST_F(DesignImages, PreviewAndCustomerCopyTheLoadedImages)
{
    const QString file = MakeTemplate(QStringLiteral("copy.tgt"), 0, 1, {"Horizontal", "Vertical"});
    const std::unique_ptr<CDesignTemplate> design = open(file, true);
    // Only the horizontal image is loaded, on purpose, to show what a copied version does with a
    // variant that is not in memory.
    const ComPtr<IImageItems> h = design->GetHorizontalImage(false);
    design->MakePreviewVersion();
    EXPECT_TRUE(design->HasPreviewVersion());
    // The version counts as a pair although only one of its images is held, so the answer does not
    // depend on both pointers being set.
    EXPECT_TRUE(design->HasOrientationVersions(1));
    // This refers into the template's own table, so it is read only before the preview version is
    // discarded below.
    const CDesignTemplate::VersionEntry &preview = design->Versions().at(1);
    ASSERT_TRUE(preview.horizontal);
    EXPECT_NE(preview.horizontal, h);
    EXPECT_FALSE(preview.vertical) << "the vertical image of version 0 was never loaded";
    design->MakeCustomerVersion();
    // Versions are independent of each other: dropping version 1 leaves the customer copy, version
    // 2, in place.
    design->DiscardPreviewVersion();
    EXPECT_FALSE(design->HasPreviewVersion());
    EXPECT_TRUE(design->HasCustomerVersion());
}

TEST_F(DesignImages, SavingWritesLoadedImagesAndRemovesStaleNames)
{
    // Versions 0 and 1 have both a plain name and a pair here. The plain one wins on opening,
    // which leaves the pairs as names that no version refers to.
    const QString file = MakeTemplate(
        QStringLiteral("stale.tgt"), 0, 0,
        {"Default", "Horizontal", "Vertical", "Preview", "Preview-Horizontal", "Preview-Vertical", "Customer"},
        SizeBytes(3, 6, 4));
    // The listing from before the first save is the reference for both saves below.
    const QStringList before = Listing(file);
    std::unique_ptr<CDesignTemplate> design = open(file, true);
    ASSERT_TRUE(design->Save(nullptr));
    // Nothing loaded: plain names stay byte for byte; the stale orientation names go.
    EXPECT_EQ(images(file), (QStringList{"Customer", "Default", "Preview"}));
    for (const QString &name : {QStringLiteral("Default"), QStringLiteral("Preview"), QStringLiteral("Customer")})
        EXPECT_EQ(Listing(file).filter("@Images/" + name + " "), before.filter("@Images/" + name + " "))
            << name.toStdString();

    design->DiscardPreviewVersion();
    // Loading comes before the split, which throws when the plain image is not in memory.
    design->GetImage(false);
    design->MakeOrientationVersions(0);
    ASSERT_TRUE(design->Save(nullptr));
    // Saving follows the version table: the discarded preview is removed, "Default" gives way to
    // the new pair, and the customer image stays though it was not loaded.
    EXPECT_EQ(images(file), (QStringList{"Customer", "Horizontal", "Vertical"}));
    EXPECT_EQ(Listing(file).filter("@Images/Customer "), before.filter("@Images/Customer "));
    // The template is let go before the file is read by the external decoder and opened again.
    design.reset();
    EXPECT_EQ(QString::fromUtf8(Python(kHeaderDecoder, {file})).split(u'\n')[1], "0100 0 1")
        << "the header says version 0 has variants";
    EXPECT_TRUE(open(file, false)->HasOrientationVersions());
}

TEST_F(DesignImages, SaveAsCopiesImagesNeverLoaded)
{
    // Version 0 is plain, version 1 a pair and version 2 plain, so the copy has to carry over both
    // forms under their own names.
    const QString file =
        MakeTemplate(QStringLiteral("old.tgt"), 0, 0, {"Default", "Preview-Horizontal", "Preview-Vertical", "Customer"},
                     SizeBytes(4, 254, 203.2));
    const QStringList before = Listing(file);
    std::unique_ptr<CDesignTemplate> design = open(file, true);
    design->GetVersionImage(2, false); // loaded: written by the store, the others copied
    const QString copy = path(QStringLiteral("new.tgt"));
    PickFile(copy);
    ASSERT_TRUE(design->SaveAs(nullptr));
    EXPECT_EQ(images(copy), (QStringList{"Customer", "Default", "Preview-Horizontal", "Preview-Vertical"}));
    // "Customer" was loaded and written anew, the other two were copied without loading, and all
    // three must list exactly as in the old file.
    for (const char *name : {"Default", "Preview-Horizontal", "Customer"})
        EXPECT_EQ(Listing(copy).filter(QString("@Images/") + name + " "),
                  before.filter(QString("@Images/") + name + " "))
            << name;
    EXPECT_EQ(Listing(file), before) << "the old file is untouched";
    // The template now belongs to the new file; a later Save would go there and not to the old
    // one.
    EXPECT_EQ(design->GetPath(), CString(copy));
    // The next image comes from the new file.
    std::unique_ptr<CDesignTemplate> reopened = open(copy, false);
    EXPECT_EQ(sizeOf(reopened->GetHorizontalImage(1, false)).width, 254.0);
}

TEST_F(DesignImages, StoreHelpers)
{
    const QString file = path(QStringLiteral("store.tgt"));
    const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
    // The new file has no image store yet. With false a missing store is an error, with true it is
    // created, so the order of these two calls matters.
    EXPECT_THROW(OpenImageStore(storage.get(), false), CMyException);
    const ComPtr<IPrintScript> store = OpenImageStore(storage.get(), true);
    ComPtr<IImage> image;
    ASSERT_EQ(CreateImagingObject(CLSID_ImageDocument, image), S_OK);
    StoreImage(store.get(), "One", image.get());
    // Storing under a name that is already taken must be accepted, because saving a template again
    // writes the same names.
    StoreImage(store.get(), "One", image.get());
    EXPECT_TRUE(StoreHoldsImage(store.get(), "One"));
    EXPECT_TRUE(LoadStoredImage(store.get(), "One", true));
    for (const char *name : {"", "Two"}) {
        try {
            // Asking for a name the store does not hold raises E_INVALIDARG instead of returning
            // an empty image. GetHorizontalImage reports a missing name with the same code.
            LoadStoredImage(store.get(), name, true);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
    EXPECT_THROW(StoreImage(store.get(), "", image.get()), CMyException);
    // Removing a name that is not there passes silently, so a caller can clear names without
    // asking first whether they exist.
    RemoveStoredImage(store.get(), "Two");
    RemoveStoredImage(store.get(), "");
    RemoveStoredImage(store.get(), "One");
    EXPECT_FALSE(StoreHoldsImage(store.get(), "One"));
}

} // namespace

namespace {

using namespace templatetest;

// The same template life with the image component's own store: images written, listed by olefile
// and read back with their content.
class ComponentStore : public ::testing::Test {
protected:
    // Registered once for the whole suite, before the first fixture object exists.
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    uitest::AppReady app;
    QTemporaryDir dir;
    uitest::ScriptedPrompter prompter;
};

TEST_F(ComponentStore, VersionImagesRoundTrip)
{
    RegisterImagingClasses();
    const QString file = dir.filePath("real.tgt"), copy = dir.filePath("copy.tgt");
    std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(0);
    {
        ComPtr<IImage> image;
        ASSERT_EQ(design->GetImage(false).query(image), S_OK);
        // Unit 4, 254 wide and 203.2 high. The values are checked again after both files are read
        // back.
        const PageSize size{4, 254, 203.2, 0};
        ASSERT_EQ(image->SetSize(&size), S_OK);
        // The property is a mark beyond the page size: it shows that the image's content survives,
        // not just its dimensions.
        const Variant note(CString("kept"));
        ASSERT_EQ(image->SetProperty(u"note", &note), S_OK);
    }
    // The customer version copies the image as it stands now, so size and note have to be set
    // before this call. Reading version 2 back relies on it.
    design->MakeCustomerVersion();
    // A new template has no path yet, so Save asks for one through a dialog, and this handler
    // answers with the first file.
    prompter.onDialog = [&](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(file);
        d.accept();
        return d.result();
    };
    ASSERT_TRUE(design->Save(nullptr));
    const QStringList elements = storagetest::OlefileListing(file);
    // The leading "f" and the closing space tie the match to these two complete names, and the
    // count of 2 shows that both versions reached the file.
    EXPECT_EQ(elements.filter(QRegularExpression("^f @Images/(Default|Customer) ")).size(), 2)
        << elements.join('\n').toStdString();

    // Read back, and copied unloaded into another file.
    std::unique_ptr<CDesignTemplate> opened = OpenDesignTemplate(CDesignLocation(CString(file)), true, true);
    ASSERT_TRUE(opened->HasCustomerVersion());
    // The handler is replaced before SaveAs, or the dialog would again be given the name of the
    // file being copied.
    prompter.onDialog = [&](QDialog &d) {
        static_cast<QFileDialog &>(d).selectFile(copy);
        d.accept();
        return d.result();
    };
    ASSERT_TRUE(opened->SaveAs(nullptr));
    for (const QString &name : {file, copy}) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<CDesignTemplate> reread = OpenDesignTemplate(CDesignLocation(CString(name)), false, true);
        // Version 1 is left out, as no preview was made. Version 0 comes from the edited image and
        // version 2 from its copy, and both must carry the same size and note.
        for (int version : {0, 2}) {
            ComPtr<IImage> image;
            ASSERT_EQ(reread->GetVersionImage(version, true).query(image), S_OK);
            PageSize size;
            ASSERT_EQ(image->GetSize(&size), S_OK);
            EXPECT_EQ(size.units, 4);
            EXPECT_DOUBLE_EQ(size.height, 203.2);
            Variant note;
            ASSERT_EQ(image->GetProperty(u"note", &note), S_OK);
            // The type is asserted before bstrVal is read, since that member is only valid in a
            // variant that holds a string.
            ASSERT_EQ(note.vt, VT_BSTR);
            EXPECT_EQ(CString(note.bstrVal), CString("kept"));
        }
    }
}

} // namespace
