// Screenshots of the details data pages for a person to look at, under Xvfb: the subjects page of
// a folder (home diamond, member cross, related link, a label in italics) and of a family
// ("Sort/family" with the responsible member's diamond), the families page and the folders page, and
// the subjects page with pre-orders, their costs, paid marks and payment comments.
#include "model/packs/packages.h"
#include "document/orders/preordertexts.h"
#include "tests/details/detailspagestest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>

namespace {

using namespace detailspagestest;

// Colours of the cell images (details/resources/README.md).
const QColor kDiamond(40, 90, 200);
// The pixel tests look for these exact colours inside a cell's area, so an image redrawn in
// another shade fails them although the page still works.
const QColor kCross(190, 30, 30);
const QColor kLink(70, 70, 70);

class ScreenshotsDataPages : public PagesTest {
protected:
    // Builds one school whose four pupils stand in different relations to the same room, so that a
    // single folder listing shows each kind of mark. The tests address the pupils by their index
    // in `pupils`.
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so no test
        // reaches the view that was never made.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
        shots = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(shots);
        // The column choice is set before makeView, since pages that already exist need
        // BuildColumns to take up a new choice.
        GetOptions().DetailsColumns = {{1, true},  {3, false}, {5, true},  {6, true},  {12, true},
                                       {13, true}, {20, true}, {14, true}, {15, true}, {16, true}};
        makeView();
        CDetailsFields fields;
        for (const auto &[id, name, role] :
             {std::tuple{"F1", "First name", SpecialFirstName}, std::tuple{"F2", "Last name", SpecialLastName}}) {
            CDetailsField field;
            field.id = CString(id);
            field.name = CString(name);
            field.special = role;
            fields.Add(field);
        }
        // The view already exists here, so the field change is announced by an event after the
        // store has the new fields.
        document->SetItemDetailFields(fields);
        document->RaiseEvent(DetailItemsFieldsChangedEvent());
        school = folder("Hill School");
        room = folder("Class 3B", school);
        const CString other = folder("Class 1A", school);
        folder("Staff");
        struct Pupil {
            const char *first, *last;
            CString home;
        };
        // Indexes 0 and 1 (Ada, Ben) have the room as home; 2 and 3 (Cleo, Dan) live in the other
        // class and reach the room through the next two calls, as a member and as a related
        // subject.
        for (const Pupil &p : {Pupil{"Ada", "Reed", room}, Pupil{"Ben", "Cole", room}, Pupil{"Cleo", "Reed", other},
                               Pupil{"Dan", "Moss", other}}) {
            const CString s = subject(p.first, p.home);
            document->SetItemDetailValue(s, CString("F1"), Variant(CString(p.first)));
            document->SetItemDetailValue(s, CString("F2"), Variant(CString(p.last)));
            pupils.push_back(s);
        }
        document->AddItemToFolder(pupils[2], room);
        document->SetItemRelatedFolder(pupils[3], room);
        reeds = family("Reed", room);
        document->AddFamilyMember(reeds, pupils[0]);
        document->AddFamilyMember(reeds, pupils[2]);
        // Ada is the responsible member with sort text "1", Cleo an ordinary one with "2"; the
        // family test looks for the diamond in Ada's cell.
        document->SetFamilyMemberOrder(reeds, pupils[0], CFamilyMemberAttribute{CString("1"), true});
        document->SetFamilyMemberOrder(reeds, pupils[2], CFamilyMemberAttribute{CString("2"), false});
        family("Cole", room);
        window->resize(900, 420);
        view->setGeometry(0, 0, 900, 420);
        // Grabbing needs a window that is really on screen, so the set-up fails here when it is
        // not exposed.
        ASSERT_TRUE(uitest::WaitExposed(window.get()));
    }

