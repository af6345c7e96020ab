/*
 * Builds a library of four recordings through the fake reader, three with GPS fixes and one with
 * only a g-sensor record, then checks the tracks TrackQuery::run yields and what KmlTraceWriter
 * and GpxTraceWriter write from them. Fixes are given as degrees and minutes, so 3730.6000 N
 * becomes 37 + 30.6/60 = 37.51 and 00330.0000 W becomes -3.5. The name a<b&c_rec_1.mp4 carries XML
 * special characters into every name, style id and style reference, and the readers must get them
 * back intact. The KML case also runs under a decimal-comma locale, and cleanup resets the default
 * locale after each test.
 */
#include "LibraryFixture.h"

#include "core/library/GpxTraceWriter.h"
#include "core/library/KmlTraceWriter.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SqliteDatabase.h"
#include "core/library/TrackFileError.h"
#include "core/library/TrackQuery.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace trevano;
using namespace trevano::test;

namespace {

// What parseKml keeps of a KML file, each list in document order so that tests can compare whole
// lists.
struct ParsedKml {
    QString namespace_uri;
    QStringList element_order; // "Style:id" and "Placemark:name" in document order
    QStringList colours, widths, style_urls, altitude_modes, coordinates;
};

// Walks each start element once; readElementText leaves the reader on the element's end, and a
// name is appended to the latest Style or Placemark entry, giving e.g.
// Placemark:evt_141023_110000_1.mp4.
ParsedKml parseKml(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty result, which then fails the comparisons.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ParsedKml kml;
    QXmlStreamReader xml(&file);
    QString placemark_name;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == "kml")
            kml.namespace_uri = xml.namespaceUri().toString();
        else if (name == "Style")
            kml.element_order << "Style:" + xml.attributes().value("id").toString();
        else if (name == "Placemark")
            kml.element_order << QStringLiteral("Placemark");
        else if (name == "name")
            kml.element_order.last() += ':' + xml.readElementText();
        else if (name == "color")
            kml.colours << xml.readElementText();
        else if (name == "width")
            kml.widths << xml.readElementText();
        else if (name == "styleUrl")
            kml.style_urls << xml.readElementText();
        else if (name == "altitudeMode")
            kml.altitude_modes << xml.readElementText();
        else if (name == "coordinates")
            kml.coordinates << xml.readElementText();
    }
    // Parse errors are only warned about; the comparisons on the partial result are what fail.
    if (xml.hasError())
        qWarning() << xml.errorString();
    return kml;
}

} // namespace

class TestTrackExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void queryGivesOneTrackPerRecordingWithGps();
    void kmlStructureAndTuples_data();
    void kmlStructureAndTuples();
    void kmlReplacesEarlierFileWhole();
    void kmlWriteFailureIsReported();
    void gpxHasOneTrackPerRecording();

private:
    QList<RecordingTrack> tracks();

    QTemporaryDir dir_;
    QString database_path_;
};

void TestTrackExport::initTestCase() {
    database_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    FakeRecordings recordings;
    recordings.records_by_name[QStringLiteral("rec_141023_100000_1.mp4")] = {
        validFix("3730.0000", 'N', "12700.0000", 'E', "10.0"), gSensorRecord(127, 127, 127),
        validFix("3730.6000", 'N', "12700.6000", 'E', "10.0")};
    recordings.records_by_name[QStringLiteral("evt_141023_110000_1.mp4")] = {
        validFix("3345.1234", 'S', "15112.5000", 'E', "10.0")};
    // Only a g-sensor record, so this recording has no track and the query leaves it out.
    recordings.records_by_name[QStringLiteral("emg_141023_120000_1.mp4")] = {gSensorRecord(1, 2, 3)};
    // Two identical fixes at west longitude: 00330.0000 W is -(3 + 30/60) = -3.5 degrees.
    recordings.records_by_name[QStringLiteral("a<b&c_rec_1.mp4")] = {
        validFix("4000.0000", 'N', "00330.0000", 'W', "1.0"),
        validFix("4000.0000", 'N', "00330.0000", 'W', "1.0")};
    LibraryBuilder(recordings.reader())
        .build(database_path_,
               {entry(QStringLiteral("rec_141023_100000_1.mp4")),
                entry(QStringLiteral("evt_141023_110000_1.mp4")),
                entry(QStringLiteral("emg_141023_120000_1.mp4")), entry(QStringLiteral("a<b&c_rec_1.mp4"))});
}

QList<RecordingTrack> TestTrackExport::tracks() {
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    LibraryRepository repository(database);
    return TrackQuery::run(repository);
}

void TestTrackExport::queryGivesOneTrackPerRecordingWithGps() {
    QList<int> progress;
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    LibraryRepository repository(database);
    const QList<RecordingTrack> result =
        TrackQuery::run(repository, [&progress](int index, int count) { progress << index << count; });
    QStringList names;
    for (const auto& track : result)
        names << track.fname + ':' + QString::number(track.points.size());
    // Tracks come sorted by file name, each with one point per fix: the g-sensor record between
    // rec's two fixes adds none.
    QCOMPARE(names,
             QStringList({"a<b&c_rec_1.mp4:2", "evt_141023_110000_1.mp4:1", "rec_141023_100000_1.mp4:2"}));
    QCOMPARE(progress, QList<int>({0, 3, 1, 3, 2, 3}));
    // From 3730.6000 N and 12700.6000 E: 37 + 30.6/60 = 37.51 and 127 + 0.6/60 = 127.01.
    QCOMPARE(result[2].points[1].latitude, 37.51);
    QCOMPARE(result[2].points[1].longitude, 127.01);
}

