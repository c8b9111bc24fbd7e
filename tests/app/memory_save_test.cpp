// The shell's writes of the name memory: a failure is noted and the shell goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/memory_save.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

TEST(MemorySave, AWriteThatFailsIsNotedOneThatWorksIsNot) {
  test::TempDir dir;
  NameMemory memory = parse_memory(std::nullopt);
  set_memory_me(memory, "Ann");
  std::ofstream(dir / "blocked") << "a file where the folder should be";

  ::testing::internal::CaptureStderr();
  save_memory_or_note(memory, dir / "blocked");
  const std::string failed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed.rfind("memory: state.json: ", 0), 0u) << failed;

  ::testing::internal::CaptureStderr();
  save_memory_or_note(memory, dir / "appdata");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(memory_me(load_memory(dir / "appdata")), "Ann");
}

}  // namespace
}  // namespace zavrin
