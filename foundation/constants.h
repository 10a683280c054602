#pragma once
// Names, keys, formats and small tables that several windows and stores share, so that each is
// written the same way everywhere. All are immutable and live for the whole process.
#include "platform/text/cstring.h"

#include <QColor>
#include <QString>
#include <array>
#include <map>
#include <vector>

// ---- Settings ----
// The registry key under which both programs keep their settings.
inline constexpr char16_t kRegistryKey[] = u"Quorvane";

// ---- Details grids ----
// Keys of the grid columns that are not detail fields. They start with a TAB, which no detail
// field name can, so the two never clash.
inline const CString kPseudoColumnComment = "\tcomment";
inline const CString kPseudoColumnCostPaid = "\tcost-paid";
inline const CString kPseudoColumnFolder = "\tfolder";
inline const CString kPseudoColumnDravik = "\tdravik";
inline const CString kPseudoColumnImage = "\timage";
inline const CString kPseudoColumnKey = "\tkey";
inline const CString kPseudoColumnLabel = "\tlabel";
inline const CString kPseudoColumnName = "\tname";
inline const CString kPseudoColumnOnline = "\tonline";
inline const CString kPseudoColumnOrder = "\torder";
inline const CString kPseudoColumnTags = "\ttags";
inline const CString kPseudoColumnSortOrder = "\tsort-order";

// Which page of the details grids shows a pseudo column.
struct PseudoColumnUse {
    CString key;
    bool families;
    bool folders;
    bool subjects;
};
extern const std::array<PseudoColumnUse, 12> kPseudoColumns;

// The column-choice dialog's catalogue: each title is shown with its description as a tool tip,
// in bold or italics as flagged. A title ending in "*" is a special field that exists only when
// the job defines it.
struct DetailsColumnInfo {
    CString title;
    CString description;
    bool bold;
    bool italic;
};
extern const std::map<int, DetailsColumnInfo> kDetailsColumns; // by column code 1..20
inline const CString kDetailsSpecialFieldNote = "* special field, if defined";

// The default columns of the details grids, in display order.
struct DetailsColumnChoice {
    int code;
    bool shown;
};
extern const std::vector<DetailsColumnChoice> kDefaultDetailsColumns;

// ---- Built-in keys that sort levels, value maps and import columns may name ----
inline const CString kSortKeyKey = "{key}";
inline const CString kSortKeyLabel = "{label}";
inline const CString kSortKeySort = "{sort}";
inline const CString kSortKeyHeight = "{height}";
inline const CString kSortKeyRelativeHeight = "{relative-height}";
inline const CString kSortKeyImageNumber = "{image:no}";
inline const CString kSortKeyImageTag = "{image:tag}";
inline const CString kSortKeyPrefix = "{prefix}"; // name prefix of a group-name row
inline const CString kSortKeySuffix = "{suffix}"; // name suffix of a group-name row

// ---- Face naming; "%1" is the name of the stored value ----
inline const QString kFacesSettingsKey = QStringLiteral("GroupNamesFaces/%1");
inline const QString kFacesStatesSettingsKey = QStringLiteral("GroupNamesFaces/States");
inline const QString kFacesRecognizeSettingsKey = QStringLiteral("GroupNamesFaces/Recognize/%1");
inline const QString kFacesRecognizeFoldersSettingsKey = QStringLiteral("GroupNamesFaces/Recognize/Folders/%1");
inline const QString kFacesRecognizeImagesSettingsKey = QStringLiteral("GroupNamesFaces/Recognize/Images/%1");
inline const QString kFacesRecognizeLookupSettingsKey = QStringLiteral("GroupNamesFaces/Recognize/Lookup/%1");
// The image sources of face recognition, by index.
inline const std::array<QString, 4> kFaceImageSources = {QStringLiteral("face"), QStringLiteral("head"),
                                                         QStringLiteral("id"), QStringLiteral("ids")};
inline const QString kRecognizedFacesMimeType = QStringLiteral("application/group.names.faces.recognized");
// Solid pens of the face views.
struct FacePen {
    QColor colour;
    int width;
};
inline const FacePen kFacePenGreen{QColor(0, 255, 0), 5};
inline const FacePen kFacePenLightGrey{QColor(192, 192, 192), 5};
inline const FacePen kFacePenWhite{QColor(255, 255, 255), 5};
inline const FacePen kFacePenWideWhite{QColor(255, 255, 255), 20};
inline const FacePen kFacePenRed{QColor(255, 0, 0), 5};
inline const FacePen kFacePenYellow{QColor(255, 255, 0), 5};

// ---- Group names and orders: Qt settings key templates ----
inline const QString kGroupNamesRowNamesSettingsKey = QStringLiteral("GroupNamesRowNames/%1");
inline const QString kOrdersItemsIdentifySettingsKey = QStringLiteral("OrdersItemsIdentify/%1");

// ---- Printing and output ----
// Report keys by report code 0..9. Each report's settings live in the profile section "Report"
// under value names made from the templates below with the key in place of "%1".
extern const std::array<CString, 10> kReportKeys;
inline const CString kReportSection = "Report";
inline const CString kReportExtraTemplate = "%1Extra";
inline const CString kReportFolderFieldTemplate = "%1FolderField";
inline const CString kReportPageBreakTemplate = "%1PageBreak";
inline const CString kIndexLineValue = "Index Line";
inline const CString kDefaultIndexLineFormat = "@f @D @T @n @q @p";
inline const CString kPdfKeyFilter = "Filter";
inline const CString kPdfKeyLength = "Length";
inline const CString kPdfKeyType = "Type";

// ---- Jobs ----
// A job path that begins with this names a database job; any other names a job file.
inline const CString kSqlJobPrefix = "SQL:";

// ---- Clipboard ----
// The MIME type under which text images go to the clipboard.
inline const QString kTextImageClipboardFormat = QStringLiteral("kq_jzb_TextImage");

// ---- One-character markers ----
inline const CString kWildcard = "*";        // stands for every name or key
inline const CString kNoValue = "-";         // a value that a pack page or rendered field lacks
inline const CString kUnidentifiedKey = "?"; // reports gather what is unidentified under it
inline const CString kUnidentifiedText = "[Unidentified]";
inline const CString kBlank = " "; // used by packs
