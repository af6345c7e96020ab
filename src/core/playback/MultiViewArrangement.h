#pragma once

namespace trevano {

// How three or more views share the video area: the main view large with the others
// stacked in a column beside it, or all of them in equal cells.
enum class MultiViewArrangement { MainWithStrip, Grid };

} // namespace trevano
