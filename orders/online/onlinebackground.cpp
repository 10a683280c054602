/*
 * Turns a background key into Windows-1252 bytes, percent-encodes them into the request path and
 * hands back the body of a 200 reply. The key is converted before anything is sent, and the
 * caller's buffer is assigned last, so the early returns leave it alone.
 */
#include "orders/online/onlinebackground.h"

#include "orders/online/httperror.h"
#include "orders/online/percentencode.h"
#include "platform/text/codepage.h"
#include "platform/net/internetexception.h"
#include "platform/ui/messagebox.h"

#include <optional>

namespace {

constexpr uint32_t kStatusOk = 200;
const char kFetchFailed[] = "Unable to read background from the server.";

// The key's Windows-1252 bytes, or nothing when the code page lacks one of its characters.
std::optional<QByteArray> ansiBytes(const CString &key)
{
    QByteArray bytes;
    // Walks whole code points, so a character outside the basic plane is one lookup and not two
    // surrogate halves.
    for (const uint ch : key.qstring().toUcs4()) {
        const std::optional<uint8_t> byte = UnicodeToAnsi(char32_t(ch));
        if (!byte)
            return std::nullopt;
        bytes.append(char(*byte));
    }
    return bytes;
}

} // namespace

bool FetchOnlineBackground(const COnlineOrderRequest &request, const CString &offerKey, const CString &backgroundKey,
                           QByteArray &bytes)
{
    const std::optional<QByteArray> key = ansiBytes(backgroundKey);
    if (!key) {
        ui::AfxMessageBox(CString(kFetchFailed) + "\n\nBackground [" + backgroundKey + "]", MB_ICONERROR);
        return false;
    }
    OnlineOrderReply reply;
    try {
        reply = request.Get("vzf/offers/" + offerKey + "/backgrounds/" + PercentEncode(*key));
    } catch (const CInternetException &) {
        return false;
    }
    // Stricter than IsSuccess: a 204 without a body would otherwise pass as an empty picture.
    if (reply.statusCode != kStatusOk) {
        ShowHttpError(CString(kFetchFailed), reply, MB_ICONERROR);
        return false;
    }
    bytes = reply.body;
    return true;
}
