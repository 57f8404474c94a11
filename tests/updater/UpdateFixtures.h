#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>

// A key pair made with the real minisign tool, and files signed with it.
class MinisignKey {
public:
    // Creates an unencrypted key pair in `dir`.
    MinisignKey(const QString &dir, const QString &name);
    bool isValid() const { return m_valid; }
    QString publicKeyBase64() const; // the setting's form: Base64 of the two-line key file
    // Signs `file` with `trustedComment`; returns the signature file's text.
    QByteArray sign(const QString &file, const QString &trustedComment = QStringLiteral("timestamp:1767225600")) const;

private:
    QString m_pub;
    QString m_sec;
    bool m_valid = false;
};

// Serves fixed bodies over real HTTP on a free loopback port; counts requests per path.
class FileServer : public QTcpServer {
public:
    FileServer();
    void serve(const QString &path, const QByteArray &body, bool withLength = true, int status = 200);
    QString url(const QString &path) const;
    int hits(const QString &path) const { return m_hits.value(path); }

private:
    struct Entry {
        QByteArray body;
        bool withLength;
        int status;
    };
    QHash<QString, Entry> m_entries;
    QHash<QString, int> m_hits;
};

// Whole-file helpers: writeFile makes the folder as needed and returns `path`; readFile gives empty on failure.
QString writeFile(const QString &path, const QByteArray &bytes, bool executable = false);
QByteArray readFile(const QString &path);

// Runs a program; returns its exit code (-1 when it could not run).
int run(const QString &program, const QStringList &args, const QString &workDir = {});
