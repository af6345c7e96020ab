/*
 * Sets libavutil's process-wide log level so only errors print.
 */
#include "core/recording/MediaLibraryLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace trevano {

void quietMediaLibraryLog() {
    av_log_set_level(AV_LOG_ERROR);
}

} // namespace trevano
