// The markup of a post's body as the thread screen draws it: the add-on's
// text with the search words marked, text smilies as pictures and the
// signature below; or the notice that replaced a deleted post.
#pragma once

#include "platform/foundation/Value.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

// Text as HTML text or a double-quoted attribute: only & < > " are
// escaped, with the entities every reader knows (the post reader, a mail
// program); any other character goes in as itself.
std::string escapeMarkupCharacters(std::string_view text);

// Each "%@" of a localised format in turn, after the text put in before it.
std::string fillPlaceholders(std::string format, std::initializer_list<std::string_view> values);

// Wraps every match of `search` in the markup's text, compared without
// regard to case, in <span class="searched">, showing the search as typed
// (escaped). Only text is searched, as the post reader reads it: tags,
// entities and characters are never split or matched into, so "<", "&",
// "class" or part of a character leave the markup whole, and a match stays
// within a line.
std::string highlightSearch(std::string_view markup, std::string_view search);

// The post's text, highlighted when there is a search, its smilies turned
// into pictures, and the signature below it when there is one.
std::string postMarkup(std::string_view text, const std::optional<std::string>& search, std::string_view signature);

// "This message has been deleted by <name>." with the reason when given;
// the name and reason are escaped.
std::string deletedPostMarkup(const Value& post);

} // namespace zd
