/*
 * Turns a RecordingOptions into one MP4 file, and a RecordingRequest into one or two such files.
 * The encoders fill one Track per video view, then an optional AAC track, sensor track and
 * metadata tracks, in that order. layOut then interleaves all samples per second, giving each
 * chunk an offset relative to the media data start. buildMoov writes the sample tables with those
 * offsets shifted by media_base, the file position of the first payload byte. writeFile writes
 * ftyp, the movie box before or after the media data, the mdat header, the samples in layout order
 * and any camera boxes through a QSaveFile.
 */
#include "core/recording/RecordingWriter.h"

#include "core/recording/AacTrackEncoder.h"
#include "core/recording/DashcamSceneRenderer.h"
#include "core/recording/DemoDrive.h"
#include "core/recording/FrameNumberStamp.h"
#include "core/recording/H264TrackEncoder.h"
#include "core/recording/Mp4BoxWriter.h"
#include "core/recording/SampleEntryBoxes.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace trevano {

namespace {

// Movie, track-header and interleaving times are in milliseconds; sampleStartsMs and durationMs
// convert each track's ticks to this scale.
constexpr std::uint32_t kMovieTimescale = 1000;
// At 30 fps a frame lasts 3000 ticks of this 90 kHz scale.
constexpr std::uint32_t kVideoTimescale = 90000;
constexpr std::uint16_t kLanguageUndetermined = 0x55C4; // "und" packed
constexpr std::uint32_t kChunkPeriod_ms = 1000;         // media is interleaved per second
constexpr std::uint64_t kSecondsFrom1904To1970 = 2082844800ull;
// Default handler of data tracks; addMetadataTracks replaces it with each track's own handler.
constexpr char kDataHandler[] = "meta";

// Picks the handler type, the media header box, whether 'stss' is written and the audio-only tkhd
// fields.
enum class TrackKind { Video, Audio, Data };

// One 'trak' of the movie: samples hold the encoded bytes and each duration in this track's
// timescale ticks.
struct Track {
    TrackKind kind = TrackKind::Data;
    std::uint32_t timescale = kMovieTimescale;
    std::vector<EncodedPacket> samples;
    QByteArray sample_entry; // one entry of 'stsd', a whole box
    int width = 0;
    int height = 0;
    // Data tracks only: their handler, media header and how many samples share a chunk.
    QByteArray handler = kDataHandler;
    // Chooses between 'nmhd', 'gmhd' and 'sthd' in buildMoov; used only when kind is Data.
    MediaHeaderBox media_header = MediaHeaderBox::Null;
    std::uint32_t samples_per_chunk = 1;
    // Filled by the layout: per chunk, its offset relative to the media data start and its sample count.
    std::vector<std::uint64_t> chunk_offsets;
    // Kept parallel to chunk_offsets: entry c is the sample count of chunk c.
    std::vector<std::uint32_t> chunk_sample_counts;

