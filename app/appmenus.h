#pragma once
// The command numbers the application shell handles, the numbers of its menus, and the job-file
// popup and toolbar that stand-in mode frames show until their subsystems bring their own.
#include "platform/types.h"
#include "platform/ui/window/menus.h"

// Mode commands, in mode order 1 to 6 (Details, Orders, Images, Names, Form pages, Template designer).
constexpr UINT ID_MODE_DETAILS = 33202;
constexpr UINT ID_MODE_ORDERS = 35212;
constexpr UINT ID_MODE_IMAGES = 33203;
constexpr UINT ID_MODE_NAMES = 33208;
constexpr UINT ID_MODE_FORMS = 33209;
constexpr UINT ID_MODE_DESIGNER = 33201;
constexpr UINT kModeCommands[6] = {ID_MODE_DETAILS, ID_MODE_ORDERS, ID_MODE_IMAGES,
                                   ID_MODE_NAMES,   ID_MODE_FORMS,  ID_MODE_DESIGNER};

constexpr UINT ID_HELP_QUICK_START = 34702;
constexpr UINT ID_HELP_MANUAL = 34703;
constexpr UINT ID_TEMPLATE_REPORT = 35422;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_OPTIONS = 32824;
constexpr UINT ID_COLOR_MANAGEMENT = 32826;
constexpr UINT ID_WORKSPACES = 35255;
constexpr UINT ID_ASPECT_RATIO_GUIDES = 32808;
constexpr UINT ID_PACKAGES = 34401;

// The job-file commands of the document.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;

// Menus appended to every mode's bar (501 "&Mode", 502 "&Help") and in Images mode (776).
constexpr UINT IDR_MODE_MENU = 501;
constexpr UINT IDR_HELP_MENU = 502;
constexpr UINT IDR_CHROMA_KEY_MENU = 776;
// The menu and accelerator numbers of the six modes, in mode order.
constexpr UINT kModeMenus[6] = {510, 821, 511, 596, 601, 512};
// The stand-in mode frames' toolbar of job-file commands.
constexpr UINT IDR_JOB_FILE_TOOLBAR = 2000;

// The job-file popup ("&File") of the document's commands, with the recent files and Exit.
ui::MenuItems JobFilePopup();
// The accelerators every mode has: the mode keys and the job-file keys.
ui::AcceleratorTable CommonAccelerators();
// A mode's table: its own keys, then the common ones. The first entry of a key wins, so a key the
// mode gives to one of its own commands is not taken by the common table.
ui::AcceleratorTable ModeAccelerators(ui::AcceleratorTable own);
