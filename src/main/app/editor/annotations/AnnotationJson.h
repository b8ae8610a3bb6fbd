#pragma once

#include <expected>
#include <string>

#include "app/editor/annotations/Annotation.h"
#include "common/json/JsonFwd.h"

// The JSON form of annotations, shared by the editor state kept with a
// history entry and the drawing segments of a video project. Read leniently
// (unknown keys ignored, null optionals absent), written strictly (the kind's
// keys in declaration order after "type", absent optionals left out).
namespace marvokel::annotations {

// One annotation from a parsed value: an object tagged by "type", or an array
// whose first element is the tag and the rest the fields by position.
// Errors: "missing field `type`", "unknown variant `Pen`, expected one of ...",
// "invalid type: ..., expected ...", "invalid length ..., expected ...".
std::expected<editor::Annotation, std::string> read_annotation(const json::Json& value);

// A list: the value must be an array; the first element that fails fails the
// whole list with its error.
std::expected<editor::AnnotationList, std::string> read_annotation_list(const json::Json& value);

json::Json annotation_to_json(const editor::Annotation& annotation);
json::Json annotation_list_to_json(const editor::AnnotationList& annotations);

// Adds the entry "annotations" (the list, in order) to an object under
// construction. Building the value cannot fail; a non-finite number surfaces
// when the document's text is written.
void write_annotation(json::Json& object, const editor::AnnotationList& annotations);

std::expected<editor::Offset, std::string> read_offset(const json::Json& value);
json::Json offset_to_json(const editor::Offset& offset);

}  // namespace marvokel::annotations
