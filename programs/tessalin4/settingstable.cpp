/*
 * Lists the pairs of functions that bring each module's state in at start-up and put it away at
 * exit. A row holds a label, the function for start-up and the one for exit; main hands the table
 * and its size to the application through StartupHooks. Not every row moves settings: one starts
 * and stops the design watchers, and the last has no start-up function and only releases the
 * lookup tables.
 */
#include "programs/tessalin4/settingstable.h"

#include "controls/options/options.h"
#include "app/mainwindowstate.h"
#include "designer/designersettings.h"
#include "document/importexport/detailsimportsettings.h"
#include "document/importexport/groupnamesimportsettings.h"
#include "groups/names/groupnamesexport.h"
#include "model/groups/pagedefaults.h"
#include "images/exportsettings.h"
#include "images/graphicssettings.h"
#include "images/importsettings.h"
#include "model/images/backgrounds.h"
#include "model/images/lutlist.h"
#include "model/images/masks.h"
#include "model/render/colormanagementsettings.h"
#include "print/filesend/filesendsettings.h"
#include "print/indexline.h"
#include "print/print.h"
#include "packs/queues/queueimportsettings.h"
#include "packs/sheets/sheetdefaults.h"
#include "print/reports/reportsettings.h"
#include "sql/workspaces.h"
#include "templates/designs.h"
#include "templates/designsizes.h"

#include <iterator>

namespace {
// A row takes functions that are called without an object, so modules whose Load and Save belong
// to an object get small wrappers like this one.
void loadOptions()
{
    GetOptions().Load();
}
// The loader goes second in a row and the saver third. Both have the same signature, so a swapped
// pair would still compile, and would save at start-up before anything was loaded.
void saveOptions()
{
    GetOptions().Save();
}
void loadPrint()
{
    // The instance is fetched when the row runs; building the table touches no print object.
    CPrint::GetInstance().LoadSettings();
}
void savePrint()
{
    CPrint::GetInstance().SaveSettings();
}
void loadWorkspaces()
{
    GetWorkspaces().Load();
}
void saveWorkspaces()
{
    GetWorkspaces().Save();
}
} // namespace

// Rows of modules that are not built yet are empty until their subsystems fill them.
const SettingsRow kSettingsTable[] = {
    {"LoadMainWindowPlacement", LoadMainWindowPlacement, SaveMainWindowPlacement},
    {"COptions::Load", loadOptions, saveOptions},
    {"LoadColorManagementSettings", LoadColorManagementSettings, SaveColorManagementSettings},
    {"ImagesFromDiskSettings::Load", ImagesFromDiskSettings::Load, ImagesFromDiskSettings::Save},
    {"ImagesFromHotSettings::Load", ImagesFromHotSettings::Load, ImagesFromHotSettings::Save},
    {"ImagesExportSettings::Load", ImagesExportSettings::Load, ImagesExportSettings::Save},
    {"LoadGraphicsSettings", LoadGraphicsSettings, SaveGraphicsSettings},
    {"LoadDetailsImportSettings", LoadDetailsImportSettings, SaveDetailsImportSettings},
    {"LoadMasksSettings", LoadMasksSettings, SaveMasksSettings},
    {"LoadBackgroundsSettings", LoadBackgroundsSettings, SaveBackgroundsSettings},
    {"LoadQueueImportSettings", LoadQueueImportSettings, SaveQueueImportSettings},
    {"CPrint::LoadSettings", loadPrint, savePrint},
    {"LoadIndexLineSettings", LoadIndexLineSettings, SaveIndexLineSettings},
    {"LoadPathSettings", LoadPathSettings, SavePathSettings},
    {"LoadDesignSizeSettings", LoadDesignSizeSettings, SaveDesignSizeSettings},
    {"LoadDesignerSettings", LoadDesignerSettings, SaveDesignerSettings},
    {"StartDesignWatchers", StartDesignWatchers, StopDesignWatchers},
    {"LoadPageDefaultsSettings", LoadPageDefaults, SavePageDefaults},
    {"LoadSheetDefaultsSettings", LoadSheetDefaults, SaveSheetDefaults},
    {"LoadReportSettings", LoadReportSettings, SaveReportSettings},
    {"LoadGroupNamesImportSettings", LoadGroupNamesImportSettings, SaveGroupNamesImportSettings},
    {"LoadGroupNamesExportSettings", LoadGroupNamesExportSettings, SaveGroupNamesExportSettings},
    {"CWorkspaces::Load", loadWorkspaces, saveWorkspaces},
    {"LoadFileSendSettings", LoadFileSendSettings, SaveFileSendSettings},
    {"ReleaseLutCache", nullptr, ReleaseAllLUTLists}, // the save pass only: no table outlives it
};
// Has to be computed here, where the array's length is known: the header declares the table
// without a bound. The header's extern declarations also give both constants external linkage,
// which a const at namespace scope would otherwise lack, so the include must stay.
const std::size_t kSettingsTableSize = std::size(kSettingsTable);
