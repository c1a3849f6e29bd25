// Protocol lines and their answers, byte for byte. The forms were taken from
// Debian's rigctld 4.5.4 (dummy rig, "rigctld -m 1"); the values are this
// server's, from a fixed snapshot of a TS-440S.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hamlib_net/client_session.h"
#include "hamlib_net/rig_caps.h"

namespace hamlib_net {
namespace {

RadioSnapshot Radio() {
  RadioSnapshot r;
  r.statusKnown = true;
  r.vfoA = {14'195'000, Mode::kUsb};
  r.vfoB = {7'050'000, Mode::kLsb};
  r.inUse = Vfo::kA;
  r.memoryChannel = 5;
  r.memory = r.memoryTx = {18'100'000, Mode::kCw};
  r.xit = true;
  r.offsetHz = -120;
  return r;
}

struct Exchange {
  std::string output;
  std::vector<std::string> requests;  // as Describe() writes them
};

// Runs `input` through a session; every set is answered with `result`.
Exchange Run(const std::string& input, const RadioSnapshot& radio = Radio(),
             RigError result = RigError::kOk) {
  ClientSession session;
  const AnswerContext context{radio, Ts440sCaps(), "Kenwood TS-440S via test", "<dump>\n"};
  session.Receive(input);
  Exchange e;
  while (std::optional<SetRequest> r = session.Run(context)) {
    e.requests.push_back(Describe(*r));
    session.Finish(result);
  }
  e.output = std::string(session.Output());
  return e;
}

struct Row {
  const char* line;
  const char* answer;
  std::vector<std::string> requests = {};
};

void ExpectRows(const std::vector<Row>& rows, const RadioSnapshot& radio = Radio(),
                RigError result = RigError::kOk) {
  for (const Row& row : rows) {
    const Exchange e = Run(row.line, radio, result);
    EXPECT_EQ(e.output, row.answer) << "line: " << row.line;
    EXPECT_EQ(e.requests, row.requests) << "line: " << row.line;
  }
}

TEST(ProtocolTable, QueriesInNormalAndExtendedForm) {
  ExpectRows({
      {"f\n", "14195000\n"},
      {"\\get_freq\n", "14195000\n"},
      {"+f\n", "get_freq:\nFrequency: 14195000\nRPRT 0\n"},
      {";f\n", "get_freq:;Frequency: 14195000;RPRT 0\n"},
      {"|\\get_freq\n", "get_freq:|Frequency: 14195000|RPRT 0\n"},
      {",f\n", "get_freq:,Frequency: 14195000,RPRT 0\n"},
      {"m\n", "USB\n2400\n"},
      {"+m\n", "get_mode:\nMode: USB\nPassband: 2400\nRPRT 0\n"},
      {"v\n", "VFOA\n"},
      {"+v\n", "get_vfo:\nVFO: VFOA\nRPRT 0\n"},
      {"t\n", "0\n"},
      {"+\\get_ptt\n", "get_ptt:\nPTT: 0\nRPRT 0\n"},
      {"s\n", "0\nVFOA\n"},
      {"+s\n", "get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n"},
      {"i\n", "14195000\n"},
      {"+i\n", "get_split_freq:\nTX Frequency: 14195000\nRPRT 0\n"},
      {"x\n", "USB\n2400\n"},
      {";x\n", "get_split_mode:;TX Mode: USB;TX Passband: 2400;RPRT 0\n"},
      {"j\n", "0\n"},
      {"z\n", "-120\n"},
      {"+z\n", "get_xit:\nXIT: -120\nRPRT 0\n"},
      {"e\n", "5\n"},
      {"+e\n", "get_mem:\nMemory#: 5\nRPRT 0\n"},
      {"_\n", "Kenwood TS-440S via test\n"},
      {"+_\n", "get_info:\nInfo: Kenwood TS-440S via test\nRPRT 0\n"},
      {"\\dump_state\n", "<dump>\n"},
      {"+\\dump_state\n", "dump_state:;<dump>\nRPRT 0\n"},
  });
}

// Hamlib's VFO mode: a VFO word before the arguments names the VFO a
// frequency or mode is for (VFO A in use here); for the other commands the
// transceiver has one of each, and the word changes nothing. Without the
// word a command is for the VFO in use, as from clients that never send one.
TEST(ProtocolTable, VfoWordsNameTheVfo) {
  ExpectRows({
      {"f VFOB\n", "7050000\n"},
      {"f currVFO\n", "14195000\n"},
      {"f MEM\n", "18100000\n"},
      {"+f VFOB\n", "get_freq: VFOB\nFrequency: 7050000\nRPRT 0\n"},
      {"m VFOB\n", "LSB\n2400\n"},
      {"f VFOC\n", "RPRT -16\n"},
      {"F VFOB 21074000.000000\n", "RPRT 0\n", {"F VFOB 21074000"}},
      {"F VFOA 14074000\n", "RPRT 0\n", {"F 14074000"}},
      {"F currVFO 14074000\n", "RPRT 0\n", {"F 14074000"}},
      {"F MEM 14074000\n", "RPRT -16\n"},
      {"M VFOB USB -1\n", "RPRT 0\n", {"M VFOB USB"}},
      {"M VFOA CW 0\n", "RPRT 0\n", {"M CW"}},
      {"S VFOA 1 VFOB\n", "RPRT 0\n", {"S 1 VFOB"}},
      {"T VFOA 1\n", "RPRT 0\n", {"T 1"}},
      {"X VFOA USB -1\n", "RPRT 0\n", {"X USB"}},
      {"J VFOA 300\n", "RPRT 0\n", {"J 300"}},
      {"t VFOA\ns VFOA\nj VFOA\n", "0\n0\nVFOA\n0\n"},
      // The word is taken only where it stands for a VFO.
      {"fv\n", "14195000\nVFOA\n"},
      {"f v\n", "14195000\nVFOA\n"},
      {"V VFOB\n", "RPRT 0\n", {"V VFOB"}},
  });
}

TEST(ProtocolTable, RigctldsOwnFormsOfFourCommands) {
  ExpectRows({
      {"\\chk_vfo\n", "1\n"},
      {"+\\chk_vfo\n", "ChkVFO: 1\n"},
      {";\\chk_vfo\n", "ChkVFO: 1\n\n"},
      {"\\get_powerstat\n", "1\n"},
      {"+\\get_powerstat\n", "get_powerstat:\nPower Status: 1\nRPRT 0\n"},
      {"|\\get_powerstat\n", "get_powerstat:|Power Status: 1\nRPRT 0\n"},
      {"\\get_lock_mode\n", "0\nRPRT 0\n"},
      {"+\\get_lock_mode\n", "get_lock_mode:\nLocked: 0\nRPRT 0\n"},
      {"q\n", "RPRT 0\n"},
      {"+Q\n", "RPRT 0\n"},
  });
}

TEST(ProtocolTable, TheSnapshotDecidesSplitMemoryAndOffsets) {
  RadioSnapshot r = Radio();
  r.inUse = Vfo::kB;
  r.split = true;
  r.txVfo = Vfo::kA;
  r.rit = true;
  r.xit = false;
  r.offsetHz = 1270;
  r.transmitting = true;
  ExpectRows({{"fmvt\n", "7050000\nLSB\n2400\nVFOB\n1\n"},
              {"s\n", "1\nVFOA\n"},
              {"ix\n", "14195000\nUSB\n2400\n"},
              {"jz\n", "1270\n0\n"}},
             r);
  r.inUse = Vfo::kMemory;
  r.split = false;
  r.memoryTx = {18'150'000, Mode::kCw};  // a channel with a transmit half of its own
  ExpectRows({{"f m v\n", "18100000\nCW\n2400\nMEM\n"}, {"s i\n", "0\nMEM\n18150000\n"}}, r);
  r.memory.mode = Mode::kNone;  // an empty channel
  ExpectRows({{"m\n", "\n0\n"}}, r);
}

TEST(ProtocolTable, SetCommandsBecomeRequests) {
  ExpectRows({
      {"F 14074000\n", "RPRT 0\n", {"F 14074000"}},
      {"+F 14074000\n", "set_freq: 14074000\nRPRT 0\n", {"F 14074000"}},
      {";F 14074000\n", "set_freq: 14074000;RPRT 0\n", {"F 14074000"}},
      {"\\set_freq 7.1e6\n", "RPRT 0\n", {"F 7100000"}},
      {"F 14074000.000000\n", "RPRT 0\n", {"F 14074000"}},
      {"M LSB 0\n", "RPRT 0\n", {"M LSB"}},
      {"+M CW -1\n", "set_mode: CW -1\nRPRT 0\n", {"M CW"}},
      {"M RTTY 2400\n", "RPRT 0\n", {"M RTTY"}},
      {"V VFOB\n", "RPRT 0\n", {"V VFOB"}},
      {"+V MEM\n", "set_vfo: MEM\nRPRT 0\n", {"V MEM"}},
      {"V currVFO\n", "RPRT 0\n"},
      {"T 1\n", "RPRT 0\n", {"T 1"}},
      {"T 3\n", "RPRT 0\n", {"T 1"}},
      {"+T 0\n", "set_ptt: 0\nRPRT 0\n", {"T 0"}},
      {"S 1 VFOB\n", "RPRT 0\n", {"S 1 VFOB"}},
      {"+S 0 VFOA\n", "set_split_vfo: 0 VFOA\nRPRT 0\n", {"S 0 VFOA"}},
      {"S 0 currVFO\n", "RPRT 0\n", {"S 0 VFOA"}},
      {"I 7050000\n", "RPRT 0\n", {"I 7050000"}},
      {"X LSB 0\n", "RPRT 0\n", {"X LSB"}},
      {"J 100\n", "RPRT 0\n", {"J 100"}},
      {"Z -1270\n", "RPRT 0\n", {"Z -1270"}},
  });
}

TEST(ProtocolTable, TheHostsRefusalReachesTheClient) {
  ExpectRows({{"F 14074000\n", "RPRT -9\n", {"F 14074000"}},
              {"+V VFOB\n", "set_vfo: VFOB\nRPRT -9\n", {"V VFOB"}}},
             Radio(), RigError::kRejected);
}

TEST(ProtocolTable, BadArgumentsAreInvalidParameters) {
  ExpectRows({
      {"F abc\n", "RPRT -1\n"},
      {"+F abc\n", "set_freq: abc\nRPRT -1\n"},
      {"F\n", "RPRT -1\n"},
      {"F 50000\n", "RPRT -1\n"},     // below the receiver's 100 kHz
      {"F 30000001\n", "RPRT -1\n"},  // above its 30 MHz
      {"F -14074000\n", "RPRT -1\n"},
      {"F nan\n", "RPRT -1\n"},
      {"F 14074000x\n", "RPRT -1\n"},
      {"M FOO 0\n", "RPRT -1\n"},
      {"M PKTUSB 0\n", "RPRT -1\n"},  // a data mode neither transceiver has
      {"M USB x\n", "RPRT -1\n"},
      {"M USB -2\n", "RPRT -1\n"},
      {"M USB\n", "RPRT -1\n"},
      {"V VFOC\n", "RPRT -1\n"},
      {"+V foo\n", "set_vfo: foo\nRPRT -1\n"},
      {"T 4\n", "RPRT -1\n"},
      {"+T x\n", "set_ptt: x\nRPRT -1\n"},
      {"S 2 VFOA\n", "RPRT -1\n"},
      {"S 1 VFOX\n", "RPRT -1\n"},
      {"S 1 currVFO\n", "RPRT -1\n"},
      {"J 1280\n", "RPRT -1\n"},  // the TS-440S offset ends at 1.27 kHz
      {"Z 1.5\n", "RPRT -1\n"},
  });
}

TEST(ProtocolTable, OtherCommandsAreNotAvailable) {
  ExpectRows({
      {"l STRENGTH\n", "RPRT -11\n"},
      {"+l STRENGTH\n", "get_level: STRENGTH\nRPRT -11\n"},
      {";L RFPOWER 0.5\n", "set_level: RFPOWER 0.5;RPRT -11\n"},
      {"+n\n", "get_ts:\nRPRT -11\n"},
      {"\\set_powerstat 0\n", "RPRT -11\n"},
      {"\\halt\n", "RPRT -11\n"},
      {"+b CQ CQ\n", "send_morse:  CQ CQ\nRPRT -11\n"},
      {"w FA;\n", "RPRT -11\n"},
      // Not commands at all: one answer, and the rest of the line is dropped.
      {"\\foo bar\n", "RPRT -11\n"},
      {"9\n", "RPRT -11\n"},
      {std::string("\x01\xff\x80 f f\n").c_str(), "RPRT -11\n"},
  });
}

TEST(ProtocolTable, LinesHoldSeveralCommandsBlanksAndComments) {
  ExpectRows({
      {"fmv\n", "14195000\nUSB\n2400\nVFOA\n"},
      {"f m\n", "14195000\nUSB\n2400\n"},
      {"F 7000000 f\n", "RPRT 0\n14195000\n", {"F 7000000"}},
      {"+f;m\n", "get_freq:\nFrequency: 14195000\nRPRT 0\nget_mode:;Mode: USB;Passband: 2400;RPRT 0\n"},
      {"  f\t\r\n", "14195000\n"},
      {"f # the dial\n", "14195000\n"},
      {"# f\n", ""},
      {"\n", ""},
      {"+\n", ""},
      {"f q f\n", "14195000\nRPRT 0\n"},
  });
}

TEST(ProtocolTable, BeforeTheFirstStatusQueriesTimeOut) {
  RadioSnapshot r = Radio();
  r.statusKnown = false;
  ExpectRows({
      {"f\n", "RPRT -5\n"},
      {"+m\n", "get_mode:\nRPRT -5\n"},
      {"\\get_powerstat\n", "RPRT -5\n"},
      {"F 14074000\n", "RPRT -5\n"},
      {"V VFOB\n", "RPRT -5\n"},
      // What a client needs to open, and unkeying, work all the same.
      {"\\chk_vfo\n", "1\n"},
      {"\\dump_state\n", "<dump>\n"},
      {"_\n", "Kenwood TS-440S via test\n"},
      {"T 0\n", "RPRT 0\n", {"T 0"}},
  },
             r);
}

}  // namespace
}  // namespace hamlib_net