    // Sums in 64 bits, so long tracks do not overflow before buildMoov clamps the media duration
    // to 32 bits.
    std::uint64_t durationTicks() const {
        std::uint64_t total = 0;
        for (const auto& s : samples)
            total += s.duration;
        return total;
    }
    // Truncates to whole milliseconds: 300 video frames of 3000 ticks give 900000 * 1000 / 90000 =
    // 10000 ms. A timescale of 0 never gets here, as addDataTrack rejects it.
    std::uint64_t durationMs() const { return durationTicks() * kMovieTimescale / timescale; }
};

// Result of layOut: the write order of every sample and the total mdat payload size.
struct MediaLayout {
    // Samples in the order they are written: track index and sample index.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    // Running total during layout, so each chunk offset is the payload size reached when the chunk
    // opens.
    std::uint64_t payload_bytes = 0;
};

// MP4 headers count seconds from 1904; an invalid time gives 0, and times before 1970 are clamped
// to the 1970 value.
std::uint32_t macTime(const QDateTime& time) {
    if (!time.isValid())
        return 0;
    return static_cast<std::uint32_t>(
        kSecondsFrom1904To1970 + static_cast<std::uint64_t>(std::max<qint64>(0, time.toSecsSinceEpoch())));
}

void writeMatrix(Mp4BoxWriter& w) {
    const std::uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (std::uint32_t v : matrix)
        w.u32(v);
}

// Start time of each sample in milliseconds, for interleaving.
std::vector<std::uint64_t> sampleStartsMs(const Track& track) {
    // Each start is the ticks before the sample converted to ms and truncated: the second video
    // frame starts at 3000 ticks, giving 33 ms.
    std::vector<std::uint64_t> starts;
    starts.reserve(track.samples.size());
    std::uint64_t ticks = 0;
    for (const auto& s : track.samples) {
        starts.push_back(ticks * kMovieTimescale / track.timescale);
        ticks += s.duration;
    }
    return starts;
}

// Interleaves the tracks per second: each track's samples of that second form one chunk,
// except data tracks, whose chunks hold at most their samples_per_chunk.
MediaLayout layOut(std::vector<Track>& tracks) {
    // Each period of kChunkPeriod_ms takes from every track, in track order, the samples that
    // start before the period ends.
    MediaLayout layout;
    std::vector<std::vector<std::uint64_t>> starts;
    // One past the latest sample start of any track; with empty tracks it stays 0 and a single
    // period runs.
    std::uint64_t end_ms = 0;
    for (const auto& t : tracks) {
        starts.push_back(sampleStartsMs(t));
        if (!starts.back().empty())
            end_ms = std::max(end_ms, starts.back().back() + 1);
    }
    // Per-track cursor into its samples; it carries over between periods, so every sample is
    // placed once.
    std::vector<std::size_t> next(tracks.size(), 0);
    // Example: a last start of 9966 ms gives end_ms 9967, so the periods end at 1000, 2000 and so
    // on up to 10000.
    for (std::uint64_t period_end = kChunkPeriod_ms;; period_end += kChunkPeriod_ms) {
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            Track& track = tracks[t];
            // Reset per track and period, so a track's samples of different seconds never share a
            // chunk.
            bool chunk_open = false;
            while (next[t] < track.samples.size() && starts[t][next[t]] < period_end) {
                // A data track opens a new chunk once the current one holds samples_per_chunk
                // samples, a value of 0 counting as 1: 10 sensor samples in one second with
                // samples_per_chunk 4 give chunks of 4, 4 and 2.
                if (!chunk_open ||
                    (track.kind == TrackKind::Data &&
                     track.chunk_sample_counts.back() >= std::max(1u, track.samples_per_chunk))) {
                    // Relative to the first payload byte; writeSampleTable adds media_base to make
                    // it a file offset.
                    track.chunk_offsets.push_back(layout.payload_bytes);
                    track.chunk_sample_counts.push_back(0);
                    chunk_open = true;
                }
                ++track.chunk_sample_counts.back();
                layout.order.emplace_back(t, next[t]);
                // Advancing the total here makes it the position of the next sample written.
                layout.payload_bytes += static_cast<std::uint64_t>(track.samples[next[t]].data.size());
                ++next[t];
            }
        }
        // Checked after all tracks took their samples, so the period containing the last start is
        // laid out before stopping.
        if (period_end >= end_ms)
            break;
    }
    return layout;
}

// Writes 'stbl' from the track's samples and the chunks layOut filled; media_base turns the
// relative chunk offsets into file offsets.
void writeSampleTable(Mp4BoxWriter& w, const Track& track, std::uint64_t media_base,
                      ChunkOffsetTable offsets) {
    w.beginBox("stbl");

    w.beginFullBox("stsd", 0, 0);
    // One sample entry, which every chunk refers to as index 1.
    w.u32(1);
    w.bytes(track.sample_entry);
    w.endBox();

    // Run-length coded durations.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    // Consecutive equal durations form one run: three samples of 3000 ticks become (3, 3000).
    for (const auto& s : track.samples) {
        if (!runs.empty() && runs.back().second == s.duration)
            ++runs.back().first;
        else
            runs.emplace_back(1, s.duration);
    }
    w.beginFullBox("stts", 0, 0);
    w.u32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& [count, delta] : runs) {
        w.u32(count);
        w.u32(delta);
    }
    w.endBox();

    // Only video lists its sync samples, by 1-based number; without an 'stss' box every sample
    // counts as a sync sample, so audio and data tracks need none.
    if (track.kind == TrackKind::Video) {
        std::vector<std::uint32_t> sync;
        for (std::size_t i = 0; i < track.samples.size(); ++i)
            if (track.samples[i].keyframe)
                sync.push_back(static_cast<std::uint32_t>(i + 1));
        w.beginFullBox("stss", 0, 0);
        w.u32(static_cast<std::uint32_t>(sync.size()));
        for (std::uint32_t s : sync)
            w.u32(s);
        w.endBox();
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>>
        chunk_runs; // first chunk (1-based), samples per chunk
    // Only changes in chunk size are stored: chunk counts 30, 30, 30, 10 give runs (1, 30) and (4,
    // 10).
    for (std::size_t c = 0; c < track.chunk_sample_counts.size(); ++c)
        if (chunk_runs.empty() || chunk_runs.back().second != track.chunk_sample_counts[c])
            chunk_runs.emplace_back(static_cast<std::uint32_t>(c + 1), track.chunk_sample_counts[c]);
    w.beginFullBox("stsc", 0, 0);
    w.u32(static_cast<std::uint32_t>(chunk_runs.size()));
    for (const auto& [first, count] : chunk_runs) {
        w.u32(first);
        w.u32(count);
        // Sample description index: the single 'stsd' entry.
        w.u32(1);
    }
    w.endBox();

    w.beginFullBox("stsz", 0, 0);
    // A default size of 0 means each sample's size follows in the list.
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(track.samples.size()));
    for (const auto& s : track.samples)
        w.u32(static_cast<std::uint32_t>(s.data.size()));
    w.endBox();

    // writeFile selects co64 whenever the payload's end passes 0xFFFFFFFF, so the 32-bit entries
    // below are written only when every offset fits.
    if (offsets == ChunkOffsetTable::Co64) {
        w.beginFullBox("co64", 0, 0);
        w.u32(static_cast<std::uint32_t>(track.chunk_offsets.size()));
        for (std::uint64_t o : track.chunk_offsets)
            w.u64(media_base + o);
    } else {
        w.beginFullBox("stco", 0, 0);
        w.u32(static_cast<std::uint32_t>(track.chunk_offsets.size()));
        for (std::uint64_t o : track.chunk_offsets)
            w.u32(static_cast<std::uint32_t>(media_base + o));
    }
    w.endBox();

    w.endBox(); // stbl
}

