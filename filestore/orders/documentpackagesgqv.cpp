// CTheDocumentGQV, part: the offer and its products (kept in the file-level streams), the look-up of
// the offer's packages, and the job's packages with their storage "@Packages".
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "document/orders/defaultpackages.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"

namespace {

const CString kPackages("@Packages");

} // namespace

// ---- Offer and products ----

// The first product of that code (case-sensitive); an empty record when none.
COfferProduct CTheDocumentGQV::GetProduct(const CString &product)
{
    for (const COfferProduct &record : d->m_products)
        if (record.Code == product)
            return record;
    return COfferProduct();
}

QList<COfferProduct> CTheDocumentGQV::GetProducts()
{
    return QList<COfferProduct>(d->m_products.begin(), d->m_products.end());
}

// Replaces the products; modified (no event).
void CTheDocumentGQV::SaveProduct(const QList<COfferProduct> &products)
{
    d->m_products.assign(products.begin(), products.end());
    // Kept with the file-level streams, which every save writes: only the question at close needs it.
    SetModified();
}

// Replaces the offer and renews the package look-up; modified (no event). The keys are unused.
bool CTheDocumentGQV::SaveOffer(const COffer &offer, const CString &, const CString &, const CString &)
{
    if (&offer == &d->m_offer)
        return true;
    d->m_offer = offer;
    d->m_packageLookupStale = true;
    SetModified();
    return true;
}

CString CTheDocumentGQV::GetOfferDescription(const CString &)
{
    return d->m_offer.Description;
}

const CTheDocumentGQV::PackageLookup &CTheDocumentGQV::LookUpPackage(const CString &packageKey)
{
    if (d->m_packageLookupStale) {
        d->m_packageLookup.clear();
        int sequence = 0;
        for (const COfferPackage &package : d->m_offer.Packages)
            d->m_packageLookup[package.PackageKey] = PackageLookup{
                package.Code, package.Name,
                CString(QStringLiteral("%1: %2").arg(package.Code.qstring(), package.Name.qstring())), sequence++};
        d->m_packageLookupStale = false;
    }
    const auto found = d->m_packageLookup.find(packageKey);
    if (found != d->m_packageLookup.end())
        return found->second;
    return d->m_packageLookup[packageKey] =
               PackageLookup{CString(), CString(), CString(QStringLiteral("Package #%1").arg(packageKey.qstring())), 0};
}

// From the offer's packages; a key none has answers "", "", "Package #<key>" and 0.
CString CTheDocumentGQV::GetPackageCode(const CString &packageKey)
{
    return LookUpPackage(packageKey).code;
}
CString CTheDocumentGQV::GetPackageName(const CString &packageKey)
{
    return LookUpPackage(packageKey).name;
}
CString CTheDocumentGQV::GetPackageTitle(const CString &packageKey)
{
    return LookUpPackage(packageKey).title;
}
int CTheDocumentGQV::GetPackageSequence(const CString &packageKey)
{
    return LookUpPackage(packageKey).sequence;
}

// ---- Packages ----

// A copy; modified (no event).
void CTheDocumentGQV::SetPackages(const CPackages &packages)
{
    d->m_packages = packages;
    SetModified(GqvTopic::Packages);
}

// The packages dialog; OK raises PackagesChangeEvent and marks the job modified.
bool CTheDocumentGQV::EditPackages(QWidget *parent)
{
    if (!EditPackagesWith(parent, d->m_packages))
        return false;
    RaiseEvent(PackagesChangeEvent());
    SetModified(GqvTopic::Packages);
    return true;
}

void CTheDocumentGQV::ReadPackages()
{
    d->m_packageLookupStale = true; // the offer was read with the file-level streams
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kPackages)) {
        d->m_packages = GetDefaultPackages();
        return;
    }
    const ComPtr<IStorage> storage = OpenStorage(root, kPackages, false);
    if (!StreamExists(storage.get(), kTable))
        return;
    gqv::WholeStream whole(OpenStream(storage.get(), kTable, false).get());
    whole.archive().ReadKnownSchema(1, "documentpackagesgqv", __LINE__);
    ::ReadPackages(whole.archive(), d->m_packages);
}

void CTheDocumentGQV::WritePackages()
{
    IStorage *root = d->m_root.get();
    if (!d->m_changed.test(size_t(GqvTopic::Packages)) && StorageExists(root, kPackages))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kPackages, true);
    gqv::RewriteStream(OpenStream(storage.get(), kTable, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ::WritePackages(ar, d->m_packages);
    });
}

// ---- Clearing ----

void CTheDocumentGQV::ClearSalesTopics()
{
    d->m_customers.Clear();
    d->m_packages.Clear();
    d->m_payments.Clear();
    d->m_packageLookup.clear();
    d->m_packageLookupStale = true;
    for (GqvTopic topic : {GqvTopic::Customers, GqvTopic::Packages, GqvTopic::Payments})
        d->m_changed.reset(size_t(topic));
}
