// The packages dialog over an offer: the two grids filled from it (group rows and product
// descriptions read-only and grey), the button states by focus row, OK's refusals with the offending
// row focused (codes compared without case within one grid, negative prices), the offer refilled in
// row order and read back by the Python archive decoder, Cancel leaving the stored bytes as they were,
// and the program's default packages edited through the registered dialog.
#include "document/orders/defaultpackages.h"
#include "packs/packagesdlg.h"
#include "packs/packsstart.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace {

using Dlg = CPackagesDlg;

// Currency amounts count in ten-thousandths, so cents are multiplied by 100: money(12, 50) is 12
// units and 5000 fractional parts, read back as 125000. money(0, -1) gives -100, the small
// negative amount the refusal cases use.
COleCurrency money(LONGLONG units, LONG cents = 0)
{
    return COleCurrency(units, cents * 100);
}

// The offer pairs a priced entry with an unpriced one in both lists, so that a null price is told
// apart from an amount throughout. The codes mix upper and lower case to give the comparisons
// without case something to work on.
CPackages sample()
{
    CPackages offer;
    offer.AddPackage(u"A1", u"Gold", money(12, 50));
    offer.AddPackage(u"b2", u"Silver", COleCurrency::Null());
    offer.AddProduct(u"X", money(1));
    offer.AddProduct(u"y", COleCurrency::Null());
    // This price shows up in the Composite Group row as 30000; the null one set next leaves the
    // price of the Traditional Group row empty.
    offer.SetDefaultPrice(money(3));
    offer.SetDefaultProductPrice(COleCurrency::Null());
    return offer;
}

