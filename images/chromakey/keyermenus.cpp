/*
 * Supplies the keyer's texts, menus and shortcuts, tied together by command ids.
 * RegisterKeyerResources hands the string table and the three menus to the ui layer, and
 * KeyerString calls it before loading a text, so callers need no set-up of their own.
 * KeyerAccelerators builds its table separately and needs no registration. The ids are literals
 * repeated in the menus and the key table, so a renumbered command has to be changed in each
 * place.
 */
#include "images/chromakey/keyermenus.h"

#include "platform/ui/strings.h"

#include <iterator>

namespace keyer {

namespace {

constexpr UINT IDR_CHROMA_KEY_MENU = 776;

const ui::StringRow kStrings[] = {
#include "images/chromakey/strings.inc"
};

// Used both for the bar's own menu and as a submenu of the chroma-key menu, so an item added here
// shows up in both.
ui::MenuItems spillPopup()
{
    return {ui::Item(35351, "&Pick solid color ..."), ui::Item(35352, "&Last solid color"),
            ui::Item(35350, "&Solid color"), ui::Item(35353, "&Complement"), ui::Item(35354, "&Defocus")};
}

// The shortcut after the tab in an item's text is written independently of KeyerAccelerators;
// changing a key means editing both.
ui::MenuItems chromaKeyPopup()
{
    return {ui::Item(35322, "View &unkeyed image\tCtrl+Alt+1"),
            ui::Item(35323, "View &matte\tCtrl+Alt+2"),
            ui::Item(35324, "View &keyed image\tCtrl+Alt+3"),
            ui::Item(35325, "&View image on background\tCtrl+Alt+4"),
            ui::Separator(),
            ui::Item(35326, "&Auto compute\tCtrl+Alt+A"),
            ui::Item(35327, "&Select background color\tCtrl+Alt+S"),
            ui::Item(35328, "Clean &background\tCtrl+Alt+B"),
            ui::Item(35329, "Clean &foreground\tCtrl+Alt+F"),
            ui::Item(35330, "Spill sponge"),
            ui::Item(35331, "Matte sponge"),
            ui::Item(35334, "Fine &tune"),
            ui::Separator(),
            ui::Item(35338, "Spill plus"),
            ui::Item(35337, "Spill minus"),
            ui::Item(35340, "Matte plus"),
            ui::Item(35339, "Matte minus"),
            ui::Item(35342, "Detail plus"),
            ui::Item(35341, "Detail minus"),
            ui::Separator(),
            ui::Item(35343, "Standar&d algorithm"),
            ui::Item(35344, "R&eal-time algorithm"),
            ui::Item(35345, "Refined ed&ge algorithm"),
            ui::Separator(),
            ui::Popup("S&pill replacement", spillPopup()),
            ui::Separator(),
            ui::Item(35346, "&Click\tCtrl+Alt+Num-"),
            ui::Item(35347, "C&ontinuous\tCtrl+Alt+Num+"),
            ui::Item(35348, "&Marquee\tCtrl+Alt+Num*"),
            ui::Separator(),
            ui::Item(35355, "Zoom &in\tAlt+PgDn"),
            ui::Item(35356, "Zoom &out\tAlt+PgUp"),
            ui::Item(35357, "&Zoom reset\tAlt+Home"),
            ui::Separator(),
            ui::Item(57634, "&Copy\tCtrl+Ins"),
            ui::Item(57637, "&Paste\tShift+Ins")};
}

} // namespace

// The initialiser of a function-local static runs once, even with concurrent first callers, so
// neither the strings nor the menus are registered twice.
void RegisterKeyerResources()
{
    // On first use, not at start-up: the keyer's texts and menus also serve tests with no main.
    static const bool registered = [] {
        ui::RegisterStringTable(kStrings, std::size(kStrings));
        ui::RegisterMenu(IDR_CHROMA_KEY_MENU, {ui::Popup("Chroma &key", chromaKeyPopup())});
        ui::RegisterMenu(IDR_SPILL_MENU, {ui::Popup("Spill replacement", spillPopup())});
        ui::RegisterMenu(IDR_APPLY_MENU, {ui::Popup("Chroma Key", {ui::Item(35443, "Apply to &next"),
                                                                 ui::Item(35280, "Apply to &rest"),
                                                                 ui::Item(35281, "Apply to &all"),
                                                                 ui::Item(35282, "Apply to ne&w")})});
        // The value is of no interest; it gives the static something to hold, so that the lambda
        // runs as its initialiser.
        return true;
    }();
    (void)registered;
}

ui::AcceleratorTable KeyerAccelerators()
{
    // KeypadModifier ties the minus, plus and asterisk entries to the numeric keypad. Two keys may
    // share a command: Ctrl+Z and Alt+Backspace both send 57643. The Alt+arrow entries and 57643
    // and 57644 have no menu item, so this is the one place here that names them.
    const std::pair<int, UINT> keys[] = {
        {Qt::CTRL + Qt::ALT + Qt::Key_1, 35322},
        {Qt::CTRL + Qt::ALT + Qt::Key_2, 35323},
        {Qt::CTRL + Qt::ALT + Qt::Key_3, 35324},
        {Qt::CTRL + Qt::ALT + Qt::Key_4, 35325},
        {Qt::CTRL + Qt::ALT + Qt::Key_A, 35326},
        {Qt::CTRL + Qt::ALT + Qt::Key_S, 35327},
        {Qt::CTRL + Qt::ALT + Qt::Key_B, 35328},
        {Qt::CTRL + Qt::ALT + Qt::Key_F, 35329},
        {Qt::CTRL + Qt::ALT + Qt::KeypadModifier + Qt::Key_Minus, 35346},
        {Qt::CTRL + Qt::ALT + Qt::KeypadModifier + Qt::Key_Plus, 35347},
        {Qt::CTRL + Qt::ALT + Qt::KeypadModifier + Qt::Key_Asterisk, 35348},
        {Qt::ALT + Qt::Key_PageDown, 35355},
        {Qt::ALT + Qt::Key_PageUp, 35356},
        {Qt::ALT + Qt::Key_Home, 35357},
        {Qt::ALT + Qt::Key_Left, 35358},
        {Qt::ALT + Qt::Key_Right, 35359},
        {Qt::ALT + Qt::Key_Up, 35360},
        {Qt::ALT + Qt::Key_Down, 35361},
        {Qt::CTRL + Qt::Key_Insert, 57634},
        {Qt::SHIFT + Qt::Key_Insert, 57637},
        {Qt::CTRL + Qt::Key_Z, 57643},
        {Qt::ALT + Qt::Key_Backspace, 57643},
        {Qt::CTRL + Qt::SHIFT + Qt::Key_Z, 57644},
    };
    ui::AcceleratorTable table;
    // Each row becomes a sequence of a single chord, its modifiers and key already added up in one
    // int.
    for (const auto &[key, id] : keys)
        table.push_back({QKeySequence(key), id});
    return table;
}

CString KeyerString(UINT id)
{
    RegisterKeyerResources();
    return ui::LoadString(id);
}

} // namespace keyer
