/*
 * Checks and re-encodes a picked payment proof. prepareProof rejects unreadable or oversized
 * files. It reads the format and dimensions from the file's content before decoding, decodes with
 * scaling, lays any transparency on white, and writes JPEG bytes into the result. ProofPreparer
 * runs that work on the global thread pool and sends each result back to the application thread,
 * tagged with the number of its pick.
 */
#include "ProofImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace korvana::courses {

namespace {

// A refusal carries only the path and the message; its jpeg stays empty, so ok() is false.
PreparedProof refused(const QString &path, const QString &message)
{
    PreparedProof p;
    p.sourcePath = path;
    p.error = message;
    return p;
}

} // namespace

PreparedProof prepareProof(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable())
        return refused(filePath, QStringLiteral("The file could not be opened. Choose another screenshot."));
    // The size is checked from file metadata, so an oversized file is never opened for decoding.
    if (info.size() > PROOF_MAX_FILE_BYTES)
        return refused(filePath, QStringLiteral("The image is larger than 20 MB. Choose a smaller screenshot."));

    QImageReader reader(filePath);
    reader.setDecideFormatFromContent(true); // the bytes decide, not the file's name
    // The format comes from the content, so a PNG renamed ".jpg" reads as "png" and is accepted,
    // while a GIF named ".png" is refused.
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "jpg" && format != "png")
        return refused(filePath, QStringLiteral("Choose a JPG or PNG image."));
    const QSize size = reader.size();
    // size() reads only the header. The product is taken in qint64 so large sides cannot overflow
    // int; 10000×6000 gives 60,000,000 pixels, above the limit, and is refused.
    if (!size.isValid() || qint64(size.width()) * size.height() > PROOF_MAX_PIXELS)
        return refused(filePath, QStringLiteral("The image could not be read. Choose another screenshot."));
    reader.setAutoTransform(true);
    // Scaling happens during decoding and keeps the aspect ratio: 3000×2000 becomes 1080×720. qMax
    // keeps a very thin image at least one pixel tall, so 5000×2 gives 1 rather than 0.
    if (size.width() > PROOF_MAX_WIDTH)
        reader.setScaledSize(
            QSize(PROOF_MAX_WIDTH, qMax(1, int(qint64(size.height()) * PROOF_MAX_WIDTH / size.width()))));
    QImage image = reader.read();
    if (image.isNull())
        return refused(filePath, QStringLiteral("The image could not be read. Choose another screenshot."));
    if (image.width() > PROOF_MAX_WIDTH) // turned on its side by the orientation tag
        image = image.scaledToWidth(PROOF_MAX_WIDTH, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: a transparent screenshot is laid on white, as a viewer shows it.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }

    PreparedProof p;
    p.sourcePath = filePath;
    // The buffer writes straight into p.jpeg, so after a successful write the bytes are already in
    // the result.
    QBuffer buffer(&p.jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(PROOF_JPEG_QUALITY);
    // On failure a fresh refusal is returned, so any partly written bytes are dropped.
    if (!writer.write(image)) {
        return refused(filePath, QStringLiteral("The image could not be read. Choose another screenshot."));
    }
    p.size = image.size();
    return p;
}

ProofPreparer::ProofPreparer(QObject *parent)
    : QObject(parent)
{
    // Registration lets PreparedProof travel through queued signal connections and QVariant.
    qRegisterMetaType<PreparedProof>();
}

int ProofPreparer::prepare(const QString &filePath)
{
    // Numbers start at 1 and grow with each call; they let the caller match answers to picks.
    const int pick = ++m_picks;
    // The QPointer becomes null if the preparer is destroyed, so the queued lambda emits only
    // while it exists.
    QPointer<ProofPreparer> self(this);
    QThreadPool::globalInstance()->start([self, pick, filePath]() {
        const PreparedProof proof = prepareProof(filePath);
        // Back on the application's thread, where the preparer lives and may have gone meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pick, proof]() {
                if (self)
                    emit self->prepared(pick, proof);
            },
            Qt::QueuedConnection);
    });
    // The number is returned before the work finishes. Answers arrive later through prepared() and
    // may come out of order.
    return pick;
}

} // namespace korvana::courses