// The box's size depends on the tracks and the offset table type but not on media_base, which lets
// writeFile measure it with a base of 0 first.
QByteArray buildMoov(const std::vector<Track>& tracks, std::uint64_t media_base, ChunkOffsetTable offsets,
                     std::uint32_t created) {
    // The movie lasts as long as its longest track, in ms.
    std::uint64_t movie_ms = 0;
    for (const auto& t : tracks)
        movie_ms = std::max(movie_ms, t.durationMs());

    Mp4BoxWriter w;
    w.beginBox("moov");
    w.beginFullBox("mvhd", 0, 0);
    // Creation and modification times are both the recording's start.
    w.u32(created);
    w.u32(created);
    w.u32(kMovieTimescale);
    w.u32(static_cast<std::uint32_t>(movie_ms));
    w.u32(0x00010000); // rate 1.0
    w.u16(0x0100);     // volume 1.0
    w.zeros(10);
    writeMatrix(w);
    w.zeros(24);
    // Next track ID, one past the 1-based IDs given to the tracks below.
    w.u32(static_cast<std::uint32_t>(tracks.size() + 1));
    w.endBox();

    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        w.beginBox("trak");
        w.beginFullBox("tkhd", 0, 3); // enabled, in movie
        w.u32(created);
        w.u32(created);
        w.u32(static_cast<std::uint32_t>(i + 1));
        w.u32(0);
        w.u32(static_cast<std::uint32_t>(t.durationMs()));
        w.zeros(8);
        w.u16(0); // layer
        // Audio gets alternate group 1 and volume 1.0; video and data tracks get 0 for both.
        w.u16(t.kind == TrackKind::Audio ? 1 : 0);
        w.u16(t.kind == TrackKind::Audio ? 0x0100 : 0);
        w.u16(0);
        writeMatrix(w);
        // Width and height in 16.16 fixed point; they are 0 for audio and data tracks.
        w.u32(static_cast<std::uint32_t>(t.width) << 16);
        w.u32(static_cast<std::uint32_t>(t.height) << 16);
        w.endBox();

        w.beginBox("mdia");
        w.beginFullBox("mdhd", 0, 0);
        w.u32(created);
        w.u32(created);
        w.u32(t.timescale);
        // The media duration field is 32 bits, so longer durations are clamped to its maximum.
        w.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(t.durationTicks(), 0xFFFFFFFFu)));
        w.u16(kLanguageUndetermined);
        w.u16(0);
        w.endBox();

        w.beginFullBox("hdlr", 0, 0);
        w.u32(0);
        switch (t.kind) {
        case TrackKind::Video:
            w.fourcc("vide");
            break;
        case TrackKind::Audio:
            w.fourcc("soun");
            break;
        case TrackKind::Data:
            // Padded with spaces or cut to exactly four characters: a handler "gps" is written as
            // "gps ".
            w.fourcc(t.handler.leftJustified(4, ' ', true).constData());
            break;
        }
        w.zeros(12);
        const char* name = t.kind == TrackKind::Video   ? "VideoHandler"
                           : t.kind == TrackKind::Audio ? "SoundHandler"
                                                        : "SensorDataHandler";
        // The handler name is written with its terminating zero byte, hence the length plus one.
        w.bytes(QByteArray(name, static_cast<qsizetype>(std::strlen(name)) + 1));
        w.endBox();

        w.beginBox("minf");
        switch (t.kind) {
        case TrackKind::Video:
            w.beginFullBox("vmhd", 0, 1);
            w.zeros(8);
            w.endBox();
            break;
        case TrackKind::Audio:
            w.beginFullBox("smhd", 0, 0);
            w.zeros(4);
            w.endBox();
            break;
        case TrackKind::Data:
            // A data track's media header is chosen by its options; the sensor track keeps the
            // Null default.
            switch (t.media_header) {
            case MediaHeaderBox::Null:
                w.beginFullBox("nmhd", 0, 0);
                w.endBox();
                break;
            case MediaHeaderBox::Generic:
                w.beginBox("gmhd");
                w.beginFullBox("gmin", 0, 0);
                w.u16(0x40); // graphics mode: copy
                w.zeros(6);  // opcolor
                w.zeros(4);  // balance, reserved
                w.endBox();
                w.endBox();
                break;
            case MediaHeaderBox::Subtitle:
                w.beginFullBox("sthd", 0, 0);
                w.endBox();
                break;
            }
            break;
        }
        w.beginBox("dinf");
        w.beginFullBox("dref", 0, 0);
        w.u32(1);
        w.beginFullBox("url ", 0, 1); // media in this file
        w.endBox();
        w.endBox();
        w.endBox();
        writeSampleTable(w, t, media_base, offsets);
        w.endBox(); // minf
        w.endBox(); // mdia
        w.endBox(); // trak
    }
    w.endBox(); // moov
    return w.data();
}

