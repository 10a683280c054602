/*
 * Turns a failed HRESULT into a `_com_error`, reusing error information that already names the
 * interface and otherwise carrying its description over into new information.
 */
#include "controls/interfacecall.h"

#include "platform/com/hresult.h"

void CheckInterfaceCall(HRESULT hr, REFIID iid)
{
    if (SUCCEEDED(hr))
        return;
    // GetErrorInfo also clears the thread's error object, so it is fetched just once.
    ComPtr<IErrorInfo> left;
    GetErrorInfo(0, left.put());
    GUID named = GUID_NULL;
    if (left && SUCCEEDED(left->GetGUID(&named)) && named == iid)
        throw _com_error(hr, left.detach());
    QString description = HResultText(hr);
    BSTR text = nullptr;
    if (left && SUCCEEDED(left->GetDescription(&text)) && text && *text)
        description = QString::fromUtf16(reinterpret_cast<const char16_t *>(text));
    SysFreeString(text);
    SetComErrorInfo(hr, iid, QString(), description);
    RaiseComError(hr);
}
