// qo-champions FILE: reads a champions file as the game reads "Qo.ini" and
// prints its table, one line per place: level rank time name. Exits with 1
// when the file is missing or holds no table.
#include <cstdio>
#include <string>

#include "champions/champions_file.h"
#include "game/state.h"
#include "shell/message_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qo-champions FILE\n");
    return 2;
  }
  qo::ChampionTable table{};
  if (!qo::ReadChampionsFile(argv[1], qo::fileKeyTable, &table)) {
    std::fprintf(stderr, "qo-champions: %s holds no champions table\n",
                 qo::QuotedValue(argv[1]).c_str());
    return 1;
  }
  for (int level = 0; level < qo::LevelCount; ++level) {
    for (int rank = 0; rank < qo::RanksPerLevel; ++rank) {
      const qo::ChampionEntry& entry =
          table[static_cast<std::size_t>(level)][static_cast<std::size_t>(rank)];
      std::string name;
      for (int i = 0; i < qo::NameLength && entry.name(i) != 0; ++i) {
        name.push_back(static_cast<char>(entry.name(i)));
      }
      std::printf("%d %d %d %s\n", level, rank, qo::EntryTime(entry), name.c_str());
    }
  }
  return 0;
}
