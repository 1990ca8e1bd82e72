// The region list of a target's maps file and the image name of a process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "procmem/process_image_name.h"
#include "procmem/process_maps.h"
#include "scratch_files.h"
#include "target_process.h"

namespace {

using procmem_test::GonePid;
using procmem_test::ScratchFiles;
using procmem_test::TargetProcess;
using testing_support::LogCapture;

// Turns lines of a process's maps file into regions and finds a process's image name, checking
// both first on fixed input and then on live processes. ParseMapsLine runs over a table of literal
// lines, while ReadProcessMaps is compared with the addresses a started target reports about
// itself. GetProcessImageName is compared with the paths the targets were started from and with
// the comm of a kernel thread. A target has to be started before its pid or mappings are used.
struct MapsLineCase {
  const char* line;
  bool listed;
  const char* name;
  bool file_backed;
  uint64_t start;
  uint64_t size;
};

// The x flag decides whether a mapping is listed, so the r--p and rw-p lines are refused. The
// [vsyscall] line is refused although it has the flag.
TEST(ParseMapsLine, KeepsExecutableMappingsWithTheirWholeName) {
  const MapsLineCase cases[] = {
      {"00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/dbus-daemon", true,
       "/usr/bin/dbus-daemon", true, 0x400000, 0x52000},
      // Offset and inode wider than 32 bits.
      {"7f0000000000-7f0000001000 r-xp 1234567890abcdef fd:01 18446744073709551615 /x/big", true,
       "/x/big", true, 0x7f0000000000, 0x1000},
      {"7f0000001000-7f0000003000 r-xp 00000000 08:02 42 /a dir/with  blanks.so", true,
       "/a dir/with  blanks.so", true, 0x7f0000001000, 0x2000},
      {"7f0000003000-7f0000004000 r-xs 00000000 08:02 42 /tmp/gone file (deleted)", true,
       "/tmp/gone file (deleted)", true, 0x7f0000003000, 0x1000},
      {"7ffd0000-7ffd2000 r-xp 00000000 00:00 0                  [vdso]", true, "[vdso]", false,
       0x7ffd0000, 0x2000},
      {"7f0000005000-7f0000006000 rwxp 00000000 00:00 0 ", true, "", false, 0x7f0000005000, 0x1000},
      {"7f0000005000-7f0000006000 rwxp 00000000 00:00 0", true, "", false, 0x7f0000005000, 0x1000},
      // Parsed as far as the flag only: listed, without a name.
      {"7f0000007000-7f0000008000 --x-", true, "", false, 0x7f0000007000, 0x1000},
      {"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]", false, "", false, 0,
       0},
      {"7f0000009000-7f000000a000 r--p 00000000 08:02 42 /usr/lib/data", false, "", false, 0, 0},
      {"7f000000a000-7f000000b000 rw-p 00000000 00:00 0 [heap]", false, "", false, 0, 0},
      {"", false, "", false, 0, 0},
      {"garbage x", false, "", false, 0, 0},
  };
  for (const MapsLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    ProcessRegion region;
    ASSERT_EQ(ParseMapsLine(c.line, &region), c.listed);
    // The region of a refused line is not checked, so the empty names and zeros in those rows are
    // never compared.
    if (!c.listed) continue;
    EXPECT_EQ(region.name, c.name);
    EXPECT_EQ(region.fileBacked, c.file_backed);
    EXPECT_EQ(region.start, c.start);
    // The size is the end less the start: 0x452000 - 0x400000 = 0x52000 in the first row.
    EXPECT_EQ(region.size, c.size);
  }
}

TEST(ReadProcessMaps, ListsTheExecutableMappingsOfATarget) {
  ScratchFiles files;
  const std::string blank_path =
      files.Write("dir with blanks/a module.bin", std::string(5000, 'm'));
  const std::string gone_path = files.Write("gone module.bin", std::string(100, 'g'));
  TargetProcess target;
  ASSERT_TRUE(target.Start({"--marker", "--map", blank_path, "--map-deleted", gone_path}));

  ProcessRegionList regions;
  ReadProcessMaps(target.pid(), regions);
  auto find = [&](const std::string& name) -> const ProcessRegion* {
    for (const ProcessRegion& region : regions)
      if (region.name == name) return &region;
    return nullptr;
  };
  const ProcessRegion* marker = nullptr;
  // The marker has no name to search for, so it is found by the address the target reported.
  for (const ProcessRegion& region : regions)
    if (region.start == target.Mapping("marker").first) marker = &region;
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->name, "");
  EXPECT_FALSE(marker->fileBacked);
  ASSERT_NE(find(blank_path), nullptr);
  EXPECT_TRUE(find(blank_path)->fileBacked);
  // Only the start is compared: the target reports the file's 5000 bytes, while the kernel maps
  // whole pages, 8192 bytes with pages of 4096.
  EXPECT_EQ(find(blank_path)->start, target.Mapping("file").first);
  // The target unlinks this file after mapping it; the kernel then adds " (deleted)" to the path
  // in maps, and the region keeps it.
  ASSERT_NE(find(gone_path + " (deleted)"), nullptr);
  EXPECT_TRUE(find(gone_path + " (deleted)")->fileBacked);
  EXPECT_EQ(find("[vsyscall]"), nullptr);
  if (const ProcessRegion* vdso = find("[vdso]")) {
    EXPECT_FALSE(vdso->fileBacked);
  }
  // Data, heap and stack are not executable.
  EXPECT_EQ(find("[stack]"), nullptr);
  EXPECT_EQ(find("[heap]"), nullptr);
  EXPECT_NE(find(PROCMEM_TARGET_PATH), nullptr);
}

