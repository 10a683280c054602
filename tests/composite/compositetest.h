#pragma once
// What the composite page tests share: a job file in a temporary folder with subjects, folders,
// labels, poses, view sets and picture-less images made through the document, composites stored
// in it, and composite designs built in code as template files in a temporary template folder that
// the job's template sets read.
#include "controls/options/options.h"
#include "composite/compositepage.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/templates/designshost.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace compositetest {

using hvzImage::THvzFrame;
using subjectstest::u8;

// Template type codes of the composite page, block and board designs.
constexpr int kPageTemplate = 5;
constexpr int kBlockTemplate = 6;

using designshost::As;
using designshost::DesignsHost;
using designshost::Make;

// The image's identity (the MD5 its holder or design carries) as hex.
inline QByteArray identityHex(const ComPtr<IImage> &image)
{
    BYTE id[kImageIdentityBytes];
    EXPECT_EQ(image->GetIdentity(id), S_OK);
    return QByteArray(reinterpret_cast<const char *>(id), kImageIdentityBytes).toHex();
}

// One item of a design: a hole unless told otherwise (a labelled hole, or an object of the class),
// with its frame, optional clip and the text properties it carries.
struct ItemRecipe {
    THvzFrame frame{2, 0.5, 0.5, 0.5, 0.5, 0};
    std::optional<THvzFrame> clip;
    std::vector<std::pair<const char16_t *, CString>> properties;
    bool labeled = false;
    const CLSID *clsid = nullptr;
};

struct DesignRecipe {
    int type = kPageTemplate;
    PageSize size{4, 200, 100, 0};
    std::vector<ItemRecipe> items;
    bool oriented = false;
    CCutMarks cutMarks;
};

class CompositeTest : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        RegisterImagingClasses();
        for (int i = 0; i < 2; ++i) {
            m_savedFolders[i] = TemplateFilePaths[i];
            TemplateFilePaths[i].clear();
        }
        SubjectsTest::SetUp();
    }
    void TearDown() override
    {
        // The job gives its template sets back to this fixture's host.
        document.reset();
        for (int i = 0; i < 2; ++i)
            TemplateFilePaths[i] = m_savedFolders[i];
    }

    // Writes the design as `<key>.tgt` in the template folder; `more` adds items made in code to each
    // of its pictures.
    void MakeDesign(const char *key, const DesignRecipe &recipe,
                    const std::function<void(const ComPtr<IImageItems> &)> &more = {})
    {
        const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(recipe.type);
        if (recipe.oriented)
            design->MakeOrientationVersions(0);
        const std::vector<ComPtr<IImageItems>> pictures =
            recipe.oriented ? std::vector<ComPtr<IImageItems>>{design->GetHorizontalImage(0, false),
                                                               design->GetVerticalImage(0, false)}
                            : std::vector<ComPtr<IImageItems>>{design->GetImage(false)};
        for (const ComPtr<IImageItems> &items : pictures) {
            EXPECT_EQ(As<IImage>(items)->SetSize(&recipe.size), S_OK);
            for (size_t i = 0; i < recipe.items.size(); ++i)
                addItem(items, recipe.items[i], i);
            if (more)
                more(items);
        }
        if (!recipe.cutMarks.IsEmpty())
            design->SetCutMarks(recipe.cutMarks);
        ComPtr<IStorage> storage =
            CreateDesignFile(CDesignLocation(CString(templates.filePath(QString(key) + ".tgt"))));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
    }

    // A composite of the objects with the versions; answers its key.
    CString composite(const char *name, const CItemsSet &objects, const CCompositeVersions &versions)
    {
        return document->CreateCompositePage({CString(name), CString()}, objects, versions);
    }
    // A composite of the folder's subjects with one base version.
    CString composite(const char *name, const CString &folderId, const CCompositeVersion &version = {})
    {
        CItemsSet objects;
        objects.includedFolders.push_back(folderId);
        CCompositeVersions versions;
        versions.First = version;
        return composite(name, objects, versions);
    }

    // A picture-less image at the number matched to the subject, with the pose when given.
    CString matchedImage(int number, const CString &subject, const char *pose = nullptr)
    {
        const CString id = image(number);
        document->MatchImageToItem(number, subject);
        if (pose)
            document->SetImagePose(id, CString(pose));
        return id;
    }

    std::unique_ptr<CCompositePage> page(const CString &key, const CString &version = CString(),
                                         const CString &options = CString())
    {
        return std::make_unique<CCompositePage>(document.get(), std::make_pair(key, version), options);
    }

    QTemporaryDir templates;
    DesignsHost designsHost{templates.path()};

private:
    static void addItem(const ComPtr<IImageItems> &items, const ItemRecipe &recipe, size_t index)
    {
        const auto item = Make<IImage>(recipe.clsid     ? *recipe.clsid
                                       : recipe.labeled ? CLSID_LabeledImageItem
                                                        : CLSID_HoleItem);
        for (const auto &[name, text] : recipe.properties) {
            const Variant value(text);
            EXPECT_EQ(item->SetProperty(name, &value), S_OK);
        }
        const CString name = CString(u"item") + CString(QString::number(index));
        hvzImage::THvzRegion clip;
        if (recipe.clip) {
            clip.kind = 1;
            clip.frame = *recipe.clip;
        }
        EXPECT_EQ(items->Add(Variant(name), name.GetString(), &recipe.frame, recipe.clip ? &clip : nullptr, item.get()),
                  S_OK);
    }

    FolderList m_savedFolders[2];
};

// A page whose layout pass the test stands in for.
class LaidOutPage : public CCompositePage {
public:
    using CCompositePage::CCompositePage;
    using CCompositePage::FinishLayout;
};

} // namespace compositetest
