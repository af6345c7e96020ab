#pragma once

#include "export/ClipRequest.h"
#include "export/Mp4StreamWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace trevano {

// A view's sound over a clip's range, its compressed packets copied as they are (no
// decoding, no loss; the sound is as the camera recorded it). The packets are cut to the
// range: the one under the start mark is kept with one before it, whose decoding primes
// the decoder, and both lie before the clip's 0 (negative decode times), so the file's
// edit list hides what comes before the mark and the sound starts with the picture to
// the sample. At the end the packet is kept when most of it lies in the range: the sound
// ends within half a packet (about 23 ms at 22 kHz) of the clip's end.
//
// Every part's packets land at their place on the timeline; a part without sound leaves
// a pause, and a part whose sound is stored otherwise than the first one's (another
// codec or rate) is left out and named in problems.
class ClipSoundTrack {
public:
    // Empty (no packets) when the view has no sound in the range; false only when a part
    // cannot be read at all (gone, not a regular file), with *error naming it.
    bool read(const ClipView& view, std::uint32_t from_ms, std::uint32_t to_ms, QString* error);

    bool empty() const { return m_samples.empty(); }
    const QByteArray& sampleEntry() const { return m_sample_entry; }
    std::uint32_t timescale() const { return m_timescale; }
    const std::vector<Mp4StreamSample>& samples() const { return m_samples; }
    // A sample's start from the clip's start, in microseconds (negative before the mark).
    std::int64_t startUs(std::size_t sample) const;
    const QStringList& problems() const { return m_problems; }

private:
    QByteArray m_sample_entry;
    std::uint32_t m_timescale = 0;
    std::vector<Mp4StreamSample> m_samples;
    QStringList m_problems;
};

} // namespace trevano
