/*
 * Lists the subjects of a job that have a payment comment or unpaid pre-orders. The command hands
 * RunReportCommand a factory, which builds a CReport for the folder field it is given. The
 * constructor does all the choosing and sorting and declares the columns; the overridden methods
 * then give out one group and, through the cursor m_next, one row after another. A report object
 * therefore serves a single pass.
 */
#include "print/reports/commentsunpaidreport.h"
#include "document/orders/preordertexts.h"

#include "document/document.h"
#include "platform/printing/devmode.h"
#include "platform/text/olecurrency.h"
#include "print/reports/reportcommand.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportobjects.h"
#include "print/reports/reportorderdlg.h"
#include "print/reports/reportsettings.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char kReportTitle[] = "Comments & Unpaid Report";
// Indexes into a row's values, which must stay in the order of the AddColumn calls in the
// constructor.
enum : size_t { kName, kId, kFolder, kOrdered, kValue, kPaid, kComments };

class CReport : public CReportGenerator {
public:
    CReport(CTheDocument &document, const CString &folderField);

protected:
    // One untitled group, so that a report without subjects still prints its title and headers.
    bool NextGroup() override { return !std::exchange(m_started, true); }
    bool GetGroupTitle(CString &) override { return true; }
    bool NextRow() override { return m_next < m_subjects.size(); }
    bool GetRow(std::vector<Variant> &values) override;

private:
    // The sort key is fetched once per subject, so that the comparisons do not ask the document
    // again.
    struct Subject {
        CString sortKey;
        CString id;
    };

    CTheDocument &m_document;
    CString m_folderField;
    std::vector<Subject> m_subjects;
    size_t m_next = 0;
    bool m_started = false;
};

CReport::CReport(CTheDocument &document, const CString &folderField)
    : CReportGenerator(true, false, false, false), m_document(document), m_folderField(folderField)
{
    for (const CString &subject : document.GetItems()) {
        const CObjectID object(kSubject, subject);
        // A comment is enough by itself, even for a paid subject. Without one, the subject needs
        // pre-orders that are unpaid, so a subject with no pre-orders is left out although its
        // paid state may be false.
        if (!document.GetPaymentComment(object).IsEmpty() ||
            (document.HasPreOrders(object, CString()) && !document.GetPaidState(object)))
            m_subjects.push_back({document.GetItemNameKey(subject), subject});
    }
    std::stable_sort(m_subjects.begin(), m_subjects.end(),
                     [](const Subject &a, const Subject &b) { return a.sortKey.CompareNoCase(b.sortKey) < 0; });

    SetTitle(document.GetJobName() + " - " + kReportTitle);
    SetHeaderText(GetReportSettings().GetExtraText(kReportComments));
    AddColumn(CString("Name"), 5, VT_BSTR);
    AddColumn(CString("ID"), 2, VT_BSTR);
    AddColumn(CString("Folder"), 2, VT_BSTR);
    AddColumn(CString("Ordered"), 3, VT_BSTR);
    AddColumn(CString("Value"), 2, VT_CY);
    AddColumn(CString("Paid"), 1, VT_BOOL);
    AddColumn(CString("Comments"), 8, VT_BSTR);
}

// Needs a preceding NextRow that answered true, as the index is not checked here. It moves the
// cursor on, so each call gives the next subject.
bool CReport::GetRow(std::vector<Variant> &values)
{
    const CString &subject = m_subjects[m_next++].id;
    const CObjectID object(kSubject, subject);
    values[kName] = Variant(m_document.GetItemLastName(subject) + ", " + m_document.GetItemFirstName(subject));
    values[kId] = Variant(m_document.GetItemIdText(subject));
    values[kFolder] = Variant(GetReportFolderLabel(m_document, m_folderField, m_document.GetItemHomeFolder(subject)));
    values[kOrdered] = Variant(GetPreOrderDescription(m_document, object, CString()));
    values[kValue] = m_document.GetPreOrderPrice(object, CString()).ToVariant();
    values[kPaid] = Variant(m_document.GetPaidState(object));
    values[kComments] = Variant(m_document.GetPaymentComment(object));
    return true;
}

} // namespace

void RunCommentsUnpaidReport(CTheDocument &document)
{
    // The factory holds the document by reference, so it must not be kept beyond the document's
    // life.
    RunReportCommand(document, kReportComments, CReportOrderDlg::kOptionExtraText, DMORIENT_LANDSCAPE,
                     CString(kReportTitle),
                     [&document](const CString &folderField) -> std::unique_ptr<CReportGenerator> {
                         return std::make_unique<CReport>(document, folderField);
                     });
}
