#include "core/common/FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace trevano {

QString ffmpegErrorText(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text));
}

} // namespace trevano
