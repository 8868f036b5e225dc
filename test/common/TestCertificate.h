/*
 * Runs the openssl command line tool to write a P-256 key and a one-day certificate into the
 * caller's folder, then loads both files into Qt's TLS types.
 */
#pragma once

// A self-signed certificate for 127.0.0.1 made with openssl at test time, for TLS servers that
// tests start on loopback.

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>

namespace TestCertificate {

inline bool make(const QTemporaryDir &dir, QSslCertificate &certificate, QSslKey &key)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1"});
    // Also false when openssl could not be started, so a machine without it ends here.
    if (!openssl.waitForFinished(30000) || (openssl.exitCode() != 0)) {
        return false;
    }
    QFile certFile(dir.filePath("cert.pem"));
    QFile keyFile(dir.filePath("key.pem"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return false;
    }
    certificate = QSslCertificate(&certFile, QSsl::Pem);
    // The algorithm has to match the "ec" key requested above; QSslKey does not work it out from
    // the file.
    key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    return !certificate.isNull() && !key.isNull();
}

} // namespace TestCertificate
