// A TLS server context with a fresh self-signed certificate for 127.0.0.1,
// made in memory for the test server; no client trusts it.
#pragma once

typedef struct ssl_ctx_st SSL_CTX;

namespace zd::test {

SSL_CTX* makeSelfSignedServerContext();

} // namespace zd::test
