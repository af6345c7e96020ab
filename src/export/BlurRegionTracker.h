#pragma once

#include "export/BlurBox.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace trevano {

// Carries the places found by the detection runs from run to run, so a blurred place does
// not flicker when one run misses it or its box jumps by a few pixels: a place found again
// (its box overlaps the one kept) moves towards the new box, a place missed is kept for a
// couple of runs, a new place starts at its box.
class BlurRegionTracker {
public:
    // Runs a place may be missed and still blurred (with detection every 4 frames at
    // 30 fps: about a third of a second).
    static constexpr int kKeptMissedRuns = 2;
    // How much of the boxes' union two boxes must share to be the same place.
    static constexpr double kMatchOverlap = 0.2;
    // The new box's weight when a place is found again.
    static constexpr double kNewBoxWeight = 0.6;

    struct Region {
        int id = 0; // the same place from run to run, numbered from 1 as places are first found
        QRectF box;
        BlurKind kind = BlurKind::Face;
        int missed_runs = 0;
        QRectF last_found;      // the detector's own box when last found
        QPointF motion_per_run; // how far that box moved from the run before
        QSizeF growth_per_run;  // how much it grew (a place coming closer) or shrank

        // What to cover some pictures (or a few runs) after the last run: the box kept
        // and where it is heading, as large as it is growing, so a place that moves or
        // comes closer is covered between the runs too.
        QRectF coverAfter(double runs) const;
    };

    // One detection run's places (all of them: those not among them count as missed).
    void update(const std::vector<BlurBox>& found);
    const std::vector<Region>& regions() const { return m_regions; }
    void clear() { m_regions.clear(); }

    // The box share of the way from a to b (0: a, 1: b), edge by edge.
    static QRectF between(const QRectF& a, const QRectF& b, double share);
    // How far a place moved a run, from its box found at one run to its box found runs
    // later: a detector's box jumps about a little, so no more than a box's size a run.
    static QPointF motionPerRun(const QRectF& from, const QRectF& to, int runs);
    // The share of the union of a and b that both cover (0 when either is empty).
    static double overlap(const QRectF& a, const QRectF& b);

private:
    std::vector<Region> m_regions;
    int m_last_id = 0;
};

} // namespace trevano
