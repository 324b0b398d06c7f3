// SPDX-License-Identifier: GPL-3.0-or-later
// The https loopback server's identity: a fixed test CA and the certificate it signed for
// 127.0.0.1, with that certificate's key (tests/data, made once; see its README). Clients trust
// the server through the PEM file ca_file().
#pragma once

#include <QtNetwork/QSslConfiguration>

#include <string>

namespace tarvelio::test {

class TestCertificate {
 public:
  TestCertificate();  // throws std::runtime_error when the files or the TLS backend fail
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  const std::string& ca_file() const { return ca_file_; }
  // The server side: the certificate, the CA above it and the key.
  const QSslConfiguration& server_configuration() const { return configuration_; }

 private:
  std::string ca_file_;
  QSslConfiguration configuration_;
};

}  // namespace tarvelio::test
