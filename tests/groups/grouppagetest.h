#pragma once
// What the group page tests share: a job file in a temporary folder with folders, subjects and a
// photograph made through the document, groups stored in it, and group designs built through the
// image component and saved as template files in a temporary template folder.
#include "document/document.h"
#include "groups/page/grouppage.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/names.h"
#include "platform/com/comclasses.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/templates/designshost.h"
#include "tests/render/devicetesting.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace grouppagetest {

// Runs a program to its end; answers its standard output (its standard error with `errors`).
inline QString RunTool(const QString &program, const QStringList &arguments, bool errors = false)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(errors ? process.readAllStandardError() : process.readAllStandardOutput());
}

// ImageMagick's normalised RMSE of two pictures of one size (the difference picture written to
// `difference`); fails the test when compare prints none.
inline double CompareRmse(const QString &a, const QString &b, const QString &difference)
{
    // "compare" prints the absolute and, in brackets, the normalised error.
    const QString rmse = RunTool("compare", {"-metric", "RMSE", a, b, difference}, true);
    bool read = false;
    const double normalised = rmse.section('(', 1).section(')', 0, 0).toDouble(&read);
    EXPECT_TRUE(read) << rmse.toStdString();
    return normalised;
}

using hvzImage::THvzFrame;
using subjectstest::u8;

// Template type code of group designs.
constexpr int kGroupTemplate = 4;

using designshost::As;
using designshost::DesignsHost;
using designshost::Make;

// Adds the design's items to each of its pictures.
using DesignItems = std::function<void(IImageItems *items)>;

class GroupPageTest : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        RegisterImagingClasses();
        for (int i = 0; i < 2; ++i) {
            m_savedFolders[i] = TemplateFilePaths[i];
            TemplateFilePaths[i].clear();
        }
        SubjectsTest::SetUp();
        document->SetItemDetailFields(
            document->GetItemDetailFields()->With(subjectstest::Field("Full", DetailText, SpecialWholeName)));
        room = folder("Room 1");
    }
    void TearDown() override
    {
        document.reset();
        for (int i = 0; i < 2; ++i)
            TemplateFilePaths[i] = m_savedFolders[i];
    }

    // Writes `<key>.tgt` in the template folder: landscape and portrait pictures of the sizes (the
    // second flipped from the first when not given), each with the items.
    void MakeDesign(const char *key, const PageSize &landscape, const DesignItems &items,
                    const CCutMarks &marks = CCutMarks())
    {
        const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(kGroupTemplate);
        design->MakeOrientationVersions(0);
        const PageSize portrait{landscape.units, landscape.height, landscape.width, 0};
        const std::pair<ComPtr<IImageItems>, PageSize> pictures[] = {{design->GetHorizontalImage(0, false), landscape},
                                                                     {design->GetVerticalImage(0, false), portrait}};
        for (const auto &[picture, size] : pictures) {
            EXPECT_EQ(As<IImage>(picture)->SetSize(&size), S_OK);
            if (items)
                items(picture.get());
        }
        if (!marks.IsEmpty())
            design->SetCutMarks(marks);
        ComPtr<IStorage> storage =
            CreateDesignFile(CDesignLocation(CString(templates.filePath(QString(key) + ".tgt"))));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
    }

    static void Add(IImageItems *items, const char16_t *name, const THvzFrame &frame, const ComPtr<IUnknown> &item)
    {
        EXPECT_EQ(items->Add(Variant(name), name, &frame, nullptr, As<IImage>(item).get()), S_OK);
    }

    // A group of the folder with the base version's design, the further versions, the images and rows.
    CString group(const CString &folderId, const char *description, const CGroupVersions &versions,
                  const std::vector<CString> &imageIds = {}, const CGroupNames &rows = CGroupNames())
    {
        CGroupImages images;
        for (const CString &id : imageIds)
            images.Insert(images.GetCount(), {id, CString(), CString()});
        const CString key =
            document->CreateGroupPage(folderId, {CString(description), CString()}, versions, CGroupCopies(), images);
        document->SetGroupPageRow(key, rows);
        return key;
    }
    static CGroupVersions base(const char *layout, const char *format = "")
    {
        CGroupVersions versions;
        versions.base.PageLayout = CString(layout);
        versions.base.NameFormat = CString(format);
        return versions;
    }
    static CGroupNames::POSITION typed(const char *text)
    {
        CGroupNames::POSITION place;
        place.Type = CGroupNames::POSITION::TypeText;
        place.Text = CString(text);
        return place;
    }
    static CGroupNames::POSITION person(const CString &subject, const char *prefix = "", const char *suffix = "")
    {
        CGroupNames::POSITION place;
        place.Type = CGroupNames::POSITION::TypeSubject;
        place.SubjectKey = subject;
        place.Prefix = CString(prefix);
        place.Suffix = CString(suffix);
        return place;
    }
    static CGroupNames rows(const std::vector<std::pair<const char *, std::vector<CGroupNames::POSITION>>> &list)
    {
        CGroupNames names;
        names.Clear();
        for (const auto &[caption, places] : list) {
            const UINT row = names.AddRow(CString(caption), 0);
            for (const auto &place : places)
                names.AddPosition(row, place);
        }
        return names;
    }

    // A photograph of four coloured quadrants over a gradient, kept as `name`.png for references.
    CString photograph(int width, int height, const char *name = "photo")
    {
        QImage pixels(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int shade = 64 + 128 * (x + y) / (width + height);
                const bool right = x >= width / 2, bottom = y >= height / 2;
                pixels.setPixel(x, y, qRgb(right ? 230 : shade, bottom ? 220 : shade, right == bottom ? 200 : 40));
            }
        const QString path = dir.filePath(QString(name) + ".png");
        return document->InsertImage(-2, -1, ImageSource(devicetest::LoadPicture(pixels, path).get()));
    }

    std::unique_ptr<CGroupPage> page(const CString &key, LONG version = 0, const CString &options = CString())
    {
        return std::make_unique<CGroupPage>(document.get(), std::make_pair(key, version), options);
    }

    CString room;
    QTemporaryDir templates;
    DesignsHost designsHost{templates.path()};

private:
    FolderList m_savedFolders[2];
};

} // namespace grouppagetest
