#include "export/ClipOverlayPainter.h"

namespace trevano {

ClipOverlayPainter::ClipOverlayPainter(const Telemetry& clip_telemetry, const ClipOverlayOptions& options)
    : m_telemetry(clip_telemetry)
    , m_options(options) {}

ClipOverlayPainter::~ClipOverlayPainter() = default;

void ClipOverlayPainter::paint(QPainter&, const QRect&, std::uint32_t) {}

} // namespace trevano
