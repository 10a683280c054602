// The collage's info source over a real job file: the joined picture fields with empty slots, the
// shared folder, values all pictures share and the fall-through when they differ.
#include "render/infosources/collageinfosource.h"

#include "tests/render/infosources/infosourcetest.h"

namespace {

using namespace infosourcetest;

using CollageInfoSource = InfoSourceTest;

// An empty id stands for a slot without a picture. It must add neither a number nor a separator,
// so both sources give "12, 13".
TEST_F(CollageInfoSource, JoinsNumbersSkippingEmptySlots)
{
    const CString home = folder("Home");
    const CString twelve = picture(12, home), thirteen = picture(13, home);
    CCollageInfoSource both(document.get(), {twelve, thirteen});
    CCollageInfoSource afterEmpty(document.get(), {CString(), twelve, thirteen});
    EXPECT_EQ(expand(both, "@imageno"), "12, 13");
    EXPECT_EQ(expand(afterEmpty, "@imageno"), "12, 13");
    EXPECT_EQ(expand(both, "@folder"), "Home");
}

// Each case reads one field at three levels: a picture detail, a folder detail by its plain name,
// and the same one qualified with "folder:". A value counts only if both pictures have it;
// otherwise the lookup goes on to the job, so "one" and "two" give "job".
TEST_F(CollageInfoSource, AnswersWhatAllPicturesShare)
{
    const CString home = folder("Home", CString(), {{"Room", Variant(CString("R1"))}});
    const CString other = folder("Other");
    job({{"Shared", Variant(CString("job"))}});
    struct Case {
        const char *what;
        const char *firstShared, *secondShared;
        bool sameFolder;
        const char *expected;
    };
    const Case cases[] = {
        {"one value in both", "same", "same", true, "same|R1|R1"},
        {"different values go on to the job", "one", "two", true, "job|R1|R1"},
        {"one lacks it", "same", "", true, "job|R1|R1"},
        {"two folders: no common folder, pictures alike", "same", "same", false, "same||"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text writes nothing, which leaves the picture without a "Shared" value rather
        // than with a blank one.
        const auto shared = [&](const CString &id, const char *text) {
            if (*text)
                document->SetImageDetails(
                    id, values(*document->GetImageDetailFields(), {{"Shared", Variant(CString(text))}}));
            return id;
        };
        const CString first = shared(picture(1, home), c.firstShared);
        const CString second = shared(picture(2, c.sameFolder ? home : other), c.secondShared);
        CCollageInfoSource source(document.get(), {first, second});
        EXPECT_EQ(expand(source, "@shared|@room|@folder:room"), c.expected);
        // The next case makes pictures 1 and 2 again, so these must go first.
        document->DeleteImage(first);
        document->DeleteImage(second);
    }
}

// "folder" is both the name of the common folder and a picture detail here. With pictures in A and
// B there is no common folder, so the detail they share, "alike", answers.
TEST_F(CollageInfoSource, FolderFallsThroughToThePicturesWhenTheyLieInTwoFolders)
{
    const CString a = folder("A"), b = folder("B");
    const CString first = picture(1, a, {{"folder", Variant(CString("alike"))}});
    const CString second = picture(2, b, {{"folder", Variant(CString("alike"))}});
    CCollageInfoSource source(document.get(), {first, second});
    EXPECT_EQ(expand(source, "@folder"), "alike");
    // Now neither the folders nor the details agree, and the job has no "folder" field to fall
    // back on, so the text expands to nothing.
    document->SetImageDetails(second, values(*document->GetImageDetailFields(), {{"folder", Variant(CString("b"))}}));
    CCollageInfoSource differing(document.get(), {first, second});
    EXPECT_EQ(expand(differing, "@folder"), "");
}

// Positive values carry a plus sign and zeros carry none: 5 becomes "I+5", -3 becomes "R-3", and
// the parts left unset show as 0.
TEST_F(CollageInfoSource, CorrectionsThatAllPicturesShare)
{
    ColourCorrection correction;
    correction.Intensity = 5;
    correction.Red = -3;
    correction.Blue = 2;
    const CString first = picture(1), second = picture(2);
    document->SetImageColourCorrection(first, correction);
    document->SetImageColourCorrection(second, correction);
    CCollageInfoSource source(document.get(), {first, second});
    EXPECT_EQ(expand(source, "@corrections"), "I+5/C0/R-3/G0/B+2/S0");
    // Without pictures there is nothing to share, so the field goes unanswered instead of giving
    // zeros. The direct lookup is used because it tells "not found" from an empty value.
    CCollageInfoSource empty(document.get(), {});
    EXPECT_EQ(ask(empty, "corrections"), "(not found)");
}

} // namespace
