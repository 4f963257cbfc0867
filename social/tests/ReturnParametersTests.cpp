// The readers of sign-in returns: exact keys, the first of a repeated key,
// and lifetimes that are whole numbers or nothing. The session's opened
// addresses read the fragment, else the query; the dialog's
// getStringFromUrl reads a key wherever it stands, the query first.
#include "social/SNDialog.h"
#include "social/detail/ReturnParameters.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

TEST(SocialReturnReader, KeysMatchExactlyTheSessionInTheFragmentElseTheQueryTheDialogAnywhere) {
    struct Case {
        const char* url;
        const char* key;
        std::optional<std::string> session;  // the fragment, else the query
        std::optional<std::string> dialog;   // anywhere in the address
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"snconnect://success#machine_access_token=A&access_token=B", "access_token", "B", "B"},
        {"snconnect://success#machine_access_token=A", "access_token", none, none},
        {"snconnect://success#access_token=t&token_expires_in=5", "expires_in", none, none},
        {"snconnect://cancel?x_error_code=1", "error_code", none, none},
        {"snconnect://cancel?xerror_code=1#error_code=2", "error_code", "2", "2"},
        {"snconnect://cancel?error_code=190&error_msg=Session%20expired", "error_msg", "Session expired",
         "Session expired"},
        // A fragment the network adds to a cancel hides nothing from the dialog.
        {"snconnect://cancel?error_code=190&error_msg=Session%20expired#_=_", "error_code", none, "190"},
        {"snconnect://cancel?error_code=190&error_msg=Session%20expired#_=_", "error_msg", none, "Session expired"},
        {"snconnect://cancel?error_code=190#", "error_code", none, "190"},
        {"snconnect://cancel?a=1#error_code=2", "error_code", "2", "2"},
        {"snconnect://success#access_token=first&access_token=second", "access_token", "first", "first"},
        {"snconnect://success?access_token=q#access_token=f", "access_token", "f", "q"},
        {"snconnect://success?access_token=q#expires_in=5", "access_token", none, "q"},
        {"snconnect://success#x=1?access_token=t", "access_token", none, none},
        {"snconnect://success?access_token=q%2Bq", "access_token", "q+q", "q+q"},
        {"snconnect://success#access_token=a=b", "access_token", "a=b", "a=b"},
        {"snconnect://success#access_token", "access_token", none, none},
        {"snconnect://success#access_token=", "access_token", "", ""},
        {"snconnect://success#stray&access_token=t", "access_token", "t", "t"},
        {"snconnect://success#Access_Token=t", "access_token", none, none},
        {"snconnect://access_token=t", "access_token", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.key);
        EXPECT_EQ(social::returnParameter(c.url, c.key), c.session);
        const Dictionary all = social::returnParameters(c.url);
        const Value* read = all.find(c.key);
        EXPECT_EQ(read ? std::optional<std::string>(read->stringValue()) : none, c.session);
        EXPECT_EQ(SNDialog::getStringFromUrl(c.url, c.key), c.dialog);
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
