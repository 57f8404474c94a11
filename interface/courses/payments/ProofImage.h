#pragma once

// Preparing a payment proof before upload: only JPG and PNG images of at most 20 MB are taken, decoded
// with a bounded allocation, scaled to at most 1,080 pixels wide and written as JPEG at quality 40, so
// the stored bytes are what the ".jpg" name and the JPEG content type say, and metadata such as the
// location is left behind.

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

namespace korvana::courses {

constexpr qint64 PROOF_MAX_FILE_BYTES = 20LL * 1024 * 1024;
constexpr int PROOF_MAX_WIDTH = 1080;
constexpr int PROOF_JPEG_QUALITY = 40;
constexpr qint64 PROOF_MAX_PIXELS = 50'000'000; // larger pictures are refused before decoding

struct PreparedProof {
    QString sourcePath;
    QByteArray jpeg;
    QSize size;
    QString error; // empty when prepared

    bool ok() const { return error.isEmpty() && !jpeg.isEmpty(); }
};

// Reads, checks and re-encodes one file (any thread).
PreparedProof prepareProof(const QString &filePath);

// Prepares picked files on the thread pool; each answer carries the number of its pick, so a late
// answer for an older pick can be recognised and dropped.
class ProofPreparer : public QObject {
    Q_OBJECT
public:
    explicit ProofPreparer(QObject *parent = nullptr);
    // Starts preparing; returns the pick's number.
    int prepare(const QString &filePath);

signals:
    void prepared(int pick, const korvana::courses::PreparedProof &proof);

private:
    int m_picks = 0;
};

} // namespace korvana::courses

Q_DECLARE_METATYPE(korvana::courses::PreparedProof)