// Brand header with major brand "isom", minor version 0x200 and four compatible brands.
QByteArray buildFtyp() {
    Mp4BoxWriter w;
    w.beginBox("ftyp");
    w.fourcc("isom");
    w.u32(0x200);
    for (const char* brand : {"isom", "iso2", "avc1", "mp41"})
        w.fourcc(brand);
    w.endBox();
    return w.data();
}

// Distance driven at the start of each second, from the speeds per second.
std::vector<double> distancesPerSecond(const std::vector<int>& speeds, int seconds) {
    // Holds seconds + 2 values so encodeVideoTracks can read the distance at the end of its last
    // second; the speed of second s - 1 applies between entries s - 1 and s, the last speed
    // repeats past the list and an empty list means 30 mph, multiplied by the metres per second in
    // one mph. Example: speeds {30} give 0, 13.41, 26.82.
    std::vector<double> distance(static_cast<std::size_t>(seconds) + 2, 0.0);
    for (std::size_t s = 1; s < distance.size(); ++s) {
        const int mph = speeds.empty() ? 30 : speeds[std::min(s - 1, speeds.size() - 1)];
        distance[s] = distance[s - 1] + mph * 0.44704;
    }
    return distance;
}

// Adds zero-mean grain of +-level to the luma plane, from a cheap generator: the grain
// differs from frame to frame, as a sensor's does, so it cannot be predicted away.
void addGrain(const YuvPicture& picture, int level, std::uint32_t& state) {
    // Levels above 64 are capped and 0 leaves the picture unchanged.
    level = std::clamp(level, 0, 64);
    if (level == 0)
        return;
    // With level 3 the span is 7, so (state >> 16) % 7 - 3 gives grain from -3 to 3.
    const int span = 2 * level + 1;
    for (int y = 0; y < picture.height; ++y) {
        // Only the luma plane of the visible width is touched; stride padding and chroma planes
        // stay as rendered.
        std::uint8_t* row = picture.planes[0] + std::ptrdiff_t(y) * picture.strides[0];
        for (int x = 0; x < picture.width; ++x) {
            // The state is shared by all views and frames, so no two pictures get the same grain.
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>((state >> 16) % static_cast<std::uint32_t>(span)) - level;
            row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + grain, 0, 255));
        }
    }
}

