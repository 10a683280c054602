/*
 * Detects the codec of an import file from its bytes; a failed detection shows a stop message with
 * the path, and the caller still receives the null.
 */
#include "document/importexport/importtextfile.h"

#include "foundation/text/textfileencoding.h"
#include "platform/ui/messagebox.h"

namespace {

const CString kNotText(u"%1!s! is not a text file. Nothing was imported.");

} // namespace

QTextCodec *ImportTextCodec(QIODevice &file, const CString &path)
{
    QTextCodec *const codec = DetectTextCodec(file);
    if (!codec) {
        CString text = kNotText;
        text.Replace(u"%1!s!", path);
        ui::AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    }
    return codec;
}
