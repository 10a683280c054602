// The picture's info source over a real job file: number, tag, corrections, group-page names and
// its name, its qualifiers and its detail chain through its folder and the job.
#include "render/infosources/imageinfosource.h"

#include "imaging/include/hvz/imaging.h"
#include "render/infosources/iteminfosource.h"
#include "tests/render/infosources/infosourcetest.h"

#include <QImage>

namespace {

using namespace infosourcetest;

using ImageInfoSource = InfoSourceTest;

// The store's flag that keeps a picture as its file.
constexpr UINT32 kKeepAsFile = 1;

TEST_F(ImageInfoSource, NumberNameAndChain)
{
    const CString top = folder("Top", CString(), {{"imageno", Variant(CString("top"))}});
    const CString home = folder("Home", top, {{"Room", Variant(CString("R1"))}});
    const CString id = picture(12, home,
                               {{"First", Variant(CString("Ann"))},
                                {"Last", Variant(CString("Bell"))},
                                {"folder", Variant(CString("own folder"))}});
    job({{"x", Variant(CString("job x"))}});
    CImageInfoSource source(document.get(), id);
    // A picture on no group page answers "folder" from its details.
    EXPECT_EQ(expand(source, "@no|@ImageNo|@name|@folder|@room|@x"), "12|12|Ann Bell|own folder|R1|job x");
    // "folder" asks only the folder's details; "file" is not a qualifier of pictures.
    EXPECT_EQ(expand(source, "@folder:room|@folder:imageno|@file:x"), "R1||");
}

TEST_F(ImageInfoSource, TagAndFileNamesOfAPictureFile)
{
    RegisterImagingClasses();
    QImage photo(8, 6, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString file = dir.filePath(QStringLiteral("Portrait 7.png"));
    ASSERT_TRUE(photo.save(file, "PNG"));
    struct Case {
        const char *what;
        UINT32 flags;
        const char *fileName;
    };
    // A picture kept as its file shows the file name with its extension; a stored one its title.
    const Case cases[] = {{"stored in the job", 0, "Portrait 7"}, {"kept as its file", kKeepAsFile, "Portrait 7.png"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImageSource source;
        source.imageFile = CString(file);
        const CString id = document->StoreImageAt(-2, 3, source, c.flags, {});
        const std::string path = u8(document->GetImageFile(id));
        CImageInfoSource picture(document.get(), id);
        EXPECT_EQ(expand(picture, "@tag|@imagetag|@filename|@ImageFileName|@pathfilename|@imagepathfilename"),
                  std::string("Portrait 7|Portrait 7|") + c.fileName + "|" + c.fileName + "|" + path + "|" + path);
        const CString ann = subject("Ann", "Bell");
        document->MatchImageToItem(3, ann);
        CItemInfoSource owner(document.get(), ann);
        EXPECT_EQ(expand(owner, "@imagetag|@imagefilename|@imagepathfilename"),
                  std::string("Portrait 7|") + c.fileName + "|" + path);
        document->DeleteImage(id);
    }
}

TEST_F(ImageInfoSource, CorrectionsInTheOrderICRGBS)
{
    struct Case {
        const char *what;
        ColourCorrection correction;
        const char *expected;
    };
    ColourCorrection mixed;
    mixed.Intensity = 5;
    mixed.Red = -3;
    mixed.Blue = 2;
    const Case cases[] = {
        {"mixed", mixed, "I+5/C0/R-3/G0/B+2/S0"},
        {"all zero", ColourCorrection(), "I0/C0/R0/G0/B0/S0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString id = picture(1);
        document->SetImageColourCorrection(id, c.correction);
        CImageInfoSource source(document.get(), id);
        EXPECT_EQ(expand(source, "@corrections|@imagecorrections"), std::string(c.expected) + "|" + c.expected);
        document->DeleteImage(id);
    }
}

TEST_F(ImageInfoSource, AMissingPictureAnswersOnlyFromTheJob)
{
    job({{"x", Variant(CString("job x"))}});
    CImageInfoSource source(document.get(), CString("404"));
    EXPECT_EQ(expand(source, "@x|@Shared|@jobname"), "job x||" + u8(document->GetJobName()));
    CImageInfoSource noDocument(nullptr, CString("1"));
    EXPECT_EQ(ask(noDocument, "x"), "(not found)");
}

} // namespace