// Renders and encodes every view frame by frame; the frame count truncates, so 10000 ms at 30 fps
// gives 300 frames.
bool encodeVideoTracks(const RecordingOptions& o, std::vector<Track>& tracks, QString* error) {
    if (o.video_tracks.empty())
        return true;
    // A fixed starting state makes the grain the same on every run with the same options.
    std::uint32_t noise_state = 12345u;
    const int fps = std::max(1, o.frames_per_second);
    const std::int64_t frames = std::int64_t(o.duration_ms) * fps / 1000;
    // With 300 frames at 30 fps the last frame starts at 9966 ms, in second 9, and reads
    // distance[10]; seconds = 11 makes that index exist.
    const int seconds = static_cast<int>(frames / fps) + 1;
    const std::vector<double> distance = distancesPerSecond(o.speed_mph_per_second, seconds);

    std::vector<std::unique_ptr<H264TrackEncoder>> encoders;
    std::vector<DashcamSceneRenderer> renderers;
    const std::size_t first_track = tracks.size();
    for (const auto& v : o.video_tracks) {
        // Odd or smaller sizes stop the whole file with a message naming the size.
        if (v.width < 16 || v.height < 16 || v.width % 2 || v.height % 2) {
            *error = QStringLiteral("video size %1x%2 is not supported").arg(v.width).arg(v.height);
            return false;
        }
        encoders.push_back(std::make_unique<H264TrackEncoder>());
        if (!encoders.back()->open(v.width, v.height, fps, std::max(1, o.keyframe_interval_frames),
                                   o.x264_preset, o.constant_rate_factor, error))
            return false;
        renderers.emplace_back(v.width, v.height, v.facing, v.caption);
        Track track;
        track.kind = TrackKind::Video;
        track.timescale = kVideoTimescale;
        track.width = v.width;
        track.height = v.height;
        track.sample_entry =
            SampleEntryBoxes::avc1(v.width, v.height, encoders.back()->decoderConfiguration());
        // One sample per frame is reserved; flush may still add the encoder's delayed packets to
        // the same vector.
        track.samples.reserve(static_cast<std::size_t>(frames));
        tracks.push_back(std::move(track));
    }
    // All views of frame i are drawn and encoded before frame i + 1, so they share its distance,
    // speed and clock.
    for (std::int64_t i = 0; i < frames; ++i) {
        // Frame start in whole milliseconds: frame 1 at 30 fps starts at 33 ms.
        const std::int64_t t_ms = i * 1000 / fps;
        const auto second = static_cast<std::size_t>(t_ms / 1000);
        const double fraction = (t_ms % 1000) / 1000.0;
        // Linear interpolation inside the second: half-way through a second at 30 mph adds 6.7 m
        // to the distance at its start.
        const double travelled = distance[second] + (distance[second + 1] - distance[second]) * fraction;
        const int mph = o.speed_mph_per_second.empty()
                            ? 30
                            : o.speed_mph_per_second[std::min(second, o.speed_mph_per_second.size() - 1)];
        // The clock moves in whole seconds from the start time; an invalid start gives a null time
        // for the renderer.
        const QDateTime clock =
            o.start_time.isValid() ? o.start_time.addSecs(static_cast<qint64>(second)) : QDateTime();
        for (std::size_t v = 0; v < encoders.size(); ++v) {
            AVFrame* frame = encoders[v]->frame();
            // The frame's buffer may still be shared from the previous frame, so it must be made
            // writable before drawing into it.
            if (av_frame_make_writable(frame) < 0) {
                *error = QStringLiteral("cannot write a video frame");
                return false;
            }
            YuvPicture picture;
            for (int p = 0; p < 3; ++p) {
                picture.planes[p] = frame->data[p];
                picture.strides[p] = frame->linesize[p];
            }
            picture.width = frame->width;
            picture.height = frame->height;
            renderers[v].render(picture, travelled, mph, clock);
            // Custom painting comes after the scene and before grain and number, and receives the
            // frame index.
            if (o.video_tracks[v].paint_over)
                o.video_tracks[v].paint_over(i, picture);
            // The grain goes under the picture's number, so the number stays readable.
            addGrain(picture, o.picture_noise_level, noise_state);
            if (o.video_tracks[v].frame_numbers == FrameNumbers::Stamped)
                FrameNumberStamp::draw(picture, i);
            // Any packets the encoder has ready are appended to this view's samples.
            if (!encoders[v]->encode(i, tracks[first_track + v].samples, error))
                return false;
        }
    }
    // Flushing drains delayed packets; the durations then follow from the sample index: at 7 fps
    // they are 12857 ticks each, and the floor of (i + 1) * 90000 / 7 keeps their sum over seven
    // frames at exactly 90000.
    for (std::size_t v = 0; v < encoders.size(); ++v) {
        Track& track = tracks[first_track + v];
        if (!encoders[v]->flush(track.samples, error))
            return false;
        // Extra NAL units go before each sample's own data, each with a 4-byte big-endian length
        // as in the rest of the sample.
        if (const auto& leading = o.video_tracks[v].leading_nal_units) {
            // No B-frames: a sample's presentation index is its picture's.
            for (EncodedPacket& sample : track.samples) {
                QByteArray units;
                for (const QByteArray& unit : leading(sample.pts)) {
                    const auto length = static_cast<std::uint32_t>(unit.size());
                    for (int shift = 24; shift >= 0; shift -= 8)
                        units.append(char((length >> shift) & 0xFF));
                    units.append(unit);
                }
                sample.data.prepend(units);
            }
        }
        // Frame durations in the 90 kHz timescale, spread so the total stays exact.
        for (std::size_t i = 0; i < track.samples.size(); ++i)
            track.samples[i].duration =
                static_cast<std::uint32_t>((i + 1) * kVideoTimescale / fps - i * kVideoTimescale / fps);
    }
    return true;
}

