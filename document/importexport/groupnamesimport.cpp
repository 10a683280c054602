// CTheDocument, part: the group names import from a text file, line by line behind the busy
// indicator, with the windows let through between lines.
#include "document/document.h"

#include "app/controls/busyindicator.h"
#include "document/importexport/importprogress.h"
#include "foundation/textlinereader.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/winapp.h"

#include <QFile>

namespace {

constexpr UINT IDS_IMPORTING = 904;

// Raises the group-name multiple-change events around the lines, the end event on every way out.
class GroupNamesBracket {
public:
    explicit GroupNamesBracket(CTheDocument &document) : m_doc(document)
    {
        m_doc.RaiseEvent(GroupNameMultipleBeginEvent());
    }
    ~GroupNamesBracket() { m_doc.RaiseEvent(GroupNameMultipleEndEvent()); }
    GroupNamesBracket(const GroupNamesBracket &) = delete;
    GroupNamesBracket &operator=(const GroupNamesBracket &) = delete;

private:
    CTheDocument &m_doc;
};

} // namespace

void CTheDocument::ImportGroupNamesFile(const CString &path, bool skipFirstLine,
                                        const GroupNamesPlacer::Options &options, const GroupNameLineReader &read)
{
    ui::WaitCursor cursor;
    const CBusyIndicator busy(IDS_IMPORTING);
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly))
        return;
    TextLineReader reader(file);
    const GroupNamesBracket bracket(*this);
    const ui::WindowDisabler frame(ui::AfxGetMainWnd());
    GroupNamesPlacer placer(*this, options);
    CString line;
    for (int number = 0; reader.ReadLine(line); ++number) {
        if (number == 0 && skipFirstLine)
            continue;
        line.TrimRight();
        if (line.IsEmpty() || !placer.Place(read(line)))
            continue;
        LetWindowsThrough(cursor);
    }
}
