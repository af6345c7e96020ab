// Cost of turning one decoded picture into a view-sized QImage, against a single
// swscale pass straight into RGB (the obvious way) as the reference.

#include "core/common/FfmpegHandles.h"
#include "engine/FrameConverter.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <random>

using namespace trevano;

namespace {

FramePtr pictureOf(int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(frame.get(), 0);
    std::mt19937 random(3);
    for (int plane = 0; plane < 3; ++plane) {
        const int plane_height = plane == 0 ? height : height / 2;
        for (int y = 0; y < plane_height; ++y) {
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(random());
        }
    }
    return frame;
}

void convertWithFrameConverter(benchmark::State& state) {
    const FramePtr frame = pictureOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QSize view(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    FrameConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(*frame, view, 6));
}

void convertInOnePass(benchmark::State& state) {
    const FramePtr frame = pictureOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QSize view(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    ScaleContextPtr context(sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, view.width(),
                                           view.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                           nullptr));
    for (auto _ : state) {
        QImage image(view, QImage::Format_RGB32);
        uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(context.get(), frame->data, frame->linesize, 0, frame->height, destination, stride);
        benchmark::DoNotOptimize(image);
    }
}

// The two passes of FrameConverter with a given scaler for the YUV pass (range 4):
// what each of swscale's scalers costs when a large picture goes into a small view.
void twoPassesWithScaler(benchmark::State& state) {
    const FramePtr frame = pictureOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QSize view(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    const int flags = static_cast<int>(state.range(4));
    ScaleContextPtr scale(sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, view.width(),
                                         view.height(), AV_PIX_FMT_YUV420P, flags, nullptr, nullptr,
                                         nullptr));
    ScaleContextPtr colour(sws_getContext(view.width(), view.height(), AV_PIX_FMT_YUV420P, view.width(),
                                          view.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                          nullptr));
    FramePtr scaled(av_frame_alloc());
    scaled->width = view.width();
    scaled->height = view.height();
    scaled->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(scaled.get(), 0);
    QImage image(view, QImage::Format_RGB32);
    for (auto _ : state) {
        sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, scaled->data,
                  scaled->linesize);
        uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(colour.get(), scaled->data, scaled->linesize, 0, view.height(), destination, stride);
        benchmark::DoNotOptimize(image);
    }
}

// One pass straight into RGB with a given scaler (range 4).
void onePassWithScaler(benchmark::State& state) {
    const FramePtr frame = pictureOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QSize view(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    ScaleContextPtr context(sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, view.width(),
                                           view.height(), AV_PIX_FMT_RGB32, static_cast<int>(state.range(4)),
                                           nullptr, nullptr, nullptr));
    QImage image(view, QImage::Format_RGB32);
    for (auto _ : state) {
        uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(context.get(), frame->data, frame->linesize, 0, frame->height, destination, stride);
        benchmark::DoNotOptimize(image);
    }
}

// A 2x2 average of each plane first (a picture shrunk by more than two), then one pass
// into RGB with the two-tap scaler.
void halvedThenOnePass(benchmark::State& state) {
    const FramePtr frame = pictureOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QSize view(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    FramePtr half(av_frame_alloc());
    half->width = frame->width / 2;
    half->height = frame->height / 2;
    half->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(half.get(), 0);
    ScaleContextPtr context(sws_getContext(half->width, half->height, AV_PIX_FMT_YUV420P, view.width(),
                                           view.height(), AV_PIX_FMT_RGB32, static_cast<int>(state.range(4)),
                                           nullptr, nullptr, nullptr));
    QImage image(view, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int plane = 0; plane < 3; ++plane) {
            const int width = plane == 0 ? half->width : half->width / 2;
            const int height = plane == 0 ? half->height : half->height / 2;
            for (int y = 0; y < height; ++y) {
                const uint8_t* a = frame->data[plane] + 2 * y * frame->linesize[plane];
                const uint8_t* b = a + frame->linesize[plane];
                uint8_t* out = half->data[plane] + y * half->linesize[plane];
                for (int x = 0; x < width; ++x)
                    out[x] =
                        static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
            }
        }
        uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(context.get(), half->data, half->linesize, 0, half->height, destination, stride);
        benchmark::DoNotOptimize(image);
    }
}

// 1080p and 720p pictures into the pair's views as the main window shows them (500x281),
// with each scaler.
void scalers(benchmark::internal::Benchmark* benchmark) {
    for (const int flags : {SWS_BILINEAR, SWS_FAST_BILINEAR, SWS_POINT, SWS_AREA}) {
        benchmark->Args({1920, 1080, 500, 281, flags});
        benchmark->Args({1280, 720, 500, 281, flags});
        benchmark->Args({1280, 720, 960, 540, flags});
        benchmark->Args({960, 540, 500, 281, flags});
        benchmark->Args({1920, 1080, 667, 375, flags});
        benchmark->Args({1280, 720, 331, 186, flags});
        benchmark->Args({1920, 1080, 668, 375, flags});
        benchmark->Args({1280, 720, 332, 186, flags});
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

// Front view 1280x720 and rear view 640x480 into the views' medium size 640x480.
void viewSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1280, 720, 640, 480})->Args({640, 480, 640, 480})->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(convertWithFrameConverter)->Apply(viewSizes);
BENCHMARK(convertInOnePass)->Apply(viewSizes);
BENCHMARK(twoPassesWithScaler)->Apply(scalers);
BENCHMARK(onePassWithScaler)->Apply(scalers);
BENCHMARK(halvedThenOnePass)->Apply(scalers);
BENCHMARK_MAIN();
