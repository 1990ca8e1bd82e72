// The files both engines of "module.jzscanengbase" read by path: a definitions file or a
// scanned path that is a FIFO, a device or a socket is refused at once, and a definitions
// file is read up to 256 MiB and refused beyond, with a line in the engines' log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "temp_sdk_root.h"

#include "engine_test_support.h"
#include "special_files.h"
#include "standin_access.h"

namespace engine_test {
namespace {

using testing_support::ReturnsInTime;
using testing_support::SpecialFile;
using testing_support::SpecialFiles;

constexpr uint64_t kDefinitionsLimit = uint64_t(256) << 20;

// Each engine and the private attribute that names its definitions file.
struct EngineKind {
  const char* label;
  const IID* clsid;
  const char* definitions;
};
const EngineKind kEngines[] = {
    {"local", &CLSID_JzLocalEngine, "signatures"},
    {"cloud", &CLSID_JzCloudEngine, "verdicts"},
};

class EngineFilesTest : public EngineTest {
 protected:
  // Init of a new engine of `kind` whose definitions file is `path`, bounded by the hang limit.
  HRESULT InitWithinLimit(const EngineKind& kind, const std::string& path) {
    IJzScanner* engine = NewEngine(*kind.clsid);
    EXPECT_NE(engine, nullptr);
    if (engine == nullptr) return NRX_E_FAIL;
    auto answer = std::make_shared<HRESULT>(NRX_S_OK);
    const std::string attributes = Attribute(kind, path);
    EXPECT_TRUE(ReturnsInTime([this, engine, answer, attributes] {
      *answer = InitWith(engine, attributes);
    })) << "Init hung";
    return *answer;
  }

  // The private attribute that names `path` as the definitions file of `kind`.
  static std::string Attribute(const EngineKind& kind, const std::string& path) {
    return std::string(kind.definitions) + "=\"" + path + "\"";
  }

  // A sparse comment-only definitions file of `size` bytes: a comment line starts at every
  // MiB, so no line is longer than that.
  std::string SparseDefinitions(const std::string& name, uint64_t size) {
    const std::string path = ScratchPath(name);
    EXPECT_TRUE(testing_support::WriteSparseFile(path, size, "#", "\n"));
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    for (uint64_t at = uint64_t(1) << 20; at + 2 < size; at += uint64_t(1) << 20)
      EXPECT_EQ(pwrite(fd, "\n#", 2, static_cast<off_t>(at)), 2);
    close(fd);
    return path;
  }

  // What the engines have logged through the base library of the build's SDK root.
  static std::string EnginesLog() {
    std::ifstream file(testing_support::kSdkRoot + "log/module.jzscanengbase.log");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
};

TEST_F(EngineFilesTest, DefinitionsThatAreNoRegularFileRefuseTheEngineAtOnce) {
  const SpecialFiles special(ScratchPath(""));
  ASSERT_TRUE(special.complete());
  for (const EngineKind& kind : kEngines) {
    for (const SpecialFile& file : special.all()) {
      SCOPED_TRACE(std::string(kind.label) + " " + file.kind);
      EXPECT_EQ(InitWithinLimit(kind, file.path), NRX_E_FAIL);
    }
  }
}

TEST_F(EngineFilesTest, AScannedPathThatIsNoRegularFileFailsTheScanAtOnce) {
  IJzScanner* engine = NewInitialisedEngine(CLSID_JzLocalEngine, "");
  ASSERT_NE(engine, nullptr);
  const SpecialFiles special(ScratchPath(""));
  ASSERT_TRUE(special.complete());
  for (const SpecialFile& file : special.all()) {
    SCOPED_TRACE(file.kind);
    _nrx_smart_ptr_t<IJZScanItem> item = NewPathItem(file.path);
    IJZScanItem* raw = item.Get();
    auto answer = std::make_shared<HRESULT>(NRX_S_OK);
    ASSERT_TRUE(ReturnsInTime([engine, raw, answer] { *answer = ScanWith(engine, {raw}); }));
    EXPECT_EQ(*answer, NRX_E_FAIL);
    EXPECT_TRUE(Fake(raw)->reports().empty());
  }
}

TEST_F(EngineFilesTest, DefinitionsAreReadUpTo256MiBAndRefusedBeyondWithALogLine) {
  for (const EngineKind& kind : kEngines) {
    SCOPED_TRACE(kind.label);
    const std::string at_limit =
        SparseDefinitions(std::string(kind.label) + "-at.txt", kDefinitionsLimit);
    IJzScanner* read = NewEngine(*kind.clsid);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(InitWith(read, Attribute(kind, at_limit)), NRX_S_OK);
    const std::string over =
        SparseDefinitions(std::string(kind.label) + "-over.txt", kDefinitionsLimit + 1);
    IJzScanner* refused = NewEngine(*kind.clsid);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(InitWith(refused, Attribute(kind, over)), NRX_E_FAIL);
    const std::string log = EnginesLog();
    EXPECT_NE(log.find("[35] definitions file[" + over + "] is larger than 268435456 bytes"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(at_limit), std::string::npos);
  }
}

// A relative definitions name is taken from the SDK root, whose name need not be UTF-8: the
// refusal names the file by its bytes. The root here is a link with such a name to a root
// that holds the build's base libraries, so the engines write through the loaded base.
TEST_F(EngineFilesTest, ARefusedDefinitionsFileUnderARootNamedInNoUtf8IsNamedByItsBytes) {
  testing_support::TempSdkRoot linked;
  ASSERT_TRUE(linked.LinkStandIns());
  const std::string root = linked.path() + "caf\xE9/";
  ASSERT_EQ(symlink(".", root.substr(0, root.size() - 1).c_str()), 0);
  const std::string over = root + "conf/over.txt";
  ASSERT_TRUE(testing_support::WriteSparseFile(over, kDefinitionsLimit + 1, "#", "\n"));
  IJzScanner* refused = NewEngine(CLSID_JzCloudEngine);
  ASSERT_NE(refused, nullptr);
  ASSERT_NE(getenv("NRX_SDKROOTPATH"), nullptr);
  const std::string build_root = getenv("NRX_SDKROOTPATH");
  setenv("NRX_SDKROOTPATH", root.c_str(), 1);
  EXPECT_EQ(InitWith(refused, Attribute(kEngines[1], "over.txt")), NRX_E_FAIL);
  setenv("NRX_SDKROOTPATH", build_root.c_str(), 1);
  const std::string log = linked.Read("log/module.jzscanengbase.log");
  EXPECT_NE(log.find("[35] definitions file[" + over + "] is larger than 268435456 bytes"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace engine_test
