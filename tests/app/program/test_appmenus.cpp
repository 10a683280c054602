// Each mode's menus, keys, toolbar and status texts as the program registers them, against the
// table of what the modes must offer: every item in its popup with its text, every key with its
// command in the mode's live accelerators (the first entry of a key wins), every toolbar in order.
#include "tests/app/program/programtest.h"

#include "platform/ui/strings.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <set>

namespace {

// Modes as bits: 1 Details, 2 Orders, 3 Images, 4 Names, 5 Form pages, 6 Template designer.
constexpr int D = 1 << 1, O = 1 << 2, I = 1 << 3, N = 1 << 4, F = 1 << 5, T = 1 << 6;
// Modes are numbered from 1, so bit 0 stays unused and the full mask is 2+4+8+16+32+64 = 126. Rows
// narrow it by clearing bits: kEvery & ~D is 124, which means modes 2 to 6. A new mode needs its
// bit here and a higher limit in the mode loop of the test.
constexpr int kEvery = D | O | I | N | F | T;

// Plain ints let a row add modifiers and a Qt key code into one number for Row::key. The modifier
// bits lie above the key codes, so the sum equals a bitwise or as long as no modifier is added
// twice. Num marks the numeric pad: Ctrl + Alt + Num + Qt::Key_Minus is the pad's minus, a
// different chord from the minus of the main keys.
constexpr int Ctrl = Qt::CTRL, Shift = Qt::SHIFT, Alt = Qt::ALT, Num = Qt::KeypadModifier;

// One expectation, which holds for each mode whose bit is set. The popup, the key and the status
// text are checked independently, and a null or 0 switches off just that check, so a single row
// can cover a menu item, a key, a status text or a mix of them.
struct Row {
    int modes;
    // The titles must be spelt with their ampersands, because they are compared with the raw
    // action text. The slash is the separator, so a title that itself contains one cannot be
    // addressed.
    const char *popup; // "&File/Loo&kup": the bar's popup, then submenus; null for a key alone
    // The number is not unique in the table. 57634 is "Copy" with Ctrl+C under the Edit popup of
    // Details and "&Copy" with Ctrl+Ins under Chroma key of Images, so an item is identified by
    // mode, popup and number together.
    UINT id;
    // It is read only when popup is set, which is why the rows for a key alone can leave it null.
    // The tab before the key column is part of the compared text.
    const char *text;   // the item's text with its key column
    // 0 means that no binding is checked, not that the key must be free. Cut in Details shows
    // Ctrl+X in its text and still has 0 here, so the key column of the text and this field have
    // to be kept up separately.
    int key;            // 0: none
    // The text belongs to the command number alone, not to the mode, so two rows with the same
    // number cannot expect different texts. One of them may leave it null, as Select all does in
    // Details while Orders gives the text.
    const char *status; // the string-table text; null: not checked here
};

const Row kRows[] = {
    // The job-file popup of every mode.
    {kEvery, "&File", 57600, "&New\tCtrl+N", Ctrl + Qt::Key_N, "Create a new job\nNew"},
    {kEvery, "&File", 57601, "&Open ...\tCtrl+O", Ctrl + Qt::Key_O, "Open an existing job\nOpen"},
    {kEvery, "&File", 57602, "Close", 0, nullptr},
    {kEvery, "&File", 57603, "&Save\tCtrl+S", Ctrl + Qt::Key_S, "Save the file\nSave"},
    {kEvery, "&File", 57604, "Save &as ...", 0, nullptr},
    {kEvery, "&File", 32821, "Close && Compact", 0, nullptr},
    {kEvery, "&File", 32845, "&Delete ...", 0, nullptr},
    {kEvery, "&File/S&QL job", 32839, "&New SQL job", 0, nullptr},
    {kEvery, "&File/S&QL job", 32840, "&Open SQL job ...", 0, nullptr},
    {kEvery, "&File/New &from", 32834, "&GQV file ...", 0, nullptr},
    {kEvery, "&File/Mer&ge", 32842, "&GQV file ...", 0, nullptr},
    {kEvery, "&File/Mer&ge", 32843, "&SQL job ...", 0, nullptr},
    {kEvery, "&File", 32836, "Export to GQ&V file ...", 0, nullptr},
    {kEvery & ~D, "&File/Loo&kup", 35400, "&Subject ...\tAlt+Shift+S", Alt + Shift + Qt::Key_S,
     "Lookup subject\nLookup Subject"},
    {kEvery & ~D, "&File/Loo&kup", 35401, "&Image ...\tAlt+Shift+I", Alt + Shift + Qt::Key_I,
     "Lookup image\nLookup Image"},
    {D, "&File/Loo&kup", 35400, "&Subject ...\tAlt+Shift+S", 0, "Lookup subject\nLookup Subject"},
    {D, "&File/Loo&kup", 35401, "&Image ...\tAlt+Shift+I", 0, "Lookup image\nLookup Image"},
    {kEvery, "&File", 32835, "&Image previews ...", 0, nullptr},
    {kEvery, "&File", 32825, "P&roperties ...", 0, nullptr},
    {kEvery, "&File", 32832, "Notes &...", 0, "Edit/view file notes\nNotes"},
    {kEvery, "&File", 32808, "&Aspect ratio guides ...", 0, nullptr},
    {kEvery, "&File", 32822, "&Print\tCtrl+P", Ctrl + Qt::Key_P, "Print pages\nPrint"},
    {kEvery, "&File", 32823, "Print set&up", 0, "Setup printer parameters\nSetup printer"},
    {kEvery, "&File/&Reports", 35247, "&Unphotographed subjects ...", 0, nullptr},
    {kEvery, "&File/&Reports", 34501, "&Order statistics ...", 0,
     "Print order statistics report\nOrder statistics report"},
    {kEvery, "&File/&Reports", 34502, "&Folder orders ...", 0, "Print folder orders report\nFolder orders report"},
    {kEvery, "&File/&Reports", 34503, "&Comments && unpaid ...", 0,
     "Print comments & unpaid report\nComments & unpaid report"},
    {kEvery, "&File/&Reports", 34504, "C&hecked && delivered ...", 0,
     "Print checked & delivered report\nChecked & delivered report"},
    {kEvery, "&File/&Reports", 34505, "&Group count ...", 0, "Print group count report\nGroup count report"},
    {kEvery, "&File", 33116, "&Queue statistics ...", 0, "View queue statistics\nQueue Statistics"},
    {kEvery, "&File", 32826, "Color management ...", 0, nullptr},
    {kEvery, "&File", 32830, "Send to &lab ...", 0, "Send files to lab\nSend"},
    {kEvery, "&File", 32824, "Options ...", 0, nullptr},
    {kEvery, "&File", 35255, "&Workspaces ...", 0, nullptr},
    {kEvery, "&File", 57665, "E&xit", 0, nullptr},
    // The mode and help popups of every mode.
    {kEvery, "&Mode", 33202, "&Details\tF4", Qt::Key_F4, nullptr},
    {kEvery, "&Mode", 35212, "&Orders\tShift+F4", Shift + Qt::Key_F4, nullptr},
    {kEvery, "&Mode", 33203, "&Images\tF5", Qt::Key_F5, nullptr},
    {kEvery, "&Mode", 33208, "&Names\tF6", Qt::Key_F6, nullptr},
    {kEvery, "&Mode", 33209, "&Form pages\tF7", Qt::Key_F7, nullptr},
    {kEvery, "&Mode", 33201, "&Template designer\tF10", Qt::Key_F10, nullptr},
    {kEvery, "&Help", 34703, "User &manual ...", 0, nullptr},
    {kEvery, "&Help", 35422, "&Template report ...", 0, nullptr},
    {kEvery, "&Help", 57664, "&About Tessalin ...", 0, nullptr},

    // Details.
    {D, "&Edit", 57635, "Cut\tCtrl+X", 0, "Cut the selection and put it on the Clipboard\nCut"},
    {D, "&Edit", 57634, "Copy\tCtrl+C", 0, "Copy the selection and put it on the Clipboard\nCopy"},
    {D, "&Edit", 57637, "Paste\tCtrl+V", 0, "Insert Clipboard contents\nPaste"},
    {D, "&Edit", 57642, "Select &all\tCtrl+A", Ctrl + Qt::Key_A, nullptr},
    {D, "&Edit", 34922, "Copy &Key\tCtrl+K", Ctrl + Qt::Key_K, "Copy the key to the clipboard\nCopy Key"},
    {D, "&Edit", 32815, "Re&name", 0, nullptr},
    {D, "&Edit", 32811, "&Delete\tDel", 0, "Delete the selected items\nDelete"},
    {D, "&Edit", 34008, "D&uplicate ...\tCtrl+D", Ctrl + Qt::Key_D, "Duplicate seletected subjects\nDuplicate"},
    {D, "&Subjects", 34921, "New root &folder\tShift+Ctrl+F", Ctrl + Shift + Qt::Key_F,
     "Create a new root folder\nNew Root Folder"},
    {D, "&Subjects", 33504, "New famil&y\tCtrl+G", Ctrl + Qt::Key_G, "Create a new family\nNew Family"},
    {D, "&Subjects", 33507, "New family set", 0, nullptr},
    {D, "&Subjects", 32812, "Fields ...", 0, nullptr},
    {D, "&Subjects", 32818, "Columns ...", 0, nullptr},
    {D, "&Subjects", 34401, "Packages ...", 0, nullptr},
    {D, "&Subjects", 35304, "&Populate field ...", 0,
     "Populate a field with a unique number/text for all subjects\nPopulate Field"},
    {D, "&Subjects", 35316, "Change field &case ...", 0, "Change case of a field for all subjects\nChange case"},
    {D, "&Subjects", 34003, "Set &home folder\tCtrl+H", Ctrl + Qt::Key_H,
     "Set the folder as home folder for selected subjects\nSet Home Folder"},
    {D, "&Subjects", 34010, "Set &responsible for family\tCtrl+M", Ctrl + Qt::Key_M,
     "Set the subject as 'responsible' for this family\nSet Responsible for Family"},
    {D, "&Subjects", 34002, "&Import text file ...\tCtrl+I", Ctrl + Qt::Key_I,
     "Import subjects from a text file\nImport Subjects"},
    {D, nullptr, 33501, nullptr, Ctrl + Qt::Key_F, "Create a new sub-folder for the selected folder\nNew Folder"},
    {D, nullptr, 57643, nullptr, Ctrl + Qt::Key_Z, nullptr},
    {D, nullptr, 57643, nullptr, Alt + Qt::Key_Backspace, nullptr},

    // Orders.
    {O, "&Edit", 57642, "Select &all\tCtrl+A", Ctrl + Qt::Key_A, "Select all items\nSelect All"},
    {O, "&Edit", 33003, "&Edit image ...\tCtrl+E", Ctrl + Qt::Key_E, "Edit image with editing program\nEdit image"},
    {O, "&Edit", 33002, "E&xport images ...\tShift+Ctrl+E", Ctrl + Shift + Qt::Key_E,
     "Export images to disk\nExport Images"},
    {O, "&Edit", 34923, "&Retouching completed\tShift+Ctrl+R", Ctrl + Shift + Qt::Key_R, nullptr},
    {O, "&Orders", 35285, "&Add order ...\tF3", Qt::Key_F3, nullptr},
    {O, "&Orders", 35410, "&Order sets ...", 0, nullptr},
    {O, "&Orders", 35420, "&Identify order entities ...\tCtrl+I", Ctrl + Qt::Key_I, nullptr},
    {O, "&Orders", 35435, "&Edit customer", 0, nullptr},
    {O, "&Orders", 34409, "Re-process orders", 0, nullptr},
    {O, "&Orders", 35405, "&Download online orders", 0, "Download orders from remote server\nDownload Orders"},
    {O, "&Orders", 35424, "Download online &poses", 0, nullptr},
    {O, "F&ind", 34801, "&Subject\tCtrl+Shift+S", Ctrl + Shift + Qt::Key_S, nullptr},
    {O, "F&ind", 34805, "&Customer\tCtrl+Shift+C", Ctrl + Shift + Qt::Key_C, nullptr},
    {O, "F&ind", 34806, "&Order\tCtrl+Shift+O", Ctrl + Shift + Qt::Key_O, nullptr},
    {O, "F&ind", 34810, "&Next\tCtrl+]", Ctrl + Qt::Key_BracketRight, nullptr},
    {O, "F&ind", 34811, "&Previous\tCtrl+[", Ctrl + Qt::Key_BracketLeft, nullptr},

    // Images.
    {I, "&Edit", 33501, "Create new &folder\tCtrl+F", Ctrl + Qt::Key_F,
     "Create a new sub-folder for the selected folder\nNew Folder"},
    {I, "&Edit", 32815, "&Rename", 0, nullptr},
    {I, "&Edit", 32811, "&Delete\tDel", 0, "Delete the selected items\nDelete"},
    {I, "&Edit", 57642, "Select &all\tCtrl+A", Ctrl + Qt::Key_A, "Select all items\nSelect All"},
    {I, "&Images", 33001, "Import from &disk ...\tF3", Qt::Key_F3, "Import images from disk\nImport from Disk"},
    {I, "&Images", 33020, "Import from hot source ...", 0, "Import images from hot source\nImport from Hot Source"},
    {I, "&Images", 33002, "E&xport ...", 0, "Export images to disk\nExport Images"},
    {I, "&Images", 33003, "&Edit image ...\tCtrl+E", Ctrl + Qt::Key_E, "Edit image with editing program\nEdit image"},
    {I, "&Images", 35253, "90° &right (CW)\tShift+Ctrl+R", Ctrl + Shift + Qt::Key_R,
     "Rotate images 90° right (clockwise)\nRotate 90° CW"},
    {I, "&Images", 35252, "90° &left (CCW)\tShift+Ctrl+L", Ctrl + Shift + Qt::Key_L,
     "Rotate images 90° left (counter clockwise)\nRotate 90° CCW"},
    {I, "&Images", 35254, "&180°\tShift+Ctrl+U", Ctrl + Shift + Qt::Key_U, "Rotate images 180°\nRotate 180°"},
    {I, "&Images", 35305, "Slightly right (CW)\tShift+Ctrl+Right", Ctrl + Shift + Qt::Key_Right,
     "Rotate images slightly right (clockwise)\nRotate Slightly CW"},
    {I, "&Images", 35306, "Slightly left (CCW)\tShift+Ctrl+Left", Ctrl + Shift + Qt::Key_Left,
     "Rotate images slightly left (counter clockwise)\nRotate Slightly CCW"},
    {I, "&Images", 35251, "&Refresh\tCtrl+F3", Ctrl + Qt::Key_F3, "Refresh (re-read) images from disk\nRefresh"},
    {I, "&Images", 35425, "Re&named refresh\tShift+Ctrl+F3", Ctrl + Shift + Qt::Key_F3,
     "Refresh (re-read) renamed/updated images from disk\nRenamed refresh"},
    {I, "&Images/&Background", 35318, "&On\tShift+Ctrl+K", Ctrl + Shift + Qt::Key_K,
     "Turn image background on (use)\nBackground On"},
    {I, "&Images/&Background", 35319, "O&ff\tShift+Alt+K", Alt + Shift + Qt::Key_K,
     "Turn image background off (don't use)\nBackground Off"},
    {I, "&Images/&Background", 35317, "&Set ...\tCtrl+K", Ctrl + Qt::Key_K,
     "Set a background from a file\nSet Background"},
    {I, "&Images/&Background", 35320, "S&et from field ...\tCtrl+Alt+K", Ctrl + Alt + Qt::Key_K, nullptr},
    {I, "&Images/&Mask", 35313, "&On\tShift+Ctrl+M", Ctrl + Shift + Qt::Key_M, "Turn image mask on (use)\nMask On"},
    {I, "&Images/&Mask", 35314, "O&ff\tShift+Alt+M", Alt + Shift + Qt::Key_M,
     "Turn image mask off (don't use)\nMask Off"},
    {I, "&Images/&Mask", 35315, "&Set ...\tCtrl+M", Ctrl + Qt::Key_M, "Set a mask from a file\nSet Mask"},
    {I, "&Images/&Mask", 35321, "S&et from field ...\tCtrl+Alt+M", Ctrl + Alt + Qt::Key_M, nullptr},
    {I, "&Images", 33004, "&No image tool", 0, "Select no image tool\nNo Image Tool"},
    {I, "&Images", 33005, "Select crop && &scale image tool", 0, "Select the crop image tool\nCrop Image Tool"},
    {I, "&Images", 33025, "Select c&hroma key tool", 0, "Select the chroma key tool\nChroma Key Image Tool"},
    {I, "&Images", 33011, "Show &filenames\tAlt+Shift+F", Alt + Shift + Qt::Key_F,
     "Show or hide image filenames\nImage Filenames"},
    {I, "&Images", 33902, "Make the selected image &primary", 0,
     "Make the selected image the primary one\nPrimary Image"},
    {I, "Ad&just", 32800, "&Size\tCtrl+W", Ctrl + Qt::Key_W, nullptr},
    {I, "Ad&just", 32801, "&X Offset\tCtrl+X", Ctrl + Qt::Key_X, nullptr},
    {I, "Ad&just", 32802, "&Y Offset\tCtrl+Y", Ctrl + Qt::Key_Y, nullptr},
    {I, "Ad&just", 32817, "R&otation\tCtrl+Q", Ctrl + Qt::Key_Q, nullptr},
    {I, "Ad&just", 32803, "&Intensity\tCtrl+I", Ctrl + Qt::Key_I, nullptr},
    {I, "Ad&just", 32804, "&Contrast\tCtrl+C", Ctrl + Qt::Key_C, nullptr},
    {I, "Ad&just", 32816, "Sat&uration\tCtrl+U", Ctrl + Qt::Key_U, nullptr},
    {I, "Ad&just", 32805, "&Red/Cyan\tCtrl+R", Ctrl + Qt::Key_R, nullptr},
    {I, "Ad&just", 32807, "&Green/Magenta\tCtrl+G", Ctrl + Qt::Key_G, nullptr},
    {I, "Ad&just", 32806, "&Blue/Yellow\tCtrl+B", Ctrl + Qt::Key_B, nullptr},
    {I, "Chroma &key", 35322, "View &unkeyed image\tCtrl+Alt+1", Ctrl + Alt + Qt::Key_1,
     "View original (unkeyed) image"},
    {I, "Chroma &key", 35323, "View &matte\tCtrl+Alt+2", Ctrl + Alt + Qt::Key_2, "View matte result"},
    {I, "Chroma &key", 35324, "View &keyed image\tCtrl+Alt+3", Ctrl + Alt + Qt::Key_3, "View keyed image result"},
    {I, "Chroma &key", 35325, "&View image on background\tCtrl+Alt+4", Ctrl + Alt + Qt::Key_4,
     "View image on background result"},
    {I, "Chroma &key", 35326, "&Auto compute\tCtrl+Alt+A", Ctrl + Alt + Qt::Key_A, "Auto compute initial settings"},
    {I, "Chroma &key", 35327, "&Select background color\tCtrl+Alt+S", Ctrl + Alt + Qt::Key_S,
     "Select background color"},
    {I, "Chroma &key", 35328, "Clean &background\tCtrl+Alt+B", Ctrl + Alt + Qt::Key_B, "Clean background noise"},
    {I, "Chroma &key", 35329, "Clean &foreground\tCtrl+Alt+F", Ctrl + Alt + Qt::Key_F, "Clean foreground noise"},
    {I, "Chroma &key", 35330, "Spill sponge", 0, "Select spill sponge"},
    {I, "Chroma &key", 35331, "Matte sponge", 0, "Select matte sponge"},
    {I, "Chroma &key", 35334, "Fine &tune", 0, nullptr},
    {I, "Chroma &key", 35338, "Spill plus", 0, nullptr},
    {I, "Chroma &key", 35337, "Spill minus", 0, nullptr},
    {I, "Chroma &key", 35340, "Matte plus", 0, nullptr},
    {I, "Chroma &key", 35339, "Matte minus", 0, nullptr},
    {I, "Chroma &key", 35342, "Detail plus", 0, "Select detail plus tool"},
    {I, "Chroma &key", 35341, "Detail minus", 0, "Select detail minus tool"},
    {I, "Chroma &key", 35343, "Standar&d algorithm", 0, "Use standard keying algorithm"},
    {I, "Chroma &key", 35344, "R&eal-time algorithm", 0, "Use real-time keying algorithm"},
    {I, "Chroma &key", 35345, "Refined ed&ge algorithm", 0, nullptr},
    {I, "Chroma &key/S&pill replacement", 35351, "&Pick solid color ...", 0,
     "Set spill replacement to a selected color"},
    {I, "Chroma &key/S&pill replacement", 35352, "&Last solid color", 0,
     "Set spill replacement to last selected color"},
    {I, "Chroma &key/S&pill replacement", 35350, "&Solid color", 0, "Set spill replacement color"},
    {I, "Chroma &key/S&pill replacement", 35353, "&Complement", 0,
     "Set spill replacement a complement with background"},
    {I, "Chroma &key/S&pill replacement", 35354, "&Defocus", 0, "Set spill replacement to defocused background"},
    {I, "Chroma &key", 35346, "&Click\tCtrl+Alt+Num-", Ctrl + Alt + Num + Qt::Key_Minus,
     "Sample points on mouse clicks"},
    {I, "Chroma &key", 35347, "C&ontinuous\tCtrl+Alt+Num+", Ctrl + Alt + Num + Qt::Key_Plus,
     "Sample points by holding mouse button down and moving"},
    {I, "Chroma &key", 35348, "&Marquee\tCtrl+Alt+Num*", Ctrl + Alt + Num + Qt::Key_Asterisk,
     "Sample points in marquee (hold mouse button down, move and release)"},
    {I, "Chroma &key", 35355, "Zoom &in\tAlt+PgDn", Alt + Qt::Key_PageDown, "Zoom in (enlarge image)"},
    {I, "Chroma &key", 35356, "Zoom &out\tAlt+PgUp", Alt + Qt::Key_PageUp, "Zoom out (reduce image)"},
    {I, "Chroma &key", 35357, "&Zoom reset\tAlt+Home", Alt + Qt::Key_Home, "Reset zoom (normal image size)"},
    {I, "Chroma &key", 57634, "&Copy\tCtrl+Ins", Ctrl + Qt::Key_Insert,
     "Copy the selection and put it on the Clipboard\nCopy"},
    {I, "Chroma &key", 57637, "&Paste\tShift+Ins", Shift + Qt::Key_Insert, "Insert Clipboard contents\nPaste"},
    {I, nullptr, 35358, nullptr, Alt + Qt::Key_Left, nullptr},
    {I, nullptr, 35359, nullptr, Alt + Qt::Key_Right, nullptr},
    {I, nullptr, 35360, nullptr, Alt + Qt::Key_Up, nullptr},
    {I, nullptr, 35361, nullptr, Alt + Qt::Key_Down, nullptr},
    {I, nullptr, 57643, nullptr, Ctrl + Qt::Key_Z, "Undo the last action\nUndo"},
    {I, nullptr, 57643, nullptr, Alt + Qt::Key_Backspace, "Undo the last action\nUndo"},
    {I, nullptr, 57644, nullptr, Ctrl + Shift + Qt::Key_Z, "Redo the previously undone action\nRedo"},

    // Names.
    {N, "&Names", 33801, "&Insert position for name\tCtrl+I", Ctrl + Qt::Key_I,
     "Insert a new name position\nInsert Name Position"},
    {N, "&Names", 33802, "&Delete name position\tCtrl+D", Ctrl + Qt::Key_D,
     "Delete selected name position(s)\nDelete Name Position(s)"},
    {N, "&Names", 33803, "&Empty name position\tCtrl+E", Ctrl + Qt::Key_E,
     "Empty the selected name position(s)\nEmpty Name Position(s)"},
    {N, "&Names", 33813, "Fill row &with missing subjects\tCtrl+M", Ctrl + Qt::Key_M,
     "Fill the current row with missing subjects\nFill With Missing"},
    {N, "&Names", 33807, "Move name &up\tShift+Ctrl+Up", Ctrl + Shift + Qt::Key_Up,
     "Move the selected name up\nMove Name Up"},
    {N, "&Names", 33808, "&Move name down\tShift+Ctrl+Down", Ctrl + Shift + Qt::Key_Down,
     "Move the selected name down\nMove Name Down"},
    {N, "&Names", 33809, "Move row up\tShift+Ctrl+Left", Ctrl + Shift + Qt::Key_Left,
     "Move the selected row up\nMove Row Up"},
    {N, "&Names", 33810, "Move row down\tShift+Ctrl+Right", Ctrl + Shift + Qt::Key_Right,
     "Move the selected row down\nMove Row Down"},
    {N, "&Names", 33804, "&Remove row", 0, "Remove selected row\nRemove Row"},
    {N, "&Names", 33805, "&Next group image\tCtrl+PgDn", Ctrl + Qt::Key_PageDown,
     "View next image for this group\nNext Image"},
    {N, "&Names", 33806, "&Previous group image\tCtrl+PgUp", Ctrl + Qt::Key_PageUp,
     "View previous image for this group\nPrevious Image"},
    {N, "&Names", 34704, "Set &copies to print ...\tShift+Ctrl+C", Ctrl + Shift + Qt::Key_C,
     "Set number of copies of group to print\nGroup Copies"},
    {N, "&Names", 34705, "Set &page details ...\tShift+Ctrl+P", Ctrl + Shift + Qt::Key_P,
     "Set page details\nPage Details"},
    {N, "&Names", 35440, "Apply row &names", 0, "Apply group row names\tRow Names Apply"},
    {N, "&Names", 35439, "Row names &setup ...", 0, "Set up group row names\tRow Names Setup"},
    {N, "&Names", 35438, "Detect and &recognize faces ...", 0, "Detect and recognize faces\tDetect/recognize"},
    {N, "&Names", 33815, "&Import row/positions ...", 0, "Import group names from text file\nImport Group Names"},
    {N, "&Names", 33814, "&Export ...", 0, "Export group names to text file\nExport Group Names"},

    // Form pages.
    {F, "&Edit", 33903, "Set &details ...\tCtrl+D", Ctrl + Qt::Key_D,
     "Set the details for the selected group/version(s)\nSet Details"},
    {F, "&Edit", 33904, "&New version ...\tShift+Ctrl+V", Ctrl + Shift + Qt::Key_V,
     "Create a new version for the selected group(s)\nNew Version"},
    {F, "&Edit", 33905, "&Remove version\tCtrl+Alt+V", Ctrl + Alt + Qt::Key_V,
     "Remove selected group version(s)\nRemove Version"},
};

// The commands that only one mode's popups carry: no other mode shows them.
const std::pair<UINT, int> kOnlyIn[] = {{34002, D}, {32812, D}};

// Each mode's toolbar, 0 for a separator (the designer has none of its own yet).
const std::pair<int, std::vector<UINT>> kToolBars[] = {
    {1, {57600, 57601, 57603, 0, 32811, 0, 33501, 34921, 34003, 33504, 0, 34002}},
    {3, {57600, 57601, 57603, 0, 33501, 0, 33001, 0, 33003, 0, 33004, 33005, 33025}},
    {4, {57600, 57601, 57603, 0, 33901, 35440, 35438, 0, 33801, 33802, 33803}},
    {5, {57600, 57601, 57603, 0, 33903, 33904, 0, 32822}},
};

// Descends one menu level for each title of the path. "&File/Loo&kup" first finds "&File" among
// the actions of the bar, then "Loo&kup" among the actions of that popup, and gives the inner
// menu. The result is null as soon as a level has no such submenu, and the caller has to test for
// that.
QMenu *popupAt(QMenuBar *bar, const QString &path)
{
    const QStringList titles = path.split(QLatin1Char('/'));
    // This list is the level now being searched: the bar's own actions at first, then those of the
    // menu found last.
    QList<QAction *> actions = bar->actions();
    QMenu *menu = nullptr;
    for (const QString &title : titles) {
        // Cleared at each level so that a missing submenu is noticed. Without it a path such as
        // "&File/Nothing" would keep the File menu from the round before and return that as if it
        // were the submenu.
        menu = nullptr;
        for (QAction *action : actions)
            if (action->menu() && action->text() == title)
                menu = action->menu();
        // The return must come before the next level is read, since that goes through the pointer.
        if (!menu)
            return nullptr;
        actions = menu->actions();
    }
    return menu;
}

// Adds the numbers of the leaf items below a menu at any depth. The heading of a submenu is
// followed but not counted, and separators are passed over. The set is added to and never cleared
// here, so a caller can gather a whole bar into one set, where a command that stands in two popups
// counts once. The menu must not be null.
void collectIds(QMenu *menu, std::set<UINT> &ids)
{
    for (QAction *action : menu->actions()) {
        if (action->menu())
            collectIds(action->menu(), ids);
        else if (!action->isSeparator())
            ids.insert(action->data().toUInt());
    }
}

using ModeMenus = ProgramTest;

// The table is checked in both directions: the rows prove that what a mode must offer is there,
// and kOnlyIn proves that certain commands stay out of the other modes. The ASSERT checks guard
// pointers and the mode switch, and a failure there ends the whole test with the later modes
// unvisited. The EXPECT checks record a mismatch and go on to the next row.
TEST_F(ModeMenus, EveryModeOffersItsItemsKeysAndStatusTexts)
{
    CMainFrame_Group &frame = start();
    // The number of a mode is also the shift of its bit in Row::modes, so the loop has to start at
    // 1, like the masks above.
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // The switch comes before the accelerators and the menu bar are fetched, because both are
        // read as those of the mode now shown. Fetching them once before the loop would test the
        // rows against whatever mode was current then.
        ASSERT_TRUE(frame.SwitchMode(mode));
        ui::AcceleratorSet *accelerators = frame.GetDefaultAccelerator();
        ASSERT_TRUE(accelerators);
        // Taken once per mode and then searched for each row that names a key.
        const std::vector<ui::Accelerator> keys = accelerators->Keys();
        for (const Row &row : kRows) {
            // In mode 2 the tested bit is 4. A row with kEvery & ~D has 124, and 124 & 4 is not 0,
            // so it is checked; in mode 1 the bit is 2, 124 & 2 is 0 and the row is skipped. That
            // is how Lookup subject gets its Details row with key 0 and another row for the
            // remaining modes.
            if (!(row.modes & (1 << mode)))
                continue;
            // Together with the trace of the mode this tells which row failed, as the checks below
            // are the same lines of code for the whole table.
            SCOPED_TRACE(row.id);
            if (row.popup) {
                QMenu *menu = popupAt(frame.menuBar(), QString::fromUtf8(row.popup));
                ASSERT_TRUE(menu) << row.popup;
                QAction *found = nullptr;
                // Only the direct items of the popup are searched, so an item that has moved into
                // a submenu fails here even though the user could still find it. Headings of
                // submenus and separators are left out, so that data of theirs cannot be taken for
                // a command.
                for (QAction *action : menu->actions())
                    if (!action->menu() && !action->isSeparator() && action->data().toUInt() == row.id)
                        found = action;
                ASSERT_TRUE(found) << "no item in " << row.popup;
                // Converting to std::string makes this a comparison of contents rather than of
                // pointers, and it prints both texts on failure. QString gives UTF-8 here, which
                // matters for texts with a degree sign such as "90° &right (CW)".
                EXPECT_EQ(found->text().toStdString(), row.text);
            }
            if (row.key) {
                const QKeySequence key(row.key);
                // No row uses command 0, so a key that is bound to nothing leaves 0 here and fails
                // the comparison below.
                UINT bound = 0;
                for (const ui::Accelerator &entry : keys)
                    if (entry.key == key)
                        bound = entry.id;
                // The lookup goes from the key to its command, so a key taken by another command
                // is reported with that command's number. Shift+F4, for example, must give 35212
                // in each of the six modes. The key is added to the message because a command such
                // as 57643 has two of them.
                EXPECT_EQ(bound, row.id) << key.toString().toStdString();
            }
            // The lookup uses the number alone, so it also works for rows without a menu item. The
            // whole text is compared, including the line break and the short text after it.
            if (row.status)
                EXPECT_EQ(ui::LoadString(row.id).qstring().toStdString(), row.status);
        }
        // Built anew for each mode, since commands left over from the mode before would make the
        // absence check below fail.
        std::set<UINT> shown;
        // This covers the menus with their submenus but not the accelerators, so a command that a
        // mode has as a key alone does not count as shown. Each action of the bar must carry a
        // popup, because collectIds uses the menu at once.
        for (QAction *popup : frame.menuBar()->actions())
            collectIds(popup->menu(), shown);
        // Both sides are truth values that must agree, so one line tests presence and absence. For
        // 34002 the mask is D, which is 2: in mode 1, 2 & 2 is not 0 and the command must be in
        // the set; in mode 3, 2 & 8 is 0 and it must be missing.
        for (const auto &[id, modes] : kOnlyIn)
            EXPECT_EQ(shown.count(id) == 1, (modes & (1 << mode)) != 0) << id;
    }
}

