#pragma once

#include "core/recording/RecordingWriter.h"
#include "export/ClipPictureSource.h"

#include <QImage>
#include <QString>
#include <QtTest>

#include <cmath>
#include <vector>

// Small recordings for the exact clip tests, written by our own writer at test time, and
// the measures the tests compare pictures with.
namespace trevano::test {

// A file whose pictures differ strongly from one frame to the next: the road's markings
// and posts move fast at the speed given.
inline RecordingOptions fastRoadOptions(int width, int height, int duration_ms, const QString& caption,
                                        CameraFacing facing = CameraFacing::Forward,
                                        AudioTrack audio = AudioTrack::Absent) {
    RecordingOptions options;
    options.video_tracks = {VideoTrackOptions{width, height, caption, facing}};
    options.frames_per_second = 30;
    options.duration_ms = duration_ms;
    options.keyframe_interval_frames = 30;
    options.x264_preset = "ultrafast";
    options.constant_rate_factor = 18;
    options.audio = audio;
    options.speed_mph_per_second = std::vector<int>(std::size_t(duration_ms / 1000 + 2), 150);
    options.start_time = QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30));
    return options;
}

inline void writeFixture(const QString& path, const RecordingOptions& options) {
    QString error;
    if (!RecordingWriter::writeFile(path, options, &error))
        QFAIL(qPrintable(error));
}

// The mean absolute difference of two pictures' grey levels (0..255), over the road in
// the picture's lower part, where the markings move from one frame to the next.
inline double meanGreyDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    const int first_row = ga.height() * 2 / 3;
    for (int y = first_row; y < ga.height(); ++y) {
        const uchar* ra = ga.constScanLine(y);
        const uchar* rb = gb.constScanLine(y);
        for (int x = 0; x < ga.width(); ++x)
            sum += std::abs(int(ra[x]) - int(rb[x]));
    }
    return sum / (double(ga.width()) * (ga.height() - first_row));
}

// Which of the candidates a picture is: the one it differs least from; -1 without any.
inline int nearestPicture(const QImage& colour_picture, const std::vector<QImage>& candidates) {
    const QImage picture = colour_picture.convertToFormat(QImage::Format_Grayscale8);
    int nearest = -1;
    double least = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double difference = meanGreyDifference(picture, candidates[i]);
        if (nearest < 0 || difference < least) {
            nearest = int(i);
            least = difference;
        }
    }
    return nearest;
}

// Every picture of a view from its start at 30 per second, decoded in order from the
// first frame (what a seek must match), in grey.
inline std::vector<QImage> allPictures(const ClipView& view, std::uint32_t to_ms, const QSize& size) {
    std::vector<QImage> pictures;
    ClipPictureSource source(view, 0, to_ms);
    QString error;
    if (!source.open(&error)) {
        qWarning("%s", qPrintable(error));
        return pictures;
    }
    source.setOutput(size, ClipPictureFormat::Rgb32, 30);
    for (std::uint32_t i = 0; i < to_ms * 30 / 1000; ++i) {
        ClipPicture picture;
        if (!source.next(picture, &error)) {
            qWarning("%s", qPrintable(error));
            break;
        }
        pictures.push_back(picture.rgb.convertToFormat(QImage::Format_Grayscale8));
    }
    return pictures;
}

} // namespace trevano::test