bool encodeAudioTrack(const RecordingOptions& o, std::vector<Track>& tracks, QString* error) {
    if (o.audio == AudioTrack::Absent)
        return true;
    // The AAC track is mono, its timescale is the encoder's sample rate, and the sample entry is
    // built after encoding from the encoder's configuration and bit rate.
    AacTrackEncoder encoder;
    if (!encoder.open(error))
        return false;
    Track track;
    track.kind = TrackKind::Audio;
    track.timescale = AacTrackEncoder::kSampleRate;
    if (!encoder.encodeAll(o.duration_ms, o.speed_mph_per_second, 7, track.samples, error))
        return false;
    track.sample_entry = SampleEntryBoxes::mp4a(AacTrackEncoder::kSampleRate, 1,
                                                encoder.audioSpecificConfig(), encoder.bitRate());
    tracks.push_back(std::move(track));
    return true;
}

// A data track of samples with their start times in ms, in the given timescale.
bool addDataTrack(Track track, const std::vector<SensorSample>& samples, std::uint32_t last_duration_ms,
                  const QString& what, std::vector<Track>& tracks, QString* error) {
    // A timescale of 0 would make the tick conversions here and in durationMs divide by zero.
    if (track.timescale == 0) {
        *error = QStringLiteral("the %1's timescale must not be 0").arg(what);
        return false;
    }
    track.kind = TrackKind::Data;
    const std::uint32_t timescale = track.timescale;
    // Milliseconds to ticks, truncated: with timescale 30, starts of 0, 50 and 100 ms become 0, 1
    // and 3 ticks.
    const auto ticks = [&](std::uint64_t ms) { return ms * timescale / 1000; };
    track.samples.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SensorSample& s = samples[i];
        EncodedPacket packet;
        packet.data = s.bytes;
        // Every sample but the last lasts until the next starts, as the difference of converted
        // ticks, so durations of 1 and 2 ticks in the example add up to the third start; the last
        // lasts last_duration_ms.
        std::uint64_t duration = ticks(last_duration_ms);
        if (i + 1 < samples.size()) {
            const std::uint32_t next = samples[i + 1].time_ms;
            // Out-of-order starts are rejected; equal starts give a duration of 0.
            if (next < s.time_ms) {
                *error = QStringLiteral("%1 sample %2 starts before the one before it").arg(what).arg(i + 1);
                return false;
            }
            duration = ticks(next) - ticks(s.time_ms);
        }
        // The stts delta is 32 bits, so a longer gap fails with the sample's index.
        if (duration > std::numeric_limits<std::uint32_t>::max()) {
            *error = QStringLiteral("%1 sample %2 lasts too long for the timescale").arg(what).arg(i);
            return false;
        }
        packet.duration = static_cast<std::uint32_t>(duration);
        track.samples.push_back(std::move(packet));
    }
    tracks.push_back(std::move(track));
    return true;
}

// The sensor track keeps the default "meta" handler and Null media header; its sample entry is
// built from the configured type.
bool addSensorTrack(const RecordingOptions& o, std::vector<Track>& tracks, QString* error) {
    if (o.sensor_track == SensorTrack::Absent)
        return true;
    Track track;
    track.timescale = o.sensor_timescale;
    track.sample_entry = SampleEntryBoxes::data(o.sensor_sample_entry_type);
    track.samples_per_chunk = o.sensor_samples_per_chunk;
    return addDataTrack(std::move(track), o.sensor_samples, o.last_sensor_sample_duration_ms,
                        QStringLiteral("sensor"), tracks, error);
}

