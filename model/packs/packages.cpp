/*
 * Keeps packages and products in two lists, each paired with an index from code to list position.
 * The Add methods extend a list and its index together, Clear empties both, and the lookups by
 * code go through the index, so the pairs must not be changed separately. Copying and reading a
 * stored record both rebuild the offer through Clear and the Add methods. The profile functions
 * wrap the same record in a memory archive and turn exceptions into a false answer.
 */
#include "model/packs/packages.h"

#include "foundation/errors/myexception.h"
#include "platform/settings/profile.h"

#include <memory>

namespace {

constexpr char16_t Section[] = u"General";
constexpr char16_t Entry[] = u"Packages";

COleCurrency readPrice(Archive &ar)
{
    BYTE flag = 0;
    ar.ReadByte(flag);
    // No amount follows a flag of 0; reading one anyway would take bytes of the next field and
    // shift the rest of the record.
    if (flag == 0)
        return COleCurrency::Null();
    LONGLONG amount = 0;
    ar.ReadQword(amount);
    return COleCurrency::FromInt64(amount);
}

void writePrice(Archive &ar, const COleCurrency &price)
{
    ar.WriteByte(BYTE(price.IsValid() ? 1 : 0));
    if (price.IsValid())
        ar.WriteQword(price.GetInt64());
}

bool step(int &position, size_t count)
{
    // With two entries a position of -1 goes to 0 and 1 with true, then to 2 with false. The
    // position moves on even when the answer is false, so it is no valid index after that.
    ++position;
    return size_t(position) < count;
}

} // namespace

CPackages::CPackages() : m_compositePrice(COleCurrency::Null()), m_traditionalPrice(COleCurrency::Null()) {}

// Starts from the default state because the assignment leaves the description alone; the copy's
// description is therefore empty, whatever the other one holds.
CPackages::CPackages(const CPackages &other) : CPackages()
{
    *this = other;
}

CPackages &CPackages::operator=(const CPackages &other)
{
    // Without this test, assigning an offer to itself would clear the lists it is about to copy
    // from.
    if (this == &other)
        return *this;
    Clear();
    for (const PACKAGE &p : other.m_packages)
        AddPackage(p.code, p.description, p.price);
    for (const PRODUCT &p : other.m_products)
        AddProduct(p.code, p.price);
    m_compositePrice = other.m_compositePrice;
    m_traditionalPrice = other.m_traditionalPrice;
    return *this;
}

void CPackages::Clear()
{
    m_packages.clear();
    m_packageIndex.clear();
    m_products.clear();
    m_productIndex.clear();
    m_compositePrice = COleCurrency::Null();
    m_traditionalPrice = COleCurrency::Null();
}

bool CPackages::IsEmpty() const
{
    // Only the null status counts as empty, so a group price with an invalid status makes the
    // offer non-empty. So does a description, which Clear keeps.
    return m_description.IsEmpty() && m_packages.empty() && m_products.empty() &&
           m_compositePrice.GetStatus() == COleCurrency::null && m_traditionalPrice.GetStatus() == COleCurrency::null;
}

void CPackages::AddPackage(const CString &code, const CString &description, const COleCurrency &price)
{
    // Checked before the list grows, because emplace would keep the old index entry and leave the
    // new package unreachable by code.
    if (HasPackage(code))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    m_packages.push_back({code, description, price});
    // The stored position stays right because entries are only appended, or all removed at once by
    // Clear.
    m_packageIndex.emplace(code, m_packages.size() - 1);
}

void CPackages::AddProduct(const CString &code, const COleCurrency &price)
{
    if (HasProduct(code))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    m_products.push_back({code, price});
    m_productIndex.emplace(code, m_products.size() - 1);
}

CString CPackages::GetPackageDescription(const CString &code) const
{
    const auto it = m_packageIndex.find(code);
    if (it == m_packageIndex.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    return m_packages[it->second].description;
}

COleCurrency CPackages::GetPackagePrice(const CString &code) const
{
    const auto it = m_packageIndex.find(code);
    if (it == m_packageIndex.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    return m_packages[it->second].price;
}

COleCurrency CPackages::GetProductPrice(const CString &code) const
{
    const auto it = m_productIndex.find(code);
    if (it == m_productIndex.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    return m_products[it->second].price;
}

bool CPackages::FirstPackage(int &position) const
{
    position = -1;
    return NextPackage(position);
}

bool CPackages::NextPackage(int &position) const
{
    return step(position, m_packages.size());
}

bool CPackages::FirstProduct(int &position) const
{
    position = -1;
    return NextProduct(position);
}

bool CPackages::NextProduct(int &position) const
{
    return step(position, m_products.size());
}

bool CPackages::LoadFromProfile()
{
    BYTE *data = nullptr;
    UINT size = 0;
    if (!GetProfileBinary(Section, Entry, &data, &size))
        return true;
    // Takes ownership before the size test, so the buffer is freed on the early return as well;
    // declared ahead of the archive, it also outlives it.
    const std::unique_ptr<BYTE[]> owner(data);
    if (size == 0)
        return true;
    try {
        ArchiveMemory ar(data, ULONG(size));
        ReadPackages(ar, *this);
        return true;
    } catch (...) {
        // Damaged stored bytes: the answer false tells the caller, which keeps what was read.
        return false;
    }
}

bool CPackages::SaveToProfile() const
{
    ArchiveMemory ar(4000);
    bool written = true;
    try {
        WritePackages(ar, *this);
    } catch (...) {
        // The answer false tells the caller; what was written is still stored.
        written = false;
    }
    WriteProfileBinary(Section, Entry, ar.GetData(), UINT(ar.GetSize()));
    return written;
}

void ReadPackages(Archive &ar, CPackages &packages)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    packages.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString code, description;
        ar.ReadString(code);
        ar.ReadString(description);
        // The price is read before the package is added, so a record that ends here leaves no
        // half-read package in the offer.
        const COleCurrency price = readPrice(ar);
        packages.AddPackage(code, description, price);
    }
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString code;
        ar.ReadString(code);
        const COleCurrency price = readPrice(ar);
        packages.AddProduct(code, price);
    }
    // The two group prices have the same stored form, so only their order tells them apart;
    // WritePackages must write them in this order too.
    packages.SetDefaultPrice(readPrice(ar));
    packages.SetDefaultProductPrice(readPrice(ar));
}

void WritePackages(Archive &ar, const CPackages &packages)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(LONG(packages.Packages().size()));
    for (const CPackages::PACKAGE &p : packages.Packages()) {
        ar.WriteString(p.code);
        ar.WriteString(p.description);
        writePrice(ar, p.price);
    }
    ar.WriteDword(LONG(packages.Products().size()));
    for (const CPackages::PRODUCT &p : packages.Products()) {
        ar.WriteString(p.code);
        writePrice(ar, p.price);
    }
    writePrice(ar, packages.GetDefaultPrice());
    writePrice(ar, packages.GetDefaultProductPrice());
}
