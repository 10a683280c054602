#pragma once
// The file dialogs of templates: choosing a template file to open or to save, and the designer's
// two open commands. The dialogs start in the program's remembered folder (the option FilesPath,
// which the job-file dialogs share) and put the chosen file's folder there after OK.
#include "platform/text/cstring.h"

#include <memory>

class CDesignLocation;
class CDesignTemplate;
class QWidget;

// Shows an open (save false) or save dialog titled `title`. Group templates (type code 4) offer
// "Template files (*.tgt)" and "All Files", with the extension "tgt"; other kinds and -1 (any kind)
// offer "All Files" only; for -1 the chosen filter is remembered for the next dialog. True with a
// file location of the chosen path; false on Cancel.
bool ChooseDesignFile(QWidget *parent, const CString &title, int typeCode, bool save, CDesignLocation &location);

// "Open job" for any kind: the template chosen, opened (OpenDesignTemplate, raising for a file that
// is no template); null on Cancel.
std::unique_ptr<CDesignTemplate> OpenDesignTemplateWithDialog(QWidget *parent, bool writable);
// "Open job" for one kind: a template of that kind opened from the chosen file (whatever kind the
// file holds); null on Cancel or for a type code without a kind.
std::unique_ptr<CDesignTemplate> OpenDesignTemplateOfKind(int typeCode, QWidget *parent, bool writable);
