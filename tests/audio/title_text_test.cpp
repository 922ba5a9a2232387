// Module titles reach the program in UTF-8, as libopenmpt gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/module.h"
#include "tests/audio/mod_fixture.h"

namespace fw::audio {
namespace {

TEST(TitleText, TitlesStayUtf8) {
  struct Case {
    std::string stored;  // the bytes in the module's title field
    std::string title;   // what the program is given
  } cases[] = {
      {"plain title", "plain title"},
      {"Caf\xE9", "Caf\xC3\xA9"},        // libopenmpt reads old titles as Windows-1252
      {"\xFF\xFF", "\xC3\xBF\xC3\xBF"},  // as one corpus module has it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    testing::ModSpec spec;
    spec.title = c.stored;
    const std::vector<std::byte> data = testing::WriteMod(spec);
    std::string error;
    const auto module = Module::Load(data, ModuleSettings{}, &error);
    ASSERT_TRUE(module) << error;
    EXPECT_EQ(module->Title(), c.title);
  }
}

}  // namespace
}  // namespace fw::audio
