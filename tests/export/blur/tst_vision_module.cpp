#include "export/ClipRequest.h"
#include "export/FaceAndPlateDetector.h"
#include "export/VisionModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace trevano;

// The vision module is found where the programs look for it, refused when it is some other
// file, and does the export's work once loaded.
class TestVisionModule : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The module built with the program (the test's environment names it).
    QString m_module = qEnvironmentVariable("TREVANO_VISION_MODULE");

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(m_module).isFile(), qPrintable("TREVANO_VISION_MODULE: " + m_module));
    }

    // The named module first, then beside the program, then the private library folder
    // seen from the installed program's folder.
    void looksBesideTheProgramThenInItsPrefix() {
        const QStringList paths = VisionModule::candidates(QStringLiteral("/opt/trevano/bin"));
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths[0], m_module);
        QCOMPARE(paths[1], QStringLiteral("/opt/trevano/bin/libtrevano-vision.so"));
        QVERIFY2(paths[2].startsWith(QLatin1String("/opt/trevano/lib")) &&
                     paths[2].endsWith(QLatin1String("/trevano/libtrevano-vision.so")) &&
                     !paths[2].contains(QLatin1String("..")),
                 qPrintable(paths[2]));
    }

    void refusesWhatIsNotTheModule_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("message");
        const QString missing = m_dir.filePath(QStringLiteral("missing.so"));
        const QString text = m_dir.filePath(QStringLiteral("text.so"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0);
        file.close();
        QTest::newRow("nowhere") << QStringList{missing, m_dir.filePath(QStringLiteral("also-missing.so"))}
                                 << QStringLiteral("the vision module (faces and plates) is missing: looked for %1, %2")
                                        .arg(missing, m_dir.filePath(QStringLiteral("also-missing.so")));
        QTest::newRow("no paths") << QStringList{}
                                  << QStringLiteral("the vision module (faces and plates) is missing: looked for ");
        QTest::newRow("not a library") << QStringList{missing, text}
                                       << text + QStringLiteral(": the vision module cannot be loaded (");
        QTest::newRow("another module")
            << QStringList{QStringLiteral(TREVANO_NOT_VISION_MODULE), m_module}
            << QStringLiteral(TREVANO_NOT_VISION_MODULE ": not the program's vision module");
        QTest::newRow("another version")
            << QStringList{QStringLiteral(TREVANO_OLDER_VISION_MODULE), m_module}
            << QStringLiteral(TREVANO_OLDER_VISION_MODULE ": the vision module of another version of the program");
    }
    // The first file that exists is the one loaded: a stranger found first is refused with
    // its name, not passed over for a module further on.
    void refusesWhatIsNotTheModule() {
        QFETCH(QStringList, paths);
        QFETCH(QString, message);
        QString error = QStringLiteral("unchanged");
        QCOMPARE(VisionModule::load(paths, &error), nullptr);
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    void loadsTheModuleOnce() {
        QString error = QStringLiteral("unchanged");
        const VisionFunctions* functions =
            VisionModule::load({m_dir.filePath(QStringLiteral("missing.so")), m_module}, &error);
        QVERIFY2(functions, qPrintable(error));
        QCOMPARE(error, QString());
        QCOMPARE(functions->version, VisionFunctions::kVersion);
        // The program's own copy is the same module: loaded once, the same table.
        QCOMPARE(VisionModule::functions(&error), functions);
        QCOMPARE(error, QString());
    }

    // The module's finder says which cascade file it could not read.
    void finderNamesAMissingCascade() {
        FaceAndPlateDetector detector(BlurFaces, m_dir.filePath(QStringLiteral("no-cascades")));
        QString error;
        QVERIFY(!detector.isReady(&error));
        QVERIFY2(error.contains(m_dir.filePath(QStringLiteral("no-cascades/")) + FaceAndPlateDetector::faceCascadeName()),
                 qPrintable(error));
        QVERIFY(detector.detect(QImage(64, 64, QImage::Format_RGB32)).empty());
    }

    // The module's blur changes the region's pixels and no others, in a plane of one byte a
    // pixel and one of four.
    void blursTheRegionOnly_data() {
        QTest::addColumn<int>("bytes_per_pixel");
        QTest::newRow("luma plane") << 1;
        QTest::newRow("RGB32") << 4;
    }
    void blursTheRegionOnly() {
        QFETCH(int, bytes_per_pixel);
        const VisionFunctions* functions = VisionModule::functions(nullptr);
        QVERIFY(functions);
        const int width = 120, height = 80;
        const qsizetype line = width * bytes_per_pixel + 8; // lines longer than their pixels
        QByteArray pixels(line * height, Qt::Uninitialized);
        for (qsizetype i = 0; i < pixels.size(); ++i)
            pixels[i] = char((i * 7919) % 251); // detail everywhere
        const QByteArray before = pixels;
        const QRect rect(30, 20, 50, 40);
        functions->blur_region({reinterpret_cast<uchar*>(pixels.data()), width, height, line, bytes_per_pixel},
                               rect);
        int changed_inside = 0, changed_outside = 0;
        for (int y = 0; y < height; ++y)
            for (qsizetype x = 0; x < line; ++x) {
                const qsizetype i = y * line + x;
                const bool inside = rect.contains(int(x / bytes_per_pixel), y) && x < width * bytes_per_pixel;
                (inside ? changed_inside : changed_outside) += pixels[i] != before[i];
            }
        QCOMPARE(changed_outside, 0);
        QVERIFY2(changed_inside > rect.width() * rect.height() * bytes_per_pixel / 2,
                 qPrintable(QString::number(changed_inside)));
    }
};

QTEST_GUILESS_MAIN(TestVisionModule)
#include "tst_vision_module.moc"
