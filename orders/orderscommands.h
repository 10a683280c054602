#pragma once
// Commands of the orders page that the Orders mode's menus and toolbar also carry.
#include "platform/types.h"

constexpr UINT ID_EDIT_DELETE = 32811;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_ADD_ORDER = 35285;
constexpr UINT ID_ORDER_SETS = 35410;
constexpr UINT ID_IDENTIFY = 35420;
constexpr UINT ID_EDIT_CUSTOMER = 35435;
constexpr UINT ID_REPROCESS_ORDERS = 34409;
