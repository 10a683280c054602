/*
 * Turns folder ids into the text reports print, looking fields up by name in the job's folder
 * detail fields; an empty field name means the folder's own name is used.
 */
#include "print/reports/reportfolders.h"

#include "document/document.h"
#include "model/details/detailvalue.h"
#include "print/reports/reportowners.h"
#include "print/reports/reportsettings.h"

CString GetReportFolderField(CTheDocument &document, int kind)
{
    const CString stored = GetReportSettings().GetFolderField(kind);
    const CDetailsFields &fields = *document.GetFolderDetailFields();
    // The result is the job's own spelling of the name, not the stored one.
    return !stored.IsEmpty() && fields.ContainsKey(stored) ? fields.LookupKey(stored).name : CString();
}

CString GetFolderFieldText(CTheDocument &document, const CString &fieldName, const CString &folderId)
{
    const CDetailsFields &fields = *document.GetFolderDetailFields();
    if (!fields.ContainsKey(fieldName))
        return CString();
    return DetailValueToText(document.GetFolderDetailValue(folderId, fields.LookupKey(fieldName).id));
}

CString GetReportFolderLabel(CTheDocument &document, const CString &folderField, const CString &folderId)
{
    if (folderId.IsEmpty())
        return CString();
    // Tested before the field is looked at, so the unidentified folder reads the same whichever
    // field was chosen.
    if (folderId == kUnidentifiedId)
        return CString("[Unidentified]");
    return folderField.IsEmpty() ? document.GetFolderName(folderId)
                                 : GetFolderFieldText(document, folderField, folderId);
}