// Tracks are added in list order; the first failure stops the loop, and writeFile then returns
// false without writing a file.
bool addMetadataTracks(const RecordingOptions& o, std::vector<Track>& tracks, QString* error) {
    for (const MetadataTrackOptions& m : o.metadata_tracks) {
        Track track;
        track.timescale = m.timescale;
        track.sample_entry = m.sample_entry;
        track.handler = m.handler;
        track.media_header = m.media_header;
        track.samples_per_chunk = m.samples_per_chunk;
        if (!addDataTrack(std::move(track), m.samples, m.last_sample_duration_ms, QStringLiteral("metadata"),
                          tracks, error))
            return false;
    }
    return true;
}

// Succeeds only when every byte was accepted.
bool writeAll(QSaveFile& file, const QByteArray& bytes) {
    return file.write(bytes) == bytes.size();
}

} // namespace

// Every error path leaves its text in message, which points at a local string when the caller
// passes no error.
bool RecordingWriter::writeFile(const QString& path, const RecordingOptions& options, QString* error) {
    QString local_error;
    QString& message = error ? *error : local_error;
    message.clear();
    if (options.video_tracks.size() > 3) {
        message = QStringLiteral("at most three video tracks are supported");
        return false;
    }
    if (options.duration_ms < 0) {
        message = QStringLiteral("negative duration");
        return false;
    }

    // This order makes video tracks IDs 1 onward, then audio, sensor and metadata, and also orders
    // chunks within each second.
    std::vector<Track> tracks;
    if (!encodeVideoTracks(options, tracks, &message) || !encodeAudioTrack(options, tracks, &message) ||
        !addSensorTrack(options, tracks, &message) || !addMetadataTracks(options, tracks, &message))
        return false;
    if (options.camera_boxes && options.moov_placement != MoovPlacement::AfterMediaData) {
        message = QStringLiteral("a camera's own boxes need the movie box after the media data");
        return false;
    }

    MediaLayout layout = layOut(tracks);
    const QByteArray ftyp = buildFtyp();
    // A payload plus 8-byte header past 32 bits needs the 16-byte header with a 64-bit size.
    const bool large_mdat = layout.payload_bytes + 8 > 0xFFFFFFFFull;
    const std::uint64_t mdat_header = large_mdat ? 16 : 8;
    const std::uint32_t created = macTime(options.start_time);

    QByteArray moov;
    std::uint64_t media_base = 0;
    // With the movie box first, media data starts after it, so its size is measured with a dummy
    // base before the real offsets are known.
    if (options.moov_placement == MoovPlacement::BeforeMediaData) {
        // The movie box's size does not depend on the offsets' values.
        const qsizetype moov_size = buildMoov(tracks, 0, options.chunk_offsets, created).size();
        media_base = static_cast<std::uint64_t>(ftyp.size() + moov_size) + mdat_header;
    } else {
        media_base = static_cast<std::uint64_t>(ftyp.size()) + mdat_header;
    }
    ChunkOffsetTable offsets = options.chunk_offsets;
    // Offsets switch to co64 when the payload's last byte lies past 32 bits; each entry then takes
    // 8 bytes instead of 4, so a leading movie box grows and is measured again.
    if (media_base + layout.payload_bytes > 0xFFFFFFFFull)
        offsets = ChunkOffsetTable::Co64;
    if (offsets != options.chunk_offsets && options.moov_placement == MoovPlacement::BeforeMediaData) {
        const qsizetype moov_size = buildMoov(tracks, 0, offsets, created).size();
        media_base = static_cast<std::uint64_t>(ftyp.size() + moov_size) + mdat_header;
    }
    // Final movie box, with chunk offsets shifted by the real media_base.
    moov = buildMoov(tracks, media_base, offsets, created);
    CameraBoxes camera_boxes;
    if (options.camera_boxes) {
        // The callback receives the file offset where the payload ends, which is where the
        // top-level camera boxes are written.
        camera_boxes = options.camera_boxes(media_base + layout.payload_bytes);
        // The movie box is closed already: its size grows by the added boxes.
        moov.append(camera_boxes.in_movie);
        // Rewrites the movie box's 32-bit big-endian size in its first four bytes to cover the
        // appended boxes.
        const auto size = static_cast<std::uint32_t>(moov.size());
        for (int i = 0; i < 4; ++i)
            moov[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
    }

    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        message = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    Mp4BoxWriter mdat;
    if (large_mdat) {
        // A size of 1 tells readers that a 64-bit size follows the type.
        mdat.u32(1);
        mdat.fourcc("mdat");
        mdat.u64(layout.payload_bytes + 16);
    } else {
        mdat.u32(static_cast<std::uint32_t>(layout.payload_bytes + 8));
        mdat.fourcc("mdat");
    }
    // File order: ftyp, movie box if first, mdat header, samples, camera top-level boxes, movie
    // box if last.
    bool ok = writeAll(file, ftyp);
    if (options.moov_placement == MoovPlacement::BeforeMediaData)
        ok = ok && writeAll(file, moov);
    ok = ok && writeAll(file, mdat.data());
    // Samples go out in exactly the layout order, so the chunk offsets in the movie box point at
    // them.
    for (const auto& [t, s] : layout.order) {
        if (!ok)
            break;
        ok = writeAll(file, tracks[t].samples[s].data);
    }
    ok = ok && writeAll(file, camera_boxes.top_level);
    if (options.moov_placement == MoovPlacement::AfterMediaData)
        ok = ok && writeAll(file, moov);
    // The bytes still in the write buffer reach the disk here; commit() would flush them
    // too but, in Qt 6.4, drops a failure of that flush and renames the truncated file
    // into place, so a disk that fills up now must be caught before the commit.
    ok = ok && file.flush();
    // On failure the temporary file is discarded and the error names the path.
    if (!ok || !file.commit()) {
        message = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    // The file's modification time is set to the recording start after commit; a failure here is
    // ignored and the call still succeeds.
    if (options.start_time.isValid()) {
        QFile stamp(path);
        if (stamp.open(QIODevice::ReadWrite))
            stamp.setFileTime(options.start_time, QFileDevice::FileModificationTime);
    }
    return true;
}

QString RecordingWriter::recordingStem(const QString& kind_word, const QDateTime& start_time) {
    // Up to the first three characters of the kind word, an underscore and the start time as
    // yyMMdd_HHmmss.
    return kind_word.left(3) + QLatin1Char('_') + start_time.toString(QStringLiteral("yyMMdd_HHmmss"));
}

// Checks the request, builds the front file's options from it and writes one combined file or a
// front and rear pair.
RecordingFiles RecordingWriter::writeRecording(const QString& folder, const RecordingRequest& request) {
    RecordingFiles files;
    if (!request.start_time.isValid()) {
        files.error = QStringLiteral("a recording needs a valid start time: it names the files");
        return files;
    }
    if (request.duration_s < 1) {
        files.error = QStringLiteral("a recording lasts at least one second");
        return files;
    }
    const QString stem = recordingStem(request.kind_word, request.start_time);
    // The simulated drive supplies the per-second speeds and the sensor samples.
    const DemoDrive drive(request);

    RecordingOptions front;
    front.frames_per_second = request.frames_per_second;
    front.duration_ms = request.duration_s * 1000;
    front.keyframe_interval_frames = request.keyframe_interval_frames;
    front.x264_preset = request.x264_preset;
    front.constant_rate_factor = request.constant_rate_factor;
    front.picture_noise_level = request.picture_noise_level;
    front.audio = request.audio;
    front.moov_placement = request.moov_placement;
    front.start_time = request.start_time;
    front.speed_mph_per_second = drive.speedsMph();
    front.sensor_samples = drive.samples();
    front.video_tracks = {VideoTrackOptions{request.front_width,
                                            request.front_height,
                                            QStringLiteral("FRONT"),
                                            CameraFacing::Forward,
                                            request.frame_numbers,
                                            {},
                                            request.front_paint_over}};
    const VideoTrackOptions rear_track{request.rear_width,     request.rear_height,   QStringLiteral("REAR"),
                                       CameraFacing::Backward, request.frame_numbers, {},
                                       request.rear_paint_over};
    const QDir dir(folder);
    // In a single file the rear view becomes a second video track beside the front one.
    if (request.layout == RecordingLayout::SingleFile) {
        front.video_tracks.push_back(rear_track);
        files.front_path = dir.filePath(stem + QStringLiteral(".mp4"));
        writeFile(files.front_path, front, &files.error);
        return files;
    }
    files.front_path = dir.filePath(stem + QStringLiteral("_1.mp4"));
    files.rear_path = dir.filePath(stem + QStringLiteral("_2.mp4"));
    // The rear file is written only after the front one succeeds; both paths are filled in either
    // way.
    if (!writeFile(files.front_path, front, &files.error))
        return files;
    // The rear file copies the front's settings but holds only the rear view, with no audio or
    // sensor track.
    RecordingOptions rear = front;
    rear.video_tracks = {rear_track};
    rear.audio = AudioTrack::Absent;
    rear.sensor_track = SensorTrack::Absent;
    rear.sensor_samples.clear();
    writeFile(files.rear_path, rear, &files.error);
    return files;
}

} // namespace trevano
