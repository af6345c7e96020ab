/*
 * Opens one part's file through a QFile and hands FFmpeg a custom I/O context whose read and seek
 * callbacks go to that file. A read that fails is recorded with its text, so open() and later
 * callers can tell an I/O error from the file's end. open() is called once before format() or
 * startUs() mean anything, and the destructor frees the demuxer before the I/O context it reads
 * through.
 */
#include "export/ClipMediaInput.h"

#include "core/common/FfmpegError.h"
#include "core/common/RegularFile.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <cstring>

namespace trevano {

namespace {
constexpr int kReadBufferBytes = 64 * 1024;
}

// The context's current buffer is freed rather than the one given at allocation, since FFmpeg may
// replace it while reading.
void ClipMediaInput::IoContextFreer::operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
}

ClipMediaInput::ClipMediaInput() = default;

ClipMediaInput::~ClipMediaInput() {
    // The demuxer reads through m_io: close it first whatever the members' order.
    m_format.reset();
    m_io.reset();
}

// A QFile error (-1) sets m_read_failed and keeps its text before returning EIO; only a read of
// zero bytes is reported as the end of the file.
int ClipMediaInput::readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* input = static_cast<ClipMediaInput*>(opaque);
    const qint64 count = input->m_file.read(reinterpret_cast<char*>(buffer), size);
    if (count < 0) {
        input->m_read_failed = true;
        input->m_read_error = input->m_file.errorString();
        return AVERROR(EIO);
    }
    if (count == 0)
        return AVERROR_EOF;
    return int(count);
}

// The AVSEEK_FORCE bit is masked off first; AVSEEK_SIZE answers with the file's size without
// moving, and a negative or refused target gives EINVAL.
std::int64_t ClipMediaInput::seek(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<ClipMediaInput*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return input->m_file.size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += input->m_file.pos();
        break;
    case SEEK_END:
        offset += input->m_file.size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0 || !input->m_file.seek(offset))
        return AVERROR(EINVAL);
    return offset;
}

ClipInputState ClipMediaInput::open(const QString& path, QString* reason) {
    auto fail = [reason](ClipInputState state, const QString& why) {
        if (reason)
            *reason = why;
        return state;
    };
    QString why;
    if (!RegularFile::openForReading(m_file, path, why))
        return fail(ClipInputState::Unreadable, why);
    // An empty file is there but holds no media, so it counts as Damaged, not Unreadable.
    if (m_file.size() == 0)
        return fail(ClipInputState::Damaged, QStringLiteral("the file is empty"));

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferBytes));
    if (!buffer)
        return fail(ClipInputState::Unreadable, QStringLiteral("out of memory"));
    // Passing this as the opaque pointer ties the callbacks to this object, which is why it cannot
    // be copied.
    m_io.reset(avio_alloc_context(buffer, kReadBufferBytes, 0, this, &readPacket, nullptr, &seek));
    if (!m_io) {
        // No context took the buffer, so it is freed here.
        av_free(buffer);
        return fail(ClipInputState::Unreadable, QStringLiteral("out of memory"));
    }
    AVFormatContext* raw_format = avformat_alloc_context();
    if (!raw_format)
        return fail(ClipInputState::Unreadable, QStringLiteral("out of memory"));
    raw_format->pb = m_io.get();
    raw_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int opened = avformat_open_input(&raw_format, nullptr, nullptr, nullptr);
    // A recorded read failure is checked first so an I/O error is reported as Unreadable rather
    // than as a damaged recording.
    if (opened < 0) { // avformat_open_input freed the context
        if (m_read_failed)
            return fail(ClipInputState::Unreadable, m_read_error);
        return fail(ClipInputState::Damaged, ffmpegErrorText("not a readable recording", opened));
    }
    m_format.reset(raw_format);
    if (avformat_find_stream_info(raw_format, nullptr) < 0) {
        if (m_read_failed)
            return fail(ClipInputState::Unreadable, m_read_error);
        return fail(ClipInputState::Damaged, QStringLiteral("its tracks cannot be read"));
    }
    return ClipInputState::Opened;
}

// An unknown or negative start time counts as 0, so timeline times are never shifted backwards.
std::int64_t ClipMediaInput::startUs() const {
    if (!m_format || m_format->start_time == AV_NOPTS_VALUE || m_format->start_time < 0)
        return 0;
    return m_format->start_time;
}

} // namespace trevano
