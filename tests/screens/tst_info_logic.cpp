// The small screens' logic without a window: the Gorkhapatra answer's route, the about screen's figures,
// and the thumbnail cache (a download once, on disk, answered from disk afterwards; a failure is not
// asked again).
#include "InfoScreens.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvana::info;

// A picture server: /ok… answers a small picture, /big… a 64 KB one, anything else 404; it counts the
// requests per path.
class PictureServer : public QTcpServer {
    Q_OBJECT
public:
    QMap<QString, int> hits;
    QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'p');
    PictureServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QString path = QString::fromLatin1(socket->readAll().split(' ').value(1));
                    ++hits[path];
                    const bool big = path.startsWith(QLatin1String("/big"));
                    const bool ok = big || path.startsWith(QLatin1String("/ok"));
                    const QByteArray body = big ? QByteArray(64 * 1024, 'b') : ok ? picture : QByteArray("missing");
                    socket->write((ok ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" : "HTTP/1.1 404 Not Found\r\n")
                        + QByteArray("Content-Length: ") + QByteArray::number(body.size())
                        + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
};

class TestInfoLogic : public QObject {
    Q_OBJECT
private slots:
    void gorkhapattraRoute_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("route");
        QTest::newRow("number") << QJsonValue(37) << "/courses/37";
        QTest::newRow("text") << QJsonValue("42") << "/courses/42";
        QTest::newRow("text with blanks") << QJsonValue(" 42 ") << "/courses/42";
        QTest::newRow("no course") << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("empty text") << QJsonValue("") << "";
        QTest::newRow("an object") << QJsonValue(QJsonObject { { "id", 3 } }) << "";
    }
    void gorkhapattraRoute()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, route);
        QCOMPARE(GorkhapattraLink::routeFor(answer), route);
    }

    void aboutFigures()
    {
        const QVariantList stats = AboutUs::statsOf(QJsonObject {
            { "happy_students", 12345 }, { "live_courses", 115 }, { "questions", 0 }, { "study_notes", 23 } });
        QStringList shown;
        for (const QVariant &s : stats)
            shown << s.toMap().value("label").toString() + "=" + s.toMap().value("value").toString();
        QCOMPARE(shown, QStringList({ "Live Courses=115", "Questions=0", "Study Notes=23", "Happy Students=12,345" }));
        // A missing figure reads 0 rather than disappearing.
        QCOMPARE(AboutUs::statsOf({}).value(0).toMap().value("value").toString(), QStringLiteral("0"));
    }

    void thumbnailsAreKeptOnDisk()
    {
        PictureServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("thumbs"));
        const QUrl picture = server.url(QStringLiteral("/ok.png"));
        {
            ThumbnailCache cache(folder);
            QSignalSpy stored(&cache, &ThumbnailCache::stored);
            // The first ask starts the download and has nothing to show yet; a second ask meanwhile
            // starts no second download.
            QVERIFY(cache.source(picture).isEmpty());
            QVERIFY(cache.source(picture).isEmpty());
            QVERIFY(stored.wait(10000));
            QCOMPARE(cache.revision(), 1);
            const QUrl local = cache.source(picture);
            QVERIFY(local.isLocalFile());
            QFile file(local.toLocalFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), server.picture);
            QCOMPARE(server.hits.value("/ok.png"), 1);

            // A picture that cannot be had: nothing stored, and not asked for again.
            const QUrl missing = server.url(QStringLiteral("/missing.png"));
            QVERIFY(cache.source(missing).isEmpty());
            QTRY_COMPARE(server.hits.value("/missing.png"), 1);
            QTest::qWait(300);
            QVERIFY(cache.source(missing).isEmpty());
            QTest::qWait(300);
            QCOMPARE(server.hits.value("/missing.png"), 1);
            QVERIFY(!QFileInfo::exists(cache.fileFor(missing)));
        }
        // A later run answers from the disk at once, without the network.
        ThumbnailCache again(folder);
        QVERIFY(again.source(picture).isLocalFile());
        QCOMPARE(server.hits.value("/ok.png"), 1);
        // Local and resource addresses are answered as they are.
        QCOMPARE(again.source(QUrl(QStringLiteral("qrc:/a.png"))), QUrl(QStringLiteral("qrc:/a.png")));
        QVERIFY(again.source(QUrl()).isEmpty());
    }

    void thumbnailFolderIsBounded()
    {
        PictureServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("thumbs"));
        ThumbnailCache cache(folder);
        // Room for two of the 208-byte pictures; nothing over 4 KB is taken.
        cache.setLimits(4096, 500);
        QSignalSpy stored(&cache, &ThumbnailCache::stored);
        const QList<QUrl> pictures { server.url("/ok1.png"), server.url("/ok2.png"), server.url("/ok3.png") };
        for (const QUrl &p : pictures) {
            QVERIFY(cache.source(p).isEmpty());
            QVERIFY(stored.wait(10000));
            QTest::qWait(20); // distinct write times
        }
        QTRY_VERIFY(!QFileInfo::exists(cache.fileFor(pictures[0])));
        QVERIFY(QFileInfo::exists(cache.fileFor(pictures[1])));
        QVERIFY(QFileInfo::exists(cache.fileFor(pictures[2])));
        qint64 total = 0;
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
            total += f.size();
        QVERIFY2(total <= 500, qPrintable(QString::number(total)));

        // An oversized picture is refused, not written, and not asked for again.
        const QUrl big = server.url("/big.png");
        QVERIFY(cache.source(big).isEmpty());
        QTRY_COMPARE(server.hits.value("/big.png"), 1);
        QTest::qWait(500);
        QVERIFY(cache.source(big).isEmpty());
        QTest::qWait(300);
        QCOMPARE(server.hits.value("/big.png"), 1);
        QVERIFY(!QFileInfo::exists(cache.fileFor(big)));
        QCOMPARE(stored.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestInfoLogic)
#include "tst_info_logic.moc"
