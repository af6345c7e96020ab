#pragma once

#include "export/ClipHandoffQueue.h"
#include "export/ClipPictureSource.h"
#include "export/PictureBlurrer.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace trevano {

// Runs a view's picture source on a thread of its own, a few pictures ahead of the
// composer, so the views decode side by side while the composer and the encoder work.
// With a blurrer, the same thread finds the faces and plates in each picture (YUV 4:2:0)
// and hands them on with it: the views' detectors run side by side too. A picture waits
// on the feed's thread until its places are known (PictureBlurrer::placesAhead: a few
// detection runs' worth of pictures).
class ClipPictureFeed {
public:
    // Takes the opened source, already told its output; produces frame_count pictures.
    // blurrer: none, or the view's own (its pictures given in order on the feed's thread).
    ClipPictureFeed(std::unique_ptr<ClipPictureSource> source, std::int64_t frame_count,
                    std::unique_ptr<PictureBlurrer> blurrer = nullptr);
    ~ClipPictureFeed();
    ClipPictureFeed(const ClipPictureFeed&) = delete;
    ClipPictureFeed& operator=(const ClipPictureFeed&) = delete;

    void start();
    // The next picture, or nothing when the source failed (error() says why) or stopped.
    std::optional<ClipPicture> next();
    // Stops the thread at once (a cancel, another view's failure).
    void stop();

    QString error() const;
    ClipPictureCosts costs() const;

private:
    void run();

    std::unique_ptr<ClipPictureSource> m_source;
    std::unique_ptr<PictureBlurrer> m_blurrer;
    std::int64_t m_frame_count = 0;
    ClipHandoffQueue<ClipPicture> m_queue{4};
    std::thread m_thread;
    mutable std::mutex m_mutex; // guards m_error and m_costs
    QString m_error;
    ClipPictureCosts m_costs;
};

} // namespace trevano
