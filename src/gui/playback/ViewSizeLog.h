#pragma once

#include <QSize>

class QWidget;

namespace trevano {

// For the players' comparison: with TREVANO_VIEW_SIZES=FILE the size of the picture each
// shown view paints is kept in FILE, one "WIDTHxHEIGHT" a line, the largest first, and
// rewritten when one changes, so another player's windows can be made the same size.
// Without the variable nothing is done (one test of a flag per painted picture).
class ViewSizeLog {
public:
    static void noteShown(const QWidget& view, QSize picture);
};

} // namespace trevano
