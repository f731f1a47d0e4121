#pragma once

// Update archives made in the test: a ustar writer that writes whatever it is told (escaping names, links,
// devices included), and gzip compression.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumarc::testing {

struct TarItem {
  TarItem(std::string name, char type = '0', std::string content = {}, mode_t mode = 0644,
          std::string linkName = {})
      : name(std::move(name)),
        type(type),
        content(std::move(content)),
        mode(mode),
        linkName(std::move(linkName)) {}

  std::string name;
  // '0' file, '5' folder, '2' symbolic link, '1' hard link, '3' device, '6' FIFO; 'x' pax records for the
  // next entry (`content`, see paxRecord), 'L' a GNU long name for it
  char type = '0';
  std::string content;
  mode_t mode = 0644;
  std::string linkName;
};

// The items as one ustar archive, closed by two zero blocks.
std::string tarOf(const std::vector<TarItem>& items);
// One pax record: "<length> <key>=<value>\n", the length counting itself.
std::string paxRecord(const std::string& key, const std::string& value);
// `data` as one gzip member.
std::string gzip(std::string_view data);

}  // namespace lumarc::testing
