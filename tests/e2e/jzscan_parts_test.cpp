// The parts of jzscan whose faults the library's answers would not show: JSON strings
// for arbitrary file names and texts, how a name that is not UTF-8 is shown, and the walk
// over directory trees with links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../examples/jzscan/json_text.h"
#include "../../examples/jzscan/path_display.h"
#include "../../examples/jzscan/tree_walk.h"
#include "temp_sdk_root.h"

namespace {

std::string Json(const char* text) {
  std::string out;
  jzscan::AppendJsonString(out, text);
  return out;
}

TEST(JzscanJsonTest, TextsBecomeValidJsonStrings) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/a.exe", "\"/data/a.exe\""},
      {"", "\"\""},
      {"say \"hi\"\\now", "\"say \\\"hi\\\"\\\\now\""},
      {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"\x80", "\"\\ufffd\""},                                   // lone continuation byte
      {"a\xe2\x82", "\"a\\ufffd\\ufffd\""},                      // cut short at the end
      {"\xe2\x82x", "\"\\ufffd\\ufffdx\""},                      // cut short before an ASCII byte
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                        // overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
      {"\xff", "\"\\ufffd\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(Json(text), json) << text;
  EXPECT_EQ(Json(nullptr), "null");
}

TEST(JzscanPathDisplayTest, EachByteOfANameThatIsNotUtf8ShowsAsItsHexCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/a.exe", "/data/a.exe"},
      {"", ""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"caf\xe9.com", "caf\\xE9.com"},
      {"\x80\xff", "\\x80\\xFF"},
      {"a\xe2\x82", "a\\xE2\\x82"},                          // cut short at the end
      {"\xe2\x82x\xe2\x82\xac", "\\xE2\\x82x\xe2\x82\xac"},  // cut short, then valid
      {"\xc0\xaf", "\\xC0\\xAF"},                            // overlong '/'
      {"\xed\xb3\xa9", "\\xED\\xB3\\xA9"},                   // surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},          // above U+10FFFF
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(jzscan::DisplayPath(name), shown) << shown;
  // The JSON output holds the shown name, its backslash escaped.
  EXPECT_EQ(Json(jzscan::DisplayPath("caf\xe9.com").c_str()), "\"caf\\\\xE9.com\"");
}

class JzscanWalkTest : public ::testing::Test {
 protected:
  // Walks `paths` (relative to the temporary directory) and answers what it met, with the
  // directory's prefix taken off.
  void Walk(const std::vector<std::string>& paths) {
    std::vector<std::string> full;
    for (const std::string& path : paths) full.push_back(dir_.path() + path);
    const size_t prefix = dir_.path().size();
    jzscan::WalkPaths(
        full, [&](const std::string& path) { files_.push_back(path.substr(prefix)); },
        [&](const std::string& path, const std::string&) {
          problems_.push_back(path.substr(prefix));
        });
  }
  void MakeDirectory(const std::string& path) {
    std::filesystem::create_directory(dir_.path() + path);
  }
  void Link(const std::string& target, const std::string& path) {
    std::filesystem::create_symlink(dir_.path() + target, dir_.path() + path);
  }

  testing_support::TempSdkRoot dir_;
  std::vector<std::string> files_;
  std::vector<std::string> problems_;
};

TEST_F(JzscanWalkTest, DirectoriesAreWalkedInNameOrderWithoutFollowingLinks) {
  MakeDirectory("tree");
  MakeDirectory("tree/b");
  MakeDirectory("tree/a");
  MakeDirectory("tree/a/deep");
  dir_.Write("tree/z.txt", "z");
  dir_.Write("tree/c.txt", "c");
  dir_.Write("tree/a/deep/d.txt", "d");
  dir_.Write("tree/b/e.txt", "e");
  dir_.Write("outside.txt", "o");
  Link("outside.txt", "tree/file-link");
  Link("tree", "tree/b/loop");  // followed, the walk would never end
  ASSERT_EQ(mkfifo((dir_.path() + "tree/fifo").c_str(), 0600), 0);  // opened, it would block

  Walk({"tree"});
  EXPECT_EQ(files_, (std::vector<std::string>{"tree/c.txt", "tree/z.txt", "tree/a/deep/d.txt",
                                              "tree/b/e.txt"}));
  EXPECT_EQ(problems_, std::vector<std::string>{});
}

TEST_F(JzscanWalkTest, NamedPathsResolveThroughLinksAndWhatCannotBeReachedIsAProblem) {
  MakeDirectory("tree");
  dir_.Write("tree/a.txt", "a");
  dir_.Write("b.txt", "b");
  Link("tree", "tree-link");
  Link("b.txt", "b-link");
  ASSERT_EQ(mkfifo((dir_.path() + "fifo").c_str(), 0600), 0);

  Walk({"missing", "b-link", "fifo", "tree-link", "b.txt"});
  EXPECT_EQ(files_, (std::vector<std::string>{"b-link", "tree-link/a.txt", "b.txt"}));
  EXPECT_EQ(problems_, (std::vector<std::string>{"missing", "fifo"}));
}

}  // namespace
