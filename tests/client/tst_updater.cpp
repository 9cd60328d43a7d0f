#include <QtTest>
class TestUpdater : public QObject { Q_OBJECT };
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
