// What blurring costs a picture of a clip: a detection picture (the cascades on the
// shrunk grey copy, then the blur) and a carry-over picture (the blur of the places kept)
// at 720p and 1080p, and the average over a run of pictures with detection every few.

#include "RoadPictures.h"

#include "export/ClipRequest.h"
#include "export/FaceAndPlateDetector.h"
#include "export/PictureBlurrer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace trevano;

namespace {

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

QSize sizeFor(std::int64_t lines) {
    return lines == 1080 ? QSize(1920, 1080) : QSize(1280, 720);
}

// The demo road with a car's plate ahead and a face at the roadside, placed in proportion.
QImage roadWithPlaces(QSize size) {
    QImage picture = test::demoRoadPicture(size);
    const double k = size.height() / 720.0;
    QPainter painter(&picture);
    test::drawPlate(painter, QRect(int(560 * k), int(560 * k), int(160 * k), int(35 * k)));
    test::drawFace(painter, QRect(int(160 * k), int(240 * k), int(140 * k), int(175 * k)));
    return picture;
}

void report(benchmark::State& state, const PictureBlurrer& blurrer) {
    const BlurStatistics statistics = blurrer.statistics();
    state.counters["faces_a_run"] =
        statistics.detection_runs ? double(statistics.faces_found) / statistics.detection_runs : 0.0;
    state.counters["plates_a_run"] =
        statistics.detection_runs ? double(statistics.plates_found) / statistics.detection_runs : 0.0;
    state.counters["detect_ms_a_run"] =
        statistics.detection_runs ? statistics.detect_ms / statistics.detection_runs : 0.0;
    state.counters["blur_ms_a_picture"] = statistics.frames ? statistics.blur_ms / statistics.frames : 0.0;
}

// Every picture a detection picture.
void BM_DetectionPicture(benchmark::State& state) {
    const QImage original = roadWithPlaces(sizeFor(state.range(0)));
    PictureBlurrer blurrer(BlurFaces | BlurPlates);
    FaceAndPlateDetector detector(BlurFaces | BlurPlates);
    if (!blurrer.isReady(nullptr)) {
        state.SkipWithError("the cascades are absent (package opencv-data)");
        return;
    }
    PictureBlurrer every([&detector](const QImage& picture) { return detector.detect(picture); }, 1);
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = original;
        state.ResumeTiming();
        every.blur(picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    report(state, every);
}
BENCHMARK(BM_DetectionPicture)
    ->ArgName("lines")
    ->Arg(720)
    ->Arg(1080)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A carry-over picture: the places found before are blurred, nothing is looked for.
void BM_CarryOverPicture(benchmark::State& state) {
    const QImage original = roadWithPlaces(sizeFor(state.range(0)));
    FaceAndPlateDetector detector(BlurFaces | BlurPlates);
    const std::vector<BlurBox> found = detector.detect(original);
    PictureBlurrer blurrer([found](const QImage&) { return found; }, 1 << 30);
    QImage first = original;
    blurrer.blur(first);
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = original;
        state.ResumeTiming();
        blurrer.blur(picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["places"] = double(found.size());
    report(state, blurrer);
}
BENCHMARK(BM_CarryOverPicture)
    ->ArgName("lines")
    ->Arg(720)
    ->Arg(1080)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What an export pays on average: detection every kDetectEveryFrames pictures.
void BM_AveragePicture(benchmark::State& state) {
    const QImage original = roadWithPlaces(sizeFor(state.range(0)));
    PictureBlurrer blurrer(BlurFaces | BlurPlates);
    if (!blurrer.isReady(nullptr)) {
        state.SkipWithError("the cascades are absent (package opencv-data)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = original;
        state.ResumeTiming();
        blurrer.blur(picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    report(state, blurrer);
}
BENCHMARK(BM_AveragePicture)
    ->ArgName("lines")
    ->Arg(720)
    ->Arg(1080)
    ->Iterations(4 * PictureBlurrer::kDetectEveryFrames * 5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One detection run on a picture's luma plane, as the exact export gives it, by target:
// faces, plates, both. The process's CPU time a run (the cascades spread over threads).
void BM_DetectionRun(benchmark::State& state) {
    const unsigned targets = state.range(0) == 0   ? BlurFaces
                             : state.range(0) == 1 ? BlurPlates
                                                   : (BlurFaces | BlurPlates);
    const QImage luma = roadWithPlaces(QSize(1920, 1080)).convertToFormat(QImage::Format_Grayscale8);
    FaceAndPlateDetector detector(targets);
    if (!detector.isReady(nullptr)) {
        state.SkipWithError("the cascades are absent (package opencv-data)");
        return;
    }
    std::size_t found = 0;
    const double cpu_before = processCpuMs();
    for (auto _ : state)
        found = detector.detect(luma).size();
    state.counters["places"] = double(found);
    state.counters["cpu_ms_a_run"] = (processCpuMs() - cpu_before) / double(state.iterations());
}
BENCHMARK(BM_DetectionRun)
    ->ArgName("faces0_plates1_both2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Fonts for the drawn plate; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