// Two offers are compared by their stored form, which also covers what the grids don't show. The
// returned array copies the data, so it outlives the local archive.
QByteArray bytes(const CPackages &offer)
{
    ArchiveMemory ar(4000);
    WritePackages(ar, offer);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

// The offer's record as the foundation tests' archive decoder reads it: {"packages": [[code,
// description, price]], "products": [[code, price]], "composite", "traditional"}, prices in
// ten-thousandths or null.
QJsonObject decoded(const CPackages &offer)
{
    // In price() Python evaluates the condition first: one flag byte is read, and the eight-byte
    // amount follows only when that flag is nonzero. The closing assert demands that every byte
    // was consumed, so a record with extra data at its end fails instead of decoding to a
    // plausible result.
    const QString script =
        QStringLiteral("import json, sys\n"
                       "sys.path.insert(0, '" TEST_SOURCE_DIR "/../foundation')\n"
                       "from archive_decoder import Reader\n"
                       "r = Reader(bytes.fromhex(sys.stdin.read().strip()))\n"
                       "assert r.unpack('<H') == 0x0100\n"
                       "def text():\n"
                       "    return r.string()['text']\n"
                       "def price():\n"
                       "    return r.unpack('<q') if r.unpack('<B') else None\n"
                       "packages = [[text(), text(), price()] for _ in range(r.unpack('<i'))]\n"
                       "products = [[text(), price()] for _ in range(r.unpack('<i'))]\n"
                       "composite, traditional = price(), price()\n"
                       "assert r.pos == len(r.data)\n"
                       "print(json.dumps({'packages': packages, 'products': products, 'composite': composite,\n"
                       "                  'traditional': traditional}))\n");
    // The record travels as hex text, since the script reads its standard input as text and raw
    // bytes could be altered there.
    return QJsonDocument::fromJson(RunPython(script, bytes(offer).toHex())).object();
}

class PackagesDlgTest : public SettingsTest {
protected:
    // Runs the dialog modally with the action inside its event loop. The action has to end the
    // dialog, through a button or EndDialog, because DoModal doesn't return before that; what it
    // returns is the code the dialog ended with.
    template <class D> int run(D &dialog, const std::function<void(D &)> &act)
    {
        // The call is queued, not made directly, so it waits until DoModal processes events and
        // finds the dialog open. Capturing by reference works because this function stays blocked
        // in DoModal meanwhile.
        QMetaObject::invokeMethod(
            &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
        return dialog.DoModal();
    }
    static bool enabled(Dlg &d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }
    // Each row as "code|description|price", the price in ten-thousandths, empty for an empty cell.
    static std::vector<std::string> texts(CGridCtrl &grid)
    {
        std::vector<std::string> out;
        // Row 0 holds the headings, so the rows of data begin at 1.
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            // The price is taken from the cell's value and not from its displayed text, which
            // keeps the expected strings free of currency formatting. Gold at 12.50 gives
            // "A1|Gold|125000", Silver without a price "b2|Silver|".
            const Variant price = grid.GetItemValue(row, Dlg::ColPrice);
            const std::string amount = price.vt == VT_CY ? std::to_string(price.cyVal.int64) : std::string();
            out.push_back(grid.GetItemText(row, Dlg::ColCode).toUtf8() + "|" +
                          grid.GetItemText(row, Dlg::ColDescription).toUtf8() + "|" + amount);
        }
        return out;
    }
    static COLORREF background(CGridCtrl &grid, int row, int col)
    {
        GRIDITEM item;
        item.row = row;
        item.col = col;
        // The mask limits the request to the background colour; the row and column must be filled
        // in before GetItem, as they select the cell.
        item.mask = GVIF_BKCLR;
        grid.GetItem(item);
        return item.crBkClr;
    }

    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
    // Each test gets a fixture of its own, so edits to this offer don't reach the next test.
    CPackages offer = sample();
};

TEST_F(PackagesDlgTest, TheGridsAreFilledFromTheOfferWithTheGroupRowsAndDescriptionsGrey)
{
    Dlg dlg(offer, nullptr);
    run<Dlg>(dlg, [](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Packages");
        using dialogtest::is;
        dialogtest::ExpectControls(d, Dlg::Template(),
                                   {{3401, is<CGridCtrl>(), nullptr},
                                    {3402, is<QPushButton>(), ""},
                                    {3403, is<QPushButton>(), ""},
                                    {3404, is<QPushButton>(), "&New"},
                                    {3405, is<QPushButton>(), "&Remove"},
                                    {3406, is<CGridCtrl>(), nullptr},
                                    {3407, is<QPushButton>(), "N&ew"},
                                    {3408, is<QPushButton>(), "Remo&ve"},
                                    {3409, is<QPushButton>(), ""},
                                    {3410, is<QPushButton>(), ""},
                                    {IDOK, is<QPushButton>(), "OK"},
                                    {IDCANCEL, is<QPushButton>(), "Cancel"}});
        // These four buttons have no caption, so an icon is all that tells the user what they do.
        for (UINT id : {3402u, 3403u, 3409u, 3410u})
            EXPECT_FALSE(qobject_cast<QPushButton *>(d.GetDlgItem(id))->icon().isNull()) << id;
        for (CGridCtrl *grid : {&d.Packages(), &d.Components()}) {
            EXPECT_EQ(grid->GetItemText(0, Dlg::ColCode), CString(u"Code"));
            EXPECT_EQ(grid->GetItemText(0, Dlg::ColDescription), CString(u"Description"));
            EXPECT_EQ(grid->GetItemText(0, Dlg::ColPrice), CString(u"Price"));
            EXPECT_EQ(grid->GetFixedRowCount(), 1);
            EXPECT_EQ(grid->GetFixedColumnCount(), 1);
        }
        // Packages start at row 1. In the other grid rows 1 and 2 are the group rows, so the first
        // product is in row 3; the row numbers in the tests below build on this.
        EXPECT_EQ(texts(d.Packages()), (std::vector<std::string>{"A1|Gold|125000", "b2|Silver|"}));
        EXPECT_EQ(texts(d.Components()),
                  (std::vector<std::string>{"|Composite Group|30000", "|Traditional Group|", "X||10000", "y||"}));
        // The cell must show some text and also keep a typed currency value, since texts() alone
        // would not notice an empty display.
        EXPECT_FALSE(d.Packages().GetItemText(1, Dlg::ColPrice).IsEmpty());
        EXPECT_EQ(d.Packages().GetItemValue(1, Dlg::ColPrice).vt, VT_CY);
        const COLORREF grey = RGB(224, 224, 224);
        for (int row = 1; row <= 4; ++row)
            for (int col = Dlg::ColCode; col < Dlg::ColumnCount; ++col) {
                // The description column is read-only in all four rows, the code only in the two
                // group rows. So row 1 leaves just its price editable, while row 3 leaves code and
                // price.
                const bool readOnly = col == Dlg::ColDescription || (row <= 2 && col == Dlg::ColCode);
                EXPECT_EQ(d.Components().IsItemReadOnly(row, col) != FALSE, readOnly) << row << "," << col;
                EXPECT_EQ(background(d.Components(), row, col) == grey, readOnly) << row << "," << col;
            }
        // Packages differ from products here: their descriptions belong to the offer and can be
        // edited.
        EXPECT_FALSE(d.Packages().IsItemReadOnly(1, Dlg::ColDescription));
        d.EndDialog(IDCANCEL);
    });
}

// A third product is added because only a list of three has a row that can move both ways: the
// products take rows 3, 4 and 5, and row 4 is the middle one.
TEST_F(PackagesDlgTest, TheButtonsFollowTheFocusRows)
{
    offer.AddProduct(u"Z", money(2));
    Dlg dlg(offer, nullptr);
    run<Dlg>(dlg, [](Dlg &d) {
        struct Case {
            int packageRow, componentRow;
            // remove, up, down of the packages, then of the components
            bool states[6];
        };
        // Row -1 means no focus and turns all six buttons off. Package row 1 of 2 can only go down
        // and row 2 only up. Component rows 1 and 2 are groups, which can be neither removed nor
        // moved; product row 3 can't go up into them, and row 5 is the last.
        const Case cases[] = {
            {-1, -1, {false, false, false, false, false, false}}, {1, 1, {true, false, true, false, false, false}},
            {2, 2, {true, true, false, false, false, false}},     {1, 3, {true, false, true, true, false, true}},
            {1, 4, {true, false, true, true, true, true}},        {1, 5, {true, false, true, true, true, false}},
        };
        // The ids follow the order of the states, which is remove, up, down for each grid, and not
        // their numeric order.
        const UINT ids[] = {3405, 3402, 3403, 3408, 3409, 3410};
        for (const Case &c : cases) {
            d.Packages().SetFocusCell(c.packageRow, Dlg::ColCode);
            d.Components().SetFocusCell(c.componentRow, Dlg::ColCode);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(enabled(d, ids[i]), c.states[i]) << c.packageRow << "/" << c.componentRow << " " << ids[i];
            // Adding needs no focus row, so both New buttons stay enabled in each case, the one
            // without focus included.
            EXPECT_TRUE(enabled(d, 3404));
            EXPECT_TRUE(enabled(d, 3407));
        }
        d.EndDialog(IDCANCEL);
    });
}

// Each case edits a fresh dialog and clicks OK. A refusal shows one message, leaves the dialog
// open with the focus on the offending cell and writes nothing to the offer.
TEST_F(PackagesDlgTest, OkRefusesRepeatedCodesAndNegativePricesWithTheRowFocused)
{
    struct Case {
        const char *name;
        std::function<void(Dlg &)> edit;
        const char *message; // null: accepted
        UINT grid;
        int row, col;
    };
    const auto setPrice = [](CGridCtrl &grid, int row, const COleCurrency &price) {
        grid.SetItemValue(row, Dlg::ColPrice, price.ToVariant());
    };
    // For a repeated code the later row is the one focused: "a1" in row 2 clashes with "A1" in row
    // 1. Two blank products report row 4 and not row 3, so the empty codes of the group rows
    // aren't part of the comparison. The last case is accepted: a price of zero is allowed, and so
    // is one code used in both grids.
    const Case cases[] = {
        {"packages differing in case", [](Dlg &d) { d.Packages().SetItemText(2, Dlg::ColCode, u"a1"); },
         "Duplicate codes not allowed.", 3401, 2, Dlg::ColCode},
        {"products differing in case", [](Dlg &d) { d.Components().SetItemText(4, Dlg::ColCode, u"x"); },
         "Duplicate codes not allowed.", 3406, 4, Dlg::ColCode},
        {"two blank products",
         [](Dlg &d) {
             d.Components().SetItemText(3, Dlg::ColCode, u"");
             d.Components().SetItemText(4, Dlg::ColCode, u"");
         },
         "Duplicate codes not allowed.", 3406, 4, Dlg::ColCode},
        {"a package below zero", [&](Dlg &d) { setPrice(d.Packages(), 2, money(0, -1)); }, "Illegal cost value.", 3401,
         2, Dlg::ColPrice},
        {"a group price below zero", [&](Dlg &d) { setPrice(d.Components(), 2, money(0, -1)); }, "Illegal cost value.",
         3406, 2, Dlg::ColPrice},
        {"a product below zero", [&](Dlg &d) { setPrice(d.Components(), 4, money(-3)); }, "Illegal cost value.", 3406,
         4, Dlg::ColPrice},
        {"a product with a package's code, zero prices",
         [&](Dlg &d) {
             d.Components().SetItemText(4, Dlg::ColCode, u"a1");
             setPrice(d.Packages(), 2, money(0));
             setPrice(d.Components(), 1, money(0));
         },
         nullptr, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CPackages edited = sample();
        // Messages of earlier cases are dropped so that the count of one below belongs to this
        // case.
        prompter.boxes.clear();
        Dlg dlg(edited, nullptr);
        int focusRow = -1, focusCol = -1;
        bool focused = false;
        const int result = run<Dlg>(dlg, [&](Dlg &d) {
            d.activateWindow();
            c.edit(d);
            QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton);
            // An accepted OK has already closed the dialog at this point, so a visible one means a
            // refusal. The focus has to be read now, before EndDialog closes the window.
            if (d.isVisible()) {
                CGridCtrl &grid = c.grid == 3401 ? d.Packages() : d.Components();
                focusRow = grid.GetFocusRow();
                focusCol = grid.GetFocusColumn();
                // The keyboard focus may sit on the grid itself or on a widget inside it, and both
                // count.
                focused = d.focusWidget() == &grid || grid.isAncestorOf(d.focusWidget());
                d.EndDialog(IDCANCEL);
            }
        });
        if (!c.message) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompter.boxes.empty());
            continue;
        }
        // This code comes from the EndDialog call in the action above, which ran only because OK
        // had left the dialog open.
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text.toUtf8(), c.message);
        // The low four bits of the flags name the set of buttons; the icon bits lie above them and
        // are masked away.
        EXPECT_EQ(prompter.boxes[0].flags & 0xF, UINT(MB_OK));
        EXPECT_EQ(focusRow, c.row);
        EXPECT_EQ(focusCol, c.col);
        EXPECT_TRUE(focused);
        EXPECT_EQ(bytes(edited), bytes(sample()));
    }
}

