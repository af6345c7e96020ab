#pragma once

#include "engine/PlayerEngine.h"
#include "engine/PlayerRecords.h"

#include <atomic>
#include <cstdint>

namespace trevano {

enum class PlayerRole { Main, Second };

// What the controller knows of a player: 1 playing, 2 paused or halted, 3 stopped.
enum class PlayerState : std::int32_t { Playing = 1, PausedOrHalted = 2, Stopped = 3 };

// One player and the controller's record of it. The player's callbacks run on its own
// threads and write the atomics here; everything else is the UI thread's.
struct PlayerContext {
    PlayerContext(PlayerRole player_role, PlaybackClock& clock)
        : role(player_role)
        , engine(clock) {}

    const PlayerRole role;
    PlayerEngine engine;
    PlayerHandle handle = 0;
    std::atomic<PlayerState> state{PlayerState::Stopped};
    // Last status read by the status callback.
    std::atomic<std::uint32_t> status_code{0};
    std::atomic<std::uint32_t> position_ms{0};
    // Of the started file, read by the open callback.
    std::atomic<std::uint32_t> duration_ms{0};
    // High 16 bits 0xFFFF, low 16 bits the level; all bits set = full.
    std::uint32_t player_volume = AudioParameters::kFullVolume;
    StartParameters start_parameters;
    QString file_name;

    bool isPlayingCode() const { return status_code.load() == static_cast<std::uint32_t>(PlayerStatusCode::Playing); }
};

} // namespace trevano
