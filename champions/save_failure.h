// What the player is told of a file that could not be written: the error of
// the failed file operation as one of the reasons the views show.
#pragma once

#include <cerrno>

#include "game/state.h"

namespace qo {

// The error of a save that would write over a file holding no table
// which is not the player's own to set aside; told as "not a table".
constexpr int NotATableError = EILSEQ;

inline SaveFailure SaveFailureOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return SaveFailure::NoPermission;
    case EISDIR:
    case ENXIO:
    case ELOOP:
      return SaveFailure::NotRegularFile;
    case NotATableError:
      return SaveFailure::NotATable;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return SaveFailure::DiskFull;
    default:
      return SaveFailure::WriteError;
  }
}

}  // namespace qo
