#pragma once

#include "core/card/CardLayoutRegistry.h"
#include "core/card/CardRecordingList.h"
#include "core/card/CardTrip.h"

#include <QString>

namespace trevano {

// A card's folder read into its recordings with their trip numbers: the walk, the grouping of
// views, the side files and the trips, each recording's length read from its first view's
// movie header. Everything that lists a card by recordings and trips starts here, so the
// listing and the exports number a card's trips alike.
class CardTripScanner {
public:
    explicit CardTripScanner(const CardLayoutRegistry& registry = CardLayoutRegistry::standard());

    CardRecordingList scan(const QString& folder, const CardTripOptions& options) const;

private:
    const CardLayoutRegistry& m_registry;
};

} // namespace trevano
