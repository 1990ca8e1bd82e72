// The string and charset routines every source file of the library uses.
#ifndef HULLAPI_HULLAPI_STRING_H_
#define HULLAPI_HULLAPI_STRING_H_

#include "hullapi/Impl/byte_length.h"
#include "hullapi/Impl/codepage.h"
#include "hullapi/Impl/gb2312.h"
#include "hullapi/Impl/hullapi_time.h"
#include "hullapi/Impl/string_bounded.h"
#include "hullapi/Impl/string_compare.h"
#include "hullapi/Impl/unicode.h"

#endif  // HULLAPI_HULLAPI_STRING_H_
