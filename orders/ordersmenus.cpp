/*
 * Supplies the Orders mode's toolbar commands, menu tree and keyboard shortcuts as plain data. The
 * three functions share command ids but not entries, so a command added to one of them does not
 * appear in the others. Nothing here carries a command out: an id only names it, and whoever
 * handles that id does the work.
 */
#include "orders/ordersmenus.h"

#include "app/appmenus.h"
#include "orders/orderscommands.h"

namespace {

// Commands of the pages and the tools bar.
constexpr UINT ID_EXPORT_IMAGES = 33002;
// These constants are local to this file, so nothing ties them to a handler's own constant at
// compile time. Commands are told apart by number alone: if a number changes on one side only, the
// menu entry still shows but no longer reaches its handler.
constexpr UINT ID_EDIT_IMAGE = 33003;
constexpr UINT ID_RETOUCHING_COMPLETED = 34923;
constexpr UINT ID_REMOVE_ORDER = 34006;
constexpr UINT ID_MARK_PAID = 34404;
constexpr UINT ID_MARK_UNPAID = 34405;
constexpr UINT ID_ENTER_COMMENT = 34406;
constexpr UINT ID_ASSUME_PAID = 34402;
constexpr UINT ID_ASSUME_UNPAID = 34403;
constexpr UINT ID_NEW_ORDER_SET = 35407;
constexpr UINT ID_RENAME_ORDER_SET = 35408;
constexpr UINT ID_REMOVE_ORDER_SET = 35409;
constexpr UINT ID_DOWNLOAD_ORDERS = 35405;
constexpr UINT ID_DOWNLOAD_POSES = 35424;
constexpr UINT ID_FIND_SUBJECT = 34801;
constexpr UINT ID_FIND_CUSTOMER = 34805;
constexpr UINT ID_FIND_ORDER = 34806;
constexpr UINT ID_FIND_NEXT = 34810;
constexpr UINT ID_FIND_PREVIOUS = 34811;

} // namespace

const std::vector<UINT> &OrdersToolBarCommands()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order of the ids is the order of the commands, and a 0 stands between two groups.
    static const std::vector<UINT> commands{
        ID_FILE_NEW,      ID_FILE_OPEN,  ID_FILE_SAVE,           0, ID_EDIT_DELETE, 0,
        ID_EXPORT_IMAGES, ID_EDIT_IMAGE, ID_RETOUCHING_COMPLETED};
    return commands;
}

ui::MenuItems OrdersMenu()
{
    using ui::Item;
    using ui::Popup;
    using ui::Separator;
    // Built anew on each call and returned by value. In a text, & marks the letter that picks the
    // entry from the keyboard, and the part after \t only displays a shortcut. The key itself is
    // bound elsewhere: "Ctrl+E" beside ID_EDIT_IMAGE works through the Ctrl+E entry in
    // OrdersAccelerators, so change both together. Entries without a \t part, such as the
    // order-set commands, show no shortcut.
    return {
        Popup("&File", JobFilePopup()),
        Popup("&Edit",
              {
                  Item(ID_EDIT_SELECT_ALL, "Select &all\tCtrl+A"),
                  Item(ID_EDIT_DELETE, "&Delete\tDel"),
                  Separator(),
                  Item(ID_EDIT_IMAGE, "&Edit image ...\tCtrl+E"),
                  Item(ID_EXPORT_IMAGES, "E&xport images ...\tShift+Ctrl+E"),
                  Item(ID_RETOUCHING_COMPLETED, "&Retouching completed\tShift+Ctrl+R"),
              }),
        Popup("&Orders",
              {
                  Item(ID_ADD_ORDER, "&Add order ...\tF3"),
                  Item(ID_REMOVE_ORDER, "&Remove order\tShift+Ctrl+F3"),
                  Separator(),
                  Item(ID_MARK_PAID, "&Mark paid\tCtrl+Num+"),
                  Item(ID_MARK_UNPAID, "Mark &unpaid\tCtrl+Num-"),
                  Item(ID_ENTER_COMMENT, "Enter &comment\tCtrl+Num*"),
                  Separator(),
                  Item(ID_ASSUME_PAID, "Assume orders are paid"),
                  Item(ID_ASSUME_UNPAID, "Assume orders are unpaid"),
                  Separator(),
                  Item(ID_NEW_ORDER_SET, "&New order set ..."),
                  Item(ID_RENAME_ORDER_SET, "Rena&me order set"),
                  Item(ID_REMOVE_ORDER_SET, "Remo&ve order set"),
                  Item(ID_ORDER_SETS, "&Order sets ..."),
                  Separator(),
                  Item(ID_IDENTIFY, "&Identify order entities ...\tCtrl+I"),
                  Item(ID_EDIT_CUSTOMER, "&Edit customer"),
                  Item(ID_REPROCESS_ORDERS, "Re-process orders"),
                  Separator(),
                  Item(ID_DOWNLOAD_ORDERS, "&Download online orders"),
                  Item(ID_DOWNLOAD_POSES, "Download online &poses"),
              }),
        Popup("F&ind",
              {
                  Item(ID_FIND_SUBJECT, "&Subject\tCtrl+Shift+S"),
                  Item(ID_FIND_CUSTOMER, "&Customer\tCtrl+Shift+C"),
                  Item(ID_FIND_ORDER, "&Order\tCtrl+Shift+O"),
                  Separator(),
                  Item(ID_FIND_NEXT, "&Next\tCtrl+]"),
                  Item(ID_FIND_PREVIOUS, "&Previous\tCtrl+["),
              }),
    };
}

ui::AcceleratorTable OrdersAccelerators()
{
    // KeypadModifier limits the paid, unpaid and comment shortcuts to the numeric keypad, as the
    // menu's "Num" says; without it they would name the plus, minus and asterisk of the main
    // keyboard. Shift separates pairs on one key: Ctrl+E edits an image and Ctrl+Shift+E exports
    // images.
    return ModeAccelerators({
        {QKeySequence(Qt::CTRL + Qt::Key_A), ID_EDIT_SELECT_ALL},
        {QKeySequence(Qt::CTRL + Qt::Key_E), ID_EDIT_IMAGE},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_E), ID_EXPORT_IMAGES},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R), ID_RETOUCHING_COMPLETED},
        {QKeySequence(Qt::Key_F3), ID_ADD_ORDER},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_F3), ID_REMOVE_ORDER},
        {QKeySequence(Qt::CTRL + Qt::KeypadModifier + Qt::Key_Plus), ID_MARK_PAID},
        {QKeySequence(Qt::CTRL + Qt::KeypadModifier + Qt::Key_Minus), ID_MARK_UNPAID},
        {QKeySequence(Qt::CTRL + Qt::KeypadModifier + Qt::Key_Asterisk), ID_ENTER_COMMENT},
        {QKeySequence(Qt::CTRL + Qt::Key_I), ID_IDENTIFY},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S), ID_FIND_SUBJECT},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_C), ID_FIND_CUSTOMER},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O), ID_FIND_ORDER},
        {QKeySequence(Qt::CTRL + Qt::Key_BracketRight), ID_FIND_NEXT},
        {QKeySequence(Qt::CTRL + Qt::Key_BracketLeft), ID_FIND_PREVIOUS},
    });
}
