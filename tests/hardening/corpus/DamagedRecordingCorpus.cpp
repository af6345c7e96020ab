#include "DamagedRecordingCorpus.h"

#include "DashcamLayoutFixtures.h"
#include "TelemetryFixtures.h"
#include "TeslaSeiFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/Mp4BoxWriter.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <unistd.h>

#include <functional>
#include <optional>

namespace trevano::test {

namespace {

const QDateTime kStart(QDate(2014, 10, 23), QTime(12, 0, 0), Qt::UTC);

// A box of an MP4 file, found by walking the container boxes.
struct Box {
    QByteArray type;
    qint64 offset = 0; // of the size field
    qint64 size = 0;
    int track = -1; // index of the enclosing 'trak', -1 outside one
};

const QList<QByteArray> kContainers{"moov", "trak", "mdia", "minf", "stbl", "dinf", "edts"};

void walk(const QByteArray& file, qint64 begin, qint64 end, int track, int& tracks_seen, QList<Box>& boxes) {
    qint64 at = begin;
    while (at + 8 <= end) {
        const qint64 size = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArray type = file.mid(at, 8).mid(4);
        if (size < 8 || at + size > end)
            return;
        int inner_track = track;
        if (type == "trak")
            inner_track = tracks_seen++;
        boxes.append({type, at, size, inner_track});
        if (kContainers.contains(type))
            walk(file, at + 8, at + size, inner_track, tracks_seen, boxes);
        at += size;
    }
}

QList<Box> boxesOf(const QByteArray& file) {
    QList<Box> boxes;
    int tracks = 0;
    walk(file, 0, file.size(), -1, tracks, boxes);
    return boxes;
}

// The first box of that type; track -1 means the last track that holds one.
Box find(const QByteArray& file, const QByteArray& type, int track = -2) {
    const QList<Box> boxes = boxesOf(file);
    std::optional<Box> found;
    for (const Box& box : boxes) {
        if (box.type != type)
            continue;
        if (track == -2 || track == box.track) {
            if (!found || track == -2)
                found = box;
            if (track != -2)
                break;
        }
    }
    if (type == "moov" || type == "mdat" || type == "ftyp") {
        for (const Box& box : boxes)
            if (box.type == type)
                return box;
    }
    return found.value_or(Box{});
}

void putU32(QByteArray& file, qint64 at, quint32 value) {
    qToBigEndian<quint32>(value, file.data() + at);
}

void putU64(QByteArray& file, qint64 at, quint64 value) {
    qToBigEndian<quint64>(value, file.data() + at);
}

std::vector<SensorSample> oneSecondOfSamples(const QByteArray& gps_sentence = {}) {
    std::vector<SensorSample> samples;
    for (int k = 0; k < DamagedRecordingCorpus::kGoodGSensorSamples; ++k) {
        const auto t = std::uint32_t(k * 100);
        samples.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(127 + k), 127, 191)});
        if (k == 0) {
            const QByteArray sentence =
                gps_sentence.isEmpty()
                    ? SensorSampleEncoder::rmcSentence(kStart, 'A', 37.5, 127.0, 10.0, 90.0)
                    : gps_sentence;
            samples.push_back({t + 50, SensorSampleEncoder::gps(sentence)});
        }
    }
    return samples;
}

RecordingOptions tinyRecording(MoovPlacement placement) {
    RecordingOptions options;
    options.video_tracks = {VideoTrackOptions{160, 120, QStringLiteral("FRONT"), CameraFacing::Forward}};
    options.frames_per_second = 10;
    options.duration_ms = 1000;
    options.keyframe_interval_frames = 10;
    options.sensor_samples = oneSecondOfSamples();
    options.moov_placement = placement;
    options.start_time = kStart.toLocalTime();
    return options;
}

class Writer {
public:
    Writer(const QString& folder, QList<DamagedRecording>& cases, QString* error)
        : folder_(folder)
        , cases_(cases)
        , error_(error) {}

    bool ok() const { return error_->isEmpty(); }

