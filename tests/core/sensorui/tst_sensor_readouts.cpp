#include "core/library/SearchStatement.h"
#include "core/sensor/AccelerationReadout.h"
#include "core/sensor/GpsSecondReadout.h"
#include "core/sensor/GpsTimeline.h"
#include "core/sensor/ReadoutText.h"
#include "core/sensor/SensorChartSeries.h"
#include "core/sensor/SensorUnits.h"

#include "GpsRecordFixtures.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace trevano;
using Indicator = AccelerationReadout::Indicator;
using Kind = GpsSecondReadout::Kind;

Q_DECLARE_METATYPE(Indicator)
Q_DECLARE_METATYPE(DecimalCommaMode)
Q_DECLARE_METATYPE(SpeedUnit)

using test::validFix;

class TestSensorReadouts : public QObject {
    Q_OBJECT
private slots:
    void accelerationOfAxisCount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Indicator>("indicator");
        QTest::newRow("172: rear side orange")
            << 172 << DecimalCommaMode::Point << "0.7087" << Indicator::RightOrange;
        QTest::newRow("100: both hidden")
            << 100 << DecimalCommaMode::Point << "-0.4252" << Indicator::BothHidden;
        QTest::newRow("127: unchanged") << 127 << DecimalCommaMode::Point << "0.0000" << Indicator::Unchanged;
        QTest::newRow("255: red") << 255 << DecimalCommaMode::Point << "2.0157" << Indicator::RightRed;
        QTest::newRow("0: red on the other side")
            << 0 << DecimalCommaMode::Point << "-2.0000" << Indicator::LeftRed;
        QTest::newRow("64: orange") << 64 << DecimalCommaMode::Point << "-0.9921" << Indicator::LeftOrange;
        QTest::newRow("191: orange, decimal comma")
            << 191 << DecimalCommaMode::Comma << "1,0079" << Indicator::RightOrange;
        QTest::newRow("222: 1.4961 still orange")
            << 222 << DecimalCommaMode::Point << "1.4961" << Indicator::RightOrange;
        QTest::newRow("223: 1.5118 red") << 223 << DecimalCommaMode::Point << "1.5118" << Indicator::RightRed;
        QTest::newRow("32: -1.4961 orange")
            << 32 << DecimalCommaMode::Point << "-1.4961" << Indicator::LeftOrange;
        QTest::newRow("31: -1.5118 red") << 31 << DecimalCommaMode::Point << "-1.5118" << Indicator::LeftRed;
        QTest::newRow("171: 0.6929 hidden")
            << 171 << DecimalCommaMode::Point << "0.6929" << Indicator::BothHidden;
        QTest::newRow("82: -0.7087 orange")
            << 82 << DecimalCommaMode::Point << "-0.7087" << Indicator::LeftOrange;
    }
    void accelerationOfAxisCount() {
        QFETCH(int, count);
        QFETCH(DecimalCommaMode, mode);
        QFETCH(QString, text);
        QFETCH(Indicator, indicator);
        const double value = AccelerationReadout::valueForCount(static_cast<uint8_t>(count));
        QCOMPARE(AccelerationReadout::text(value, mode), text);
        QCOMPARE(AccelerationReadout::indicatorFor(value), indicator);
    }

    void bandEdgesAreInclusiveAsDocumented() {
        QCOMPARE(AccelerationReadout::indicatorFor(0.7), Indicator::RightOrange);
        QCOMPARE(AccelerationReadout::indicatorFor(1.5), Indicator::RightRed);
        QCOMPARE(AccelerationReadout::indicatorFor(-0.7), Indicator::LeftOrange);
        QCOMPARE(AccelerationReadout::indicatorFor(-1.5), Indicator::LeftRed);
        QCOMPARE(AccelerationReadout::indicatorFor(0.0), Indicator::Unchanged);
    }

    void gpsSecondReadout_data() {
        QTest::addColumn<uint32_t>("second");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<int>("speed"); // -1: display keeps its value
        QTest::addColumn<bool>("moves_marker");
        // Seconds 0-2 have no fix, 3 is not valid, 4 and 5 are fixes, later seconds repeat 5.
        QTest::newRow("before the first fix") << 1u << int(Kind::NoFixYet) << ""
                                              << ""
                                              << "" << -1 << false;
        QTest::newRow("not valid") << 3u << int(Kind::NotValid) << "Data Not Valid"
                                   << "Data Not Valid"
                                   << "Data Not Valid" << 0 << false;
        QTest::newRow("valid fix") << 4u << int(Kind::Fix) << "14-05-23 12:35:19"
                                   << "37.387458-N"
                                   << "121.972360-W" << 11 << true;
        QTest::newRow("filled forward") << 6u << int(Kind::Fix) << "14-05-23 12:35:20"
                                        << "37.387500-N"
                                        << "121.972300-W" << 12 << true;
        QTest::newRow("second 210") << 210u << int(Kind::Fix) << "14-05-23 12:35:20"
                                    << "37.387500-N"
                                    << "121.972300-W" << 12 << true;
        // The timeline once ended at second 210 and emptied the texts from 211 on; the
        // last fix now holds to the end of a recording of any length.
        QTest::newRow("second 211") << 211u << int(Kind::Fix) << "14-05-23 12:35:20"
                                    << "37.387500-N"
                                    << "121.972300-W" << 12 << true;
        QTest::newRow("two hours in") << 7199u << int(Kind::Fix) << "14-05-23 12:35:20"
                                      << "37.387500-N"
                                      << "121.972300-W" << 12 << true;
    }
    void gpsSecondReadout() {
        QFETCH(uint32_t, second);
        QFETCH(int, kind);
        QFETCH(QString, time);
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(int, speed);
        QFETCH(bool, moves_marker);
        GpsList gps{test::notValidFix(3000), validFix(4000, 37.387458, -121.97236, 11, "14-05-23 12:35:19"),
                    validFix(5000, 37.3875, -121.9723, 12, "14-05-23 12:35:20")};
        GpsTimeline timeline;
        timeline.build(gps);
        const GpsSecondReadout readout =
            GpsSecondReadout::forSecond(second, timeline, gps, DecimalCommaMode::Point);
        QCOMPARE(int(readout.kind), kind);
        QCOMPARE(readout.time_text, time);
        QCOMPARE(readout.latitude_text, latitude);
        QCOMPARE(readout.longitude_text, longitude);
        QCOMPARE(readout.speed_mph.value_or(-1), speed);
        QCOMPARE(readout.map_position.has_value(), moves_marker);
        if (moves_marker) {
            QCOMPARE(readout.map_position->latitude, timeline.at(second, gps).latitude);
            QCOMPARE(readout.map_position->longitude, timeline.at(second, gps).longitude);
        }
    }

    void coordinateShowsItsHemisphereOnce_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<char>("hemisphere");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::addColumn<QString>("text");
        // The decoded value is negative south and west; the letter alone says so on screen.
        QTest::newRow("north") << 37.5 << 'N' << DecimalCommaMode::Point << "37.500000-N";
        QTest::newRow("south") << -33.868820 << 'S' << DecimalCommaMode::Point << "33.868820-S";
        QTest::newRow("east") << 151.209296 << 'E' << DecimalCommaMode::Point << "151.209296-E";
        QTest::newRow("west") << -122.338433 << 'W' << DecimalCommaMode::Point << "122.338433-W";
        QTest::newRow("south, comma") << -25.363882 << 'S' << DecimalCommaMode::Comma << "25,363882-S";
        QTest::newRow("west, comma") << -0.1275 << 'W' << DecimalCommaMode::Comma << "0,127500-W";
        QTest::newRow("north, comma") << 51.507351 << 'N' << DecimalCommaMode::Comma << "51,507351-N";
        // An empty hemisphere field adds nothing after the dash (no NUL character); the
        // sign is then the only direction shown.
        QTest::newRow("no letter") << 1.0 << GpsInfo::kNoCharacter << DecimalCommaMode::Point << "1.000000-";
        QTest::newRow("no letter, negative")
            << -1.0 << GpsInfo::kNoCharacter << DecimalCommaMode::Point << "-1.000000-";
    }
    void coordinateShowsItsHemisphereOnce() {
        QFETCH(double, degrees);
        QFETCH(char, hemisphere);
        QFETCH(DecimalCommaMode, mode);
        QFETCH(QString, text);
        QCOMPARE(GpsSecondReadout::coordinateText(degrees, hemisphere, mode), text);
    }

    // One speed, one rounding, wherever it is shown: the whole number of the unit,
    // truncated as the recorder writes whole miles per hour, from the knots the fix gave.
    void speedAsEveryPlaceShowsIt_data() {
        QTest::addColumn<double>("knots");
        QTest::addColumn<SpeedUnit>("unit");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 mph") << 0.0 << SpeedUnit::MilesPerHour << 0 << "0 mph";
        QTest::newRow("10 knots: 11.51 mph") << 10.0 << SpeedUnit::MilesPerHour << 11 << "11 mph";
        QTest::newRow("10 knots: 18.52 km/h") << 10.0 << SpeedUnit::KilometresPerHour << 18 << "18 km/h";
        QTest::newRow("55.3 knots: 63.65 mph") << 55.3 << SpeedUnit::MilesPerHour << 63 << "63 mph";
        // 64.08 km/h: the panel showed 039 and the clip overlay 40 mph for it.
        QTest::newRow("34.6 knots: 39.82 mph") << 34.6 << SpeedUnit::MilesPerHour << 39 << "39 mph";
        QTest::newRow("34.6 knots: 64.08 km/h") << 34.6 << SpeedUnit::KilometresPerHour << 64 << "64 km/h";
        // A whole product stays whole, though its binary product may lie a hair below it.
        QTest::newRow("250 knots: 463 km/h") << 250.0 << SpeedUnit::KilometresPerHour << 463 << "463 km/h";
        QTest::newRow("1000 knots: 1151 mph") << 1000.0 << SpeedUnit::MilesPerHour << 1151 << "1151 mph";
    }
    void speedAsEveryPlaceShowsIt() {
        QFETCH(double, knots);
        QFETCH(SpeedUnit, unit);
        QFETCH(int, whole);
        QFETCH(QString, text);
        QCOMPARE(ReadoutText::wholeSpeed(knots, unit), std::optional<std::int32_t>(whole));
        QCOMPARE(ReadoutText::speedText(knots, unit), text);
        QCOMPARE(ReadoutText::speedNumberText(knots, unit), QString::number(whole));
        // The miles per hour are those the library stores for the fix.
        if (unit == SpeedUnit::MilesPerHour)
            QCOMPARE(SensorUnits::mphFromKnots(knots), std::optional<std::int32_t>(whole));
        // The same speed read back from metres per second (another camera's fixes, the clip's
        // telemetry) shows the same number.
        const double knots_again = ReadoutText::knotsFromMetresPerSecond(knots * 1852.0 / 3600.0);
        QCOMPARE(ReadoutText::speedText(knots_again, unit), text);
    }

    void speedThatIsNoneShowsNothing_data() {
        QTest::addColumn<double>("knots");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("negative") << -1.0;
        QTest::newRow("beyond 32 bits") << 4e9;
    }
    void speedThatIsNoneShowsNothing() {
        QFETCH(double, knots);
        for (const SpeedUnit unit : {SpeedUnit::MilesPerHour, SpeedUnit::KilometresPerHour}) {
            QCOMPARE(ReadoutText::wholeSpeed(knots, unit), std::nullopt);
            QCOMPARE(ReadoutText::speedText(knots, unit), QString());
        }
        QCOMPARE(ReadoutText::unitName(SpeedUnit::MilesPerHour), QStringLiteral("mph"));
        QCOMPARE(ReadoutText::unitName(SpeedUnit::KilometresPerHour), QStringLiteral("km/h"));
    }

    // A signed position is written as the panel writes a fix's: the hemisphere from the sign.
    void positionAsEveryPlaceWritesIt_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<DecimalCommaMode>("mode");
        QTest::addColumn<QString>("latitude_text");
        QTest::addColumn<QString>("longitude_text");
        // The reports wrote "-122.338443333333" where the panel showed "122.338443-W".
        QTest::newRow("north west") << 47.606209 << -122.338443333333 << DecimalCommaMode::Point
                                    << "47.606209-N"
                                    << "122.338443-W";
        QTest::newRow("south east") << -33.86882 << 151.209296 << DecimalCommaMode::Point << "33.868820-S"
                                    << "151.209296-E";
        QTest::newRow("decimal comma") << 37.566535 << 126.977969 << DecimalCommaMode::Comma << "37,566535-N"
                                       << "126,977969-E";
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << std::numeric_limits<double>::infinity()
            << DecimalCommaMode::Point << QString() << QString();
    }
    void positionAsEveryPlaceWritesIt() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(DecimalCommaMode, mode);
        QFETCH(QString, latitude_text);
        QFETCH(QString, longitude_text);
        QCOMPARE(ReadoutText::latitudeText(latitude, mode), latitude_text);
        QCOMPARE(ReadoutText::longitudeText(longitude, mode), longitude_text);
        // The panel's own fields, from a decoded fix of the same place, read the same.
        if (std::isfinite(latitude)) {
            const GpsInfo fix = validFix(0, latitude, longitude);
            QCOMPARE(GpsSecondReadout::coordinateText(fix.latitude, fix.lat_hemisphere, mode), latitude_text);
            QCOMPARE(GpsSecondReadout::coordinateText(fix.longitude, fix.lon_hemisphere, mode),
                     longitude_text);
        }
    }

    void searchThresholdInTheStoredUnit_data() {
        QTest::addColumn<SpeedUnit>("unit");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("mph");
        QTest::newRow("mph 100") << SpeedUnit::MilesPerHour << 100.0 << 100.0;
        QTest::newRow("km/h 100") << SpeedUnit::KilometresPerHour << 100.0 << 100.0 / 1.609344;
        QTest::newRow("km/h 160.9344") << SpeedUnit::KilometresPerHour << 160.9344 << 100.0;
        QTest::newRow("km/h 0") << SpeedUnit::KilometresPerHour << 0.0 << 0.0;
    }
    void searchThresholdInTheStoredUnit() {
        QFETCH(SpeedUnit, unit);
        QFETCH(double, typed);
        QFETCH(double, mph);
        QVERIFY(qAbs(SearchCriteria::speedThresholdMph(typed, unit) - mph) < 1e-9);
        // The statement binds it as the value compared with the stored miles per hour.
        SearchCriteria criteria;
        criteria.speed_filter = true;
        criteria.speed_above_mph = SearchCriteria::speedThresholdMph(typed, unit);
        const SearchStatement statement = SearchStatement::build(criteria);
        QVERIFY(statement.sql.contains(QStringLiteral("speed > ?")));
        QVERIFY(std::holds_alternative<double>(statement.values.last()));
        QVERIFY(qAbs(std::get<double>(statement.values.last()) - mph) < 1e-9);
    }

    void chartWithoutGSensorSamplesHoldsOnlyTheOrigin() {
        const SensorChartSeries series =
            SensorChartSeries::all(GSensorList{}, GpsList{test::notValidFix(1000), test::notValidFix(2000)},
                                   SensorChartSeries::Origin::Leading);
        const QList<QPointF> origin{QPointF(0, 0)};
        QCOMPARE(series.x, origin);
        QCOMPARE(series.y, origin);
        QCOMPARE(series.z, origin);
        QVERIFY(series.speed.isEmpty());
    }

    void chartPointsAreDayFractions() {
        GSensorRecord one_minute;
        one_minute.time_ms = 60000;
        one_minute.gx = 1.0f;
        one_minute.gy = -0.5f;
        one_minute.gz = 0.25f;
        GSensorRecord broken;
        broken.time_ms = 61000;
        broken.gx = std::numeric_limits<float>::quiet_NaN();
        const GpsList gps{test::notValidFix(500), validFix(90000, 1, 1, 250, "x")};
        const SensorChartSeries series =
            SensorChartSeries::all(GSensorList{one_minute, broken}, gps, SensorChartSeries::Origin::Omitted);
        QCOMPARE(series.x, QList<QPointF>{QPointF(1.0 / 1440, 1.0)});
        QCOMPARE(series.y, QList<QPointF>{QPointF(1.0 / 1440, -0.5)});
        QCOMPARE(series.z, QList<QPointF>{QPointF(1.0 / 1440, 0.25)});
        QCOMPARE(series.skipped_gsensor_records, 1);
        // Speeds above the axis are kept as they are.
        QCOMPARE(series.speed, QList<QPointF>{QPointF(90000 / 86400000.0, 250)});
    }
};

QTEST_APPLESS_MAIN(TestSensorReadouts)
#include "tst_sensor_readouts.moc"
