// CTheDocumentGQV, part: the offer and its products (kept in the file-level streams), the look-up of
// the offer's packages, and the job's packages with their storage "@Packages".
#include "filestore/documentgqv.h"

#include "document/defaultpackages.h"
#include "filestore/streamwhole.h"

namespace {

const CString kPackages("@Packages");
const CString kTable("@Table");
constexpr WORD kStreamSchema = 0x0100;

} // namespace

// ---- Offer and products ----

COfferProduct CTheDocumentGQV::GetProduct(const CString &product)
{
    // The first record with the code wins; an unknown code gives a default-constructed product.
    for (const COfferProduct &record : m_products)
        if (record.Code == product)
            return record;
    return COfferProduct();
}

QList<COfferProduct> CTheDocumentGQV::GetProducts()
{
    return QList<COfferProduct>(m_products.begin(), m_products.end());
}

// Replaces the whole list, so products missing from the argument are dropped.
void CTheDocumentGQV::SaveProduct(const QList<COfferProduct> &products)
{
    m_products.assign(products.begin(), products.end());
    // Kept with the file-level streams, which every save writes: only the question at close needs it.
    SetModified();
}

bool CTheDocumentGQV::SaveOffer(const COffer &offer, const CString &, const CString &, const CString &)
{
    // Handing back the held offer itself changes nothing: the look-up is not rebuilt and the job
    // is not marked modified.
    if (&offer == &m_offer)
        return true;
    m_offer = offer;
    m_packageLookupStale = true;
    SetModified();
    return true;
}

CString CTheDocumentGQV::GetOfferDescription(const CString &) { return m_offer.Description; }

// The table is built from the offer on the first question after it went stale, so whatever
// replaces the offer must set the stale flag. The reference returned points into the map and ends
// with the next rebuild or clearing; do not keep it across SaveOffer.
const CTheDocumentGQV::PackageLookup &CTheDocumentGQV::LookUpPackage(const CString &packageKey)
{
    if (m_packageLookupStale) {
        m_packageLookup.clear();
        int sequence = 0;
        // The sequence is the position in the offer, from 0. When a key occurs twice the later
        // package overwrites the earlier: keys A, B, A leave A with 2 and B with 1. Code "P1" and
        // name "Basic" give the title "P1: Basic".
        for (const COfferPackage &package : m_offer.Packages)
            m_packageLookup[package.PackageKey] =
                PackageLookup{package.Code, package.Name,
                              CString(QStringLiteral("%1: %2").arg(package.Code.qstring(), package.Name.qstring())),
                              sequence++};
        m_packageLookupStale = false;
    }
    const auto found = m_packageLookup.find(packageKey);
    if (found != m_packageLookup.end())
        return found->second;
    return m_packageLookup[packageKey] =
               PackageLookup{CString(), CString(), CString(QStringLiteral("Package #%1").arg(packageKey.qstring())), 0};
}

CString CTheDocumentGQV::GetPackageCode(const CString &packageKey) { return LookUpPackage(packageKey).code; }
CString CTheDocumentGQV::GetPackageName(const CString &packageKey) { return LookUpPackage(packageKey).name; }
CString CTheDocumentGQV::GetPackageTitle(const CString &packageKey) { return LookUpPackage(packageKey).title; }
int CTheDocumentGQV::GetPackageSequence(const CString &packageKey) { return LookUpPackage(packageKey).sequence; }

// ---- Packages ----

void CTheDocumentGQV::SetPackages(const CPackages &packages)
{
    m_packages = packages;
    SetModified(GqvTopic::Packages);
}

bool CTheDocumentGQV::EditPackages(QWidget *parent)
{
    // The editor works directly on the held packages, so there is nothing to copy back when it
    // answers true.
    if (!EditPackagesWith(parent, m_packages))
        return false;
    RaiseEvent(PackagesChangeEvent());
    SetModified(GqvTopic::Packages);
    return true;
}

// A job without the storage gets the default packages, while a storage without the table stream
// leaves m_packages as it stands.
void CTheDocumentGQV::ReadPackages()
{
    m_packageLookupStale = true; // the offer was read with the file-level streams
    IStorage *root = m_root.get();
    if (!StorageExists(root, kPackages)) {
        m_packages = GetDefaultPackages();
        return;
    }
    const ComPtr<IStorage> storage = OpenStorage(root, kPackages, false);
    if (!StreamExists(storage.get(), kTable))
        return;
    gqv::WholeStream whole(OpenStream(storage.get(), kTable, false).get());
    whole.archive().ReadKnownSchema(1, "documentpackagesgqv", __LINE__);
    ::ReadPackages(whole.archive(), m_packages);
}

void CTheDocumentGQV::WritePackages()
{
    IStorage *root = m_root.get();
    // Unchanged packages are skipped only when the storage exists. A job that took the defaults in
    // ReadPackages therefore has them written at its first save.
    if (!m_changed.test(size_t(GqvTopic::Packages)) && StorageExists(root, kPackages))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kPackages, true);
    gqv::RewriteStream(OpenStream(storage.get(), kTable, true).get(), [&](Archive &ar) {
        // The schema must come first, since ReadPackages checks it before reading the packages.
        ar.WriteSchema(kStreamSchema);
        ::WritePackages(ar, m_packages);
    });
}

// ---- Clearing ----

void CTheDocumentGQV::ClearSalesTopics()
{
    m_customers.Clear();
    m_packages.Clear();
    m_payments.Clear();
    m_packageLookup.clear();
    // The offer is not cleared here, so the next look-up builds its table again from whatever
    // offer is then held.
    m_packageLookupStale = true;
    // Without this reset, WritePackages would take the next job's packages for changed ones.
    for (GqvTopic topic : {GqvTopic::Customers, GqvTopic::Packages, GqvTopic::Payments})
        m_changed.reset(size_t(topic));
}