    // A recording written by the recording writer, then changed by damage.
    void recording(const QString& label, const QString& name, DamageOutcome outcome,
                   const RecordingOptions& options, const std::function<void(QByteArray&)>& damage = {}) {
        if (!ok())
            return;
        const QString path = QDir(folder_).filePath(name);
        QString why;
        if (!RecordingWriter::writeFile(path, options, &why)) {
            *error_ = QStringLiteral("%1: %2").arg(label, why);
            return;
        }
        if (damage) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                *error_ = QStringLiteral("%1: %2").arg(label, file.errorString());
                return;
            }
            QByteArray bytes = file.readAll();
            file.close();
            damage(bytes);
            raw(label, name, outcome, bytes);
            return;
        }
        cases_.append({label, path, outcome, true});
    }

    void raw(const QString& label, const QString& name, DamageOutcome outcome, const QByteArray& bytes) {
        if (!ok())
            return;
        const QString path = QDir(folder_).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            *error_ = QStringLiteral("%1: %2").arg(label, file.errorString());
            return;
        }
        file.close();
        // The recorder stamps its files with the start of the recording.
        file.open(QIODevice::Append);
        file.setFileTime(kStart.toLocalTime(), QFileDevice::FileModificationTime);
        cases_.append({label, path, outcome, !bytes.isEmpty()});
    }

    void add(const DamagedRecording& item) { cases_.append(item); }

private:
    QString folder_;
    QList<DamagedRecording>& cases_;
    QString* error_;
};

// File names follow the recorder's pattern, one start time per case, so a folder scan
// lists each of them.
QString nameAt(int index, const QString& kind = QStringLiteral("rec")) {
    return RecordingWriter::recordingStem(kind, kStart.toLocalTime().addSecs(60 * index)) +
           QStringLiteral("_1.mp4");
}

} // namespace

