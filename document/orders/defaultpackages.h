#pragma once
// The program's default packages, which new job files take, and the two helpers of the options
// page's package buttons. The packages dialog belongs to a higher layer, which registers it as the
// packages editor; without one nothing is edited.
#include "model/packs/packages.h"

#include <functional>

class QWidget;

// Runs the packages dialog over `packages`: true when the user closed it with OK (the packages then
// hold the edited offer).
using PackagesEditor = std::function<bool(QWidget *parent, CPackages &packages)>;
// Installs the editor (empty: none) and answers the one it replaces.
PackagesEditor RegisterPackagesEditor(PackagesEditor editor);
// The registered editor over `packages`; false, nothing changed, without one.
bool EditPackagesWith(QWidget *parent, CPackages &packages);

// The program's default packages, read from the profile ("General"/"Packages") at first use; a load
// that fails keeps what was read and is not tried again.
CPackages &GetDefaultPackages();
// Edits the default packages; when the editor answers OK saves them to the profile and answers
// whether that succeeded. False without an editor or on Cancel.
bool EditDefaultPackages(QWidget *parent);
// The default packages become a copy of `packages` and are saved to the profile; the save's answer.
bool SetDefaultPackages(const CPackages &packages);
