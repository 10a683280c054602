#pragma once
// The image store of a template file: the print-script object of the image component attached to
// the "@Images" storage, which keeps one design image per name.
// Failures are CMyException (jzb/ostrel/designimages) or the component's COM errors.
#include "imaging/include/hvz/printscript.h"
#include "platform/text/cstring.h"

// The store of the template storage's "@Images", opened for writing when the storage was (else for
// reading), and made when missing and `create` asks. A missing "@Images" without `create`, or any
// other failure, raises its HRESULT ("hr"); a storage whose status cannot be read raises E_FAIL.
ComPtr<IPrintScript> OpenImageStore(IStorage *storage, bool create);
// Whether the store holds the name (the store's errors are raised).
bool StoreHoldsImage(IPrintScript *store, const CString &name);
// The named image: a new object, or with plainLoad false the store's shared one where the store
// offers it. An empty or absent name raises E_INVALIDARG.
ComPtr<IImage> LoadStoredImage(IPrintScript *store, const CString &name, bool plainLoad);
// Writes the image under the name, replacing one of that name. An empty name raises E_INVALIDARG.
void StoreImage(IPrintScript *store, const CString &name, IImage *image);
// Removes the name when it is not empty and the store holds it.
void RemoveStoredImage(IPrintScript *store, const CString &name);
