/*
 * Keeps blur places steady from one detection run to the next. update pairs each run's boxes with
 * the places kept, by kind and by overlap. It pulls matched places towards their new boxes while
 * recording their motion and growth, ages the places not found and starts new ones. coverAfter
 * then widens a kept box by that motion and growth, and the static helpers are the geometry that
 * update uses.
 */
#include "export/BlurRegionTracker.h"

#include <algorithm>

namespace trevano {

QRectF BlurRegionTracker::Region::coverAfter(double runs) const {
    if (runs <= 0 || (motion_per_run.isNull() && growth_per_run.isNull()))
        return box;
    // Only growth widens the cover: a place that shrinks stays inside the box it had.
    const double grow_x = std::max(0.0, growth_per_run.width() * runs) / 2;
    const double grow_y = std::max(0.0, growth_per_run.height() * runs) / 2;
    return box.united(box.translated(motion_per_run * runs).adjusted(-grow_x, -grow_y, grow_x, grow_y));
}

QRectF BlurRegionTracker::between(const QRectF& a, const QRectF& b, double share) {
    const auto mix = [share](double from, double to) { return from + (to - from) * share; };
    return QRectF(QPointF(mix(a.left(), b.left()), mix(a.top(), b.top())),
                  QPointF(mix(a.right(), b.right()), mix(a.bottom(), b.bottom())));
}

QPointF BlurRegionTracker::motionPerRun(const QRectF& from, const QRectF& to, int runs) {
    // A runs value below 1 counts as 1, and the step is then held to one width and one height of
    // the new box.
    QPointF motion = (to.center() - from.center()) / std::max(1, runs);
    motion.setX(std::clamp(motion.x(), -to.width(), to.width()));
    motion.setY(std::clamp(motion.y(), -to.height(), to.height()));
    return motion;
}

double BlurRegionTracker::overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    if (common.isEmpty())
        return 0;
    // Two 10x10 boxes 5 pixels apart share 50 of 150, about 0.33, which is enough for
    // kMatchOverlap.
    const double shared = common.width() * common.height();
    const double total = a.width() * a.height() + b.width() * b.height() - shared;
    return total > 0 ? shared / total : 0;
}

void BlurRegionTracker::update(const std::vector<BlurBox>& found) {
    // The pairs that overlap most are matched first, each kept place and each box once.
    struct Pair {
        double overlap;
        std::size_t region;
        std::size_t box;
    };
    std::vector<Pair> pairs;
    for (std::size_t r = 0; r < m_regions.size(); ++r)
        for (std::size_t b = 0; b < found.size(); ++b) {
            if (found[b].kind != m_regions[r].kind)
                continue;
            const double shared = overlap(m_regions[r].box, QRectF(found[b].rect));
            if (shared >= kMatchOverlap)
                pairs.push_back({shared, r, b});
        }
    // stable_sort keeps equal overlaps in place-then-box order, so the earlier place wins a tie.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.overlap > b.overlap; });

    std::vector<bool> region_matched(m_regions.size(), false);
    std::vector<bool> box_matched(found.size(), false);
    for (const Pair& pair : pairs) {
        if (region_matched[pair.region] || box_matched[pair.box])
            continue;
        region_matched[pair.region] = box_matched[pair.box] = true;
        Region& region = m_regions[pair.region];
        const QRectF box(found[pair.box].rect);
        // Smoothed, so the blurred patch does not jitter, yet never short of the new box:
        // a place that moved is still covered.
        region.box = between(region.box, box, kNewBoxWeight).united(box);
        region.motion_per_run = motionPerRun(region.last_found, box, 1);
        // Likewise no more than half its size a run is growth.
        region.growth_per_run = QSizeF(
            std::clamp(box.width() - region.last_found.width(), -box.width() / 2, box.width() / 2),
            std::clamp(box.height() - region.last_found.height(), -box.height() / 2, box.height() / 2));
        // This is set only after growth has used the old box: a width going from 40 to 100 grows
        // by 60, which is held to 50.
        region.last_found = box;
        region.missed_runs = 0;
    }

    std::vector<Region> kept;
    for (std::size_t r = 0; r < m_regions.size(); ++r) {
        Region region = m_regions[r];
        // The count grows only for unmatched places, and a place is dropped on its third run in a
        // row without a match.
        if (!region_matched[r] && ++region.missed_runs > kKeptMissedRuns)
            continue;
        kept.push_back(region);
    }
    // Boxes left over start places numbered by the next id, with no motion or growth; empty boxes
    // start none.
    for (std::size_t b = 0; b < found.size(); ++b)
        if (!box_matched[b] && !found[b].rect.isEmpty())
            kept.push_back({++m_last_id, QRectF(found[b].rect), found[b].kind, 0, QRectF(found[b].rect),
                            QPointF(), QSizeF()});
    m_regions = std::move(kept);
}

} // namespace trevano
