#pragma once

#include "core/common/FfmpegHandles.h"
#include "export/ClipFramePool.h"
#include "export/ClipMediaInput.h"
#include "export/ClipPicturePool.h"
#include "export/ClipRequest.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace trevano {

// In what form a view's pictures are handed on: RGB for pictures something draws on or
// blurs, YUV 4:2:0 for pictures that go to the encoder untouched.
enum class ClipPictureFormat { Rgb32, Yuv420 };

// One picture of a view at one of the clip's output times.
struct ClipPicture {
    std::int64_t index = 0;         // output frame number from the clip's start
    QImage rgb;                     // ClipPictureFormat::Rgb32 (Format_RGB32)
    FramePtr yuv;                   // ClipPictureFormat::Yuv420 (AV_PIX_FMT_YUV420P)
    std::vector<QRect> blur_places; // faces and plates to blur, in its pixels (a feed's blurrer)
};

// Time spent per stage, summed over a clip, for the command line and the benchmark.
struct ClipPictureCosts {
    double read_ms = 0;    // demuxing and decoding
    double convert_ms = 0; // scaling and converting to the output's form
    double find_ms = 0;    // finding the faces and plates to blur (a feed's blurrer)
    std::int64_t decoded_frames = 0;
    std::int64_t converted_frames = 0;
};

// A view's pictures over a clip's range, one per output frame: the latest picture decoded
// at or before each output time (from_ms + index / rate), converted straight to the size
// the layout wants. The view's parts follow each other on the timeline, part k starting at
// the sum of the earlier parts' lengths. Decoding starts at the keyframe before from_ms.
//
// A part that ends before its stated length, or that holds no readable pictures, has its
// time filled with the last picture (black before any); a part that cannot be opened or
// read (gone, not a regular file, a failed read) fails the clip with the part's name.
//
//     ClipPictureSource source(view, from_ms, to_ms);
//     if (!source.open(&error)) return fail(error);
//     source.setOutput(QSize(1280, 720), ClipPictureFormat::Rgb32, 30);
//     ClipPicture picture;
//     while (...) if (!source.next(picture, &error)) return fail(error);
class ClipPictureSource {
public:
    ClipPictureSource(const ClipView& view, std::uint32_t from_ms, std::uint32_t to_ms);
    ~ClipPictureSource();
    ClipPictureSource(const ClipPictureSource&) = delete;
    ClipPictureSource& operator=(const ClipPictureSource&) = delete;

    // Opens the part at from_ms (or the first readable one after it) and learns the
    // view's picture size and rate. *error names the part that fails.
    bool open(QString* error);
    QSize pictureSize() const { return m_picture_size; }
    // The view's frame rate; 0 when the file does not say.
    double framesPerSecond() const { return m_frames_per_second; }

    // Where the pictures go; set once, before the first next().
    void setOutput(const QSize& size, ClipPictureFormat format, int frames_per_second);
    // The picture of the next output frame. False on a failure (*error names the part).
    bool next(ClipPicture& picture, QString* error);

    ClipPictureCosts costs() const { return m_costs; }

private:
    struct Decoder;
    std::int64_t partStartUs(std::size_t part) const;
    std::int64_t partEndUs(std::size_t part) const;
    QString partName(std::size_t part) const;
    // Opens part and seeks it to the keyframe at or before timeline_us. False only when
    // the export must stop; a damaged part leaves m_decoder empty and is held over.
    bool openPart(std::size_t part, std::int64_t timeline_us, QString* error);
    // Decodes the part's next picture into m_pending; false at its end (or on a failed
    // read, with *error set).
    bool decodeNext(bool* failed, QString* error);
    // Brings m_current up to the latest picture at or before timeline_us.
    bool advanceTo(std::int64_t timeline_us, QString* error);
    bool convertCurrent(ClipPicture& picture, QString* error);

    ClipView m_view;
    std::int64_t m_from_us = 0;
    std::int64_t m_to_us = 0;
    QSize m_picture_size;
    double m_frames_per_second = 0;

    QSize m_output_size;
    ClipPictureFormat m_output_format = ClipPictureFormat::Rgb32;
    int m_output_rate = 30;
    std::int64_t m_next_index = 0;

    std::size_t m_part = 0;
    bool m_part_done = false;
    std::unique_ptr<Decoder> m_decoder;
    FramePtr m_current; // the latest picture at or before the last output time
    FramePtr m_pending; // decoded, not yet due
    std::int64_t m_pending_us = 0;
    bool m_current_changed = true;
    QImage m_last_rgb;
    FramePtr m_last_yuv;
    ScaleContextPtr m_scaler;
    std::unique_ptr<ClipPicturePool> m_pool;
    std::unique_ptr<ClipFramePool> m_frame_pool;
    ClipPictureCosts m_costs;
};

} // namespace trevano
