#pragma once

#include "core/recording/RecordingOptions.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

namespace trevano {

// The three planes of a YUV 4:2:0 picture to draw into.
struct YuvPicture {
    std::uint8_t* planes[3] = {};
    int strides[3] = {};
    int width = 0;
    int height = 0;
};

// Draws a synthetic road scene as a dashboard camera would see it: sky, hills, the road
// with its lane markings and roadside posts moving with the distance driven, plus the
// recorder's burnt-in caption, date and time and speed. Cheap enough to run at several
// hundred 720p frames per second.
class DashcamSceneRenderer {
public:
    DashcamSceneRenderer(int width, int height, CameraFacing facing, const QString& caption);

    void render(const YuvPicture& picture, double travelled_m, int speed_mph,
                const QDateTime& wall_clock) const;

private:
    void drawBackground(const YuvPicture& picture, double travelled_m) const;
    void drawRoad(const YuvPicture& picture, double travelled_m) const;
    void drawPosts(const YuvPicture& picture, double travelled_m) const;
    void drawOverlay(const YuvPicture& picture, int speed_mph, const QDateTime& wall_clock) const;

    double roadCentre(double depth_fraction, double travelled_m) const;

    int m_width;
    int m_height;
    int m_horizon;
    CameraFacing m_facing;
    QByteArray m_caption;
};

} // namespace trevano
