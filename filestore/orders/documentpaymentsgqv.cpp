// CTheDocumentGQV, part: the payment state of subjects, families and folders and its storage
// "@Payments". A job file keeps one state per object, whatever the pre-order set.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"

namespace {

// Answers and changes payment states and comments held in memory in d->m_payments, and moves them
// between there and the job file. Each setter changes that shared state first, then raises its
// event, then marks the Payments topic modified. WritePayments uses that topic's changed bit to
// decide whether an existing storage must be rewritten.
const CString kPayments("@Payments");

} // namespace

// PaymentAssumedChangeEvent; modified.
void CTheDocumentGQV::SetJobPrePaid(bool prePaid)
{
    d->m_payments.SetAssumedPaid(prePaid);
    RaiseEvent(PaymentAssumedChangeEvent());
    SetModified(GqvTopic::Payments);
}

bool CTheDocumentGQV::GetPaidState(const CObjectID &object, const CString &)
{
    // Looked up by id alone: the object's type plays no part here and reaches only the change
    // events.
    return d->m_payments.GetPaid(object.id);
}

// ObjectPaymentChangeEvent; modified.
void CTheDocumentGQV::SetPaidState(const CObjectID &object, bool paid, const CString &)
{
    d->m_payments.SetPaid(object.id, paid);
    RaiseEvent(ObjectPaymentChangeEvent(int(object.type), object.id));
    SetModified(GqvTopic::Payments);
}

CString CTheDocumentGQV::GetPaymentComment(const CObjectID &object, const CString &)
{
    return d->m_payments.GetComment(object.id);
}

// ObjectPaymentChangeEvent; modified.
void CTheDocumentGQV::SetPaymentComment(const CObjectID &object, const CString &comment, const CString &)
{
    d->m_payments.SetComment(object.id, comment);
    RaiseEvent(ObjectPaymentChangeEvent(int(object.type), object.id));
    SetModified(GqvTopic::Payments);
}

// ---- The payments in the file ----

void CTheDocumentGQV::ReadPayments()
{
    IStorage *root = d->m_root.get();
    // Without the storage or its table, m_payments stays as it was before the call.
    if (!StorageExists(root, kPayments))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kPayments, false);
    if (!StreamExists(storage.get(), kTable))
        return;
    gqv::WholeStream whole(OpenStream(storage.get(), kTable, false).get());
    whole.archive().ReadKnownSchema(1, "documentpaymentsgqv", __LINE__);
    ::ReadPayments(whole.archive(), d->m_payments);
}

void CTheDocumentGQV::WritePayments()
{
    IStorage *root = d->m_root.get();
    // Skipping needs both conditions: an unchanged job whose root lacks the storage still gets one
    // written.
    if (!d->m_changed.test(size_t(GqvTopic::Payments)) && StorageExists(root, kPayments))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kPayments, true);
    gqv::RewriteStream(OpenStream(storage.get(), kTable, true).get(), [&](Archive &ar) {
        // The schema word goes first because ReadPayments checks it before reading the payments.
        ar.WriteSchema(kStreamSchema);
        ::WritePayments(ar, d->m_payments);
    });
}
