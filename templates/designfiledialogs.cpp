/*
 * Runs the template file dialogs and opens what was chosen. Both open functions go through
 * ChooseDesignFile, which builds the filter, starts in the shared folder option and, after OK,
 * writes the new folder back and fills in the location. Cancel leaves the location, the folder and
 * the remembered filter untouched. The parent is repainted after the dialog closes and before the
 * template is opened.
 */
#include "templates/designfiledialogs.h"

#include "controls/options/options.h"
#include "foundation/text/pathtexts.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "templates/designtemplate.h"
#include "templates/templatestrings.h"

#include <QFileDialog>
#include <QWidget>

namespace {

constexpr UINT kSaveFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_ENABLESIZING;
constexpr UINT kOpenFlags =
    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
static_assert(kSaveFlags == 0x0080280E && kOpenFlags == 0x0080180C, "the dialog flags");
constexpr int kGroupType = 4;

// The filter the dialog of any kind showed last, by position.
int g_filterIndex = 0;

void repaint(QWidget *parent)
{
    if (parent)
        parent->repaint();
}

} // namespace

bool ChooseDesignFile(QWidget *parent, const CString &title, int typeCode, bool save, CDesignLocation &location)
{
    QString filter;
    // Filters are label and pattern pairs split by bars, with a double bar closing the list, so
    // the group entry has to come before the All Files entry.
    if (typeCode == kGroupType)
        filter = TemplateString(IDS_TEMPLATE_FILES).qstring() + QStringLiteral(" (*.tgt)|*.tgt|");
    filter += TemplateString(IDS_ALL_FILES).qstring() + QStringLiteral(" (*.*)|*.*||");
    ui::FileDialog dialog(!save, typeCode == kGroupType ? CString(u"tgt") : CString(), CString(),
                          save ? kSaveFlags : kOpenFlags, CString(filter), parent);
    dialog.SetTitle(title);
    dialog.SetInitialFolder(GetOptions().FilesPath);
    QFileDialog &widget = dialog.Widget();
    const QStringList filters = widget.nameFilters();
    // The stored position is checked against the current list, since it is used as an index.
    if (typeCode == -1 && g_filterIndex >= 0 && g_filterIndex < filters.size())
        widget.selectNameFilter(filters.at(g_filterIndex));
    if (dialog.DoModal() != IDOK)
        return false;
    // indexOf gives -1 for an unknown filter, which is stored as 0.
    if (typeCode == -1)
        g_filterIndex = std::max(0, int(filters.indexOf(widget.selectedNameFilter())));
    // SplitPath cuts the path in place: the folder stays in the first argument and the file name
    // goes to the second.
    CString folder = dialog.GetPathName();
    CString name;
    SplitPath(folder, name);
    GetOptions().FilesPath = folder;
    location = CDesignLocation(dialog.GetPathName());
    return true;
}

std::unique_ptr<CDesignTemplate> OpenDesignTemplateWithDialog(QWidget *parent, bool writable)
{
    CDesignLocation location;
    if (!ChooseDesignFile(parent, TemplateString(IDS_OPEN_TEMPLATE_TITLE), -1, false, location))
        return nullptr;
    repaint(parent);
    return OpenDesignTemplate(location, writable, true);
}

std::unique_ptr<CDesignTemplate> OpenDesignTemplateOfKind(int typeCode, QWidget *parent, bool writable)
{
    // The object is made before the dialog, so an unknown type code returns null without asking
    // the user anything.
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(typeCode);
    if (!design)
        return nullptr;
    CDesignLocation location;
    if (!ChooseDesignFile(parent, TemplateString(IDS_OPEN_TEMPLATE_TITLE), design->GetType(), false, location))
        return nullptr;
    repaint(parent);
    if (design->IsOpen())
        design->Close();
    design->Open(location, writable);
    return design;
}
