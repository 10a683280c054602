// CTheDocument, part: the storage operations' forwarders, made from document/storageoperations.def.
#include "document/document.h"

// Both params and args in the .def entries carry their own parentheses, which is why the macro
// below pastes them directly after the name.
#define STORAGE_DEFAULT(value)
#define STORAGE_OP(result, name, params, args)                                                                         \
    result CTheDocument::name params                                                                                   \
    {                                                                                                                  \
        return store().name args;                                                                                      \
    }
// Entries of these two kinds expand to nothing, so no forwarding body is made for them here.
#define STORAGE_OP_OWN(result, name, params, args)
#define STORAGE_OP_SHARED_OWN(result, name, params, args)
#include "document/storageoperations.def"
