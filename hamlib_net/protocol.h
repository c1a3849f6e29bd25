// rigctld's line protocol (see rigctld(1), "Default Protocol" and "Extended
// Response Protocol"): commands read off a line, answered from a snapshot of
// the radio, or turned into a set request for the host program. The answer
// texts match Debian's rigctld 4.5.4 byte for byte, quirks included (the
// line ends inside the "\chk_vfo" and "\get_powerstat" answers).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hamlib_net/command_table.h"
#include "hamlib_net/radio_snapshot.h"
#include "hamlib_net/rig_caps.h"
#include "hamlib_net/set_request.h"

namespace hamlib_net {

struct Command {
  const CommandInfo* info = nullptr;  // nullptr: no command of the protocol
  bool quit = false;                  // "q" or "Q"
  // 0 for the normal answer; the record separator of the extended answer
  // ('\n' after a leading '+', else the punctuation character given).
  char separator = 0;
  // Hamlib's VFO mode (which "\chk_vfo" announces): the VFO word a client
  // puts before the arguments ("F VFOB 21074000", "f VFOB"); "" without one.
  std::string vfo;
  std::vector<std::string> args;
  bool argsMissing = false;  // the line ended before all its arguments
};

// Reads the commands of one line (without its "\n") one after the other.
// As rigctld does, one-character commands may follow each other without a
// blank ("fmv"); their arguments are the words that follow on the line. A
// command rigctld does not know ends the line, its arguments being unknown;
// so does "#" (a comment).
class LineParser {
 public:
  explicit LineParser(std::string line) : line_(std::move(line)) {}
  std::optional<Command> Next();

 private:
  void SkipBlanks();
  std::string Word();
  std::string line_;
  std::size_t pos_ = 0;
};

// What the answers are made from besides the command itself.
struct AnswerContext {
  const RadioSnapshot& radio;
  const RigCaps& caps;
  std::string_view info;       // the answer to "_" (get_info)
  std::string_view dumpState;  // the answer to "\dump_state"
};

struct Reply {
  std::string text;
  bool endSession = false;  // "q": the connection is closed after the answer
};
// A set command that only the host can carry out; its answer is
// ResultAnswer(command, result) once it has.
struct HostRequest {
  SetRequest request;
};
using Outcome = std::variant<Reply, HostRequest>;

Outcome Execute(const Command& command, const AnswerContext& context);
// "RPRT" and the result's code, one line.
std::string RprtLine(RigError result);
// The answer that carries a result only: a set's, or a refused command's.
std::string ResultAnswer(const Command& command, RigError result);

}  // namespace hamlib_net
