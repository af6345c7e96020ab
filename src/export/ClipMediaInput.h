#pragma once

#include "core/common/FfmpegHandles.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

namespace trevano {

// What became of opening a part of a view.
enum class ClipInputState {
    Opened,
    Unreadable, // missing, not a regular file, or unreadable: the export cannot go on
    Damaged,    // a file that is there but holds no readable media: its time is held over
};

// One part's file opened for the demuxer through our own reads: the path is opened once as
// a regular file (a FIFO or a device never reaches FFmpeg, and a name swapped after the
// check cannot slip in), and a read that fails is told apart from the file's end, so a
// part that goes away while it is read fails the export instead of looking short.
class ClipMediaInput {
public:
    ClipMediaInput();
    ~ClipMediaInput();
    ClipMediaInput(const ClipMediaInput&) = delete;
    ClipMediaInput& operator=(const ClipMediaInput&) = delete;

    // *reason says why when not Opened (without the file's name).
    ClipInputState open(const QString& path, QString* reason);

    AVFormatContext* format() const { return m_format.get(); }
    // Whether a read from the file failed (as opposed to reaching its end).
    bool readFailed() const { return m_read_failed; }
    QString readError() const { return m_read_error; }
    // The time the demuxer puts before the first sample, in microseconds (edit lists or a
    // stream that does not start at 0); times on the timeline are counted after it, as the
    // viewer counts them.
    std::int64_t startUs() const;

private:
    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    QFile m_file;
    struct IoContextFreer {
        void operator()(AVIOContext* context) const;
    };
    std::unique_ptr<AVIOContext, IoContextFreer> m_io;
    // Destroyed before m_io, which it reads through.
    FormatContextPtr m_format;
    bool m_read_failed = false;
    QString m_read_error;
};

} // namespace trevano
