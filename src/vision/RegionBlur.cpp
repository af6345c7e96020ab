/*
 * Blurs one rectangle of a picture in place. The plane's bytes are wrapped in an OpenCV matrix
 * without copying, so the region is a view into the picture itself. Regions no longer than
 * kWorkSide_px get a Gaussian at full size. Larger ones are shrunk, blurred and stretched back.
 */
#include "vision/RegionBlur.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace trevano {

void RegionBlur::blur(const PixelPlane& plane, const QRect& rect) {
    const cv::Mat pixels(plane.height_px, plane.width_px, CV_8UC(plane.bytes_per_pixel), plane.bits,
                         std::size_t(plane.bytes_per_line));
    cv::Mat region = pixels(cv::Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    const int longest_px = std::max(rect.width(), rect.height());
    // Example: a 20x12 region gets sigma 20 * 0.12 = 2.4. The floor of 1 matters only up to 8 px,
    // where 8 * 0.12 = 0.96.
    if (longest_px <= kWorkSide_px) {
        cv::GaussianBlur(region, region, cv::Size(0, 0), std::max(1.0, longest_px * kSigmaPerSide), 0,
                         cv::BORDER_REPLICATE);
        return;
    }
    // Example: 320x160 gives shrink 0.1, a 32x16 copy and sigma 3.84; stretched tenfold that acts
    // like 38.4, which is 0.12 of 320.
    const double shrink = double(kWorkSide_px) / longest_px;
    cv::Mat small;
    cv::resize(region, small,
               cv::Size(std::max(1, int(std::lround(rect.width() * shrink))),
                        std::max(1, int(std::lround(rect.height() * shrink)))),
               0, 0, cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(0, 0), kWorkSide_px * kSigmaPerSide, 0, cv::BORDER_REPLICATE);
    // Written straight into the picture: the region's size and type are the destination's.
    cv::resize(small, region, region.size(), 0, 0, cv::INTER_LINEAR);
}

} // namespace trevano
