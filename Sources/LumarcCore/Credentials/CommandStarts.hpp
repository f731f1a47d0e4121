#pragma once

// Where a command may start inside a line of real output, besides the line's own start: behind what a shell,
// a terminal or a log puts before it, and after what runs another command. The credential judgement reads
// the line again from each of these places as a line of its own, so that its verdict does not change behind
//   - a shell trace's marks ("+ ", "++ "), a prompt ("$ ", "# ", "> ", "% ", "user@host:~$ ", "[me@box app]$
//   ",
//     "PS C:\> ", "C:\Users\me> "), a log's time stamp and level ("2026-03-14T09:21:07Z INFO ",
//     "[12:00:01] [WARN] ", "Mar 14 09:21:07 host sshd[81]: "), a diff's mark ("+", "-"), a list or quote
//     mark
//     ("- ", "* ", "> ", "1. "), in any order and repeated;
//   - an operator ("|", "||", "&&", ";", "$(", a back-quote), a shell given its command ("bash -c '…'",
//     "sh -c \"…\"", "cmd /c", "powershell -Command"), and the programs that run another one with their own
//     options and arguments ("sudo -u app", "env X=1", "NAME=value", "time", "nohup", "xargs -0", "nice -n
//     5", "timeout 30", "ssh -p 22 host", "docker exec -it NAME", "kubectl exec … --").
// Where it is not clear which word is the command, every candidate is given, so that each reading is judged;
// a reading only ever hides more.

#include <cstddef>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace lumarc::credentials {

// The offsets in `line` (one line, without its end) where a command may start, each after the first byte;
// ascending, without repeats.
std::vector<std::size_t> commandStarts(std::string_view line);

// The command starts of the lines of one text, each line read once however many of its values are judged.
// Valid only while that text stays as it is: a line is known by where it stands.
class LineCommandStarts {
 public:
  // The starts of `line`, a view into the text.
  const std::vector<std::size_t>& of(std::string_view line);

 private:
  std::map<std::pair<const char*, std::size_t>, std::vector<std::size_t>> lines_;
};

// Where the reading of the command at `starts[index]` (of commandStarts(line)) ends: at the next place when an
// operator that surely ends a command stands before it (";", "&&"), the line's end otherwise (a program that
// runs another one, a pipe, "$(", a value's rest belong to the command). A line of thousands of commands
// ("export A=1; export A=1; …") is then read once, not once per command.
std::size_t readingEnd(std::string_view line, const std::vector<std::size_t>& starts, std::size_t index);

// Whether the text from `starts[index]` to the next place is only what stands before a command (a trace's or
// a prompt's mark, a time stamp, a level, a list's mark): its reading is the next place's, behind that lead,
// and "$ $ $ … cmd" need not be read once per mark.
bool isLeadOnly(std::string_view line, const std::vector<std::size_t>& starts, std::size_t index);

// The end of what output puts before a line's own text, at its start: a unified diff's mark glued to it
// ("+", "-", " ") when `diff` says the text is a diff, a trace's or a quote's marks ("+ ", "> > "), a log's
// time stamp with its level and tag, each with the one blank after it; 0 when none stands there. A prompt's
// or a comment's "#" is never one: what follows a prompt is a command, and a "# " may begin a comment.
std::size_t outputMarkEnd(std::string_view line, bool diff);

// Whether the line starts with a prompt or a shell trace's mark: a new command, not the output of the one
// before it.
bool startsWithPrompt(std::string_view line);

}  // namespace lumarc::credentials
