/*
 * Checks how proxy settings are read from strings and environment variables: a proxy address is
 * parsed alone, a host is matched against an exception list, and both come together when a proxy
 * is looked up for a URL.
 */
#include "platform/net/ProxySettings.h"
#include "platform/net/URL.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zd;

TEST(ProxySettings, ReadsProxiesAndExceptions) {
    auto socks = ProxySettings::parseProxy("socks5://proxy.lan:9050");
    ASSERT_TRUE(socks);
    EXPECT_EQ(socks->type, HTTPStream::Proxy::Type::SOCKS5);
    EXPECT_EQ(socks->port, 9050);
    auto plain = ProxySettings::parseProxy("proxy.lan");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->type, HTTPStream::Proxy::Type::HTTP);
    EXPECT_EQ(plain->port, 1080);
    EXPECT_FALSE(ProxySettings::parseProxy("ftp://proxy.lan"));

    // Entries are split at commas and may carry a space or a leading dot. A match has to begin at
    // a label: notforum.example ends in forum.example but has no dot before it.
    EXPECT_TRUE(ProxySettings::bypasses("localhost, .forum.example", "www.forum.example"));
    EXPECT_TRUE(ProxySettings::bypasses("forum.example", "forum.example"));
    EXPECT_FALSE(ProxySettings::bypasses("forum.example", "notforum.example"));
    EXPECT_TRUE(ProxySettings::bypasses("*", "anything"));

    ::setenv("https_proxy", "http://secure-proxy:3128", 1);
    ::setenv("http_proxy", "plain-proxy:8080", 1);
    ::setenv("no_proxy", "intranet", 1);
    EXPECT_EQ(ProxySettings::systemProxyForURL(*URL::parse("https://forum.example/"))->host, "secure-proxy");
    EXPECT_EQ(ProxySettings::systemProxyForURL(*URL::parse("http://forum.example/"))->port, 8080);
    EXPECT_FALSE(ProxySettings::systemProxyForURL(*URL::parse("http://intranet/")));
    ::unsetenv("https_proxy");
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
    // The variables belong to the whole process, so they are removed again, and this lookup shows
    // that no earlier value is kept.
    EXPECT_FALSE(ProxySettings::systemProxyForURL(*URL::parse("http://forum.example/")));
}
