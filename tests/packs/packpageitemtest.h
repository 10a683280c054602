#pragma once
// What the tests of the pack pages of subjects, families, folders and images share: a job file in a
// temporary folder with a folder, subjects, a family and solid-colour pictures made by ImageMagick,
// queue entries added through the document, and pack layouts and plates built in code as template
// files in a temporary template folder that the job's own template sets read; a page drawn into a
// bitmap and its pixels read by PIL.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "packs/packpages/packpageitem.h"
#include "platform/com/comclasses.h"
#include "render/devices/renderbitmap.h"
#include "templates/designfile.h"
#include "templates/designs.h"
#include "templates/designtemplate.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/packs/packstest.h"
#include "tests/templates/designshost.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace packpagetest {

using designshost::As;
using designshost::DesignsHost;
using designshost::Make;
using hvzImage::THvzFrame;

constexpr int kLayoutTemplate = 0;
constexpr int kPlateTemplate = 1;
using packstest::kInches;

// One item of a template: a plain hole with its properties, a labeled hole (label set) or a page
// area (kind set, the label is its name).
struct HoleRecipe {
    THvzFrame frame{2, 0.5, 0.5, 0.5, 0.5, 0};
    std::vector<std::pair<const char16_t *, Variant>> properties;
    CString label;
    int pageKind = 0;
    LONG fillMode = 0; // how the item shows its content: 1 fit, 2 fill
};

inline Variant Short(int16_t value)
{
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

inline QByteArray RunProgram(const QString &program, const QStringList &arguments, bool errors = false)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return errors ? process.readAllStandardError() : process.readAllStandardOutput();
}

// The RGB text ("255 0 0") of each pixel PIL reads at the points of the PNG file.
inline std::vector<std::string> Probe(const QString &png, const std::vector<std::pair<int, int>> &points)
{
    QStringList arguments{
        "-c",
        "import sys\nfrom PIL import Image\nimage = Image.open(sys.argv[1]).convert('RGB')\n"
        "for p in sys.argv[2:]:\n    x, y = map(int, p.split(','))\n    print('%d %d %d' % image.getpixel((x, y)))",
        png};
    for (const auto &[x, y] : points)
        arguments << QString("%1,%2").arg(x).arg(y);
    std::vector<std::string> pixels;
    for (const QByteArray &line : RunProgram("/usr/bin/python3", arguments).trimmed().split('\n'))
        pixels.push_back(line.toStdString());
    return pixels;
}

class PackPageTest : public subjectstest::SubjectsTest {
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

    // Writes `<key>.tgt` of the type with one picture of the size (oriented: landscape and portrait
    // pictures, the second of the size turned).
    void MakeTemplate(const char *key, int type, const PageSize &size, const std::vector<HoleRecipe> &holes,
                      bool oriented = false, const CCutMarks &marks = CCutMarks())
    {
        const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
        std::vector<std::pair<ComPtr<IImageItems>, PageSize>> pictures;
        if (oriented) {
            design->MakeOrientationVersions(0);
            pictures = {{design->GetHorizontalImage(0, false), size},
                        {design->GetVerticalImage(0, false), PageSize{size.units, size.height, size.width, 0}}};
        } else {
            pictures = {{design->GetImage(false), size}};
        }
        for (const auto &[items, pictureSize] : pictures) {
            EXPECT_EQ(As<IImage>(items)->SetSize(&pictureSize), S_OK);
            for (size_t i = 0; i < holes.size(); ++i)
                addHole(items, holes[i], i);
        }
        if (!marks.IsEmpty())
            design->SetCutMarks(marks);
        ComPtr<IStorage> storage =
            CreateDesignFile(CDesignLocation(CString(templates.filePath(QString(key) + ".tgt"))));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
    }

    // A job image at the number: a solid picture of the colour (an ImageMagick name), 30 x 40
    // pixels (40 x 30 when wide).
    CString Picture(int number, const char *colour, bool wide = false)
    {
        const QString file = dir.filePath(QString("%1-%2.png").arg(colour).arg(number));
        EXPECT_EQ(
            QProcess::execute("convert", {"-size", wide ? "40x30" : "30x40", QString("xc:") + colour, "PNG24:" + file}),
            0);
        const auto bitmap = Make<IBitmap>(CLSID_Bitmap);
        EXPECT_EQ(bitmap->LoadFile(file.toStdU16String().c_str(), 24), S_OK);
        const CString id = document->GetImplementation()->StoreImageAt(-2, number, ImageSource(bitmap.get()), 0, {});
        colours[id] = colour;
        return id;
    }

    // A queue entry of the object on the layout (and plate) in the job's first queue; its key.
    CString Entry(const CObjectID &object, const char *layout, const char *plate = "", const char *pose = "",
                  const CString &image = CString(), const std::map<CString, CString, NoCaseLess> &texts = {})
    {
        CQueueEntry entry;
        entry.queueKey = document->GetQueueKeys().value(0);
        entry.kind = CQueueEntry::KindByObject;
        entry.object = object;
        entry.layout = CString(layout);
        entry.item = CString(plate);
        entry.pose = CString(pose);
        entry.image = image;
        entry.texts = texts;
        entry.copies = 1;
        return document->AddQueueEntry(entry);
    }

    // The page's picture of the mode drawn into a `width` x `height` PNG; its path.
    QString Draw(CPage &page, INT32 mode, int width, int height, const char *name = "drawn")
    {
        const ComPtr<IImage> picture = page.GetComposition(mode);
        EXPECT_TRUE(picture);
        if (!picture)
            return QString();
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), picture.get(), width, height);
        const QString file = dir.filePath(QString(name) + ".png");
        EXPECT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        return file;
    }

    QTemporaryDir templates;
    DesignsHost designsHost{templates.path()};
    // Image id -> the colour of its picture.
    std::map<CString, std::string> colours;

private:
    static void addHole(const ComPtr<IImageItems> &items, const HoleRecipe &hole, size_t index)
    {
        const CLSID &clsid = hole.pageKind          ? CLSID_PageAreaItem
                             : hole.label.IsEmpty() ? CLSID_HoleItem
                                                    : CLSID_LabeledImageItem;
        const auto item = Make<IImage>(clsid);
        for (const auto &[name, value] : hole.properties)
            EXPECT_EQ(item->SetProperty(name, &value), S_OK);
        if (hole.fillMode) {
            EXPECT_EQ(item->SetFillMode(hole.fillMode), S_OK);
        }
        if (hole.pageKind) {
            const Variant kind(int32_t(hole.pageKind)), name(hole.label);
            EXPECT_EQ(item->SetProperty(u"kind", &kind), S_OK);
            EXPECT_EQ(item->SetProperty(u"name", &name), S_OK);
        } else if (!hole.label.IsEmpty()) {
            EXPECT_EQ(As<ILabeledImageItem>(item)->SetLabelText(hole.label.GetString()), S_OK);
        }
        const CString name = CString(u"hole") + CString(QString::number(qulonglong(index)));
        EXPECT_EQ(items->Add(Variant(name), name.GetString(), &hole.frame, nullptr, item.get()), S_OK);
    }

    FolderList m_savedFolders[2];
};

} // namespace packpagetest
