// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace tarvelio::test {

namespace {

// Makes a self-signed P-256 certificate for the loopback address and offers it in two forms: a PEM
// file for clients and an SSL_CTX for the server. The constructor generates the key, has
// self_signed() fill in and sign the certificate, writes the PEM into the temporary directory and
// loads key and certificate into the context. Deleter wraps OpenSSL free functions for unique_ptr,
// so a check() that throws midway still releases the objects made before it.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Context = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  const int added = X509_add_ext(certificate, extension, -1);
  // X509_add_ext stores a copy, so this one is freed whatever the result; the check waits until
  // that is done.
  X509_EXTENSION_free(extension);
  check(added == 1, "extension");
}

// Its own issuer and a CA, so that the file holding it is all a client needs to trust it; the
// address in subjectAltName is what curl checks the host against.
Certificate self_signed(EVP_PKEY* key) {
  Certificate certificate(X509_new());
  check(certificate != nullptr, "X509_new");
  X509* c = certificate.get();
  check(X509_set_version(c, X509_VERSION_3) == 1, "version");
  check(ASN1_INTEGER_set(X509_get_serialNumber(c), 1) == 1, "serial");
  // Valid from an hour ago, so a clock slightly behind still accepts it.
  check(X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr, "notBefore");
  check(X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600) != nullptr, "notAfter");
  X509_NAME* name = X509_get_subject_name(c);
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0) == 1,
        "name");
  check(X509_set_issuer_name(c, name) == 1, "issuer");
  check(X509_set_pubkey(c, key) == 1, "public key");
  add_extension(c, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(c, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(c, NID_subject_key_identifier, "hash");
  add_extension(c, NID_subject_alt_name, "IP:127.0.0.1");
  // The signature covers every field set above, so it comes last. X509_sign returns the signature
  // length, 0 on failure.
  check(X509_sign(c, key, EVP_sha256()) > 0, "sign");
  return certificate;
}

}  // namespace

TestCertificate::TestCertificate() : ca_file_(dir_.file("loopback-ca.pem")) {
  const Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  const Certificate certificate = self_signed(key.get());

  std::FILE* file = std::fopen(ca_file_.c_str(), "wb");
  check(file != nullptr, "open");
  const bool written = PEM_write_X509(file, certificate.get()) == 1;
  // fclose comes first in the condition, so the file is closed even after a failed write; it also
  // reports a failed flush.
  check(std::fclose(file) == 0 && written, "write");

  Context context(SSL_CTX_new(TLS_server_method()));
  check(context != nullptr, "SSL_CTX_new");
  check(SSL_CTX_use_certificate(context.get(), certificate.get()) == 1 &&
            SSL_CTX_use_PrivateKey(context.get(), key.get()) == 1,
        "server identity");
  // Given up only after the last check, since a constructor that throws never reaches
  // ~TestCertificate.
  context_ = context.release();
}

TestCertificate::~TestCertificate() { SSL_CTX_free(context_); }

}  // namespace tarvelio::test
