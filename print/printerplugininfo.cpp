/*
 * Makes a plug-in record from its class identifier alone.
 */
#include "print/printerplugininfo.h"

CPrinterPluginInfo CPrinterPluginInfo::FromClassId(const CLSID &classId)
{
    CPrinterPluginInfo info;
    info.valid = true;
    info.classId = classId;
    return info;
}
