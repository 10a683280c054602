#pragma once
// Shared set-up of the orders pages' tests: the view with the real "View all orders" and "Text" pages
// (their grids count what is written to them) over a job file in a temporary folder, and a fixture
// job of orders added with ImportOrder: paper orders with and without a customer and a set, an
// online order with a named customer, one order of each source, an item of 3 copies with two texts,
// an item whose single image has two poses and a background, and an item for a family with an
// identification.
#include "document/document.h"
#include "model/details/detailsvalues.h"
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "orders/orderrowkey.h"
#include "orders/orderspage.h"
#include "orders/ordertextpage.h"
#include "tests/filestore/noisepicture.h"
#include "tests/model/details/detailstesting.h"
#include "tests/orders/ordersmodetest.h"

#include <map>
#include <string>

namespace orderspagestest {

// A grid that counts the cell texts written to each row (the fixed column aside), by the row's data.
class CountingGrid : public CGridCtrl {
public:
    BOOL SetItemText(int row, int col, const char16_t *text) override
    {
        if (col > 0)
            ++writes[GetRowData(row).vt == VT_BSTR ? GetRowData(row).toText().toUtf8() : std::string()];
        return CGridCtrl::SetItemText(row, col, text);
    }
    std::map<std::string, int> writes;
};

template <class Page> class Counting : public Page {
public:
    using Page::Page;
    CountingGrid &Grid() const { return static_cast<CountingGrid &>(*this->GetGrid()); }

protected:
    CGridCtrl *MakeGrid() override { return new CountingGrid; }
};
using OrdersPage = Counting<COrdersPage>;
using TextPage = Counting<COrderTextPage>;

constexpr LONG kSubjectTarget = 0;
constexpr LONG kFamilyTarget = 4;
constexpr int kIndividualImage = -2;
constexpr DATE kEarly = 46000; // 2025-12-07
constexpr DATE kLate = 46010;

class OrdersPagesTest : public ordersmodetest::OrdersModeTest {
protected:
    OrdersPagesTest()
    {
        COrdersView::RegisterPage(1, [this](COrdersView *view) { return ordersPage = new OrdersPage(view); });
        COrdersView::RegisterPage(3, [this](COrdersView *view) { return textPage = new TextPage(view); });
    }

    // The view, then a new job (the pages load on its file event).
    void openJob()
    {
        view = makeView();
        ASSERT_TRUE(document->CreateJob(path("orders.gqv"), 0, {}, false));
    }

