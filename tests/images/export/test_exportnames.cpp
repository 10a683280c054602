// The names of exported files: the settings' rule as a table over images kept as files and stored
// inside the job, and the names of one run made unique.
#include "images/export/exportnames.h"

#include "exporttest.h"

namespace {

using namespace exporttest;

class ExportNames : public ExportTest {};

TEST_F(ExportNames, TheRuleAsATable)
{
    // Image 27 is stored inside the job; image 28 is kept as the file photo.2.png.
    for (int i = 0; i < 26; ++i)
        storedImage(Solid(4, 4, qRgb(10, 10, 10)));
    const CString stored = storedImage(Solid(4, 4, qRgb(10, 10, 10)));
    const CString kept = fileImage("photo.2.png", Solid(4, 4, qRgb(10, 10, 10)));
    // The expected names below contain these numbers, so the test stops here if they are
    // different.
    ASSERT_EQ(document->GetImageNumber(stored), 27);
    ASSERT_EQ(document->GetImageNumber(kept), 28);

    struct Case {
        int choice;
        const char16_t *prefix;
        const char16_t *suffix;
        const char16_t *extension;
        int width;
        const char16_t *templateText;
        bool referenced;
        const char *name;
    };
    // Choice 0 writes the image number, choice 1 the file's name without its last extension, or
    // the number in brackets for a stored image, and choice 2 the given text. The width only pads:
    // 27 becomes 0027 at 4 and stays 27 at 1 or 0. Each character not allowed in a name becomes
    // one underscore, so the seven in the eighth row give seven. Percent signs pass through
    // unchanged.
    const Case cases[] = {
        {0, u"img_", u"", u"jpg", 4, u"", false, "img_0027.jpg"},
        {1, u"img_", u"", u"jpg", 4, u"", false, "img_[27].jpg"},
        {0, u"img_", u"", u"", 4, u"", false, "img_0027"},
        {0, u"", u"", u"", 9, u"", false, "000000027"},
        {0, u"", u"", u"tif", 1, u"", false, "27.tif"},
        {0, u"", u"", u"tif", 0, u"", false, "27.tif"},
        {2, u"", u"", u"", 1, u"a/b:c", false, "a_b_c"},
        {2, u"x", u"y", u"png", 1, u"<?*|>\"\\", false, "x_______y.png"},
        {0, u"50%_", u"_%d%s", u"j%g", 2, u"", false, "50%_27_%d%s.j%g"},
        {1, u"pre_", u"_post", u"jpg", 4, u"", true, "pre_photo.2_post.jpg"},
        {2, u"", u"", u"", 1, u"@imagefilename", true, "photo.2.png"},
    };
    // A reference to the shared settings, so each row changes them in place and must set every
    // field it depends on.
    ImagesExportSettings &s = ImagesExportSettings::Get();
    for (const Case &c : cases) {
        s.SetFileNameChoice(ImagesExportSettings::ImageType, c.choice);
        s.SetFilenamePre(ImagesExportSettings::ImageType, c.prefix);
        s.SetFilenamePost(ImagesExportSettings::ImageType, c.suffix);
        s.SetFilenameText(ImagesExportSettings::ImageType, c.templateText);
        s.FilenameExt = c.extension;
        s.FilenameWidth = c.width;
        EXPECT_EQ(ExportFileName(*document, s, c.referenced ? kept : stored).toUtf8(), c.name) << c.name;
    }
}

TEST_F(ExportNames, AWidthOfNineAndFive)
{
    for (int i = 0; i < 4; ++i)
        storedImage(Solid(4, 4, qRgb(10, 10, 10)));
    const CString fifth = storedImage(Solid(4, 4, qRgb(10, 10, 10)));
    ImagesExportSettings &s = ImagesExportSettings::Get();
    // Only the width is set; the rest are the defaults the fixture put in place.
    s.FilenameWidth = 9;
    EXPECT_EQ(ExportNamePart(*document, s, fifth).toUtf8(), "000000005");
}

TEST(ExportRunNames, ATakenNameGetsANumberBeforeItsExtension)
{
    ExportRunNames names;
    // Unique only proposes a name and does not take it. A name counts as taken once Add is called,
    // which is why each step adds the name before asking again.
    EXPECT_EQ(names.Unique(u"img", u"jpg").toUtf8(), "img.jpg");
    names.Add(u"img.jpg");
    EXPECT_EQ(names.Unique(u"img", u"jpg").toUtf8(), "img_2.jpg");
    names.Add(u"img_2.jpg");
    EXPECT_EQ(names.Unique(u"img", u"jpg").toUtf8(), "img_3.jpg");
    // Names differing in case are different files here.
    EXPECT_EQ(names.Unique(u"IMG", u"jpg").toUtf8(), "IMG.jpg");
    // Without an extension, and whole file names (the copies of originals).
    names.Add(u"raw");
    EXPECT_EQ(names.Unique(u"raw", u"").toUtf8(), "raw_2");
    names.Add(u"a.b.cr2");
    // The number goes before the last dot only. A dot at the very start does not begin an
    // extension, so .hidden gets its number at the end.
    EXPECT_EQ(names.Unique(CString(u"a.b.cr2")).toUtf8(), "a.b_2.cr2");
    names.Add(u".hidden");
    EXPECT_EQ(names.Unique(CString(u".hidden")).toUtf8(), ".hidden_2");
}

} // namespace
