#include "hamlib_net/command_table.h"

#include <array>

namespace hamlib_net {

namespace {

using enum Action;

// Names and argument counts as "rigctl -m 1" lists them for Hamlib 4.5.4.
constexpr std::array kCommands = std::to_array<CommandInfo>({
    {'F', "set_freq", 1, kSetFreq},
    {'f', "get_freq", 0, kGetFreq},
    {'M', "set_mode", 2, kSetMode},
    {'m', "get_mode", 0, kGetMode},
    {'I', "set_split_freq", 1, kSetSplitFreq},
    {'i', "get_split_freq", 0, kGetSplitFreq},
    {'X', "set_split_mode", 2, kSetSplitMode},
    {'x', "get_split_mode", 0, kGetSplitMode},
    {'K', "set_split_freq_mode", 3, kUnsupported},
    {'k', "get_split_freq_mode", 0, kUnsupported},
    {'S', "set_split_vfo", 2, kSetSplitVfo},
    {'s', "get_split_vfo", 0, kGetSplitVfo},
    {'N', "set_ts", 1, kUnsupported},
    {'n', "get_ts", 0, kUnsupported},
    {'L', "set_level", 2, kUnsupported},
    {'l', "get_level", 1, kUnsupported},
    {'U', "set_func", 2, kUnsupported},
    {'u', "get_func", 1, kUnsupported},
    {'P', "set_parm", 2, kUnsupported},
    {'p', "get_parm", 1, kUnsupported},
    {'G', "vfo_op", 1, kUnsupported},
    {'g', "scan", 2, kUnsupported},
    {'A', "set_trn", 1, kUnsupported},
    {'a', "get_trn", 0, kUnsupported},
    {'R', "set_rptr_shift", 1, kUnsupported},
    {'r', "get_rptr_shift", 0, kUnsupported},
    {'O', "set_rptr_offs", 1, kUnsupported},
    {'o', "get_rptr_offs", 0, kUnsupported},
    {'C', "set_ctcss_tone", 1, kUnsupported},
    {'c', "get_ctcss_tone", 0, kUnsupported},
    {'D', "set_dcs_code", 1, kUnsupported},
    {'d', "get_dcs_code", 0, kUnsupported},
    {'\0', "set_ctcss_sql", 1, kUnsupported},
    {'\0', "get_ctcss_sql", 0, kUnsupported},
    {'\0', "set_dcs_sql", 1, kUnsupported},
    {'\0', "get_dcs_sql", 0, kUnsupported},
    {'V', "set_vfo", 1, kSetVfo},
    {'v', "get_vfo", 0, kGetVfo},
    {'T', "set_ptt", 1, kSetPtt},
    {'t', "get_ptt", 0, kGetPtt},
    {'E', "set_mem", 1, kUnsupported},
    {'e', "get_mem", 0, kGetMem},
    {'H', "set_channel", 1, kUnsupported},
    {'h', "get_channel", 2, kUnsupported},
    {'B', "set_bank", 1, kUnsupported},
    {'_', "get_info", 0, kGetInfo},
    {'J', "set_rit", 1, kSetRit},
    {'j', "get_rit", 0, kGetRit},
    {'Z', "set_xit", 1, kSetXit},
    {'z', "get_xit", 0, kGetXit},
    {'Y', "set_ant", 2, kUnsupported},
    {'y', "get_ant", 1, kUnsupported},
    {'\0', "set_powerstat", 1, kUnsupported},
    {'\0', "get_powerstat", 0, kGetPowerstat},
    {'\0', "send_dtmf", 1, kUnsupported},
    {'\0', "recv_dtmf", 0, kUnsupported},
    {'*', "reset", 1, kUnsupported},
    {'w', "send_cmd", kRestOfLine, kUnsupported},
    {'W', "send_cmd_rx", 2, kUnsupported},
    {'b', "send_morse", kRestOfLine, kUnsupported},
    {'\0', "stop_morse", 0, kUnsupported},
    {'\0', "wait_morse", 0, kUnsupported},
    {'\0', "send_voice_mem", 1, kUnsupported},
    {'\0', "get_dcd", 0, kUnsupported},
    {'\0', "set_twiddle", 1, kUnsupported},
    {'\0', "get_twiddle", 0, kUnsupported},
    {'\0', "uplink", 1, kUnsupported},
    {'\0', "set_cache", 1, kUnsupported},
    {'\0', "get_cache", 0, kUnsupported},
    {'2', "power2mW", 3, kUnsupported},
    {'4', "mW2power", 3, kUnsupported},
    {'1', "dump_caps", 0, kUnsupported},
    {'3', "dump_conf", 0, kUnsupported},
    {'\0', "dump_state", 0, kDumpState},
    {'\0', "chk_vfo", 0, kChkVfo},
    {'\0', "set_vfo_opt", 1, kUnsupported},
    {'\0', "get_vfo_info", 1, kUnsupported},
    {'\0', "get_rig_info", 0, kUnsupported},
    {'\0', "get_vfo_list", 0, kUnsupported},
    {'\0', "get_modes", 0, kUnsupported},
    {'\0', "get_clock", 0, kUnsupported},
    {'\0', "set_clock", 1, kUnsupported},
    {'\0', "halt", 0, kUnsupported},
    {'\0', "pause", 1, kUnsupported},
    {'\0', "password", 1, kUnsupported},
    {'\0', "get_mode_bandwidths", 1, kUnsupported},
    {'\0', "set_separator", 1, kUnsupported},
    {'\0', "get_separator", 0, kUnsupported},
    {'\0', "set_lock_mode", 1, kUnsupported},
    {'\0', "get_lock_mode", 0, kGetLockMode},
    {'\0', "send_raw", 2, kUnsupported},
});

}  // namespace

const CommandInfo* FindShortCommand(char name) {
  if (name == '\0') return nullptr;
  for (const CommandInfo& c : kCommands) {
    if (c.shortName == name) return &c;
  }
  return nullptr;
}

const CommandInfo* FindLongCommand(std::string_view name) {
  for (const CommandInfo& c : kCommands) {
    if (c.longName == name) return &c;
  }
  return nullptr;
}

}  // namespace hamlib_net
