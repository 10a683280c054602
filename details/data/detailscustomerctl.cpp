#include "details/data/detailscustomerctl.h"

#include "details/data/detailsunits.h"
#include "foundation/graphics/memdc.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <string>

namespace {

// The fonts' height, in vertical dialog units; the badge's start and the gap after it, horizontal.
constexpr double kFontHeightDlu = 6.5;
constexpr double kBadgeIndentDlu = 4;
constexpr double kNameGapDlu = 2;
// The badge reaches 3 pixels beyond the number at each side and 2 above and below it; the number is
// centred in a band that starts 2 pixels left of it. The name's band starts 2 pixels before the
// name, ends 3 after it and reaches 2 above and below it.
constexpr int kBadgeMarginX = 3;
constexpr int kBadgeMarginY = 2;
constexpr int kBandLead = 2;
constexpr int kNameTail = 3;
// The distance from the number's end to the name, before the gap of kNameGapDlu.
constexpr int kNameOffset = 6;
const char16_t *const kNameSeparator = u", ";

void createFont(CFont &font, LONG weight)
{
    LOGFONTW log;
    log.lfHeight = DialogUnitsToPixelsY(kFontHeightDlu);
    log.lfWeight = weight;
    const std::u16string face = ui::GetDialogFontName().toStdU16();
    std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), log.lfFaceName);
    font.CreateFontIndirect(&log);
}

// GDI's RoundRect with the selected pen and brush: the outline inside the rectangle, right and
// bottom edges outside it.
void roundRect(CDC &dc, const CRect &rect, int corner)
{
    QPainter *painter = GetDCPainter(dc.GetSafeHdc());
    if (!painter || rect.IsRectEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const qreal radius = corner / 2.0;
    painter->drawRoundedRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1), radius, radius);
    painter->restore();
}

void sunkenEdge(CDC &dc, const CRect &client)
{
    dc.Draw3dRect(client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

} // namespace

CDetailsDataView::CCustomerCtl::CCustomerCtl(COwnerCtlOwner *owner) : COwnerCtl(owner)
{
    createFont(m_bold, FW_BOLD);
    createFont(m_normal, FW_NORMAL);
}

void CDetailsDataView::CCustomerCtl::SetCustomer(const CString &number, const CCustomer &customer)
{
    m_number = number;
    m_customer = customer;
    RedrawCtl();
}

CString CDetailsDataView::CCustomerCtl::NameLine(const CCustomer &customer)
{
    QStringList parts;
    for (const CString *text : {&customer.Firstname, &customer.Lastname, &customer.Email, &customer.Phone})
        if (!text->IsEmpty())
            parts.append(text->qstring());
    return CString(parts.join(QString::fromUtf16(kNameSeparator)));
}

void CDetailsDataView::CCustomerCtl::DrawCtl(CDC *dc, const CRect &client, const CRect &update)
{
    if (m_number.IsEmpty()) {
        dc->FillSolidRect(update, GetSysColor(COLOR_BTNFACE));
        sunkenEdge(*dc, client);
        return;
    }
    CMemDC memory(dc, update);
    memory.FillSolidRect(update, GetSysColor(COLOR_WINDOW));
    sunkenEdge(memory, client);
    memory.SetBkMode(TRANSPARENT);
    const int centre = (client.top + client.bottom) / 2;

    CFont *oldFont = memory.SelectObject(&m_bold);
    const int x = client.left + DialogUnitsToPixelsX(kBadgeIndentDlu);
    const CSize number = memory.GetTextExtent(m_number);
    CPen pen(PS_SOLID, 1, kBadgePen);
    CBrush fill(kBadgeFill);
    CPen *oldPen = memory.SelectObject(&pen);
    CBrush *oldBrush = memory.SelectObject(&fill);
    CRect badge(x - kBadgeMarginX, centre - (number.cy / 2 + kBadgeMarginY), x + number.cx + kBadgeMarginX,
                centre + number.cy / 2 + kBadgeMarginY);
    roundRect(memory, badge, kBadgeCorner);
    memory.SelectObject(oldBrush);
    memory.SelectObject(oldPen);
    memory.SetTextColor(RGB(255, 255, 255));
    CRect numberBand(x - kBandLead, badge.top, badge.right, badge.bottom);
    memory.DrawText(m_number, numberBand, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    memory.SelectObject(&m_normal);
    const CString line = NameLine(m_customer);
    const CSize name = memory.GetTextExtent(line);
    const int x2 = x + number.cx + kNameOffset + DialogUnitsToPixelsX(kNameGapDlu);
    CRect nameBand(x2 - kBandLead, centre - (name.cy / 2 + kBadgeMarginY), x2 + name.cx + kNameTail,
                   centre + name.cy / 2 + kBadgeMarginY);
    memory.SetTextColor(RGB(0, 0, 0));
    memory.DrawText(line, nameBand, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    memory.SelectObject(oldFont);
    memory.Flush();
}
