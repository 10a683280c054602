/*
 * Applies one scanned order code to a group of objects and shows a message when it is refused.
 * ApplyScannedOrderCode settles what concerns the code alone, then goes object by object through
 * EnterOrderCode, which can also be called for a single object. An empty code deletes pre-orders
 * instead of entering one.
 */
#include "orders/scannedordercode.h"
#include "document/orders/preordertexts.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "model/orders/preordercodes.h"
#include "orders/ordercodedlg.h"
#include "platform/ui/messagebox.h"

bool ApplyScannedOrderCode(CTheDocument &document, const CString &code, const std::vector<CObjectID> &objects,
                           const CString &customerKey, const CString &setKey,
                           const std::function<void(const CObjectID &)> &changed)
{
    // Such a code sets defaults and touches no object, so it is handled before the check.
    if (PreOrderCodeStartsWithDollar(code)) {
        SetPreOrderDefaults(code);
        return true;
    }
    // The check does not depend on the object: it is made once, before anything changes.
    if (!objects.empty() && !code.IsEmpty() && GetOptions().CheckPreOrders && !CheckPreOrderCode(document, code)) {
        ShowRefusedOrderCode(code);
        return false;
    }
    for (const CObjectID &object : objects) {
        // A refusal stops the loop; objects already handled keep their change.
        if (code.IsEmpty())
            document.DeletePreOrders(object, setKey);
        else if (!EnterOrderCode(document, object, code, customerKey, setKey))
            return false;
        // The callback is optional, and calling an empty std::function would throw.
        if (changed)
            changed(object);
    }
    return true;
}

bool EnterOrderCode(CTheDocument &document, const CObjectID &object, const CString &code, const CString &customerKey,
                    const CString &setKey)
{
    // A modifier with no pre-order to modify counts as success and changes nothing.
    if (IsPreOrderModifierCode(code) && document.GetPreOrders(object, customerKey, setKey).empty())
        return true;
    if (!EnterPreOrderCode(document, object, code, customerKey, setKey).IsEmpty())
        return true;
    ShowRefusedOrderCode(code);
    return false;
}

void ShowRefusedOrderCode(const CString &code)
{
    ui::AfxMessageBox(CString(u"Can't process order: ") + code, MB_OK);
}

std::unique_ptr<COrderCodeDlg> MakeOrderCodeDlg(CTheDocument &document, QWidget *parent)
{
    if (document.IsDatabaseJob())
        return std::make_unique<COrderCodeDlg>(document.GetOffer(), parent);
    return std::make_unique<COrderCodeDlg>(!document.GetPackages().IsEmpty() || GetOptions().JobSentToSQL, parent);
}
