#include "engine/FrameConverter.h"

#include <algorithm>
#include <cmath>

namespace trevano {

namespace {
// Each brightness step moves the picture by 8 % of the full range; the ends of the
// 1..9 scale give -32 % and +32 %, clearly visible without washing out the picture.
constexpr int kBrightnessPercentPerStep = 8;
constexpr int kOneInFixedPoint = 1 << 16;

int brightnessFixedPoint(int level) {
    const int percent = (level - FrameConverter::kNeutralBrightness) * kBrightnessPercentPerStep;
    return percent * kOneInFixedPoint / 100;
}
} // namespace

const AVFrame* FrameConverter::scaled(const AVFrame& frame, QSize size) {
    if (frame.width == size.width() && frame.height == size.height())
        return &frame;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    SwsContext* context =
        sws_getCachedContext(scale_context_.release(), frame.width, frame.height, format, size.width(),
                             size.height(), format, SWS_BILINEAR, nullptr, nullptr, nullptr);
    scale_context_.reset(context);
    if (!context)
        return nullptr;
    if (!scaled_frame_ || scaled_frame_->width != size.width() || scaled_frame_->height != size.height() ||
        scaled_frame_->format != frame.format) {
        scaled_frame_.reset(av_frame_alloc());
        scaled_frame_->width = size.width();
        scaled_frame_->height = size.height();
        scaled_frame_->format = frame.format;
        if (av_frame_get_buffer(scaled_frame_.get(), 0) < 0) {
            scaled_frame_.reset();
            return nullptr;
        }
    }
    scaled_frame_->color_range = frame.color_range;
    scaled_frame_->colorspace = frame.colorspace;
    if (sws_scale(context, frame.data, frame.linesize, 0, frame.height, scaled_frame_->data,
                  scaled_frame_->linesize) <= 0)
        return nullptr;
    return scaled_frame_.get();
}

bool FrameConverter::prepareColourContext(const AVFrame& frame, QSize size, int scaler,
                                          int brightness_level) {
    SwsContext* previous = colour_context_.release();
    SwsContext* context = sws_getCachedContext(
        previous, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), size.width(),
        size.height(), AV_PIX_FMT_RGB32, scaler, nullptr, nullptr, nullptr);
    colour_context_.reset(context);
    if (!context)
        return false;
    if (context != previous || configured_brightness_ != brightness_level) {
        int* inverse_table = nullptr;
        int* table = nullptr;
        int source_range = 0;
        int destination_range = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (sws_getColorspaceDetails(context, &inverse_table, &source_range, &table, &destination_range,
                                     &brightness, &contrast, &saturation) >= 0) {
            sws_setColorspaceDetails(context, inverse_table, source_range, table, destination_range,
                                     brightnessFixedPoint(brightness_level), contrast, saturation);
        }
        configured_brightness_ = brightness_level;
    }
    return true;
}

QSize FrameConverter::fittedSize(const AVFrame& frame, QSize area) {
    if (area.isEmpty() || frame.width <= 0 || frame.height <= 0)
        return {};
    const AVRational pixel = frame.sample_aspect_ratio;
    const bool square_pixels = pixel.num <= 0 || pixel.den <= 0;
    const double display_width = square_pixels ? frame.width : double(frame.width) * pixel.num / pixel.den;
    const double shape = display_width / frame.height;
    // Full height when the area is wider than the picture, full width otherwise.
    if (double(area.width()) / area.height() > shape) {
        const int width = std::clamp(int(std::lround(area.height() * shape)), 1, area.width());
        return {width, area.height()};
    }
    const int height = std::clamp(int(std::lround(area.width() / shape)), 1, area.height());
    return {area.width(), height};
}

QImage FrameConverter::convert(const AVFrame& frame, QSize area, int brightness_level) {
    const QSize size = fittedSize(frame, area);
    if (size.isEmpty())
        return {};
    brightness_level = std::clamp(brightness_level, kMinimumBrightness, kMaximumBrightness);

    // A picture made smaller goes straight into RGB in one pass with the two-tap scaler;
    // one of the view's own size or larger is scaled first (when needed) in its YUV format.
    const bool shrinks = size.width() < frame.width && size.height() < frame.height;
    const AVFrame* source = shrinks ? &frame : scaled(frame, size);
    // libswscale's one pass into RGB is several times slower into an odd width (667
    // pixels: 5 ms a 1080p picture against 1.3 ms into 668), so it writes one column
    // more, into the picture's row padding, and the picture shows all but that column.
    const QSize written = shrinks ? QSize((size.width() + 1) & ~1, size.height()) : size;
    if (!source ||
        !prepareColourContext(*source, written, shrinks ? SWS_FAST_BILINEAR : SWS_BILINEAR, brightness_level))
        return {};
    PicturePool::Picture picture = pictures_.take(size, QImage::Format_RGB32);
    QImage& image = picture.image;
    if (image.isNull())
        return {};
    uint8_t* destination[4] = {picture.pixels, nullptr, nullptr, nullptr};
    int destination_stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(colour_context_.get(), source->data, source->linesize, 0, source->height, destination,
                  destination_stride) <= 0)
        return {};
    return image;
}

} // namespace trevano
