/*
 * Leaves "-._~" unescaped by naming them to the platform's byte-wise escaper.
 */
#include "social/detail/PercentCoding.h"

#include "platform/net/StringEncoding.h"

namespace zd::social {

std::string percentEncodeParameter(std::string_view text) { return percentEscapeBytes(text, "-._~"); }

} // namespace zd::social
