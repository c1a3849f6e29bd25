#include "common/rfc2217.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace common::rfc2217 {
namespace {

// "ff fb 2c" -> the three bytes; 'text' in quotes stands for its characters.
std::string Bytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      out += text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  return out;
}

LineSettings Ts940Line() {
  LineSettings s;
  s.stopBits = 2;
  return s;
}

TEST(Rfc2217Test, EncodesDataAndCommands) {
  struct Case {
    const char* what;
    std::string got, want;
  } cases[] = {
      {"plain data passes", EncodeData("FA00014200000;\r"), "FA00014200000;\r"},
      {"0xFF doubled", EncodeData(Bytes("'a' ff 'b'")), Bytes("'a' ff ff 'b'")},
      {"two 0xFF", EncodeData(Bytes("ff ff")), Bytes("ff ff ff ff")},
      {"offer on connecting", Session(LineSettings{}).Start(), Bytes("ff fb 2c ff fb 00 ff fd 00")},
      {"0xFF in a value doubled", Subnegotiation(kSetBaudRate, Bytes("00 00 00 ff")),
       Bytes("ff fa 2c 01 00 00 00 ff ff ff f0")},
      {"signature request", Subnegotiation(kSignature, ""), Bytes("ff fa 2c 00 ff f0")},
      {"ts940ctl's line", ConfigureCommands(Ts940Line()),
       Bytes("ff fa 2c 01 00 00 12 c0 ff f0"    // 4800 baud
             " ff fa 2c 02 08 ff f0"            // 8 data bits
             " ff fa 2c 03 01 ff f0"            // no parity
             " ff fa 2c 04 02 ff f0"            // 2 stop bits
             " ff fa 2c 05 01 ff f0"            // no flow control, outbound
             " ff fa 2c 05 0e ff f0"            // no flow control, inbound
             " ff fa 2c 05 08 ff f0"            // DTR on
             " ff fa 2c 05 0b ff f0"            // RTS on
             " ff fa 2c 0a 1e ff f0"            // line state: break, framing, parity, overrun
             " ff fa 2c 0b 33 ff f0")},         // modem state: DSR, CTS and their changes
      {"vantrel's one stop bit", ConfigureCommands(LineSettings{}).substr(24, 7),
       Bytes("ff fa 2c 04 01 ff f0")},
      {"CTS flow control outbound", ConfigureCommands(LineSettings{4800, 8, kParityNone, 2, true}).substr(31, 14),
       Bytes("ff fa 2c 05 03 ff f0 ff fa 2c 05 0e ff f0")},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.got), Hex(c.want)) << c.what;
}

// What a session made of one server input: the serial data, what it sends
// back, and what it learned.
struct Outcome {
  std::string data, output;
  Session::ComPort comPort;
  std::optional<std::uint8_t> modem;
  bool lineError, suspended;
  ServerAnswers answers;
};

Outcome Feed(std::string_view input, bool oneByteAtATime) {
  Session s(Ts940Line());
  s.Start();
  Outcome o;
  if (oneByteAtATime) {
    for (char c : input) s.Receive(std::string_view(&c, 1), o.data);
  } else {
    s.Receive(input, o.data);
  }
  o.output = s.TakeOutput();
  o.comPort = s.comPort();
  o.modem = s.modemState();
  o.lineError = s.TakeLineError();
  o.suspended = s.OutputSuspended();
  o.answers = s.answers();
  EXPECT_FALSE(s.TakeLineError()) << "a line error is taken once";
  return o;
}

