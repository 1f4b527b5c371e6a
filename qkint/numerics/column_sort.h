// Sorting columns by key columns. SortCOLsByKeys and SortCOL are exports of
// the library (qknum.h); the SORT command sorts the columns of a data sheet
// with them.
#pragma once

#include "qknum.h"
