#include "gui/common/WebViewSetup.h"

#include <QCoreApplication>
#include <QTest>

using namespace trevano;

// Runs before any application object exists, as the programs call it.
class TestWebViewSetup : public QObject {
    Q_OBJECT

private slots:
    void quickBackend_softwareUnlessTheUserChose_data() {
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("not set: software drawing") << QByteArray() << QByteArray("software");
        QTest::newRow("the user's choice stays") << QByteArray("opengl") << QByteArray("opengl");
    }

    void quickBackend_softwareUnlessTheUserChose() {
        QFETCH(QByteArray, preset);
        QFETCH(QByteArray, expected);
        if (preset.isNull())
            qunsetenv("QT_QUICK_BACKEND");
        else
            qputenv("QT_QUICK_BACKEND", preset);
        WebViewSetup::beforeApplication();
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), expected);
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    }
};

int main(int argc, char** argv) {
    TestWebViewSetup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_view_setup.moc"
