/*
 * Copies one view's compressed sound packets over a clip's range into memory, without decoding.
 * read walks the view's parts in timeline order and opens each part that overlaps the range, with
 * a second's lead before it. It reads the first audio stream of each such part. The sample
 * description and timescale come from the first part with usable sound, and later parts must match
 * that stream or are left out. Packet timestamps are moved by each part's place so all decode
 * times count from the clip's start in the first part's ticks. startUs turns them back into
 * microseconds, which the video output uses to interleave them.
 */
#include "export/ClipSoundTrack.h"

#include "export/ClipMediaInput.h"
#include "export/Mp4SampleEntry.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>

namespace trevano {

namespace {

// The time base of microsecond values, so av_rescale_q can move between timeline microseconds and
// stream ticks.
constexpr AVRational kMicroseconds{1, 1'000'000};

// Takes the first stream that is audio with a known codec; -1 when there is none, and the part
// then adds no sound.
int soundStreamIndex(AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->codec_id != AV_CODEC_ID_NONE)
            return int(i);
    }
    return -1;
}

// Whether two parts store their sound alike, so one sample description serves both.
bool sameKindOfSound(const AVStream* a, const AVStream* b) {
    const AVCodecParameters* pa = a->codecpar;
    const AVCodecParameters* pb = b->codecpar;
    // Codec, rate, channel count, time base and the codec's extradata bytes must all match; the
    // bytes are compared only when the sizes match and are nonzero, so two parts without extradata
    // match.
    return pa->codec_id == pb->codec_id && pa->sample_rate == pb->sample_rate &&
           pa->ch_layout.nb_channels == pb->ch_layout.nb_channels && a->time_base.num == b->time_base.num &&
           a->time_base.den == b->time_base.den && pa->extradata_size == pb->extradata_size &&
           (pa->extradata_size == 0 ||
            std::equal(pa->extradata, pa->extradata + pa->extradata_size, pb->extradata));
}

} // namespace

std::int64_t ClipSoundTrack::startUs(std::size_t sample) const {
    // Ticks of m_timescale to microseconds, rounded to the nearest: a decode time of -2048 at
    // 48000 gives about -42667. The max with 1 keeps a zero timescale from dividing by zero, and
    // at() throws on an index past the end.
    return av_rescale(m_samples.at(sample).decode_time, 1'000'000, std::max<std::uint32_t>(1, m_timescale));
}

