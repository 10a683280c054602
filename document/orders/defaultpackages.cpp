/*
 * Keeps the default packages and the registered editor as function-local statics, each built at
 * first use and shared by all callers.
 */
#include "document/orders/defaultpackages.h"

#include <utility>

namespace {

PackagesEditor &editor()
{
    static PackagesEditor installed;
    return installed;
}

} // namespace

PackagesEditor RegisterPackagesEditor(PackagesEditor editorFn)
{
    return std::exchange(editor(), std::move(editorFn));
}

bool EditPackagesWith(QWidget *parent, CPackages &packages)
{
    // Calling an empty std::function would throw, hence the test.
    return editor() ? editor()(parent, packages) : false;
}

CPackages &GetDefaultPackages()
{
    // An exception leaving the initializer would make the next call run it again, so it is caught
    // inside.
    static CPackages defaults = [] {
        CPackages loaded;
        try {
            loaded.LoadFromProfile();
        } catch (...) {
            // A load that raises keeps what it read; it is not tried again.
        }
        return loaded;
    }();
    return defaults;
}

bool EditDefaultPackages(QWidget *parent)
{
    CPackages &defaults = GetDefaultPackages();
    // The save runs only after the editor answers true.
    return EditPackagesWith(parent, defaults) && defaults.SaveToProfile();
}

bool SetDefaultPackages(const CPackages &packages)
{
    GetDefaultPackages() = packages;
    return GetDefaultPackages().SaveToProfile();
}