void TestTrackExport::kmlStructureAndTuples_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("point locale") << QLocale::c();
    // German writes decimals with a comma; the tuples must come out the same under both rows.
    QTest::newRow("decimal comma locale") << QLocale(QLocale::German, QLocale::Germany);
}

void TestTrackExport::kmlStructureAndTuples() {
    QFETCH(QLocale, locale);
    // Set as the process default, which cleanup undoes so later tests run under the C locale.
    QLocale::setDefault(locale);
    const QString path = dir_.filePath(QStringLiteral("trace.kml"));
    KmlTraceWriter::save(tracks(), path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Tuples end in CR LF in the file itself (an XML reader turns them into LF).
    QVERIFY(bytes.contains("<coordinates>127,37.5,0 \r\n127.01,37.51,0 \r\n</coordinates>"));
    file.close();

    const ParsedKml kml = parseKml(path);
    QCOMPARE(kml.namespace_uri, QStringLiteral("http://earth.google.com/kml/2.1"));
    QCOMPARE(kml.element_order,
             QStringList({"Style:a<b&c_rec_1.mp4", "Style:evt_141023_110000_1.mp4",
                          "Style:rec_141023_100000_1.mp4", "Placemark:a<b&c_rec_1.mp4",
                          "Placemark:evt_141023_110000_1.mp4", "Placemark:rec_141023_100000_1.mp4"}));
    // Each of the three tracks has one colour, one width and one altitudeMode, all equal.
    QCOMPARE(kml.colours, QStringList(3, "7D0000ff"));
    QCOMPARE(kml.widths, QStringList(3, "5"));
    QCOMPARE(kml.altitude_modes, QStringList(3, "relative"));
    QCOMPARE(kml.style_urls,
             QStringList({"#a<b&c_rec_1.mp4", "#evt_141023_110000_1.mp4", "#rec_141023_100000_1.mp4"}));
    // evt's -33.7520566666667 is -(33 + 45.1234/60), written to 15 significant digits, as is
    // 151.208333333333 from 151 + 12.5/60.
    QCOMPARE(kml.coordinates,
             QStringList({"-3.5,40,0 \n-3.5,40,0 \n",
                          // A single fix is written twice so it still makes a line.
                          "151.208333333333,-33.7520566666667,0 \n151.208333333333,-33.7520566666667,0 \n",
                          "127,37.5,0 \n127.01,37.51,0 \n"}));
}

void TestTrackExport::kmlReplacesEarlierFileWhole() {
    const QString path = dir_.filePath(QStringLiteral("replace.kml"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // An earlier file far longer than the new document, so a write that kept the old file's
        // length would leave its tail.
        earlier.write(QByteArray(100000, 'x'));
    }
    KmlTraceWriter::save(tracks(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The file equals KmlTraceWriter::document byte for byte, so save writes exactly that document
    // and nothing more.
    QCOMPARE(written, KmlTraceWriter::document(tracks()));
    QVERIFY(!written.contains("xxx"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir_.path()).entryList({"replace*"}, QDir::Files | QDir::Hidden),
             QStringList{"replace.kml"});
}

void TestTrackExport::kmlWriteFailureIsReported() {
    // A path whose folder does not exist makes save throw TrackFileError.
    QVERIFY_THROWS_EXCEPTION(TrackFileError,
                             KmlTraceWriter::save(tracks(), dir_.filePath("missing/trace.kml")));
}

void TestTrackExport::gpxHasOneTrackPerRecording() {
    // Parsed from memory: each name starts an entry in seen, and each trkpt appends its lat/lon to
    // the latest one.
    QXmlStreamReader xml(GpxTraceWriter::document(tracks()));
    QStringList seen;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("gpx")) {
            QCOMPARE(xml.namespaceUri(), QLatin1String("http://www.topografix.com/GPX/1/1"));
            QCOMPARE(xml.attributes().value("version"), QLatin1String("1.1"));
        } else if (xml.name() == QLatin1String("name")) {
            seen << xml.readElementText();
        } else if (xml.name() == QLatin1String("trkpt")) {
            seen.last() +=
                QStringLiteral(" %1/%2").arg(xml.attributes().value("lat"), xml.attributes().value("lon"));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Unlike the KML, the single evt fix is one trkpt, not written twice.
    QCOMPARE(seen, QStringList({"a<b&c_rec_1.mp4 40/-3.5 40/-3.5",
                                "evt_141023_110000_1.mp4 -33.7520566666667/151.208333333333",
                                "rec_141023_100000_1.mp4 37.5/127 37.51/127.01"}));
}

QTEST_GUILESS_MAIN(TestTrackExport)
#include "tst_track_export.moc"