QList<DamagedRecording> DamagedRecordingCorpus::write(const QString& folder, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
    quietMediaLibraryLog();
    QList<DamagedRecording> cases;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return {};
    }
    Writer w(folder, cases, error);
    const RecordingOptions moov_last = tinyRecording(MoovPlacement::AfterMediaData);
    const RecordingOptions moov_first = tinyRecording(MoovPlacement::BeforeMediaData);
    using O = DamageOutcome;
    int n = 0;

    // Good recordings, among them the odd names a card may hold.
    w.recording("good, movie box last", nameAt(n++), O::Readable, moov_last);
    w.recording("good, movie box first", nameAt(n++), O::Readable, moov_first);
    w.recording("name with spaces and quotes", nameAt(n++).replace("_1.mp4", " \"copy\" 'b' _1.mp4"),
                O::Readable, moov_last);
    w.recording("non-ASCII name",
                nameAt(n++).replace("_1.mp4", QStringLiteral("_\u00e9t\u00e9_\u8eca_1.mp4")), O::Readable,
                moov_last);
    {
        // 255 bytes, the longest name most file systems take.
        QString name = nameAt(n++);
        name.insert(17, QString(255 - name.size(), QLatin1Char('x')));
        w.recording("very long name", name, O::Readable, moov_last);
    }

    // Cut short: a card pulled out, power lost.
    w.recording("cut inside mdat (movie box lost)", nameAt(n++), O::Unreadable, moov_last, [](QByteArray& f) {
        const Box mdat = find(f, "mdat");
        f.truncate(mdat.offset + mdat.size / 2);
    });
    w.recording("cut inside mdat (movie box first)", nameAt(n++), O::MayBeRead, moov_first,
                [](QByteArray& f) {
                    const Box mdat = find(f, "mdat");
                    f.truncate(mdat.offset + mdat.size / 3);
                });
    w.recording("cut inside moov", nameAt(n++), O::MayBeRead, moov_last, [](QByteArray& f) {
        const Box moov = find(f, "moov");
        f.truncate(moov.offset + moov.size / 2);
    });
    w.recording("cut inside the data track's chunk offsets", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) {
                    const Box stco = find(f, "stco", 1);
                    f.truncate(stco.offset + stco.size / 2);
                });
    w.recording("cut inside the video sample sizes", nameAt(n++), O::MayBeRead, moov_first,
                [](QByteArray& f) {
                    const Box stsz = find(f, "stsz", 0);
                    f.truncate(stsz.offset + 22);
                });
    w.recording("cut right after the movie box header", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { f.truncate(find(f, "moov").offset + 8); });
    w.recording("no movie box", nameAt(n++), O::Unreadable, moov_last, [](QByteArray& f) {
        const Box moov = find(f, "moov");
        f.replace(moov.offset + 4, 4, "skip");
    });

    // Box sizes that lie.
    w.recording("data track size 0", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { putU32(f, find(f, "trak", 1).offset, 0); });
    w.recording("movie header size 1, 64-bit size huge", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) {
                    const Box mvhd = find(f, "mvhd");
                    putU32(f, mvhd.offset, 1);
                    putU64(f, mvhd.offset + 8, 0x7FFFFFFFFFFFFFF0ull);
                });
    w.recording("data track size 1, 64-bit size below its header", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) {
                    const Box trak = find(f, "trak", 1);
                    putU32(f, trak.offset, 1);
                    putU64(f, trak.offset + 8, 3);
                });
    w.recording("data track size huge", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { putU32(f, find(f, "trak", 1).offset, 0xFFFFFFF0u); });
    w.recording("movie box size past the end", nameAt(n++), O::MayBeRead, moov_last, [](QByteArray& f) {
        const Box moov = find(f, "moov");
        putU32(f, moov.offset, quint32(moov.size + 1000000));
    });
    w.recording("media data size past the end (movie box first)", nameAt(n++), O::MayBeRead, moov_first,
                [](QByteArray& f) { putU32(f, find(f, "mdat").offset, 0x7FFFFFFFu); });
    w.recording("sample table size below its header", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { putU32(f, find(f, "stbl", 1).offset, 4); });
    w.recording("media box larger than its track", nameAt(n++), O::MayBeRead, moov_last, [](QByteArray& f) {
        const Box trak = find(f, "trak", 1);
        const Box mdia = find(f, "mdia", 1);
        putU32(f, mdia.offset, quint32(trak.size * 4));
    });
    w.recording("first sample table box of size 0", nameAt(n++), O::MayBeRead, moov_last, [](QByteArray& f) {
        const Box stbl = find(f, "stbl", 1);
        putU32(f, stbl.offset + 8, 0);
    });
    w.recording("tracks nested in tracks", nameAt(n++), O::MayBeRead, moov_last, [](QByteArray& f) {
        // Every container of the data track renamed 'trak': a walker that follows the
        // names descends into the same kind of box again and again.
        for (const QByteArray& type : {QByteArray("mdia"), QByteArray("minf"), QByteArray("stbl")}) {
            const Box box = find(f, type, 1);
            f.replace(box.offset + 4, 4, "trak");
        }
    });
    {
        // 100 000 nested movie boxes: a reader that recurses without a bound runs out of stack.
        QByteArray deep;
        const int depth = 100000;
        QByteArray header(8, '\0');
        for (int level = 0; level < depth; ++level) {
            putU32(header, 0, quint32((depth - level) * 8));
            header.replace(4, 4, level % 2 ? "trak" : "moov");
            deep.append(header);
        }
        w.raw("100 000 nested boxes", nameAt(n++), O::MayBeRead,
              QByteArray("\0\0\0\x10"
                         "ftypisom\0\0\0\0",
                         16) +
                  deep);
    }

    // Counts far beyond the file.
    w.recording("data chunk offset count 0xFFFFFFFF", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { putU32(f, find(f, "stco", 1).offset + 12, 0xFFFFFFFFu); });
    w.recording("data time-to-sample count 0x7FFFFFFF", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { putU32(f, find(f, "stts", 1).offset + 12, 0x7FFFFFFFu); });
    w.recording("data time-to-sample sample count huge", nameAt(n++), O::MayBeRead, moov_last,
                [](QByteArray& f) { putU32(f, find(f, "stts", 1).offset + 16, 0xFFFFFFF0u); });
    w.recording("video sample size count 0xFFFFFFFF", nameAt(n++), O::MayBeRead, moov_first,
                [](QByteArray& f) { putU32(f, find(f, "stsz", 0).offset + 16, 0xFFFFFFFFu); });
    w.recording("video chunk offsets past the end", nameAt(n++), O::MayBeRead, moov_first, [](QByteArray& f) {
        const Box stco = find(f, "stco", 0);
        const quint32 entries = qFromBigEndian<quint32>(f.constData() + stco.offset + 12);
        for (quint32 i = 0; i < entries; ++i)
            putU32(f, stco.offset + 16 + 4 * i, 0xFFFFFF00u - i);
    });
    w.recording("data chunk offsets past the end", nameAt(n++), O::MayBeRead, moov_last, [](QByteArray& f) {
        const Box stco = find(f, "stco", 1);
        const quint32 entries = qFromBigEndian<quint32>(f.constData() + stco.offset + 12);
        for (quint32 i = 0; i < entries; ++i)
            putU32(f, stco.offset + 16 + 4 * i, quint32(f.size() - 3 + i));
    });

    // Samples the decoder cannot take.
    {
        RecordingOptions other = moov_last;
        for (SensorSample& sample : other.sensor_samples)
            sample.bytes.fill('X');
        w.recording("data samples neither 'M' nor 'G'", nameAt(n++), O::MayBeRead, other);
    }
    {
        RecordingOptions no_nul = moov_last;
        no_nul.sensor_samples.push_back(
            {900 + 50,
             QByteArray(1, 'G') + QByteArray("$GPRMC,120001.000,A,3730.0000,N,12700.0000,E,10.0,90.0,"
                                             "231014,,,A*00")
                                      .leftJustified(127, '9')});
        w.recording("GPS text without NUL", nameAt(n++), O::MayBeRead, no_nul);
    }
    {
        RecordingOptions text = moov_last;
        text.sensor_samples =
            oneSecondOfSamples("$GPRMC,120000.000,A,37x0.0000,N,12abc.000,E,1o.0,90.0,231014,,,A*00");
        w.recording("non-numeric fields in a valid fix", nameAt(n++), O::MayBeRead, text);
    }
    {
        RecordingOptions date = moov_last;
        date.sensor_samples =
            oneSecondOfSamples("$GPRMC,120000.000,A,3730.0000,N,12700.0000,E,10.0,90.0,310214,,,A*00");
        w.recording("31 February in a valid fix", nameAt(n++), O::MayBeRead, date);
    }
    {
        RecordingOptions fields = moov_last;
        fields.sensor_samples = oneSecondOfSamples("$GPRMC,120000.000,A,3730.0000");
        w.recording("valid fix with too few fields", nameAt(n++), O::MayBeRead, fields);
    }
    {
        RecordingOptions foreign = moov_last;
        foreign.sensor_track = SensorTrack::Absent;
        foreign.sensor_samples.clear();
        w.recording("another recorder's file (no data track)", nameAt(n++), O::MayBeRead, foreign);
    }

    // Other cameras' telemetry, damaged: samples past the end, indexes and logs that claim
    // more than the file holds, records cut short.
    {
        RecordingOptions gpmd = moov_first;
        gpmd.sensor_track = SensorTrack::Absent;
        gpmd.sensor_samples.clear();
        MetadataTrackOptions track;
        track.sample_entry = sampleEntry("gpmd");
        track.media_header = MediaHeaderBox::Generic;
        for (int s = 0; s < 3; ++s) {
            QByteArray gps5;
            for (int k = 0; k < 4; ++k)
                gps5 += bigEndian<qint32>(331253688 + k) + bigEndian<qint32>(-1173310668) +
                        bigEndian<qint32>(15000) + bigEndian<qint32>(5000) + bigEndian<qint32>(5000);
            const QByteArray scale =
                bigEndian<qint32>(10000000).repeated(2) + bigEndian<qint32>(1000).repeated(3);
            track.samples.push_back(
                {std::uint32_t(s * 1000), gpmfRecord("DEVC", '\0', 1, 0,
                                                     gpmfRecord("STRM", '\0', 1, 0,
                                                                gpmfRecord("SCAL", 'l', 4, 5, scale) +
                                                                    gpmfRecord("GPS5", 'l', 20, 4, gps5)))});
        }
        gpmd.metadata_tracks.push_back(track);
        w.recording("GoPro metadata samples past the end (movie box first)", nameAt(n++), O::MayBeRead, gpmd,
                    [](QByteArray& f) { f.chop(150); });
        w.recording("GoPro metadata record longer than its sample", nameAt(n++), O::MayBeRead, gpmd,
                    [](QByteArray& f) {
                        const qsizetype at = f.indexOf("GPS5");
                        if (at >= 0)
                            putU32(f, at + 4, 0x6c14ffffu); // 'l', 20 bytes, 65535 repeats
                    });
    }
    {
        RecordingOptions camm = moov_first;
        camm.sensor_track = SensorTrack::Absent;
        camm.sensor_samples.clear();
        MetadataTrackOptions track;
        track.sample_entry = sampleEntry("camm");
        for (int s = 0; s < 5; ++s)
            track.samples.push_back(
                {std::uint32_t(s * 200), littleEndian<quint16>(0) + littleEndian<quint16>(5) +
                                             littleEndian<double>(37.5) + littleEndian<double>(127.0) +
                                             littleEndian<double>(20.0)});
        camm.metadata_tracks.push_back(track);
        w.recording("motion track sample sizes beyond the file", nameAt(n++), O::MayBeRead, camm,
                    [](QByteArray& f) {
                        const qsizetype at = f.indexOf("stsz", f.indexOf("camm"));
                        if (at >= 0)
                            putU32(f, at + 4 + 8, 0x7FFFFFFFu); // one size for all, huge
                    });
    }
    {
        // A freeGPS index in the movie box whose entries point past the end of the file.
        Mp4BoxWriter index;
        index.beginBox("gps ");
        index.u32(0x101);
        index.u32(1000);
        for (int i = 0; i < 3; ++i) {
            index.u32(0xFFFFFF00u - std::uint32_t(i));
            index.u32(0x100);
        }
        index.endBox();
        RecordingOptions novatek = moov_last;
        novatek.sensor_track = SensorTrack::Absent;
        novatek.sensor_samples.clear();
        const QByteArray in_movie = index.data();
        novatek.camera_boxes = [in_movie](std::uint64_t) { return CameraBoxes{{}, in_movie}; };
        w.recording("GPS index pointing past the end", nameAt(n++), O::MayBeRead, novatek);
    }
    {
        // A camera's GPS log box that claims far more than the file holds, cut mid-line.
        RecordingOptions log = moov_last;
        log.sensor_track = SensorTrack::Absent;
        log.sensor_samples.clear();
        log.camera_boxes = [](std::uint64_t) {
            QByteArray gps =
                box("gps ", "[1400848020000]$GPRMC,122700.00,A,3723.2475,N,12158.3416,W,020.0,084.4,2305");
            putU32(gps, 0, 0x7FFFFFF0u);
            return CameraBoxes{box("free", box("3gf ", QByteArray(15, '\x01')) + gps), {}};
        };
        w.recording("GPS log box larger than the file", nameAt(n++), O::MayBeRead, log);
        RecordingOptions top = moov_last;
        top.sensor_track = SensorTrack::Absent;
        top.sensor_samples.clear();
        top.camera_boxes = [](std::uint64_t) { return CameraBoxes{box("GPS ", QByteArray(50, 'N')), {}}; };
        w.recording("top-level GPS box of garbage", nameAt(n++), O::MayBeRead, top);
    }
    {
        // Other dashcams' layouts, damaged: a 'gps0' box that claims more than the file,
        // a text record cut inside its position, a trailer chunk cut by the file's end and
        // a motion record cut short.
        RecordingOptions boxes = moov_last;
        boxes.sensor_track = SensorTrack::Absent;
        boxes.sensor_samples.clear();
        boxes.camera_boxes = [](std::uint64_t) {
            QByteArray gps0 = box("gps0", gps0RecordBytes({}) + gps0RecordBytes({}));
            putU32(gps0, 0, 0x7FFFFFF0u);
            return CameraBoxes{box("gsen", QByteArray(7, '\x10')) + gps0, {}};
        };
        w.recording("gps0 box larger than the file", nameAt(n++), O::MayBeRead, boxes);
        RecordingOptions kenwood = boxes;
        kenwood.camera_boxes = [](std::uint64_t) {
            return CameraBoxes{kenwoodBox(kenwoodRecordBytes({}) + kenwoodRecordBytes({}).left(40)), {}};
        };
        w.recording("Kenwood records cut inside a position", nameAt(n++), O::MayBeRead, kenwood);
        RecordingOptions trailer = boxes;
        trailer.camera_boxes = {};
        w.recording("GPS trailer cut by the end of the file", nameAt(n++), O::MayBeRead, trailer,
                    [](QByteArray& f) {
                        f += autoVoxTrailer(autoVoxGpsRecordBytes({}).repeated(3), {}).left(8 + 8 + 8 + 90);
                    });
        RecordingOptions vantrue = boxes;
        vantrue.camera_boxes = {};
        vantrue.metadata_tracks.push_back(vantrueTrack({vantrueSample({}), vantrueSample({}).left(100)}));
        w.recording("dashcam motion record cut short", nameAt(n++), O::MayBeRead, vantrue);
    }

    {
        // A car's clip whose pictures carry its telemetry: one message's length claims more
        // than the message holds, another picture's unit runs past its picture.
        std::vector<TeslaPicture> pictures(10);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            pictures[i].speed_mps = 12.5f;
            pictures[i].latitude_deg = 37.5 + double(i) * 1e-5;
            pictures[i].longitude_deg = 127.0;
        }
        pictures[3].later_fields = ProtobufWriter().key(40, 2).raw(0x7FFFFFFF).data();
        RecordingOptions car = teslaClip(pictures);
        car.video_tracks[0].width = 160;
        car.video_tracks[0].height = 120;
        car.moov_placement = MoovPlacement::BeforeMediaData;
        w.recording("car telemetry messages damaged in the pictures", nameAt(n++), O::MayBeRead, car,
                    [](QByteArray& f) {
                        const qsizetype at = f.lastIndexOf(QByteArray("\x42\x69", 2));
                        // The unit starts five bytes before the run's last 0x42; its length before it.
                        if (at > 9)
                            putU32(f, at - 9, 0x7FFFFFF0u); // far past its picture
                    });
    }

    // Not recordings at all.
    w.raw("0-byte file", nameAt(n++), O::Unreadable, {});
    w.raw("text file named .mp4", nameAt(n++), O::Unreadable,
          QByteArray("This is not a video.\n").repeated(200));
    w.raw("random bytes", nameAt(n++), O::Unreadable, [] {
        QByteArray bytes(64 * 1024, '\0');
        quint32 state = 12345;
        for (char& c : bytes) {
            state = state * 1664525u + 1013904223u;
            c = char(state >> 24);
        }
        return bytes;
    }());
    {
        const QString path = QDir(folder).filePath(nameAt(n++));
        if (w.ok() && !QDir().mkpath(path))
            *error = QStringLiteral("cannot create folder %1").arg(path);
        w.add({"a folder named like a recording", path, O::Unreadable, false});
    }
    {
        const QString path = QDir(folder).filePath(nameAt(n++));
        if (w.ok() && !QFile::link(QDir(folder).filePath("gone.bin"), path))
            *error = QStringLiteral("cannot link %1").arg(path);
        // A dangling link: listed by name, but nothing can be opened behind it.
        w.add({"link to a missing file", path, O::Unreadable, false});
    }
    if (::geteuid() != 0) {
        // The super-user reads any file; only others can be kept out.
        w.recording("file without read permission", nameAt(n++), O::Unreadable, moov_last);
        if (w.ok()) {
            QFile::setPermissions(cases.last().path, QFileDevice::WriteOwner);
            cases.last().outcome = O::Unreadable;
        }
    }
    if (!w.ok())
        return {};
    return cases;
}

} // namespace trevano::test
