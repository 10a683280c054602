#pragma once
// Creating COM objects by class id. Every class lives in this process: a library registers a maker
// for each of its classes once at start-up, and CoCreateInstance finds it there.
#include "platform/com/unknown.h"

// Execution contexts.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// Makes a new object of a class and asks it for an interface (the answer of QueryInterface).
using ComClassMaker = HRESULT (*)(REFIID riid, void **ppv);

// Registers (or replaces) the maker of a class.
void RegisterComClass(REFCLSID clsid, ComClassMaker maker);

// A new object of a registered class, asked for riid. REGDB_E_CLASSNOTREG for a class that is not
// registered or a context without in-process servers, CLASS_E_NOAGGREGATION with an outer object,
// E_NOINTERFACE (and a null *ppv) when the object lacks the interface.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext, REFIID riid, void **ppv);

// Puts an object into its running state: in-process objects always are.
HRESULT OleRun(IUnknown *pUnknown);
