// Multipart form bodies that open with an empty part.
//
// The client's cached loader opens its bodies with a part of no headers and
// no content, written as "--B\r\n\r\n--B\r\n". Read strictly, that part's
// content runs on to the next delimiter, swallowing the part after it:
// httplib hands it over nameless, with "--B\r\n" and the swallowed part's
// headers in its content. withEmptyOpeningRead reads such a part back into
// the part it swallowed and drops nameless parts that hold nothing else.
#pragma once

#include <httplib.h>

#include <string_view>
#include <vector>

namespace zd::demo {

// The boundary of a "multipart/form-data; boundary=..." content type, "" when none.
std::string_view multipartBoundary(std::string_view contentType);
std::vector<httplib::MultipartFormData> withEmptyOpeningRead(std::vector<httplib::MultipartFormData> parts,
                                                             std::string_view boundary);

} // namespace zd::demo
