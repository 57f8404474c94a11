// placeholder, filled below
#include <QtTest>
class TestBackendService : public QObject {
    Q_OBJECT
private slots:
    void nothing() { QVERIFY(true); }
};
QTEST_GUILESS_MAIN(TestBackendService)
#include "tst_backend_service.moc"
