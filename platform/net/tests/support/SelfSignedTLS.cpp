/*
 * Builds a key and a certificate in memory, signs the certificate with that same key, and returns
 * a TLS server context holding both, which the caller has to free; a failed check ends in an
 * exception.
 */
#include "platform/net/tests/support/SelfSignedTLS.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace zd::test {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

} // namespace

SSL_CTX* makeSelfSignedServerContext() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key generation");

    X509* cert = X509_new();
    check(cert != nullptr, "X509_new");
    // Versions count from zero, so 2 means X.509 v3, the first that may carry the extension added
    // below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Clients compare an IP address with this extension and not with the common name.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
    check(san != nullptr, "subjectAltName");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // The signature covers the fields set above, so it has to come after the last change to them.
    check(X509_sign(cert, key, EVP_sha256()) > 0, "signing");

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    check(ctx != nullptr, "SSL_CTX_new");
    check(SSL_CTX_use_certificate(ctx, cert) == 1, "use certificate");
    check(SSL_CTX_use_PrivateKey(ctx, key) == 1, "use key");
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The context holds its own references by now, so both can be released here.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

} // namespace zd::test
