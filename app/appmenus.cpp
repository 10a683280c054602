/*
 * Builds the shell's menus and key tables as plain lists and registers the shared ones once at
 * start-up. A command number ties the pieces together: the menus, the accelerators and the toolbar
 * name commands, and whoever receives the number carries it out. The key named after the tab in a
 * menu text is separate from the accelerator entry, so a change of key has to be made in both
 * places. Mode frames take the job-file popup and the common keys from here, while StartApp must
 * have run before a toolbar or text registered by it is asked for.
 */
#include "app/appmenus.h"

#include "app/appstrings.h"
#include "app/childframe.h"
#include "app/optionsdlg.h"
#include "app/bugdialog.h"
#include "document/commands/documentcommands.h"
#include "model/internalerror.h"
#include "platform/ui/window/recentfilelist.h"
#include "platform/ui/strings.h"

#include <QResource>
#include <iterator>

namespace {

// The rows are pasted in from the include file, and StartApp passes their number with std::size,
// so a row added there is registered without another change here.
const ui::StringRow kStrings[] = {
#include "app/strings.inc"
};

// The keys shown here repeat the first six entries of CommonAccelerators; keep the two in step.
ui::MenuItems modePopup()
{
    return {ui::Item(ID_MODE_DETAILS, "&Details\tF4"),  ui::Item(ID_MODE_ORDERS, "&Orders\tShift+F4"),
            ui::Item(ID_MODE_IMAGES, "&Images\tF5"),    ui::Item(ID_MODE_NAMES, "&Names\tF6"),
            ui::Item(ID_MODE_FORMS, "&Form pages\tF7"), ui::Item(ID_MODE_DESIGNER, "&Template designer\tF10")};
}

ui::MenuItems helpPopup()
{
    return {ui::Item(ID_HELP_QUICK_START, "&Quick start ..."),
            ui::Item(ID_HELP_MANUAL, "User &manual ..."),
            ui::Separator(),
            ui::Item(ID_TEMPLATE_REPORT, "&Template report ..."),
            ui::Separator(),
            ui::Item(ID_APP_ABOUT, "&About Tessalin ...")};
}

} // namespace

// Builds a new list on each call, so a caller may change its copy freely. In the texts a single &
// marks the letter that picks the item and && shows one ampersand: "Close && Compact" reads "Close
// & Compact".
ui::MenuItems JobFilePopup()
{
    using ui::Item;
    using ui::Popup;
    using ui::Separator;
    return {
        Item(ID_FILE_NEW, "&New\tCtrl+N"),
        Item(ID_FILE_OPEN, "&Open ...\tCtrl+O"),
        Item(ID_FILE_CLOSE, "Close"),
        Item(ID_FILE_SAVE, "&Save\tCtrl+S"),
        Item(ID_FILE_SAVE_AS, "Save &as ..."),
        Item(32821, "Close && Compact"),
        Item(32845, "&Delete ..."),
        Separator(),
        Popup("GQV &file", {Item(32837, "&New GQV file"), Item(32838, "&Open GQV file ...")}),
        Popup("S&QL job", {Item(32839, "&New SQL job"), Item(32840, "&Open SQL job ...")}),
        Separator(),
        Popup("New &from", {Item(32834, "&GQV file ...")}),
        Item(32828, "&Merge ..."),
        Popup("Mer&ge", {Item(32842, "&GQV file ..."), Item(32843, "&SQL job ...")}),
        Item(32844, "Import &GQV file ..."),
        Item(32836, "Export to GQ&V file ..."),
        Item(32829, "&Export ..."),
        Item(32841, "&Upload ..."),
        Separator(),
        Popup("Loo&kup", {Item(doccmd::kLookupSubject, "&Subject ...\tAlt+Shift+S"),
                          Item(doccmd::kLookupImage, "&Image ...\tAlt+Shift+I")}),
        Item(doccmd::kImagePreviews, "&Image previews ..."),
        Separator(),
        Item(32825, "P&roperties ..."),
        Item(32832, "Notes &..."),
        Item(ID_ASPECT_RATIO_GUIDES, "&Aspect ratio guides ..."),
        Separator(),
        Item(32822, "&Print\tCtrl+P"),
        Item(32823, "Print set&up"),
        // The reports and the print queues' statistics have no menu of their own: they stand with
        // the printing.
        Popup("&Reports", {Item(doccmd::kReportUnphotographed, "&Unphotographed subjects ..."),
                           Item(doccmd::kReportOrdersPackage, "&Order statistics ..."),
                           Item(doccmd::kReportFolderOrders, "&Folder orders ..."),
                           Item(doccmd::kReportCommentsUnpaid, "&Comments && unpaid ..."),
                           Item(doccmd::kReportCheckedDelivered, "C&hecked && delivered ..."),
                           Item(doccmd::kReportGroupCount, "&Group count ...")}),
        Item(doccmd::kQueueStatistics, "&Queue statistics ..."),
        Item(ID_COLOR_MANAGEMENT, "Color management ..."),
        Item(32830, "Send to &lab ..."),
        Separator(),
        Item(ID_OPTIONS, "Options ..."),
        Item(ID_WORKSPACES, "&Workspaces ..."),
        Separator(),
        Item(ui::ID_FILE_MRU_FILE1, "Recent File"),
        Separator(),
        Item(ID_APP_EXIT, "E&xit"),
    };
}

