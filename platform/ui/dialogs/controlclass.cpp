#include "platform/ui/dialogs/controlclass.h"

#include <QString>
#include <set>

namespace ui {

bool RegisterControlClassOnce(const CString &className, ControlFactory::Maker maker)
{
    // Class names match without regard to case, as the factory matches them.
    static std::set<QString> registered;
    if (registered.insert(className.qstring().toLower()).second)
        ControlFactory::Register(className, std::move(maker));
    return true;
}

} // namespace ui
