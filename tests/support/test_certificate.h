// SPDX-License-Identifier: GPL-3.0-or-later
// A throwaway self-signed certificate for 127.0.0.1, made when a test needs one, for the https
// loopback server; clients trust it through the PEM file ca_file().
#pragma once

#include "support/temp_dir.h"

#include <string>

struct ssl_ctx_st;

namespace tarvelio::test {

class TestCertificate {
 public:
  TestCertificate();  // throws std::runtime_error when OpenSSL refuses
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  const std::string& ca_file() const { return ca_file_; }
  // The server side: the key and the certificate, ready for SSL_new.
  ssl_ctx_st* server_context() const { return context_; }

 private:
  TempDir dir_;
  std::string ca_file_;
  ssl_ctx_st* context_ = nullptr;
};

}  // namespace tarvelio::test
