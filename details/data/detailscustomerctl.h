#pragma once
// CDetailsDataView::CCustomerCtl: the owner-drawn control of the data view's customer group. With a
// customer order number it shows the number in white on a dark rounded badge, followed by the
// customer's name, e-mail and phone on one line; without one it is an empty sunken field. Only its
// painting differs from COwnerCtl, so it stays out of the view's header.
#include "controls/widgets/ownerctl.h"
#include "details/data/detailsdataview.h"
#include "model/orders/customer.h"
#include "platform/graphics/dc.h"

class CDetailsDataView::CCustomerCtl : public COwnerCtl {
public:
    // The badge's pen and fill, and its corner ellipse.
    static constexpr COLORREF kBadgePen = RGB(32, 32, 32);
    static constexpr COLORREF kBadgeFill = RGB(96, 96, 96);
    static constexpr int kBadgeCorner = 3;

    explicit CCustomerCtl(COwnerCtlOwner *owner);

    // Shows `number` (empty: nothing chosen) and the customer's names; redraws.
    void SetCustomer(const CString &number, const CCustomer &customer);
    const CString &GetNumber() const { return m_number; }
    const CCustomer &GetCustomer() const { return m_customer; }

    // The non-empty texts of first name, last name, e-mail and phone, joined with ", ".
    static CString NameLine(const CCustomer &customer);

    // Paints the client; with a number the picture is made off screen and copied in one step.
    void DrawCtl(CDC *dc, const CRect &client, const CRect &update) override;

private:
    CString m_number;
    CCustomer m_customer;
    CFont m_bold;
    CFont m_normal;
};