bool ClipSoundTrack::read(const ClipView& view, std::uint32_t from_ms, std::uint32_t to_ms, QString* error) {
    // A second read starts with no description, samples or problems; m_timescale is only
    // overwritten when a part's sound is taken.
    m_sample_entry.clear();
    m_samples.clear();
    m_problems.clear();
    // Kept in 64 bits, because milliseconds times 1000 would overflow 32 bits past about 71
    // minutes.
    const std::int64_t from_us = std::int64_t(from_ms) * 1000;
    const std::int64_t to_us = std::int64_t(to_ms) * 1000;
    AVRational first_time_base{0, 1};
    ClipMediaInput first_input; // kept open: later parts are compared with its stream
    // Stays null until a part's sound is taken; once set, later parts open into own_input so
    // first_input, and this stream, stay alive for the comparisons.
    AVStream* first_stream = nullptr;

    std::int64_t part_start_us = 0;
    for (std::size_t part = 0; part < view.parts.size(); ++part) {
        const ClipViewPart& this_part = view.parts[part];
        const bool last_part = part + 1 == view.parts.size();
        // The last part's end is open so a file longer than its listed duration still gives sound
        // up to the range's end; earlier parts end at start plus duration_ms.
        const std::int64_t part_end_us =
            last_part ? INT64_MAX : part_start_us + std::int64_t(this_part.duration_ms) * 1000;
        const std::int64_t this_start_us = part_start_us;
        // Advanced before the skip test, so skipped parts still move later parts along the
        // timeline.
        part_start_us += std::int64_t(this_part.duration_ms) * 1000;
        // Parts before the range (a second's grace for the priming packet) or after it.
        if (part_end_us <= from_us - 1'000'000 || this_start_us >= to_us)
            continue;

        ClipMediaInput own_input;
        ClipMediaInput& input = first_stream ? own_input : first_input;
        QString reason;
        const ClipInputState state = input.open(this_part.path, &reason);
        // An unreadable part ends the whole read with false; a damaged one, like one without
        // sound, is skipped and leaves a pause.
        if (state == ClipInputState::Unreadable) {
            *error = QStringLiteral("Cannot read %1: %2").arg(this_part.path, reason);
            return false;
        }
        if (state == ClipInputState::Damaged)
            continue;
        AVFormatContext* format = input.format();
        const int index = soundStreamIndex(format);
        if (index < 0)
            continue;
        AVStream* stream = format->streams[index];
        if (!first_stream) {
            QString entry_error;
            m_sample_entry =
                Mp4SampleEntry::copyFromFile(this_part.path, Mp4TrackKind::Audio, 0, &entry_error);
            // The description is copied from the file's own audio track. A time base other than
            // 1/N cannot become a timescale, so it is rejected like a failed copy.
            if (m_sample_entry.isEmpty() || stream->time_base.num != 1 || stream->time_base.den <= 0) {
                m_problems << QStringLiteral("The sound of %1 cannot be copied: %2")
                                  .arg(this_part.path, entry_error.isEmpty()
                                                           ? QStringLiteral("its timing is unusual")
                                                           : entry_error);
                m_sample_entry.clear();
                // Returns success with no samples and one problem, so the clip is written without
                // sound rather than failing.
                return true;
            }
            first_stream = stream;
            first_time_base = stream->time_base;
            // A 1/48000 time base gives a timescale of 48000, so packet pts values serve as decode
            // times without rescaling.
            m_timescale = std::uint32_t(stream->time_base.den);
        } else if (!sameKindOfSound(first_stream, stream)) {
            m_problems << QStringLiteral(
                              "The sound of %1 is stored otherwise than the first part's: left out.")
                              .arg(this_part.path);
            continue;
        }
        // Every other stream is discarded so the demuxer drops its packets.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != index)
                format->streams[i]->discard = AVDISCARD_ALL;

        // A packet's decode time in the clip: its timestamp moved by where the part starts.
        const std::int64_t file_start_us = input.startUs();
        // Moves this part's timestamps into clip ticks: the part's timeline start is added, and
        // the range start and the file's own start time are taken off. With the part at 60 s, the
        // range from 61 s, file start 0 and 1/48000, this gives -48000, so pts 48000 lands at 0.
        const std::int64_t offset_ticks =
            av_rescale_q(this_start_us - from_us - file_start_us, kMicroseconds, first_time_base);
        // Seeks only when the range starts more than a second into the part, aiming a second
        // before the mark so the priming packet is still read. The max timestamp equal to the
        // target keeps the seek from landing after it.
        const std::int64_t seek_us = from_us - this_start_us - 1'000'000;
        if (seek_us > 0) {
            const std::int64_t timestamp =
                av_rescale_q(seek_us + file_start_us, kMicroseconds, stream->time_base);
            avformat_seek_file(format, index, INT64_MIN, timestamp, timestamp, 0);
        }
        PacketPtr packet(av_packet_alloc());
        if (!packet) {
            *error = QStringLiteral("out of memory");
            return false;
        }
        // Only the two latest packets that end at or before the mark are held, because just one
        // priming packet is ever used.
        std::vector<Mp4StreamSample> before_mark; // the packets before the start mark, the last two kept
        while (av_read_frame(format, packet.get()) >= 0) {
            // Other streams' packets, packets without a pts and empty packets are dropped.
            if (packet->stream_index != index || packet->pts == AV_NOPTS_VALUE || packet->size <= 0) {
                av_packet_unref(packet.get());
                continue;
            }
            const std::int64_t ticks = packet->pts + offset_ticks;
            // start_us counts from the clip's start and is negative before the mark; timeline_us
            // is the same moment on the whole timeline, compared with the part's end.
            const std::int64_t start_us = av_rescale_q(ticks, first_time_base, kMicroseconds);
            const std::int64_t duration_us = av_rescale_q(packet->duration, first_time_base, kMicroseconds);
            const std::int64_t timeline_us = from_us + start_us;
            // Ends the part at its end on the timeline, or once a packet's middle reaches the
            // clip's length. With a 10 s clip and 21333 µs packets, a packet at 9 990 000 has its
            // middle at 10 000 666 and ends the read, while one at 9 988 000 is kept.
            if (timeline_us >= part_end_us || start_us + duration_us / 2 >= to_us - from_us) {
                av_packet_unref(packet.get());
                break;
            }
            Mp4StreamSample sample;
            sample.data = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
            sample.decode_time = ticks;
            // Negative durations become 0 so the unsigned field cannot wrap.
            sample.duration = std::uint32_t(std::max<std::int64_t>(0, packet->duration));
            // Every sound packet is marked as a sync sample.
            sample.keyframe = Mp4Keyframe::Yes;
            av_packet_unref(packet.get());
            // A packet ending at or before the mark only waits in before_mark, dropping the oldest
            // beyond two.
            if (start_us + duration_us <= 0) {
                before_mark.push_back(std::move(sample));
                if (before_mark.size() > 2)
                    before_mark.erase(before_mark.begin());
                continue;
            }
            // Only while nothing has been kept yet, so at most one priming packet leads the whole
            // track.
            if (m_samples.empty() && !before_mark.empty()) {
                // Only the one priming packet just before the mark's own.
                m_samples.push_back(std::move(before_mark.back()));
            }
            before_mark.clear();
            // Times share the first part's clock, so packets of a later part that do not pass the
            // last kept time are dropped.
            if (!m_samples.empty() && sample.decode_time <= m_samples.back().decode_time)
                continue; // a packet out of order or repeated: the track's times only go on
            m_samples.push_back(std::move(sample));
        }
        // A read error reported by the input fails the whole read; an ordinary end of file only
        // ends the loop.
        if (input.readFailed()) {
            *error = QStringLiteral("Cannot read %1: %2").arg(this_part.path, input.readError());
            return false;
        }
    }
    // With no packets the description is cleared too, so empty() and sampleEntry() agree and no
    // sound track is added.
    if (m_samples.empty())
        m_sample_entry.clear();
    return true;
}

} // namespace trevano