// The modes come from kToolBars, so only 1, 3, 4 and 5 are visited, and a mode's toolbar is tested
// once it has an entry there. Each expected list is compared as a whole, with its separators, so a
// button that is added, dropped or moved fails the test.
TEST_F(ModeMenus, EveryModeShowsItsToolBar)
{
    CMainFrame_Group &frame = start();
    for (const auto &[mode, expected] : kToolBars) {
        SCOPED_TRACE(mode);
        // A failed switch ends the test here, before the frame of that mode is asked for its bars.
        ASSERT_TRUE(frame.SwitchMode(mode));
        bool found = false;
        // findChildren searches the whole tree below the mode frame, so a bar nested in a pane is
        // seen too. The frame may hold several bars, and it is enough that one of them matches.
        for (QToolBar *bar : frame.GetModeFrame(mode)->findChildren<QToolBar *>()) {
            // Each bar gets its own list. One list shared by all bars would run them together and
            // could match none of them.
            std::vector<UINT> buttons;
            // Separators are written as 0 to line up with the table. The bar of Form pages, for
            // instance, has to come out as 57600, 57601, 57603, 0, 33903, 33904, 0, 32822.
            for (QAction *action : bar->actions())
                buttons.push_back(action->isSeparator() ? 0 : action->data().toUInt());
            // The vectors are equal only with the same length and order. The |= keeps an earlier
            // match when a later bar differs, where a plain assignment would let the last bar
            // decide.
            found |= buttons == expected;
        }
        // Not fatal, so a wrong bar in one mode still lets the following modes be checked.
        EXPECT_TRUE(found);
    }
}

} // namespace
