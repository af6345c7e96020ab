#pragma once

namespace trevano {

// How many threads each view's video decoder runs. The decoders of the views playing
// together share the machine's cores: a view alone gets them all, so large pictures and
// the catching up after a seek use every core; two views on two cores get one each.
// Frame threads are not free: FFmpeg hands every picture from thread to thread, and a
// 1080p H.264 view decoded with two threads took about a fifth more processor time than
// with one. With more threads than cores they only take turns, and after a seek, when
// every view decodes at once, the extra threads made the views no quicker to show.
class DecoderThreadCount {
public:
    static constexpr int kMostThreads = 16;

    // views: how many views of the recording play at once; cores: the machine's
    // (both taken as one when not known).
    static int forViews(int views, int cores);
};

} // namespace trevano