    // The fixture job's objects and orders.
    void fillJob()
    {
        document->SetItemDetailFields(Fields({Field(CString("id-First"), CString("First"), SpecialFirstName),
                                              Field(CString("id-Last"), CString("Last"), SpecialLastName)}));
        room = document->AddFolder(CString(), CString("Room 4"), CDetailsValues());
        CDetailsValues names;
        names.Set(CString("id-First"), Variant(CString("Ann")));
        names.Set(CString("id-Last"), Variant(CString("Lee")));
        ann = document->AddItem(room, CString("Ann Lee"), names);
        brown = document->AddFamily(CString(), room, CString("Brown"), CDetailsValues());
        portrait = document->InsertImage(kIndividualImage, -1, ImageSource());
        document->MatchImageToItem(document->GetImageNumber(portrait), ann);
        document->SetImagePose(portrait, CString("Smile"));
        document->SetImagePose(portrait, CString("Side"));
        portraitKey = document->EnsureImageKey(portrait);
        RegisterImagingClasses();
        document->AddBackground(gqvtest::MakeNoisePicture(8, 6).get(), CString("Blue"), CString("BG1"));
        spring = document->AddPreOrderSet(CString("Spring"));
        annKey = document->GetObjectKey(CObjectID(2, ann));
        brownKey = document->GetObjectKey(CObjectID(4, brown));
        customer("WEB7", "Ann", "Lee", "");
        customer("K2", "Kay", "Ross", "Subject#" + ann.toUtf8());

        COrder paper = order(0, 1, kEarly, "P1", "", CObjectID(2, ann));
        paper.preOrderSet = spring;
        COrderItem pack = item("P1-1", kSubjectTarget, annKey, "A", 3);
        pack.AddText(CString("Name"), CString("Ann"));
        pack.AddText(CString("Class"), CString("4B"));
        add(paper, {pack, item("P1-2", kSubjectTarget, annKey, "B", 1)});
        add(order(0, 1, kLate, "P2", "WEB7"), {item("P2-1", kSubjectTarget, annKey, "C", 1)});
        add(order(0, 1, kEarly, "P3", "K2", CObjectID(2, ann)), {item("P3-1", kSubjectTarget, annKey, "C", 1)});

        COrderItem posed = item("O1-1", kSubjectTarget, annKey, "D", 1);
        posed.components.append(COrderComponent(CString("p"), CString(), CString(),
                                                {COrderComponentImage{0, portraitKey, CString("BG1")}}, 1, 0));
        posed.AddText(CString("Note"), CString("gloss"));
        add(order(1, 1, kLate, "O1", "WEB7"), {posed});

        COrderItem identified = item("L1-1", kFamilyTarget, brownKey, "E", 1);
        identified.identification = std::make_shared<COrderItemIdentifiyFamily>(CString("Brown"), CString("Tom, Sue"),
                                                                                CString(), CString("4B"), CString());
        add(order(1, 2, kEarly, "L1", ""), {identified});
        add(order(2, 1, 0, "T1", ""), {item("T1-1", kSubjectTarget, annKey, "F", 2)});
    }

    static COrder order(LONG source, LONG destination, DATE date, const char *key, const char *customerKey,
                        const CObjectID &customer = CObjectID())
    {
        return COrder(source, destination, date, CString(key), CString(customerKey), customer);
    }
    static COrderItem item(const char *key, LONG targetType, const CString &targetKey, const char *package, LONG copies)
    {
        COrderItem item;
        item.Init(CString(key), CString(), targetType, targetKey, CString(), CString(package), CString(package),
                  CString("Pack ") + CString(package), CString(), CString(), copies);
        return item;
    }
    void add(COrder o, const QList<COrderItem> &items)
    {
        for (COrderItem i : items) {
            i.orderKey = o.key;
            o.items.append(i);
        }
        document->ImportOrder(o);
    }
    CString customer(const char *key, const char *first, const char *last, const std::string &user)
    {
        CCustomer c;
        c.CustomerKey = CString(key);
        c.Firstname = CString(first);
        c.Lastname = CString(last);
        c.Username = CString(user.c_str());
        return document->AddCustomer(c);
    }

    // Every row of a grid below the header: its row data's order key, position and name, and texts.
    static std::vector<std::string> rows(const CGridCtrl &grid)
    {
        std::vector<std::string> out;
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            const Variant data = grid.GetRowData(row);
            out.push_back((data.vt == VT_BSTR ? data.toText().toUtf8() : std::string("(tail)")) + " | " +
                          grid.GetItemText(row, 1).toUtf8() + " | " + grid.GetItemText(row, 2).toUtf8());
        }
        return out;
    }
    // The order keys of the header rows, top down.
    static std::vector<std::string> headerKeys(const CGridCtrl &grid)
    {
        std::vector<std::string> out;
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            const Variant data = grid.GetRowData(row);
            if (data.vt != VT_BSTR)
                continue;
            const OrderRowKey key = ParseRowData(data.toText());
            if (key.position == -1)
                out.push_back(key.orderKey.toUtf8());
        }
        return out;
    }

    COrdersView *view = nullptr;
    OrdersPage *ordersPage = nullptr;
    TextPage *textPage = nullptr;
    CString room, ann, brown, annKey, brownKey, portrait, portraitKey, spring;
};

} // namespace orderspagestest
