// Pictures of the queue statistics and packages dialogs for a person to look at (ctest
// PacksDialogsUnderXvfb writes them to build/screenshots/packs): the statistics by unit over queued
// pages of two layouts, and the packages dialog over an offer with packages and products.
#include "tests/packs/packpageitemtest.h"

#include "controls/options/options.h"
#include "packs/packagesdlg.h"
#include "packs/queues/queuestatisticsdlg.h"
#include "tests/document/dialogs/dialogstest.h"

#include <utility>
#include <vector>

namespace {

using namespace packpagetest;

// Fixture that runs only with TESSALIN_XVFB set. It keeps a copy of the shared options, because
// the test changes them to steer the statistics dialog.
class PacksScreenshots : public PackPageTest {
protected:
    void SetUp() override
    {
        // The check comes before the base class is set up, so a skipped run makes no document and
        // saves no options.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R PacksDialogsUnderXvfb";
        PackPageTest::SetUp();
        saved = GetOptions();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too. Without the same check the options
        // would be overwritten by the empty copy and the base class torn down without having been
        // set up.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            return;
        GetOptions() = saved;
        PackPageTest::TearDown();
    }
    // The picture, the dialog's own texts (labels, buttons) and, since grid cells are painted
    // rather than widgets, the texts each visible grid holds.
    template <class D>
    void shoot(D &dialog, const char *name, const QStringList &texts,
               const std::vector<std::pair<CGridCtrl &(D::*)(), QStringList>> &cells)
    {
        // DoModal blocks until the dialog ends, so the work is queued beforehand and runs once the
        // dialog's event loop is turning. EndDialog then lets DoModal return; the captured
        // references stay valid because shoot has not returned yet.
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
                dialogtest::Screenshot(dialog, name, texts);
                for (const auto &[member, wanted] : cells)
                    expectCells((dialog.*member)(), wanted);
                dialog.EndDialog(IDCANCEL);
            },
            Qt::QueuedConnection);
        dialog.DoModal();
    }
    static void expectCells(const CGridCtrl &grid, const QStringList &wanted)
    {
        EXPECT_TRUE(grid.isVisible());
        QStringList shown;
        for (int row = 0; row < grid.GetRowCount(false); ++row)
            for (int col = 0; col < grid.GetColumnCount(); ++col)
                shown << grid.GetItemText(row, col).qstring();
        // A wanted text must equal the whole text of some cell; its row and column do not matter.
        for (const QString &text : wanted)
            EXPECT_TRUE(shown.contains(text)) << "no cell shows \"" << text.toStdString() << "\"";
    }
    COptions saved;
};

TEST_F(PacksScreenshots, TheTwoDialogs)
{
    const CString ann = subject("Ann", "Lee", folder("Room 1"));
    CCutMarks marks;
    marks.Units = 3;
    // A cut at 5 divides the 10 by 7 inch sheet into two pieces of 5 by 7, the size looked for in
    // the grid below.
    marks.Marks = {{5, true, false}};
    MakeTemplate("Portrait pack", kLayoutTemplate, {kInches, 10, 7, 0}, {HoleRecipe{}}, false, marks);
    MakeTemplate("Wallets", kLayoutTemplate, {kInches, 4, 6, 0}, {HoleRecipe{}});
    const CString queue = document->GetQueueKeys().value(0);
    // The two entries for the portrait pack differ in status, one of them printed, so the
    // statistics have both printed and unprinted copies to tell apart.
    const struct {
        const char *layout;
        LONG copies;
        DWORD status;
    } entries[] = {{"Portrait pack", 2, 0}, {"Portrait pack", 3, CQueueEntry::StatusPrinted}, {"Wallets", 4, 1}};
    for (const auto &e : entries) {
        CQueueEntry entry;
        entry.queueKey = queue;
        entry.kind = CQueueEntry::KindByObject;
        entry.object = {2, ann};
        entry.layout = CString(e.layout);
        entry.copies = e.copies;
        entry.status = e.status;
        document->AddQueueEntry(entry);
    }
    GetOptions().GroupBy = 3;
    GetOptions().All = false;
    // Sizes then appear in rounded millimetres: 5 by 7 inches is 127 by 177.8, shown as "127x178",
    // and 4 by 6 is 101.6 by 152.4, shown as "102x152".
    GetOptions().record.UseMetricUnits = true;
    CQueueStatisticsDlg statistics(*document, queue, nullptr);
    shoot(statistics, "queue-statistics.png", {"unit", "all queues", "Export ..."},
          {{&CQueueStatisticsDlg::Grid, {"Packs", "Unprinted", "127x178", "102x152"}}});

    CPackages offer;
    // The second argument counts ten-thousandths, so this price is 24.50.
    offer.AddPackage(u"A", u"Portrait pack", COleCurrency(24, 5000));
    offer.AddPackage(u"B", u"Wallets", COleCurrency(9, 0));
    // A null price is not a price of zero: the package has none of its own, while the offer
    // carries a default of 15 set below.
    offer.AddPackage(u"C", u"Class group", COleCurrency::Null());
    offer.AddProduct(u"5x7", COleCurrency(6, 0));
    offer.AddProduct(u"8x10", COleCurrency(11, 0));
    offer.SetDefaultPrice(COleCurrency(15, 0));
    offer.SetDefaultProductPrice(COleCurrency(12, 0));
    CPackagesDlg packages(offer, nullptr);
    shoot(packages, "packages.png", {"Bundled", "New"},
          {{&CPackagesDlg::Packages, {"Code", "Description", "Portrait pack", "Class group"}},
           {&CPackagesDlg::Components, {"Composite Group", "Traditional Group", "8x10"}}});
}

} // namespace
