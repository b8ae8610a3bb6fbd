#pragma once

// The record-reader composition helpers (first_error, read_nested, read_list)
// live in RecordFields.h; this name stays for the readers that include it.
#include "common/json/RecordFields.h"