TEST(Rfc2217Test, DecodesWhatTheServerSends) {
  using CP = Session::ComPort;
  const std::string configure = ConfigureCommands(Ts940Line());
  struct Case {
    const char* what;
    std::string input;
    std::string data;
    std::string output;
    CP comPort = CP::kPending;
    std::optional<std::uint8_t> modem = std::nullopt;
    bool lineError = false;
  } cases[] = {
      {"plain data", "IF00014195000;", "IF00014195000;", ""},
      {"doubled 0xFF is one data byte", Bytes("'x' ff ff 'y'"), Bytes("'x' ff 'y'"), ""},
      {"NOP, data mark and go-ahead carry nothing", Bytes("'a' ff f1 ff f2 'b' ff f9"), "ab", ""},
      // ser2net 4.3's greeting; the line settings go out once it has said DO.
      {"ser2net's offers", Bytes("ff fb 03 ff fd 03 ff fb 01 ff fe 01 ff fd 00 ff fb 00 ff fd 2c"), "",
       Bytes("ff fd 03 ff fb 03 ff fe 01") + configure, CP::kAccepted},
      {"refusal of COM-PORT-OPTION", Bytes("ff fe 2c"), "", "", CP::kRefused},
      {"other options refused", Bytes("ff fd 01 ff fb 18 ff fd 1f ff fb 2c"), "",
       Bytes("ff fc 01 ff fe 18 ff fc 1f ff fe 2c")},
      {"a refusal of what is off is not answered", Bytes("ff fc 01 ff fe 05"), "", ""},
      {"an agreed option turned off is acknowledged", Bytes("ff fb 03 ff fc 03"), "",
       Bytes("ff fd 03 ff fe 03")},
      {"DO repeated: settings sent once", Bytes("ff fd 2c ff fd 2c"), "", configure, CP::kAccepted},
      {"modem state", Bytes("ff fa 2c 6b 30 ff f0"), "", "", CP::kPending, 0x30},
      {"modem state 0xFF doubled", Bytes("ff fa 2c 6b ff ff ff f0"), "", "", CP::kPending, 0xff},
      {"framing error", Bytes("ff fa 2c 6a 08 ff f0"), "", "", CP::kPending, std::nullopt, true},
      {"break", Bytes("ff fa 2c 6a 10 ff f0"), "", "", CP::kPending, std::nullopt, true},
      {"overrun among data", Bytes("'L' ff fa 2c 6a 03 ff f0 'K'"), "LK", "", CP::kPending, std::nullopt, true},
      {"data ready, shift registers empty: no error", Bytes("ff fa 2c 6a 61 ff f0"), "", ""},
      {"a subnegotiation cut by a command is dropped", Bytes("ff fa 2c 6b 30 ff fd 03 'z'"), "z",
       Bytes("ff fb 03")},
      {"another option's subnegotiation is ignored", Bytes("ff fa 18 01 ff f0 'q'"), "q", ""},
      {"a client command from the server is ignored", Bytes("ff fa 2c 07 ff f0"), "", ""},
      {"an overlong subnegotiation is ignored", Bytes("ff fa 2c 6b") + std::string(300, 'x') + Bytes("ff f0 'k'"),
       "k", ""},
      {"stray SE", Bytes("ff f0 'k'"), "k", ""},
  };
  for (const auto& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (split ? ", one byte at a time" : ", whole"));
      Outcome o = Feed(c.input, split);
      EXPECT_EQ(Hex(o.data), Hex(c.data));
      EXPECT_EQ(Hex(o.output), Hex(c.output));
      EXPECT_EQ(o.comPort, c.comPort);
      EXPECT_EQ(o.modem, c.modem);
      EXPECT_EQ(o.lineError, c.lineError);
    }
  }
}

TEST(Rfc2217Test, RecordsTheServersAnswers) {
  // ser2net 4.3's answers to ts940ctl's settings on a pseudo-terminal: it
  // acknowledges speed, character and flow control, does not answer DTR and
  // RTS, and answers each mask with a notification of the current state.
  const std::string input =
      Bytes("ff fa 2c 65 00 00 12 c0 ff f0 ff fa 2c 66 08 ff f0 ff fa 2c 67 01 ff f0"
            " ff fa 2c 68 02 ff f0 ff fa 2c 69 01 ff f0 ff fa 2c 69 0e ff f0"
            " ff fa 2c 6a 00 ff f0 ff fa 2c 6b 00 ff f0 ff fa 2c 64 'ser2net' ff f0");
  for (bool split : {false, true}) {
    Outcome o = Feed(input, split);
    ASSERT_TRUE(o.answers.baud && o.answers.dataSize && o.answers.parity && o.answers.stopSize);
    EXPECT_EQ(*o.answers.baud, 4800u);
    EXPECT_EQ(*o.answers.dataSize, 8);
    EXPECT_EQ(*o.answers.parity, kParityNone);
    EXPECT_EQ(*o.answers.stopSize, 2);
    EXPECT_EQ(o.answers.control, (std::vector<std::uint8_t>{kControlNoFlowOutbound, kControlNoFlowInbound}));
    EXPECT_EQ(o.answers.signature, "ser2net");
    EXPECT_EQ(o.modem, 0);
    EXPECT_FALSE(o.lineError);
  }
  // A baud rate with a 0xFF byte, and the mask acknowledgements of the RFC.
  Outcome o = Feed(Bytes("ff fa 2c 65 00 00 ff ff ff ff ff f0 ff fa 2c 6e 1e ff f0 ff fa 2c 6f 33 ff f0"), false);
  EXPECT_EQ(o.answers.baud, 65535u);
  EXPECT_EQ(o.answers.lineStateMask, 0x1e);
  EXPECT_EQ(o.answers.modemStateMask, 0x33);
}

TEST(Rfc2217Test, FlowControlSuspendHoldsOutputUntilResume) {
  Session s(LineSettings{});
  std::string data;
  s.Receive(Bytes("ff fa 2c 6c ff f0"), data);
  EXPECT_TRUE(s.OutputSuspended());
  s.Receive(Bytes("ff fa 2c 6d ff f0"), data);
  EXPECT_FALSE(s.OutputSuspended());
  EXPECT_EQ(data, "");
}

}  // namespace
}  // namespace common::rfc2217
