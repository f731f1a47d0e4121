#pragma once

// What stands before a line in real output, or around it: a shell trace, prompts, a log's time stamp and
// level, a unified diff's marks, list and quote marks, and the programs and operators after which a command
// starts. A line's verdict must not change behind any of them.

#include <string>
#include <string_view>
#include <vector>

namespace lumarc::testplaces {

struct Place {
  std::string_view name;
  std::string_view before;
  std::string_view after = {};

  std::string around(std::string_view line) const {
    return std::string(before) + std::string(line) + std::string(after);
  }
};

inline const std::vector<Place>& commandPlaces() {
  static const std::vector<Place> places = {
      {"a trace", "+ "},
      {"a nested trace", "++ "},
      {"a prompt", "$ "},
      {"a root prompt", "# "},
      {"a prompt with user and host", "dev@build-7:~$ "},
      {"PowerShell's prompt", "PS C:\\> "},
      {"cmd's prompt", "C:\\> "},
      {"a log's time stamp and level", "2026-03-14T09:21:07.512Z INFO "},
      {"a diff's added line", "+"},
      {"a diff's removed line", "-"},
      {"a diff's context line", " "},
      {"a list item", "- "},
      {"a quote", "> "},
      {"a bullet", "* "},
      {"sudo", "sudo "},
      {"ssh", "ssh deploy@web-3 "},
      {"bash -c", "bash -c '", "'"},
      {"after &&", "cd /srv/app && "},
      {"after a pipe", "cat batch.txt | "},
      {"kubectl exec", "kubectl exec -it api-5f7c9 -- "},
      {"docker exec", "docker exec worker "},
      {"env", "env LANG=C "},
      {"time", "time "},
      {"nohup", "nohup "},
      {"xargs", "xargs "},
  };
  return places;
}

}  // namespace lumarc::testplaces
