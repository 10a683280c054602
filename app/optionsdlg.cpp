/*
 * Builds the options sheet from the pages that apply and makes it available to COptions.
 * StartOptionsDialog registers a callback that runs the sheet on a copy of the record and hands
 * the copy back only after OK. The constructor decides which pages exist, so a store must be
 * passed to RegisterFileSendSettings before the sheet is constructed for its two pages to appear.
 */
#include "app/optionsdlg.h"

#include "app/appstrings.h"
#include "controls/options/options.h"
#include "app/optionspages.h"
#include "model/units.h"
#include "platform/ui/strings.h"
#include "templates/designs.h"

namespace {

constexpr UINT IDS_OPTIONS = 1394;

// Answers a reference to the pointer, so the same function serves for reading the store and for
// replacing it.
FileSendSettingsStore *&fileSendStore()
{
    static FileSendSettingsStore *store = nullptr;
    return store;
}

} // namespace

FileSendSettingsStore *RegisterFileSendSettings(FileSendSettingsStore *store)
{
    return std::exchange(fileSendStore(), store);
}

COptionsDlg::COptionsDlg(const COptions::Record &record, UINT page, QWidget *parent)
    : ui::PropertySheet((StartApp(), ui::LoadString(IDS_OPTIONS)), parent), m_record(record)
{
    // Takes a maker instead of a finished page, so a page that was not asked for is never
    // constructed.
    auto add = [&](UINT number, auto make) {
        if (page == 0 || page == number)
            m_ownedPages.push_back(make());
    };
    add(1, [&] { return std::make_unique<COptionsGeneralPpg>(*this); });
    add(2, [&] { return std::make_unique<COptionsDefaultPpg>(*this); });
    add(3, [&] { return std::make_unique<COptionsPathsPpg>(*this); });
    add(4, [&] { return std::make_unique<COptionsGroupRowsPpg>(*this); });
    add(5, [&] { return std::make_unique<COptionsImageCorrectPpg>(*this); });
    if (FileSendSettingsStore *store = fileSendStore()) {
        add(6, [&] { return std::make_unique<COptionsFileSendPpg>(*this, *store); });
        add(6, [&] { return std::make_unique<COptionsMyDetailsPpg>(*this, *store); });
    }
    add(8, [&] { return std::make_unique<COptionsDocumentTypesPpg>(*this); });
    if (GetOptions().OrderingServiceKind != 0)
        add(9, [&] { return std::make_unique<COptionsPortalPpg>(*this); });
    for (const auto &owned : m_ownedPages)
        AddPage(owned.get());
}

void StartOptionsDialog()
{
    // Once: StartApp calls it on first use of the dialogs, and again would undo a test's own hooks.
    static const bool started = [] {
        RegisterOptionsDialogHooks({[](QWidget *parent, UINT page, COptions::Record &record) {
                                        COptionsDlg sheet(record, page, parent);
                                        if (sheet.DoModal() != IDOK)
                                            return false;
                                        // Reached only after OK; on any other result the caller's
                                        // record keeps its old values.
                                        record = sheet.m_record;
                                        return true;
                                    },
                                    ReloadFolderDesigns});
        RegisterDefaultUnits([]() -> int { return GetOptions().record.UseMetricUnits ? UnitMillimetres : UnitInches; });
        return true;
    }();
    (void)started;
}
