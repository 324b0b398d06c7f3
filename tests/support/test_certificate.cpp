// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_certificate.h"

#include <QtCore/QFile>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslSocket>

#include <stdexcept>

namespace tarvelio::test {

namespace {

// Loads the loopback CA, the server certificate and its RSA key from the test data folder and
// builds the TLS configuration that the server presents. A failed read, an unparsable file or a
// missing TLS backend throws, so a constructed object has all its parts.
QByteArray read_data_file(const char* name) {
  QFile file(QStringLiteral(TARVELIO_TEST_DATA_DIR "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("test certificate: cannot read " + file.fileName().toStdString());
  }
  return file.readAll();
}

QSslCertificate certificate_in(const char* name) {
  const QSslCertificate certificate(read_data_file(name), QSsl::Pem);
  // Qt reports unparsable PEM by a null certificate, not by an exception.
  if (certificate.isNull()) throw std::runtime_error(std::string("test certificate: ") + name);
  return certificate;
}

}  // namespace

TestCertificate::TestCertificate() : ca_file_(TARVELIO_TEST_DATA_DIR "/loopback-ca.pem") {
  if (!QSslSocket::supportsSsl()) {
    throw std::runtime_error("test certificate: Qt has no TLS backend here");
  }
  const QSslKey key(read_data_file("loopback-server.key"), QSsl::Rsa, QSsl::Pem);
  if (key.isNull()) throw std::runtime_error("test certificate: loopback-server.key");
  configuration_ = QSslConfiguration::defaultConfiguration();
  // The server's own certificate must lead the chain, followed by its issuer.
  configuration_.setLocalCertificateChain(
      {certificate_in("loopback-server.pem"), certificate_in("loopback-ca.pem")});
  configuration_.setPrivateKey(key);
  // Clients are not asked for a certificate.
  configuration_.setPeerVerifyMode(QSslSocket::VerifyNone);
}

}  // namespace tarvelio::test
