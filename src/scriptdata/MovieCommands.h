// The command words of the "show" kind (17): every object of the kind is a
// name for the engine's one video player. A video name is taken as the
// script evaluated it, without search paths: the player looks in "movie/".
#pragma once

#include <cstdint>

namespace zel {

class TObjectCommandRegistry;
class TZelDirectShowPlayer;

inline constexpr uint8_t kKindMovie = 17;

// Registers the "show" handler; with no player every word is accepted, the
// questions answer 0 and "l" reports that the file could not be loaded.
void RegisterMovieCommands(TObjectCommandRegistry& registry, TZelDirectShowPlayer* player);

}  // namespace zel
