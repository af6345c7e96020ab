#include "export/Mp4StreamWriter.h"

namespace trevano {

// Placeholder until the writer is built: every call fails plainly.
struct Mp4StreamWriter::Track {};

Mp4StreamWriter::Mp4StreamWriter() = default;
Mp4StreamWriter::~Mp4StreamWriter() = default;

bool Mp4StreamWriter::open(const QString& path, QString* error) {
    m_path = path;
    if (error)
        *error = QStringLiteral("Cannot write %1: not available yet").arg(path);
    return false;
}

int Mp4StreamWriter::addTrack(const Mp4TrackSetup&) {
    m_tracks.emplace_back();
    return int(m_tracks.size()) - 1;
}

bool Mp4StreamWriter::writeSample(int, const Mp4Sample&, QString* error) {
    return open(m_path, error);
}

bool Mp4StreamWriter::finish(QString* error) {
    return open(m_path, error);
}

void Mp4StreamWriter::abandon() {}

std::uint64_t Mp4StreamWriter::bytesWritten() const {
    return m_media_bytes;
}

bool Mp4StreamWriter::write(const QByteArray&, QString*) {
    return false;
}

} // namespace trevano
