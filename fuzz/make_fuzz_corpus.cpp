// Writes seed inputs for the fuzzers with the project's recording writer: small recordings
// with the data track in every layout the reader knows, and raw sample sequences; for the
// telemetry readers the same recordings and files with other cameras' metadata tracks.

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"
#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/Mp4BoxWriter.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <optional>
#include <utility>

using namespace trevano;

namespace {

// Recordings holding another camera's timed metadata (any bytes: the readers must not
// trust them) in each kind of media header, and one with a camera's top-level box.
bool writeMetadataSeeds(const QDir& dir) {
    int n = 0;
    const std::pair<const char*, MediaHeaderBox> tracks[] = {{"gpmd", MediaHeaderBox::Generic},
                                                             {"camm", MediaHeaderBox::Null},
                                                             {"mett", MediaHeaderBox::Null},
                                                             {"tx3g", MediaHeaderBox::Subtitle}};
    for (const auto& [entry, header] : tracks) {
        MetadataTrackOptions track;
        track.sample_entry = test::sampleEntry(entry);
        track.media_header = header;
        for (std::uint32_t i = 0; i < 4; ++i)
            track.samples.push_back(
                {i * 1000, QByteArray("DEVC\0\0\0\0GPS5l\x14\0\x01", 16) + QByteArray(20, char(i))});
        track.samples_per_chunk = 2;
        RecordingOptions o = test::withMetadataTrack(track);
        if (n == 0)
            o.camera_boxes = [](std::uint64_t) {
                Mp4BoxWriter w;
                w.beginBox("GPS ");
                w.zeros(32);
                w.endBox();
                return CameraBoxes{w.data(), {}};
            };
        QString error;
        if (!RecordingWriter::writeFile(dir.filePath(QStringLiteral("metadata%1.mp4").arg(n++)), o, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    return true;
}

// Other dashcams' layouts, a few records each: Kenwood's 'udta' records, the 'gps0' and
// 'gsen' boxes, Auto-Vox's trailer, Garmin's and Thinkware's text tracks and Vantrue's
// 'gpmd' records.
bool writeDashcamLayoutSeeds(const QDir& dir) {
    const auto write = [&dir](const char* name, const RecordingOptions& options,
                              const QByteArray& trailer = {}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        if (!RecordingWriter::writeFile(path, options, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        QFile file(path);
        return trailer.isEmpty() || (file.open(QIODevice::Append) && file.write(trailer) == trailer.size());
    };
    const test::CameraClock clock;
    QByteArray kenwood;
    QByteArray gps0;
    QByteArray autovox;
    std::vector<QByteArray> garmin;
    std::vector<QByteArray> thinkware;
    std::vector<QByteArray> vantrue;
    for (int s = 0; s < 3; ++s) {
        test::KenwoodRecord k;
        k.clock = clock.plusSeconds(s);
        k.acceleration_thousandths_g = {{s, 2, 1000}, {3, -4, 998}};
        kenwood += test::kenwoodRecordBytes(k);
        test::Gps0Record g;
        g.clock = clock.plusSeconds(s);
        gps0 += test::gps0RecordBytes(g);
        test::AutoVoxGpsRecord a;
        a.clock = clock.plusSeconds(s);
        a.time_ms = quint32(s * 1000);
        autovox += test::autoVoxGpsRecordBytes(a);
        garmin.push_back(test::garminSample(47.6 + s * 1e-3, -122.1, quint16(30 + s)));
        thinkware.push_back(test::thinkwareSample("GNRMC,16131" + QByteArray::number(s) +
                                                  ".00,A,4529.87489,N,07337.01215,W,6.225,35.34,310819,,,A"));
        test::VantrueRecord v;
        v.clock = clock.plusSeconds(s);
        vantrue.push_back(test::vantrueSample(v));
    }
    return write("kenwood.mp4", test::withCameraBoxes(test::kenwoodBox(kenwood))) &&
           write("gps0-gsen.mp4",
                 test::withCameraBoxes(test::box("gps0", gps0) +
                                       test::box("gsen", QByteArray("\x10\xf0\x08\x01\x02\x03", 6)))) &&
           write("autovox.mp4", test::telemetryOnly(),
                 test::autoVoxTrailer(autovox, test::autoVoxGsenRecordBytes(24, -24, 12, 0))) &&
           write("garmin.mp4", test::withMetadataTrack(test::textTrack(garmin))) &&
           write("thinkware.mp4", test::withMetadataTrack(test::textTrack(thinkware))) &&
           write("vantrue.mp4", test::withMetadataTrack(test::vantrueTrack(vantrue)));
}

// A car's clip with its telemetry in an SEI unit in front of each of its pictures.
bool writeCarClipSeed(const QDir& dir) {
    std::vector<test::TeslaPicture> pictures(4);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        pictures[i].speed_mps = 8.5f;
        pictures[i].blinker_left = i % 2 == 0;
        pictures[i].latitude_deg = 52.52 + double(i) * 1e-5;
        pictures[i].longitude_deg = 13.40;
        pictures[i].acceleration_x_mps2 = 1.0;
    }
    pictures[1].later_fields = test::ProtobufWriter().bytes(17, "later").data();
    QString error;
    if (!RecordingWriter::writeFile(dir.filePath(QStringLiteral("car_sei.mp4")), test::teslaClip(pictures),
                                    &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_corpus TRACK_DIR DECODER_DIR [TELEMETRY_DIR]\n");
        return 2;
    }
    quietMediaLibraryLog();
    const QDir track_dir(QString::fromLocal8Bit(argv[1]));
    const QDir decoder_dir(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(track_dir.path());
    QDir().mkpath(decoder_dir.path());
    std::optional<QDir> telemetry_dir;
    if (argc == 4) {
        telemetry_dir = QDir(QString::fromLocal8Bit(argv[3]));
        QDir().mkpath(telemetry_dir->path());
        if (!writeMetadataSeeds(*telemetry_dir) || !writeDashcamLayoutSeeds(*telemetry_dir) ||
            !writeCarClipSeed(*telemetry_dir))
            return 1;
    }

    int n = 0;
    for (int videos : {0, 1, 2}) {
        for (MoovPlacement placement : {MoovPlacement::BeforeMediaData, MoovPlacement::AfterMediaData}) {
            for (ChunkOffsetTable offsets : {ChunkOffsetTable::Stco, ChunkOffsetTable::Co64}) {
                RecordingOptions o;
                o.video_tracks.assign(std::size_t(videos), VideoTrackOptions{16, 16});
                o.duration_ms = 100;
                o.moov_placement = placement;
                o.chunk_offsets = offsets;
                o.sensor_timescale = n % 3 ? 1000 : 90000;
                o.sensor_samples = {
                    {0, SensorSampleEncoder::gSensor(127, 0, 255)},
                    {50, SensorSampleEncoder::gps("$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,10.0,"
                                                  "84.4,230514,,,A*00")},
                    {100, SensorSampleEncoder::gSensor(191, 32, 127)},
                    {1050, SensorSampleEncoder::gps("$GPRMC,123520.000,V,,,,,,,230514,,,N*00")}};
                QString error;
                const QString name = QStringLiteral("seed%1.mp4").arg(n++);
                if (!RecordingWriter::writeFile(track_dir.filePath(name), o, &error)) {
                    std::fprintf(stderr, "%s\n", qPrintable(error));
                    return 1;
                }
                if (telemetry_dir)
                    QFile::copy(track_dir.filePath(name), telemetry_dir->filePath(name));
            }
        }
    }
    // Raw sample sequences for the decoder: a selector byte (17: 'M' of 18 bytes, 127: 'G' of
    // 128 bytes), then the sample bytes.
    const QByteArray gps_valid("$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,10.0,84.4,230514,,,A*00");
    const QByteArray gps_quoted("\"$GP\"\"RMC\",1,A,\"3723.2475\",N,12158.3416,W,+5,x,290224");
    QByteArray decoder_seed;
    decoder_seed.append(char(17)).append(SensorSampleEncoder::gSensor(127, 0, 255).left(18));
    decoder_seed.append(char(127)).append(
        SensorSampleEncoder::gps(gps_valid)); // selector 127: 'G', 128 bytes
    QFile seed(decoder_dir.filePath(QStringLiteral("seed0")));
    if (!seed.open(QIODevice::WriteOnly))
        return 1;
    seed.write(decoder_seed);
    QFile quoted(decoder_dir.filePath(QStringLiteral("seed1")));
    if (!quoted.open(QIODevice::WriteOnly))
        return 1;
    quoted.write(QByteArray(1, char(127)) + SensorSampleEncoder::gps(gps_quoted));
    return 0;
}