TEST(ReadProcessMaps, LogsAndListsNothingForAGonePid) {
  const pid_t gone = GonePid();
  // Taken before the read, so that a line logged earlier cannot satisfy the wait below.
  const size_t mark = LogCapture::Text().size();
  ProcessRegionList regions;
  ReadProcessMaps(gone, regions);
  EXPECT_TRUE(regions.empty());
  EXPECT_TRUE(LogCapture::WaitFor(mark, "Parse pid[" + std::to_string(gone) + "],failed,"));
}

TEST(GetProcessImageName, NamesTheProgramOfAProcess) {
  ScratchFiles files;
  // A path over 126 bytes is read again with a larger buffer.
  const std::string long_dir(150, 'd');
  // The 150 characters of the directory and the 7 of "/target" already make 157, without the
  // scratch directory in front.
  const std::string long_path = files.CopyExecutable(PROCMEM_TARGET_PATH, long_dir + "/target");
  // A program whose name really ends in " (deleted)" keeps it.
  const std::string odd_path = files.CopyExecutable(PROCMEM_TARGET_PATH, "odd (deleted)");
  const std::string deleted_path = files.CopyExecutable(PROCMEM_TARGET_PATH, "gone target");

  TargetProcess normal, long_named, odd, deleted;
  ASSERT_TRUE(normal.Start({}));
  ASSERT_TRUE(long_named.Start({}, long_path));
  ASSERT_TRUE(odd.Start({}, odd_path));
  ASSERT_TRUE(deleted.Start({}, deleted_path));
  // Removed only once the program runs: its exe link then reads with " (deleted)" at the end,
  // which the name must not show. The odd program still exists under its full name, so there the
  // same ending has to stay.
  ASSERT_EQ(unlink(deleted_path.c_str()), 0);

  EXPECT_EQ(GetProcessImageName(normal.pid()), std::string(PROCMEM_TARGET_PATH));
  EXPECT_EQ(GetProcessImageName(long_named.pid()), long_path);
  EXPECT_EQ(GetProcessImageName(odd.pid()), odd_path);
  EXPECT_EQ(GetProcessImageName(deleted.pid()), deleted_path);
  EXPECT_EQ(GetProcessImageName(GonePid()), std::nullopt);
}

TEST(GetProcessImageName, NamesAKernelThreadByItsComm) {
  // kthreadd is pid 2 where the kernel's threads are visible (not in a pid namespace).
  struct stat info;
  std::ifstream comm("/proc/2/comm");
  std::string line;
  // If the stat succeeds, pid 2 has a program file and is no kernel thread; if comm cannot be
  // read, no such pid is visible. The line read has no newline, as the expected name must not.
  if (stat("/proc/2/exe", &info) == 0 || !std::getline(comm, line)) {
    GTEST_SKIP() << "no kernel thread visible as pid 2";
  }
  EXPECT_EQ(GetProcessImageName(2), line);
}

}  // namespace