TEST_F(PackagesDlgTest, OkRefillsTheOfferInRowOrder)
{
    // The dialog has no cell for this text, so it shows whether refilling keeps the parts of the
    // offer that aren't edited here.
    offer.SetDescription(u"kept");
    Dlg dlg(offer, nullptr);
    const int result = run<Dlg>(dlg, [](Dlg &d) {
        // Silver moves above Gold, a new package and a new product are typed, a price emptied.
        d.Packages().SetFocusCell(2, Dlg::ColCode);
        QTest::mouseClick(d.GetDlgItem(3402), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(3404), Qt::LeftButton);
        // Any cell edit begun by the New button is ended first, so that an open editor can't
        // compete with the values set below.
        d.Packages().EndEditing();
        d.Packages().SetItemText(3, Dlg::ColCode, u"C3");
        d.Packages().SetItemText(3, Dlg::ColDescription, u"Bronze");
        // A price of zero is not the same as no price: Bronze must be stored as 0 while Silver
        // stays null.
        d.Packages().SetItemValue(3, Dlg::ColPrice, money(0).ToVariant());
        QTest::mouseClick(d.GetDlgItem(3407), Qt::LeftButton);
        d.Components().EndEditing();
        EXPECT_TRUE(d.Components().IsItemReadOnly(5, Dlg::ColDescription));
        d.Components().SetItemText(5, Dlg::ColCode, u"W");
        d.Components().SetItemValue(5, Dlg::ColPrice, money(7).ToVariant());
        // An empty variant clears the composite price, so the stored 30000 has to become null and
        // not zero.
        d.Components().SetItemValue(1, Dlg::ColPrice, Variant());
        d.Components().SetItemValue(2, Dlg::ColPrice, money(4).ToVariant());
        // The last product moves above the first; nothing moves above the group rows.
        d.Components().SetFocusCell(3, Dlg::ColCode);
        EXPECT_FALSE(d.GetDlgItem(3409)->isEnabled());
        d.Components().SetFocusCell(5, Dlg::ColCode);
        // W starts in row 5, below X in 3 and y in 4. The first click takes it to row 4, the
        // second to row 3, and the third must change nothing, which gives the order W, X, y.
        QTest::mouseClick(d.GetDlgItem(3409), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(3409), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(3409), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(offer.GetDescription(), CString(u"kept"));
    const QJsonObject expected =
        QJsonDocument::fromJson(R"({"packages": [["b2", "Silver", null], ["A1", "Gold", 125000], ["C3", "Bronze", 0]],
                                    "products": [["W", 70000], ["X", 10000], ["y", null]],
                                    "composite": null, "traditional": 40000})")
            .object();
    EXPECT_EQ(decoded(offer), expected);
}

TEST_F(PackagesDlgTest, CancelLeavesTheOfferAsItWas)
{
    // The snapshot is taken before the dialog exists, so a change made while filling the grids
    // would show as well.
    const QByteArray before = bytes(offer);
    Dlg dlg(offer, nullptr);
    const int result = run<Dlg>(dlg, [](Dlg &d) {
        d.Packages().SetFocusCell(1, Dlg::ColCode);
        QTest::mouseClick(d.GetDlgItem(3405), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(3407), Qt::LeftButton);
        d.Components().EndEditing();
        d.Components().SetItemValue(1, Dlg::ColPrice, money(9).ToVariant());
        QTest::mouseClick(d.GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(bytes(offer), before);
}

TEST_F(PackagesDlgTest, TheDefaultPackagesAreEditedInTheRealDialog)
{
    GetDefaultPackages() = CPackages();
    // Registering returns the editor that was in place. An empty one goes in first, so an editor
    // left by an earlier test can't answer in place of the one StartPacks provides.
    const PackagesEditor previous = RegisterPackagesEditor({});
    StartPacks();
    // EditDefaultPackages blocks while its dialog is open, so the clicks must be scheduled before
    // the call. The timer fires inside the modal loop, and the dialog, created out of the test's
    // reach, is found as the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dialog = dynamic_cast<Dlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->GetDlgItem(3404), Qt::LeftButton);
        dialog->Packages().EndEditing();
        dialog->Packages().SetItemText(1, Dlg::ColCode, u"NEW");
        QTest::mouseClick(dialog->GetDlgItem(IDOK), Qt::LeftButton);
    });
    const bool edited = EditDefaultPackages(nullptr);
    // The earlier editor is put back before the checks, which use EXPECT so that the reset at the
    // end also runs after a failure.
    RegisterPackagesEditor(previous);
    EXPECT_TRUE(edited);
    // A new object loaded from the profile proves that OK stored the packages and didn't only
    // change them in memory. The lookup with "new" finds "NEW" because codes compare without case.
    CPackages saved;
    EXPECT_TRUE(saved.LoadFromProfile());
    EXPECT_TRUE(saved.HasPackage(u"new"));
    // The default packages outlive this test, so they are emptied for whichever test runs next.
    GetDefaultPackages() = CPackages();
}

} // namespace
