#pragma once
// The command ids of the document's message map and of the job commands whose enabling it gives.
// The menus, accelerators and toolbars of the shell name the same numbers.
#include "platform/types.h"

#include <functional>

namespace doccmd {

// File commands.
constexpr UINT kNew = 57600;
constexpr UINT kOpen = 57601;
constexpr UINT kClose = 57602;
constexpr UINT kSave = 57603;
constexpr UINT kSaveAs = 57604;
constexpr UINT kCloseAndCompact = 32821;
constexpr UINT kDeleteJob = 32845;
constexpr UINT kNewJobFile = 32837;
constexpr UINT kOpenJobFile = 32838;
constexpr UINT kNewSqlJob = 32839;
constexpr UINT kOpenSqlJob = 32840;
// Merge, import and export of jobs.
constexpr UINT kNewFromJobFile = 32834;
constexpr UINT kMerge = 32828;
constexpr UINT kMergeJobFile = 32842;
constexpr UINT kMergeSqlJob = 32843;
constexpr UINT kImportJobFile = 32844;
constexpr UINT kExportToJobFile = 32836;
constexpr UINT kSendToLab = 32830;
// Printing, whose bodies the printing layer registers; Print setup needs no open job.
constexpr UINT kPrint = 32822;
constexpr UINT kPrintSetup = 32823;
// Job commands.
constexpr UINT kImportTextFile = 34002;
constexpr UINT kImportGroupNames = 33815;
constexpr UINT kExportGroupNames = 33814;
constexpr UINT kDetailFields = 32812;
constexpr UINT kProperties = 32825;
constexpr UINT kNotes = 32832;
constexpr UINT kQueueFromTextFile = 33100;
constexpr UINT kLookupSubject = 35400;
constexpr UINT kLookupImage = 35401;
constexpr UINT kImagePreviews = 32835;
constexpr UINT kGroupImagePreviews = 32880;
constexpr UINT kImagePreviewsToo = 32881;
constexpr UINT kExportImages = 33002;
constexpr UINT kPackages = 34401;
constexpr UINT kAspectRatioGuides = 32808;
constexpr UINT kEditQueues = 32810;
constexpr UINT kPurgeImages = 35292;
constexpr UINT kDigitalUpload = 32846;
// Reports, whose bodies the printing layer registers.
constexpr UINT kReportUnphotographed = 35247;
constexpr UINT kReportOrdersPackage = 34501;
constexpr UINT kReportFolderOrders = 34502; // database jobs only
constexpr UINT kReportCommentsUnpaid = 34503;
constexpr UINT kReportCheckedDelivered = 34504;
constexpr UINT kReportGroupCount = 34505;
// The queue statistics, whose body the packs layer registers.
constexpr UINT kQueueStatistics = 33116;
// Online orders, whose bodies the orders layer registers.
constexpr UINT kDownloadOrders = 35405;
constexpr UINT kDownloadPoses = 35424;
constexpr UINT kExportOrders = 35406; // job files only

// Whether the detail-fields sheet can be shown: the store that has one registers the check. With none
// registered, or while no job is open, Fields ... is grey.
void RegisterDetailFieldsSheetCheck(std::function<bool()> check);
bool DetailFieldsSheetAvailable();

} // namespace doccmd
