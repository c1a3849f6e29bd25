// The commands of rigctld's line protocol (Hamlib 4.5): the one-character
// name, the long name written after "\", how many arguments follow, and
// which of them this server carries out. Every other command of the list is
// answered "RPRT -11" (not available), as rigctld answers a command the
// transceiver's backend lacks.
#pragma once

#include <string_view>

namespace hamlib_net {

enum class Action {
  kUnsupported,
  kSetFreq, kGetFreq,
  kSetMode, kGetMode,
  kSetVfo, kGetVfo,
  kSetPtt, kGetPtt,
  kSetSplitVfo, kGetSplitVfo,
  kSetSplitFreq, kGetSplitFreq,
  kSetSplitMode, kGetSplitMode,
  kSetRit, kGetRit,
  kSetXit, kGetXit,
  kGetMem,
  kGetPowerstat,
  kGetInfo,
  kDumpState,
  kChkVfo,
  kGetLockMode,
};

// Arguments that take the rest of the line (send_morse, send_cmd).
inline constexpr int kRestOfLine = -1;

struct CommandInfo {
  char shortName;            // '\0' when the command has only its long name
  std::string_view longName;
  int arguments;             // words that follow, or kRestOfLine
  Action action;
};

const CommandInfo* FindShortCommand(char name);
const CommandInfo* FindLongCommand(std::string_view name);

}  // namespace hamlib_net
