// COPY takes frequency and mode from a memory entry or a VFO line and puts
// them into commands. A source whose frequency is not 11 digits or whose
// mode is none the transceiver knows (a damaged memory file), or an empty
// channel, is refused as an invalid entry, and nothing is sent; a damaged
// destination is simply overwritten.
#include <gtest/gtest.h>

#include "tests/vantrel/ops_scenario.h"

namespace vantrel::testing {
namespace {

struct DamagedCase {
  const char* name;
  std::string keys;  // after F5, up to the refusal
  bool refused;
};
std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }

class CopyDamaged : public OpsTable<DamagedCase> {
 protected:
  // Entry 05 carries command text in its frequency field, entry 06 an
  // unknown mode, entry 07 is sound.
  void SetUp() override {
    auto table = ClearedMemoryTable();
    SetEntry(table, 5, "0;.xt1.;x USB");
    SetEntry(table, 6, " 7.050.00 XYZ");
    SetEntry(table, 7, "14.070.00 FSK");
    file = MemoryFileBytes(table);
    WriteFile("DEFAULT.MRY", file);
  }
  std::string file;
};

TEST_P(CopyDamaged, SendsNothingFromADamagedSource) {
  const auto before = radio().state();
  StartToMainScreen();
  Open(5);
  Keys(GetParam().keys);
  if (!GetParam().refused) {
    EXPECT_NE(OperationWire().find("Mw0005"), std::string::npos) << OperationWire();
    return;
  }
  EXPECT_TRUE(ScreenHas("Invalid: Press a Key"));
  Keys(" ");
  EXPECT_FALSE(ScreenHas("Invalid: Press a Key"));
  Keys("\r");  // the same prompt again; left empty
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
  EXPECT_EQ(ReadFile("DEFAULT.MRY"), file);
  EXPECT_EQ(radio().state().vfoAFreq, before.vfoAFreq);
  EXPECT_EQ(radio().state().xit, before.xit);
  EXPECT_EQ(radio().state().channels, before.channels);
}

INSTANTIATE_TEST_SUITE_P(
    Copy, CopyDamaged,
    ::testing::Values(DamagedCase{"CommandTextToVfoA", "c05\r", true},
                      DamagedCase{"UnknownModeToVfoA", "c06\r", true},
                      DamagedCase{"ExchangeWithADamagedSecond", "e07\r05\r", true},
                      DamagedCase{"EmptyChannelToVfoA", "c10\r", true},
                      DamagedCase{"ExchangeWithAnEmptyChannel", "ea10\r", true},
                      DamagedCase{"SoundSourceOverADamagedDestination", "c07\r05\r", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing
