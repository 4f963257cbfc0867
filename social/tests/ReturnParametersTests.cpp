// The one reader of sign-in returns: exact keys, the fragment before the
// query, the first of a repeated key, and lifetimes that are whole numbers
// or nothing. The dialog's getStringFromUrl and the session's opened
// addresses both read through it.
#include "social/SNDialog.h"
#include "social/detail/ReturnParameters.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

TEST(SocialReturnReader, KeysMatchExactlyInTheFragmentElseTheQuery) {
    struct Case {
        const char* url;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"snconnect://success#machine_access_token=A&access_token=B", "access_token", "B"},
        {"snconnect://success#machine_access_token=A", "access_token", std::nullopt},
        {"snconnect://success#access_token=t&token_expires_in=5", "expires_in", std::nullopt},
        {"snconnect://cancel?x_error_code=1", "error_code", std::nullopt},
        {"snconnect://cancel?error_code=190&error_msg=Session%20expired", "error_msg", "Session expired"},
        {"snconnect://success#access_token=first&access_token=second", "access_token", "first"},
        {"snconnect://success?access_token=q#access_token=f", "access_token", "f"},
        {"snconnect://success?access_token=q#expires_in=5", "access_token", std::nullopt},
        {"snconnect://success?access_token=q%2Bq", "access_token", "q+q"},
        {"snconnect://success#access_token=a=b", "access_token", "a=b"},
        {"snconnect://success#access_token", "access_token", std::nullopt},
        {"snconnect://success#access_token=", "access_token", ""},
        {"snconnect://success#stray&access_token=t", "access_token", "t"},
        {"snconnect://success#Access_Token=t", "access_token", std::nullopt},
        {"snconnect://access_token=t", "access_token", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(social::returnParameter(c.url, c.key), c.value);
        EXPECT_EQ(SNDialog::getStringFromUrl(c.url, c.key), c.value);
    }
}

TEST(SocialReturnReader, ALifetimeIsAWholeNumberOrNothing) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    const Case cases[] = {
        {"3600", 3600}, {"0", 0},        {"-5", -5},           {"abc", std::nullopt}, {"5s", std::nullopt},
        {"", std::nullopt}, {" 5", std::nullopt}, {"+5", std::nullopt}, {"1e3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(social::lifetimeSeconds(c.text), c.seconds);
    }
}

} // namespace
} // namespace zd::test
