/*
 * Keeps menu and accelerator tables by number and builds live Qt menus and shortcuts from them.
 * FindMenu answers a const table, so a caller edits a copy with RemoveCommand and TidyMenu before
 * handing it to AppendPopup or TrackPopupMenu. Both build through BuildPopup and fill, which call
 * each other for nested popups. Each command action carries its id as data, and that id links a
 * choice or an update back to the command target through the MenuRoute.
 */
#include "platform/ui/window/menus.h"

#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/strings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QHelpEvent>
#include <QShortcut>
#include <QToolTip>
#include <map>
#include <set>

namespace ui {
namespace {

// Built on the first call, so a static initializer in another source file can already register a
// table.
std::map<UINT, MenuItems> &menus()
{
    static std::map<UINT, MenuItems> table;
    return table;
}
std::map<UINT, AcceleratorTable> &accelerators()
{
    static std::map<UINT, AcceleratorTable> table;
    return table;
}

// A menu does not highlight a grey item, so the status bar cannot show its prompt: the prompt
// comes as the item's tooltip instead, saying what the command is for and so what it waits for.
class GreyItemTips : public QObject {
public:
    // The menu is the parent and so owns the filter; fill can create one and keep no pointer to
    // it.
    explicit GreyItemTips(QMenu *menu) : QObject(menu), m_menu(menu) { menu->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_menu || event->type() != QEvent::ToolTip)
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        QAction *action = m_menu->actionAt(help->pos());
        if (action && !action->isEnabled() && !action->statusTip().isEmpty())
            QToolTip::showText(help->globalPos(), action->statusTip(), m_menu, m_menu->actionGeometry(action));
        else
            QToolTip::hideText();
        // The event ends here even when no tip was shown, so the menu's own tooltip handling does
        // not run for enabled items.
        return true;
    }

private:
    QMenu *m_menu;
};

void fill(QMenu *menu, const MenuItems &items, const MenuRoute &route)
{
    new GreyItemTips(menu);
    for (const MenuItem &item : items) {
        if (item.isPopup) {
            // The recursion gives each nested popup its own tip filter and update connection;
            // `menu` as parent frees it with the outer one.
            QMenu *sub = BuildPopup(item.popup, menu, route);
            sub->setTitle(item.text.qstring());
            menu->addMenu(sub);
        } else if (item.IsSeparator()) {
            menu->addSeparator();
        } else {
            QAction *action = menu->addAction(item.text.qstring());
            action->setData(item.id);
            action->setStatusTip(CommandPrompt(item.id).qstring());
            const UINT id = item.id;
            // The function is copied into the connection, so the route passed in may be a
            // temporary. It may also be empty, as TrackPopupMenu leaves it.
            QObject::connect(action, &QAction::triggered, menu, [execute = route.execute, id] {
                if (execute)
                    execute(id);
            });
        }
    }
    // Runs on every showing, and only for this menu's direct commands: separators and popups have
    // no id to update, and a nested popup updates its own items when it opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, update = route.update] {
        if (!update)
            return;
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && !action->menu())
                update(action->data().toUInt(), action);
    });
}

} // namespace

// `id` must not be 0: the item would count as a separator and fill would drop its text.
MenuItem Item(UINT id, const CString &text)
{
    return MenuItem{id, text, {}, false};
}
MenuItem Separator()
{
    return MenuItem{};
}
MenuItem Popup(const CString &text, MenuItems items)
{
    return MenuItem{0, text, std::move(items), true};
}

void RegisterMenu(UINT id, MenuItems items)
{
    // Assigning replaces the contents in place, so a pointer from FindMenu stays valid but then
    // shows the new items.
    menus()[id] = std::move(items);
}
const MenuItems *FindMenu(UINT id)
{
    auto it = menus().find(id);
    return it == menus().end() ? nullptr : &it->second;
}
void RegisterAccelerators(UINT id, AcceleratorTable table)
{
    accelerators()[id] = std::move(table);
}
const AcceleratorTable *FindAccelerators(UINT id)
{
    auto it = accelerators().find(id);
    return it == accelerators().end() ? nullptr : &it->second;
}

