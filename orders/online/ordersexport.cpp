/*
 * Turns the subjects' pre-order items round into a list by order and writes it as XML.
 * ExportOrders checks the job, asks for the path and hands over to WriteOrdersExport, which groups
 * the items, looks up each order and its customer, and gathers the text in memory until Close
 * writes it. Orders are found only through items, so an order that no item names does not appear.
 */
#include "orders/online/ordersexport.h"

#include "document/document.h"
#include "document/storagetypes.h"
#include "foundation/errors/errorreport.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/savefile.h"
#include "foundation/text/texthelpers.h"
#include "model/objectid.h"
#include "orders/ordersstrings.h"
#include "platform/text/datetime.h"
#include "platform/settings/profile.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <vector>

namespace {

constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_EXPORT_TITLE = 658;
constexpr LONG kSubjectObject = 2;
const CString kSection(u"Orders");
const CString kExportPath(u"ExportPath");

// Keeps the subject with its item, since grouping by order would otherwise lose which subject the
// item came from.
struct Entry {
    CString subjectId;
    PreOrderItem item;
};

// Gathers text converted to UTF-8, each "\n" as "\r\n" (the file's text mode), and puts it in the
// file's place whole.
class ExportFile {
public:
    explicit ExportFile(const QString &path) : m_path(path) {}
    // Pass bare "\n" only: a text that already holds "\r\n" would come out as "\r\r\n".
    ExportFile &operator<<(const QString &text)
    {
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        m_bytes += lines.toUtf8();
        return *this;
    }
    // Nothing reaches the disk before this call, so an exception while the text is being gathered
    // leaves the old file alone.
    void Close()
    {
        if (const int error = savefile::WriteFileWhole(CString(m_path), m_bytes))
            savefile::RaiseFileError(error);
    }

private:
    QString m_path;
    QByteArray m_bytes;
};

// The value is escaped before the quotes go round it, so callers' literals end at the "=".
QString quoted(const CString &value)
{
    return QLatin1Char('"') + EscapeXml(value).qstring() + QLatin1Char('"');
}

// The time of day is dropped: 2.75 gives "1900-01-01". A date that cannot be converted gives an
// empty text and so an empty attribute.
QString isoDate(DATE date)
{
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(date, &time))
        return QString();
    return QString::asprintf("%04d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
}

// Every pre-order item of the subject, pre-order after pre-order.
QList<PreOrderItem> preOrderItems(CTheDocument &document, const CString &subjectId)
{
    QList<PreOrderItem> items;
    for (const auto &[preOrderId, list] : document.GetPreOrders(CObjectID(kSubjectObject, subjectId), {}, {}))
        items.append(list);
    return items;
}

// The entries of each order key, keys in ordinal order, subjects in sorted order.
std::map<CString, std::vector<Entry>> groupByOrder(CTheDocument &document)
{
    // A subject with items in two orders lands in both groups. Within a group the entries keep the
    // sorted subject order, then the order of the pre-orders.
    const IdList all = document.GetItems();
    std::map<CString, std::vector<Entry>> groups;
    for (const CString &subjectId : document.SortItemIds(CIdSet(all.begin(), all.end()), CItemsSort()))
        for (const PreOrderItem &item : preOrderItems(document, subjectId))
            groups[item.AuxText].push_back({subjectId, item});
    return groups;
}

} // namespace

QString XmlCommentText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is copied whole; a lone half falls through to the range test below,
        // which leaves it out.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
            continue;
        }
        const ushort u = c.unicode();
        const bool allowed =
            (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD));
        if (!allowed)
            continue;
        // Looks at the output rather than the input, so hyphens brought together by a dropped
        // character are parted too. "a---b" becomes "a- - -b".
        if (c == QLatin1Char('-') && clean.endsWith(QLatin1Char('-')))
            clean += QLatin1Char(' ');
        clean += c;
    }
    // A final "-" would otherwise run into the "-->" of a caller that adds no blank.
    if (clean.endsWith(QLatin1Char('-')))
        clean += QLatin1Char(' ');
    return clean;
}

void WriteOrdersExport(CTheDocument &document, const QString &path)
{
    ExportFile file(path);
    const auto groups = groupByOrder(document);
    file << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n")
         << QStringLiteral("<JobOrders job=") + quoted(document.GetJobName()) + QStringLiteral(">\n");
    for (const auto &[orderKey, entries] : groups) {
        const COrder order = document.GetOrder(orderKey);
        // QString::number ignores the user's locale, so the cost has a point and two decimals,
        // such as "12.50".
        file << QStringLiteral("\t<Order key=") + quoted(orderKey) + QStringLiteral(" date=") +
                    quoted(CString(isoDate(order.date))) + QStringLiteral(" cost=") +
                    quoted(CString(QString::number(order.charges.GetTotal(), 'f', 2))) + QStringLiteral(">\n");
        // An order whose customer the job lacks has an empty customer line.
        const CString customerId = document.FindCustomerByKey(order.customerKey);
        const CCustomer customer = customerId.IsEmpty() ? CCustomer() : document.GetCustomer(customerId);
        // The separator is written even when both names are empty, which gives name=", ".
        file << QStringLiteral("\t\t<Customer key=") + quoted(customer.CustomerKey) + QStringLiteral(" username=") +
                    quoted(customer.Username) + QStringLiteral(" name=") +
                    quoted(customer.Lastname + CString(u", ") + customer.Firstname) + QStringLiteral("/>\n");
        for (const Entry &entry : entries) {
            // Entities are not recognised inside a comment, so the display name is cleaned by
            // XmlCommentText instead of being escaped.
            file << QStringLiteral("\t\t<!-- Subject: ") +
                        XmlCommentText(document.GetItemDisplayName(entry.subjectId).qstring()) +
                        QStringLiteral(" -->\n");
            // The number is written as unsigned 32 bits: -1 copies would read 4294967295.
            file << QStringLiteral("\t\t<Item subject=") + quoted(document.GetItemKey(entry.subjectId)) +
                        QStringLiteral(" package=") + quoted(entry.item.PackageCode) + QStringLiteral(" copies=\"") +
                        QString::number(uint32_t(int32_t(entry.item.Copies))) + QStringLiteral("\"/>\n");
        }
        file << QStringLiteral("\t</Order>\n");
    }
    file << QStringLiteral("</JobOrders>\n");
    // Must come last: without it no file is written at all.
    file.Close();
}

void ExportOrders(CTheDocument &document)
{
    if (!document.IsOpen() || document.GetImplementationKind() != kFileStoreKind)
        return;
    const CString filter =
        CString(u"XML files (*.xml)|*.xml|") + OrdersString(IDS_ALL_FILES) + CString(u" (*.*)|*.*||");
    ui::FileDialog files(false, CString(u"txt"), CString(),
                         OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                             OFN_CREATEPROMPT | OFN_ENABLESIZING,
                         filter, ui::AfxGetMainWnd());
    files.SetTitle(OrdersString(IDS_EXPORT_TITLE));
    files.SetInitialFolder(GetProfileString(kSection, kExportPath, CString()));
    if (files.DoModal() != IDOK)
        return;
    if (QWidget *main = ui::AfxGetMainWnd())
        main->repaint();
    const QString path = files.GetPathName().qstring();
    // Remembered before the export runs, so the folder is kept even when writing fails.
    WriteProfileString(kSection, kExportPath, CString(QFileInfo(path).absolutePath() + QDir::separator()));
    try {
        WriteOrdersExport(document, path);
    } catch (...) {
        // The report takes the exception being handled, so it has to be called inside the handler.
        ReportCurrentExceptionForFile(path);
    }
}