// Returned by value, which lets ModeAccelerators move the entries out without harming a later
// call.
ui::AcceleratorTable CommonAccelerators()
{
    return {
        {QKeySequence(Qt::Key_F4), ID_MODE_DETAILS},
        {QKeySequence(Qt::SHIFT + Qt::Key_F4), ID_MODE_ORDERS},
        {QKeySequence(Qt::Key_F5), ID_MODE_IMAGES},
        {QKeySequence(Qt::Key_F6), ID_MODE_NAMES},
        {QKeySequence(Qt::Key_F7), ID_MODE_FORMS},
        {QKeySequence(Qt::Key_F10), ID_MODE_DESIGNER},
        {QKeySequence(Qt::CTRL + Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL + Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL + Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL + Qt::Key_P), doccmd::kPrint},
        {QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_S), doccmd::kLookupSubject},
        {QKeySequence(Qt::ALT + Qt::SHIFT + Qt::Key_I), doccmd::kLookupImage},
    };
}

ui::AcceleratorTable ModeAccelerators(ui::AcceleratorTable own)
{
    // The temporary table lives until the loop ends, so its entries can be moved from. Appending
    // keeps the mode's keys in front: a mode with 3 keys gets a table of 15, and if one of the 3
    // is F5, the common F5 entry still follows but is found second.
    for (ui::Accelerator &common : CommonAccelerators())
        own.push_back(std::move(common));
    return own;
}

void StartApp()
{
    // Once: the options and field dialogs also start the layer on first use (their tests have no
    // main), and starting again would put back the options hooks a test replaced.
    static const bool started = [] {
        // Resources linked in from a static library are not registered by themselves; this call
        // makes sure they are there before anything loads a picture.
        Q_INIT_RESOURCE(app);
        ui::RegisterStringTable(kStrings, std::size(kStrings));
        // These two popups are registered on their own rather than inside a mode's menu, so that
        // one registration serves every mode's bar.
        ui::RegisterMenu(IDR_MODE_MENU, {ui::Popup("&Mode", modePopup())});
        ui::RegisterMenu(IDR_HELP_MENU, {ui::Popup("&Help", helpPopup())});
        ui::RegisterMenu(101, {ui::Item(0xE000, "Dummy")});
        // The 0 between Save and Close is no command; MakeToolBar passes over actions with that
        // number when it sets tips and runs commands.
        RegisterModeToolBar(IDR_JOB_FILE_TOOLBAR, 16, 16, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_CLOSE});
        StartOptionsDialog();
        // From here on an internal error can be shown in a dialog. Show answers false where it
        // cannot open one, so the reporter learns that the user saw nothing.
        RegisterInternalErrorDisplay(CBugDialog::Show);
        return true;
    }();
    (void)started;
}