bool RemoveCommand(MenuItems &items, UINT id)
{
    bool removed = false;
    for (auto it = items.begin(); it != items.end();) {
        // Searched even after an earlier hit, because `|=` does not short-circuit. A popup emptied
        // this way stays until TidyMenu.
        if (it->isPopup)
            removed |= RemoveCommand(it->popup, id);
        // Separators have id 0 too, so without the zero test removing command 0 would strip them
        // all.
        if (!it->isPopup && id != 0 && it->id == id) {
            it = items.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// Example: A, separator, empty popup, separator, B. The popup goes at index 2, the walk steps back
// to 1, finds two separators together and drops the first, which leaves A, separator, B.
void TidyMenu(MenuItems &items)
{
    for (size_t i = 0; i < items.size();) {
        if (items[i].isPopup)
            TidyMenu(items[i].popup);
        // The last item has no successor, so a separator at the very end is kept.
        const bool doubleSeparator = items[i].IsSeparator() && i + 1 < items.size() && items[i + 1].IsSeparator();
        const bool emptyPopup = items[i].isPopup && items[i].popup.empty();
        if (doubleSeparator || emptyPopup) {
            items.erase(items.begin() + long(i));
            // A removed popup may leave the separator before it next to another one: look again.
            if (i > 0)
                --i;
        } else {
            ++i;
        }
    }
}

QMenu *BuildPopup(const MenuItems &items, QWidget *parent, const MenuRoute &route)
{
    auto *menu = new QMenu(parent);
    fill(menu, items, route);
    return menu;
}

QMenu *AppendPopup(QMenuBar &bar, const CString &title, const MenuItems &items, const MenuRoute &route)
{
    QMenu *menu = BuildPopup(items, &bar, route);
    menu->setTitle(title.qstring());
    bar.addMenu(menu);
    return menu;
}

// Both functions hold `target` by reference, so it must outlive every menu built with this route.
MenuRoute RouteOf(CmdTarget &target)
{
    MenuRoute route;
    route.execute = [&target](UINT id) { ExecuteCommand(target, id); };
    route.update = [&target](UINT id, QAction *action) {
        CmdUI state(id, action);
        UpdateCommand(target, state, true);
    };
    return route;
}

// `execute` must be callable: it is copied into each connection and called without the test for an
// empty function that menus make.
AcceleratorSet::AcceleratorSet(const AcceleratorTable &table, QWidget *window, std::function<void(UINT)> execute)
{
    std::set<QKeySequence> seen;
    for (const Accelerator &entry : table) {
        // Two enabled shortcuts with one key in the same window would be ambiguous to Qt, and
        // neither would emit activated.
        if (!seen.insert(entry.key).second)
            continue; // the first entry of a key wins, as in a Windows table
        auto *shortcut = new QShortcut(entry.key, window);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT id = entry.id;
        QObject::connect(shortcut, &QShortcut::activated, window, [execute, id] { execute(id); });
        m_shortcuts.emplace_back(shortcut, id);
    }
}

// The shortcuts are also children of the window, so the set must be destroyed before the window
// is.
AcceleratorSet::~AcceleratorSet()
{
    for (auto &entry : m_shortcuts)
        delete entry.first;
}

void AcceleratorSet::SetEnabled(bool enabled)
{
    for (auto &entry : m_shortcuts)
        entry.first->setEnabled(enabled);
}

std::vector<Accelerator> AcceleratorSet::Keys() const
{
    std::vector<Accelerator> keys;
    for (const auto &entry : m_shortcuts)
        keys.push_back({entry.first->key(), entry.second});
    return keys;
}

UINT TrackPopupMenu(const MenuItems &items, CmdTarget &owner, UINT flags, QPoint screenPos, QWidget *parent,
                    bool updateFirst)
{
    // `execute` stays empty, so choosing an item runs nothing while the menu is open; the id is
    // read from the chosen action after exec returns and is run or answered below.
    MenuRoute route;
    if (updateFirst)
        route.update = RouteOf(owner).update;
    QMenu *menu = BuildPopup(items, parent, route);
    QAction *chosen = menu->exec(screenPos);
    const UINT id = chosen ? chosen->data().toUInt() : 0;
    menu->deleteLater();
    if (flags & TPM_RETURNCMD)
        return id;
    if (id)
        ExecuteCommand(owner, id);
    return 0;
}

CString CommandPrompt(UINT id)
{
    // For the text "Open a file\nOpen" the prompt is "Open a file" and CommandTip answers "Open";
    // without a line break the tip is empty.
    const QString text = LoadString(id).qstring();
    return CString(text.section(QLatin1Char('\n'), 0, 0));
}

CString CommandTip(UINT id)
{
    const QString text = LoadString(id).qstring();
    return CString(text.section(QLatin1Char('\n'), 1, 1));
}

} // namespace ui
