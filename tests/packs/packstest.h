#pragma once
// What the pack tests share: pack layouts and plates built in code as template files in a temporary
// folder and read by a template holder over that folder, each picture marked with a "which"
// property naming its variant and orientation, and solid-colour pictures made by ImageMagick.
#include "controls/options/options.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"
#include "tests/templates/designshost.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace packstest {

using hvzImage::THvzFrame;

constexpr int kInches = 3;
constexpr int kMillimetres = 4;

using designshost::As;
using designshost::Make;

inline CString TextProperty(const ComPtr<IImage> &item, const char16_t *name)
{
    Variant value;
    EXPECT_EQ(item->GetProperty(name, &value), S_OK);
    return value.vt == VT_BSTR ? CString(value.bstrVal) : CString();
}

// A hole of a template: its frame relative to the page, its "fill" (none when absent) and whether it
// is a labeled image item (which keeps its own content) rather than a plain hole.
struct PackHoleRecipe {
    THvzFrame frame{2, 0.5, 0.5, 0.5, 0.5, 0};
    std::optional<int16_t> fill;
    bool labeled = false;
    const char16_t *poses = nullptr; // the hole's "poses" list; none when null
};

struct TemplateRecipe {
    int type = 0; // 0 pack layout, 1 pack plate
    PageSize size{kInches, 10, 8, 0};
    std::vector<PackHoleRecipe> holes;
    bool oriented = false;
    bool preview = false;
    bool customer = false;
    CCutMarks cutMarks;
};

class PacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterImagingClasses();
        for (int i = 0; i < 2; ++i) {
            savedFolders[i] = TemplateFilePaths[i];
            TemplateFilePaths[i].clear();
        }
        // Changes the tests make in the folder need no refresh.
        designs = std::make_unique<CDesigns>([](uintptr_t) {});
        designs->MakeWatcher();
    }
    void TearDown() override
    {
        designs.reset();
        for (int i = 0; i < 2; ++i)
            TemplateFilePaths[i] = savedFolders[i];
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes `<key>.tgt`. Each picture gets "which": "main", "preview" or "customer", with "-h" or
    // "-v" for the horizontal and vertical pictures of an oriented template.
    void MakeTemplate(const QString &key, const TemplateRecipe &recipe)
    {
        const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(recipe.type);
        const ComPtr<IImageItems> items = design->GetImage(false);
        EXPECT_EQ(As<IImage>(items)->SetSize(&recipe.size), S_OK);
        for (size_t i = 0; i < recipe.holes.size(); ++i) {
            const PackHoleRecipe &hole = recipe.holes[i];
            const auto item = Make<IImage>(hole.labeled ? CLSID_LabeledImageItem : CLSID_HoleItem);
            if (hole.fill) {
                Variant fill;
                fill.vt = VT_I2;
                fill.iVal = *hole.fill;
                EXPECT_EQ(item->SetProperty(u"fill", &fill), S_OK);
            }
            if (hole.poses) {
                const Variant poses{CString(hole.poses)};
                EXPECT_EQ(item->SetProperty(u"poses", &poses), S_OK);
            }
            const CString name = CString(u"hole") + CString(QString::number(i));
            EXPECT_EQ(items->Add(Variant(name), name.GetString(), &hole.frame, nullptr, item.get()), S_OK);
        }
        if (!recipe.cutMarks.IsEmpty())
            design->SetCutMarks(recipe.cutMarks);
        if (recipe.oriented)
            design->MakeOrientationVersions(0);
        if (recipe.preview)
            design->MakePreviewVersion();
        if (recipe.customer)
            design->MakeCustomerVersion();
        const char16_t *names[] = {u"main", u"preview", u"customer"};
        for (int version = 0; version < 3; ++version) {
            if (!design->HasVersion(version))
                continue;
            const CString base(names[version]);
            if (recipe.oriented) {
                mark(design->GetHorizontalImage(version, false), base + u"-h");
                mark(design->GetVerticalImage(version, false), base + u"-v");
            } else {
                mark(design->GetVersionImage(version, false), base);
            }
        }
        ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path(key + ".tgt"))));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
    }

    // The catalogue of the holder, which reads the folder on first use.
    CPacks &Packs()
    {
        if (!loaded) {
            designs->SetSourceFolder(CString(dir.path()));
            loaded = true;
        }
        return designs->GetPacks();
    }

    // A solid picture of the colour (an ImageMagick colour name) in an image holder.
    ComPtr<IImage> SolidPicture(const QString &colour)
    {
        const QString file = path(colour + ".png");
        EXPECT_EQ(QProcess::execute("convert", {"-size", "8x8", "xc:" + colour, "PNG24:" + file}), 0);
        const auto bitmap = Make<IBitmap>(CLSID_Bitmap);
        EXPECT_EQ(bitmap->LoadFile(file.toStdU16String().c_str(), 24), S_OK);
        const auto holder = Make<IImageHolder>(CLSID_ImageHolder);
        EXPECT_EQ(holder->SetPicture(bitmap.get()), S_OK);
        return As<IImage>(holder);
    }

    QTemporaryDir dir;
    std::unique_ptr<CDesigns> designs;
    bool loaded = false;

private:
    static void mark(const ComPtr<IImageItems> &picture, const CString &which)
    {
        ASSERT_TRUE(picture);
        const Variant value(which);
        EXPECT_EQ(As<IImage>(picture)->SetProperty(u"which", &value), S_OK);
    }

    FolderList savedFolders[2];
};

} // namespace packstest
