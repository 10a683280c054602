#pragma once
// The class and interface ids of the image component: CLSID_<Class> and IID_<Interface>, all listed
// once in identifiers.def. Class ids that the component writes into stored bytes (OleSaveToStream of
// text items and look-up tables, the class codes of design records) must never change.
#include "platform/com/guidliteral.h"

#define HVZ_CLSID(name, text) inline constexpr CLSID CLSID_##name = GuidLiteral(text);
#define HVZ_IID(name, text) inline constexpr IID IID_##name = GuidLiteral(text);
#include "imaging/include/hvz/identifiers.def"
#undef HVZ_CLSID
#undef HVZ_IID
