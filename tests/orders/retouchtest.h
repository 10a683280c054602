#pragma once
// The retouch page's tests share this: a job file store whose retouch list, locks and releases the
// tests script, a page with a counting grid and its own editing program and export dialog, and the
// page in the orders view over the fixture job of the orders pages.
#include "orders/retouch/retouchpage.h"
#include "orders/retouch/retouchtable.h"
#include "tests/orders/orderspagestest.h"

#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace retouchtest {

using namespace orderspagestest;
using Rows = std::vector<std::string>;

// A screen resolution at which the dialog font's horizontal unit is not half its vertical one.
constexpr int kUnevenDpi = 124;

// Dialog units as the page converts them: the product cut to whole pixels.
inline int dux(double n)
{
    return int((ui::GetDialogBaseUnits() & 0xFFFF) * n / 4);
}
inline int duy(double n)
{
    return int(((ui::GetDialogBaseUnits() >> 16) & 0xFFFF) * n / 8);
}

// A job file store whose retouch list is scripted (while `scripted`), and which notes the locks and
// releases it is asked for: a release as completed completes the scripted request.
class ScriptedRetouchStore : public CTheDocumentGQV {
public:
    explicit ScriptedRetouchStore(CTheDocument *owner) : CTheDocumentGQV(owner) { current = this; }
    ~ScriptedRetouchStore() override { current = nullptr; }

    RetouchList GetRetouchList(int flags) override
    {
        if (!scripted)
            return CTheDocumentGQV::GetRetouchList(flags);
        RetouchList out;
        for (const auto &entry : list)
            if (entry.second.status == -1 ? (flags & 4) != 0 : (flags & 1) != 0)
                out.append(entry);
        return out;
    }
    CString LockRetouch(const CString &key, const CString &by, bool force) override
    {
        calls.push_back("lock " + key.toUtf8() + " " + by.toUtf8() + (force ? " forced" : ""));
        return failLock.count(key.toUtf8()) ? CString() : CString("L") + key;
    }
    bool ReleaseRetouch(const CString &key, const CString &code, bool completed) override
    {
        calls.push_back("release " + key.toUtf8() + " " + code.toUtf8() + (completed ? " completed" : ""));
        if (failRelease.count(key.toUtf8()))
            return false;
        for (auto &entry : list)
            if (entry.second.key == key && completed)
                entry.second.status = -1;
        return true;
    }

    COfferProduct GetProduct(const CString &code) override
    {
        const auto product = products.find(code.toUtf8());
        return product != products.end() ? product->second : COfferProduct();
    }

    // Package "D" has the code "pkD".
    CString GetPackageCode(const CString &key) override { return key.IsEmpty() ? CString() : "pk" + key; }

    // The strip's flags: the retouched images, and, when set, the flagged match entries (the job
    // file keeps at most one per object) and the direction of the scan for them.
    int GetImageRetouchCount(const CString &imageId) override { return int(retouched.count(imageId)); }
    bool IsMatchFlagged(const CString &entry) override
    {
        return flagged ? flagged->count(entry) != 0 : CTheDocumentGQV::IsMatchFlagged(entry);
    }
    bool IsPrimaryImageFirst() override
    {
        return primaryFirst ? *primaryFirst : CTheDocumentGQV::IsPrimaryImageFirst();
    }

    static inline ScriptedRetouchStore *current = nullptr;
    bool scripted = true;
    std::map<std::string, COfferProduct> products;
    RetouchList list;
    std::vector<std::string> calls;
    std::set<std::string> failLock, failRelease;
    std::set<CString> retouched;
    std::optional<std::set<CString>> flagged;
    std::optional<bool> primaryFirst;
};

// The page with a counting grid, an editing program and an export dialog of the test's own, and a
// note of the strip cells drawn.
class TestPage : public CRetouchPage {
public:
    using CRetouchPage::CRetouchPage;
    CountingGrid &Grid() const { return static_cast<CountingGrid &>(*GetGrid()); }

    bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass) override
    {
        drawn.push_back(index);
        return CRetouchPage::OwnerDrawCell(ctl, dc, index, cell, clip, pass);
    }

    bool editor = true;
    std::function<void(const IdList &)> onEdit;
    std::vector<IdList> exported;
    std::vector<int> drawn;

