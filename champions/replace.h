// Inside the champions file's code: the durable replacement of the file.
// The new content goes to a new temporary file beside the target, which is
// synced, closed and renamed over it, and the folder synced; where that
// would lose the file's other names or its owner, or the folder refuses new
// files, the file is written in place. Saves of other games in the same
// folder take turns through the folder's lock.
#pragma once

#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "game/state.h"

namespace qo::champions_io {

// The folder part of `path` ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// The file `path` finally names: symbolic links followed where the system's
// rule for links in shared folders allows it, a relative target taken from
// its link's directory. The file need not exist. Returns 0, EACCES for a
// link that may not be followed, ELOOP for too many links, or the error
// that stopped it.
int ResolveLinks(const std::string& path, std::string* resolved);

// Removes the temporary files that saves of `target` left when they died;
// those a running save still writes stay. A file a swap of names gave back
// is no longer being written either, yet may hold records that another
// save stored and that the swapping save has not read yet (it may be slow,
// or dead): the table of every file removed is added to `tables`, for the
// caller to keep its records.
void RemoveAbandonedTemporaries(const std::string& target, const FileKeyTable& keys,
                                std::vector<ChampionTable>* tables);

// The folder's lock, held for the object's lifetime if it could be taken.
// A holder that makes no progress is waited for a moment at most (another
// user may hold it for ever); while the file `watched` keeps changing, other
// games are saving in turn and the wait goes on, up to a few seconds. Without
// the lock the save goes on, checking that it replaces only what it read.
class DirectoryLock {
 public:
  // With `wait` false the lock is tried once: a save that went on without
  // it in an earlier round does not wait again.
  DirectoryLock(const std::string& directory, const std::string& watched, bool wait = true);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  // Whether the lock was taken.
  bool held() const { return held_; }
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  FileHandle lock_ = NoFileHandle;
  bool held_ = false;
};

// The file as it is when the save begins.
struct CurrentFile {
  bool exists = false;
  FileInfo info;       // if it exists: what the descriptor it was read by says
  bool valid = false;  // it holds a table, `table`
  ChampionTable table{};
  std::string bytes;  // its content, if `whole` all of it
  bool whole = false;
};

struct Placement {
  bool placed = false;   // the new content is what the file holds
  bool durable = false;  // and it is on the disk
  int error = 0;         // if not placed: the error that stopped it
  // If placed by swapping names: the temporary name that now holds the
  // file the new one took the place of, for the caller to read and remove.
  std::string displaced;
};

// Renames the file `target` aside to a name no file has yet:
// target.damaged, else target.damaged.1 to target.damaged.9, and syncs the
// folder. EEXIST when all ten names are taken (the file stays), else 0 or
// the error; *keptAs is the name used.
int SetAside(const std::string& target, std::string* keptAs);

// Whether the file `path` is still what `current` describes: the same file,
// or still missing.
bool StillTheFileRead(const std::string& path, const CurrentFile& current);

// Puts `text` in place of the file `target` (links already followed):
// a temporary file renamed over it, or, where that would lose the file's
// other names or its owner or the folder refuses, written in place (with
// `current`'s bytes put back if that fails midway). A file of several names
// is written in place only when this process's user owns it; one this
// process may not write is left alone. The new file takes the place of
// the old one by a swap of names where the system has one (the file it
// replaced handed back in `displaced`: another save's, if one came between);
// a missing file's name only if it is still missing (else EAGAIN); where
// there is no swap, with `checkFirst` (a save without the folder's lock),
// EAGAIN and nothing replaced when the file is no longer the one `current`
// read. With `checkFirst`, EAGAIN as well when the new file was taken away
// as a leftover before it was placed.
Placement WriteTable(const std::string& target, const std::string& text, const CurrentFile& current,
                     bool checkFirst);

}  // namespace qo::champions_io
