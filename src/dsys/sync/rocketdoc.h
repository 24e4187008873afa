// The sync-tracker editor's document (.rocket XML): every track with its keys, the tracks grouped
// in the editor by the part of their name before the colon. No GL, no SDL.
#ifndef DSYS_SYNC_ROCKETDOC_H
#define DSYS_SYNC_ROCKETDOC_H

#include <cstdint>
#include <string>
#include <vector>

#include "dsys/sync/track.h"

namespace dsys {
namespace sync {

// The document for `tracks`, in their order, over rows 0 to `rows`.
std::string rocket_document(const std::vector<Track> &tracks, std::uint32_t rows);

}  // namespace sync
}  // namespace dsys

#endif
