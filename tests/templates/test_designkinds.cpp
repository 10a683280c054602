// The thirteen template kinds: the class made for each type code, its answers, and the names of
// its version images.
#include "templatetest.h"

#include "templates/designkinds.h"

#include <typeinfo>

namespace {

TEST(DesignKinds, KindAnswers)
{
    // One row per kind. Only kind 0 allows preview and customer versions, only 1, 2, 4 and 5 allow
    // orientation versions, and kinds 9 and 10 refuse holes. No kind has both property 4 and cut
    // marks, and kind 13 has neither.
    struct Case {
        int type;
        // Held by reference because type_info objects cannot be copied.
        const std::type_info &cls;
        int noBarcodes, property3;
        bool property4, cutMarks, holes, orientation, preview, customer;
    } cases[] = {
        {0, typeid(CDesignPackLayout), 0, 1, false, true, true, false, true, true},
        {1, typeid(CDesignPackPlate), 1, 0, true, false, true, true, false, false},
        {2, typeid(CDesignPackPlateSized), 0, 0, true, false, true, true, false, false},
        {4, typeid(CDesignGroup), 0, 0, false, true, true, true, false, false},
        {5, typeid(CDesignCompositePage), 0, 0, false, true, true, true, false, false},
        {6, typeid(CDesignCompositeBlock), 1, 0, true, false, true, false, false, false},
        {7, typeid(CDesignCompositeBoard), 1, 0, true, false, true, false, false, false},
        {8, typeid(CDesignSubjectStrip), 0, 1, false, true, true, false, false, false},
        {9, typeid(CDesignFolderHeader), 0, 1, false, true, false, false, false, false},
        {10, typeid(CDesignSheetLayout), 0, 0, false, true, false, false, false, false},
        {11, typeid(CDesignOrderItemStrip), 0, 1, false, true, true, false, false, false},
        {12, typeid(CDesignOrderHeader), 0, 1, false, true, true, false, false, false},
        {13, typeid(CDesignPackage), 1, 0, false, false, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(c.type);
        // Has to stop the test on an empty pointer: typeid on a dereferenced null pointer throws,
        // and the calls after it need an object.
        ASSERT_TRUE(design);
        // Compares the dynamic class, so a factory that made a base class with the right type code
        // would still fail.
        EXPECT_EQ(typeid(*design), c.cls);
        EXPECT_EQ(design->GetType(), c.type);
        EXPECT_EQ(design->NoBarcodes(), c.noBarcodes);
        EXPECT_EQ(design->KindProperty3(), c.property3);
        EXPECT_EQ(design->KindProperty4(), c.property4);
        EXPECT_EQ(design->HasCutMarks(), c.cutMarks);
        EXPECT_EQ(design->AllowsHoles(), c.holes);
        EXPECT_EQ(design->AllowsOrientationVersions(), c.orientation);
        EXPECT_EQ(design->AllowsPreviewVersion(), c.preview);
        EXPECT_EQ(design->AllowsCustomerVersion(), c.customer);
        // A new object holds no document and is writable.
        EXPECT_FALSE(design->IsOpen());
        EXPECT_FALSE(design->IsUntitled());
        EXPECT_TRUE(design->IsWritable());
        EXPECT_FALSE(design->IsReadOnly());
        // These two answers hold for every kind even with nothing loaded, while version 0 does not
        // exist until there is a document.
        EXPECT_TRUE(design->IsResizable());
        EXPECT_TRUE(design->IsEditable());
        EXPECT_FALSE(design->HasVersion(0));
    }
    // One code below the range, the gap at 3 and one code above the range. Unknown codes give an
    // empty pointer and no exception, so callers must test the result.
    for (int type : {-1, 3, 14})
        EXPECT_FALSE(CreateDesignTemplate(type)) << type;
}

TEST(DesignKinds, VersionImageNames)
{
    // Versions 0, 1 and 2 are the main, preview and customer images. Kind 5 calls its horizontal
    // image "Rotated" and its vertical one "NonRotated", and has names for version 0 only.
    struct Case {
        int type, version;
        const char16_t *plain, *horizontal, *vertical;
    } cases[] = {
        {4, 0, u"Default", u"Horizontal", u"Vertical"},
        {0, 1, u"Preview", u"Preview-Horizontal", u"Preview-Vertical"},
        {0, 2, u"Customer", u"Customer-Horizontal", u"Customer-Vertical"},
        {0, 3, u"", u"", u""},
        {0, -1, u"", u"", u""},
        {5, 0, u"Default", u"Rotated", u"NonRotated"},
        {5, 1, u"", u"", u""},
        {5, 2, u"", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.version);
        // No file is needed: the names follow from the kind and the version number alone.
        const std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(c.type);
        EXPECT_EQ(design->GetImageName(c.version), CString(c.plain));
        EXPECT_EQ(design->GetHorizontalImageName(c.version), CString(c.horizontal));
        EXPECT_EQ(design->GetVerticalImageName(c.version), CString(c.vertical));
    }
}

} // namespace