protected:
    CGridCtrl *MakeGrid() override { return new CountingGrid; }
    bool HasImageEditor() const override { return editor; }
    void EditImages(const IdList &ids) override
    {
        if (onEdit)
            onEdit(ids);
    }
    void ExportImages(const IdList &ids) override { exported.push_back(ids); }
};

class RetouchPage : public OrdersPagesTest {
protected:
    RetouchPage()
    {
        m_oldStore = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<ScriptedRetouchStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        COrdersView::RegisterPage(2, [this](COrdersView *view) { return page = new TestPage(view); });
    }
    ~RetouchPage() override { CTheDocument::RegisterStoreKind(2, m_oldStore); }

    void SetUp() override
    {
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersSort = 1;
        GetOptions().OrdersSortDescending = false;
        GetOptions().OrdersShowCompleted = false;
        openJob();
        fillJob();
        front = document->InsertImage(kIndividualImage, -1, ImageSource());
        document->MatchImageToItem(document->GetImageNumber(front), ann);
        document->SetImagePose(front, CString("Front"));
        loose = document->InsertImage(kIndividualImage, -1, ImageSource());
    }

    ScriptedRetouchStore &scripted() { return *ScriptedRetouchStore::current; }

    // A scripted request.
    void request(const char *key, const char *orderKey, const CObjectID &target, LONG status = 0,
                 const char *product = "")
    {
        CRetouchRequest r;
        r.key = CString(key);
        r.productKey = CString(product);
        r.orderKey = CString(orderKey);
        r.target = target;
        r.status = status;
        scripted().list.append({CString("job"), r});
    }
    CObjectID subject() const { return CObjectID(2, ann); }

    // The rows below the header: "order:key | title | target".
    Rows rows() const
    {
        Rows out;
        const CGridCtrl &grid = *page->GetGrid();
        for (int row = 1; row < grid.GetRowCount(false); ++row)
            out.push_back(grid.GetRowData(row).toText().toUtf8() + " | " + grid.GetItemText(row, 1).toUtf8() + " | " +
                          grid.GetItemText(row, 2).toUtf8());
        return out;
    }
    // The order keys of the order rows, top down.
    Rows orderRows() const
    {
        Rows out;
        const CGridCtrl &grid = *page->GetGrid();
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            const retouch::RowKey key = retouch::SplitRowKey(grid.GetRowData(row).toText());
            if (key.IsOrderRow())
                out.push_back(key.orderKey.toUtf8());
        }
        return out;
    }
    int rowOf(const char *orderKey, const char *listKey = "") const
    {
        const CGridCtrl &grid = *page->GetGrid();
        for (int row = 1; row < grid.GetRowCount(false); ++row)
            if (grid.GetRowData(row).toText() == retouch::MakeRowKey(CString(orderKey), CString(listKey)))
                return row;
        return -1;
    }
    // Selects the rows and rebuilds the strip, as a click does.
    void select(std::initializer_list<int> rowsToSelect)
    {
        page->GetGrid()->SetAllRowsSelected(false);
        for (int row : rowsToSelect)
            page->GetGrid()->SetRowSelected(row);
        page->OnSelectionChanged();
    }
    // The strip's cells: "data" with "*" for a marked one.
    Rows cells() const
    {
        Rows out;
        const COwnerCellCtl &strip = *page->GetStrip();
        for (int i = 0; i < strip.GetCellCount(); ++i)
            out.push_back((strip.GetCellMark(i) ? "*" : "") + strip.GetCellValue(i).toText().toUtf8());
        return out;
    }
    std::string name(const CString &id) const { return id.toUtf8(); }
    std::vector<int> selectedRows() const
    {
        const auto &s = page->GetGrid()->GetSelectedRows();
        return std::vector<int>(s.begin(), s.end());
    }
    void activate()
    {
        view->SelectPage(2);
        view->SetActive(true);
        ASSERT_TRUE(page->IsActive());
    }
    bool enabled(UINT id)
    {
        ui::CmdUI state(id);
        ui::UpdateCommand(*page, state);
        return state.handled && state.enabled;
    }
    // Adds an online order with an item for the subject.
    void addOrder(const char *key, DATE date = kEarly)
    {
        add(order(1, 1, date, key, ""), {item((std::string(key) + "-1").c_str(), kSubjectTarget, annKey, "G", 1)});
    }

    TestPage *page = nullptr;
    CString front, loose;

private:
    CTheDocument::StoreKind m_oldStore;
};

} // namespace retouchtest
