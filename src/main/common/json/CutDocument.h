#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marvokel::json {

// A document written record by record (an object whose members are records
// or arrays of records, as the recorder's side files are) that a process left
// unfinished when it died: the text up to its last whole record, with the
// arrays and the object it was in closed. A record is an object or array that
// is a member of the root object or an element of one of the root's arrays;
// a record cut short is left out, so nothing half written is read. An array
// begun without a whole element reads as empty.
//
// None when the text does not begin such a document (its root is not an
// object) or nothing whole came before the cut. Only for text that does not
// parse as it is.
std::optional<std::string> close_cut_document(std::string_view text);

}  // namespace marvokel::json
