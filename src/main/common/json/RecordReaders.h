#pragma once

// The composition helpers for record readers (first_error, read_nested,
// read_list) live with the record fields themselves.
#include "common/json/RecordFields.h"
