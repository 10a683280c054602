/*
 * Holds the one registered host in a pointer it never deletes, and builds the default orders
 * filter from the program's options.
 */
#include "filestore/filestore.h"

#include "controls/options/options.h"

#include <utility>

namespace {
FileStoreHost *g_host = nullptr;
}

FileStoreHost *RegisterFileStoreHost(FileStoreHost *host)
{
    return std::exchange(g_host, host);
}

FileStoreHost *GetFileStoreHost()
{
    return g_host;
}

COrdersFilter FileStoreHost::GetOrdersFilter()
{
    return COrdersFilter{GetOptions().OrdersFilter, GetOptions().OrdersFilterSet};
}