    // The grid's picture, with the image of the cell (row, key) checked for `colour`.
    QImage shoot(int tab, const char *file)
    {
        // The tab is switched and pending events are run before the grab, so the picture shows the
        // page that was asked for after its layout and painting.
        view->SelectTab(tab);
        QCoreApplication::processEvents();
        return uitest::ExpectGrabbed(page(tab).Grid(), shots + "/" + file);
    }
    QRect cellArea(int tab, int row, const char16_t *key) const
    {
        // The cell's rectangle is relative to the viewport while the picture is of the whole grid,
        // so it is shifted by the viewport's position. Without the shift the colour search would
        // look beside the cell.
        CRect rect;
        page(tab).Grid().GetCellRect(row, page(tab).GetColumn(CString(key)), rect);
        return QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom))
            .translated(page(tab).Grid().viewport()->pos());
    }

    QString shots;
    CString school, room, reeds;
    std::vector<CString> pupils;
};

TEST_F(ScreenshotsDataPages, SubjectsOfAFolder)
{
    subjects().ShowFolder(room);
    const QImage shot = shoot(0, "details-subjects-folder.png");
    EXPECT_TRUE(uitest::HasColour(shot, cellArea(0, subjects().FindRow(pupils[0]), u"\tfolder"), kDiamond));
    EXPECT_TRUE(uitest::HasColour(shot, cellArea(0, subjects().FindRow(pupils[2]), u"\tfolder"), kCross));
    EXPECT_TRUE(uitest::HasColour(shot, cellArea(0, subjects().FindRow(pupils[3]), u"\tfolder"), kLink));
}

TEST_F(ScreenshotsDataPages, SubjectsOfAFamily)
{
    subjects().ShowFamily(reeds);
    const QImage shot = shoot(0, "details-subjects-family.png");
    // A column of no width would leave no cell to search, so this is checked before the diamond.
    EXPECT_GT(subjects().Grid().GetColumnWidth(subjects().GetColumn(CString(u"\tsort-order"))), 0);
    EXPECT_TRUE(uitest::HasColour(shot, cellArea(0, subjects().FindRow(pupils[0]), u"\tsort-order"), kDiamond));
}

// The families picture is grabbed for viewing alone; of the two pages, the folders page has its
// diamond checked by colour.
TEST_F(ScreenshotsDataPages, FamiliesAndFolders)
{
    families().ShowAll();
    const QImage familiesShot = shoot(1, "details-families.png");
    folders().ShowAll();
    const QImage foldersShot = shoot(2, "details-folders.png");
    EXPECT_TRUE(uitest::HasColour(foldersShot, cellArea(2, folders().FindRow(school), u"\tfolder"), kDiamond));
    (void)familiesShot;
}

TEST_F(ScreenshotsDataPages, SubjectsWithOrdersAndPayments)
{
    CPackages packages;
    // The second argument counts ten-thousandths, so package A costs 12.50 and B costs 30.00.
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 5000));
    packages.AddPackage(CString("B"), CString("Book"), COleCurrency(30, 0));
    document->SetPackages(packages);
    document->SetJobPrePaid(false);
    // Pupils 0 and 2 order the same code and so get the same cost, which the comparison of their
    // cost cells at the end depends on.
    for (const auto &[pupil, code] : {std::pair{0, "A"}, std::pair{1, "B.2"}, std::pair{2, "A"}}) {
        ASSERT_FALSE(
            EnterPreOrderCode(*document, CObjectID(2, pupils[size_t(pupil)]), CString(code), CString(), CString())
                .IsEmpty());
    }
    // Pupil 0 is marked paid and pupil 2 is left unpaid. The first argument 2 of CObjectID marks
    // the id as a subject's.
    document->SetPaidState(CObjectID(2, pupils[0]), true);
    document->SetPaymentComment(CObjectID(2, pupils[0]), CString("Paid by card"));
    document->SetPaymentComment(CObjectID(2, pupils[1]), CString("Cash on Friday"));
    subjects().ShowFolder(room);
    const QImage shot = shoot(0, "details-subjects-orders.png");
    // Two rows of the same cost: the paid mark alone tells their cells apart.
    const int paid = subjects().FindRow(pupils[0]), unpaid = subjects().FindRow(pupils[2]);
    EXPECT_EQ(cell(subjects(), paid, u"\tcomment"), "Paid by card");
    EXPECT_NE(shot.copy(cellArea(0, paid, u"\tcost-paid")), shot.copy(cellArea(0, unpaid, u"\tcost-paid")));
}

} // namespace
