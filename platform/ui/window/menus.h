#pragma once
// Menus and accelerator tables as resource tables registered by number, the
// operations that edit a menu table before it is shown (remove a command anywhere in it, tidy
// separators and emptied popups), and what turns them into Qt objects: QMenus whose actions carry
// the command id (no QKeySequence: the text after "\t" is only the shortcut column), updated through
// a command route when they are about to show; QShortcuts for an accelerator table; pop-up menus.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QKeySequence>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

namespace ui {

class CmdTarget;

struct MenuItem {
    UINT id = 0;  // 0 for a separator or a popup
    CString text; // "&Text\tShortcut"; empty for a separator
    std::vector<MenuItem> popup;
    bool isPopup = false;

    bool IsSeparator() const { return !isPopup && id == 0; }
};
using MenuItems = std::vector<MenuItem>;

MenuItem Item(UINT id, const CString &text);
MenuItem Separator();
MenuItem Popup(const CString &text, MenuItems items);

struct Accelerator {
    QKeySequence key;
    UINT id;
};
using AcceleratorTable = std::vector<Accelerator>;

// Registering again under a number replaces the table. Lookups answer null when none is registered.
void RegisterMenu(UINT id, MenuItems items);
const MenuItems *FindMenu(UINT id);
void RegisterAccelerators(UINT id, AcceleratorTable table);
const AcceleratorTable *FindAccelerators(UINT id);

// Removes every item with command `id` from `items` and their popups, at any depth; true when one
// was removed.
bool RemoveCommand(MenuItems &items, UINT id);
// Walks the items by position: a separator followed directly by another separator goes, a popup
// left without items goes (popups are tidied first, so emptied nested popups go too). After a
// removal the walk steps back one item, so no two separators are left side by side.
void TidyMenu(MenuItems &items);

// How a built menu reaches its commands: `execute` when an item is chosen, `update` for each
// item just before its popup shows.
struct MenuRoute {
    std::function<void(UINT id)> execute;
    std::function<void(UINT id, QAction *action)> update;
};
// A popup of `items`, parented to `parent`. A grey item shows its prompt as its tooltip.
QMenu *BuildPopup(const MenuItems &items, QWidget *parent, const MenuRoute &route);
// Appends `title` with popup `items` to `bar`; answers the popup.
QMenu *AppendPopup(QMenuBar &bar, const CString &title, const MenuItems &items, const MenuRoute &route);
// The route of a command target: the command router with update first, auto-disable, prompts as status tips.
MenuRoute RouteOf(CmdTarget &target);

// One shortcut per distinct key of `table` (the first entry wins) on `window`, for as long as the
// set lives; `execute` runs the id.
class AcceleratorSet {
public:
    AcceleratorSet(const AcceleratorTable &table, QWidget *window, std::function<void(UINT)> execute);
    ~AcceleratorSet();
    AcceleratorSet(const AcceleratorSet &) = delete;
    AcceleratorSet &operator=(const AcceleratorSet &) = delete;
    void SetEnabled(bool enabled);
    // Each key with its command, in table order.
    std::vector<Accelerator> Keys() const;

private:
    std::vector<std::pair<QShortcut *, UINT>> m_shortcuts;
};

constexpr UINT TPM_RETURNCMD = 0x0100;
// Shows `items` at `screenPos`. With TPM_RETURNCMD answers the chosen id (0: none); otherwise runs
// it on `owner`'s route (updated first only when `updateFirst`, as for frames) and answers 0.
UINT TrackPopupMenu(const MenuItems &items, CmdTarget &owner, UINT flags, QPoint screenPos, QWidget *parent,
                    bool updateFirst);

// The prompt of command `id`: the string-table text up to "\n" (the tool tip follows it).
CString CommandPrompt(UINT id);
CString CommandTip(UINT id);

} // namespace ui
