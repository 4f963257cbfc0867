// AKSearchRequest: a search ad's query.
#pragma once

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

namespace zd {

class AKRequest;

class AKSearchRequest : public Object {
public:
    const std::optional<std::string>& query() const { return query_; }
    void setQuery(std::optional<std::string> query) { query_ = std::move(query); }
    // An ad request whose extra parameters hold "q" = the query (none:
    // an empty dictionary).
    Ref<AKRequest> request() const;

private:
    std::optional<std::string> query_;
};

} // namespace zd
