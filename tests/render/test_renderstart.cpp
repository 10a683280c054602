// The rendering layer's start-up: once it has registered its info sources, the document's object
// templates resolve the object's own fields and its related objects.
#include "render/renderstart.h"

#include "document/subjects/objectinfosource.h"
#include "tests/render/infosources/infosourcetest.h"

namespace {

using namespace infosourcetest;

class RenderStart : public InfoSourceTest {
protected:
    void TearDown() override { RegisterObjectInfoSourceFactory(m_previous); }

    ObjectInfoSourceFactory m_previous = RegisterObjectInfoSourceFactory({});
};

TEST_F(RenderStart, ASubjectLabelResolvesItsFolderAndName)
{
    const CString home = folder("Home");
    const CString s = subject("Ann", "Bell", home);
    job({{"name", Variant(CString("Job One"))}});
    CDetailsTags tags = *document->GetItemDetailTags();
    tags.entries[1].text = CString("@folder:name / @name");
    tags.entries[1].useDefault = false;
    document->SetItemDetailTags(tags);
    // Alone the document answers the job's fields only.
    EXPECT_EQ(u8(document->GetItemLabelText(s)), " / Job One");
    StartRender();
    EXPECT_EQ(u8(document->GetItemLabelText(s)), "Job One / Ann Bell");
}

TEST_F(RenderStart, SourcesOfEachObjectType)
{
    StartRender();
    const CString home = folder("Home");
    const CString s = subject("Ann", "Bell", home);
    const CString f = family("Bells", home);
    const CString picture = image(12);
    struct Case {
        CObjectID object;
        const char *text, *expected;
    };
    const Case cases[] = {
        {CObjectID(1, home), "@folder", "Home"},
        {CObjectID(2, s), "@name", "Ann Bell"},
        {CObjectID(4, f), "@name", "Bells"},
        {CObjectID(6, picture), "@no", "12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(u8(ExpandFieldText(*MakeObjectInfoSource(*document, c.object), CString(c.text))), c.expected);
    }
    // With a picture given, the object's source answers for that picture.
    EXPECT_EQ(u8(ExpandFieldText(*MakeObjectInfoSource(*document, CObjectID(2, s), &picture), CString("@imageno"))),
              "12");
}

} // namespace
