// Short aliases of long file names for 12-character name fields: unique in a
// folder, stable when other files come, found again by findByShortAlias.
#include "platform/paths.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

// A namespace of this file's own: the test sources of a program are compiled together.
namespace file_alias_test {

using namespace plat::path;

namespace {

void touch(const std::string& p) { std::ofstream(p, std::ios::binary) << "x"; }

TEST(Alias, NamesThatFitStayAsTheyAre) {
  plattest::TempDir t;
  for (const char* n : {"SHORT.BMP", "short.bmp", "ABCDEFGH.MDL", "X", "A.B"}) {
    touch(t / n);
    EXPECT_EQ(uniqueShortAlias(t / n), n);
    EXPECT_EQ(findByShortAlias(t.path(), n), t / n);
  }
}

// Two long names that the plain rule gives one alias ("LONGPI~1.BMP") get
// two, each of at most 12 characters, and each alias finds its own file.
TEST(Alias, LongNamesOfOneFolderGetAliasesOfTheirOwn) {
  plattest::TempDir t;
  const std::vector<std::string> names = {"LongPicture_Red.bmp", "LongPicture_Blue.bmp", "longpicture_green.BMP",
                                          "Long project.mdl", "Ünicode Bild.bmp", "___________.bmp"};
  for (const std::string& n : names) touch(t / n);
  std::set<std::string> seen;
  for (const std::string& n : names) {
    const std::string a = uniqueShortAlias(t / n);
    EXPECT_LE(a.size(), 12u) << n;
    EXPECT_TRUE(seen.insert(toUpper(a)).second) << n << " shares " << a;
    EXPECT_EQ(findByShortAlias(t.path(), a), t / n) << a;
    EXPECT_EQ(findByShortAlias(t.path(), toUpper(a)), t / n) << "case ignored";
    EXPECT_EQ(a.substr(a.size() - 4), n.ends_with(".mdl") ? ".MDL" : ".BMP") << a;
  }
}

// A file keeps its alias when other files come into the folder (a saved
// project goes on naming it), and a file that is not there yet (a save's
// target) gets the alias it will have.
TEST(Alias, AnAliasStaysWhenOtherFilesCome) {
  plattest::TempDir t;
  const std::string red = t / "LongPicture_Red.bmp";
  const std::string before = uniqueShortAlias(red);
  touch(red);
  EXPECT_EQ(uniqueShortAlias(red), before);
  for (int i = 0; i < 60; ++i) touch(t / ("LongPicture_" + std::to_string(i) + ".bmp"));
  touch(t / "LongPicture_Blue.bmp");
  touch(t / "LongPicture_Aaa.bmp");
  EXPECT_EQ(uniqueShortAlias(red), before);
  EXPECT_EQ(findByShortAlias(t.path(), before), red);
  // A copy of the folder names the file by the same alias.
  plattest::TempDir copy;
  touch(copy / "LongPicture_Red.bmp");
  EXPECT_EQ(uniqueShortAlias(copy / "LongPicture_Red.bmp"), before);
}

// A short file whose name is a long name's first alias pushes that alias on.
TEST(Alias, AnExistingShortNameIsNeverTaken) {
  plattest::TempDir t;
  const std::string lon = t / "LongPicture_Red.bmp";
  const std::string first = uniqueShortAlias(lon);
  ASSERT_NE(first.find("~1."), std::string::npos);
  touch(t / first);
  touch(lon);
  const std::string now = uniqueShortAlias(lon);
  EXPECT_NE(toUpper(now), toUpper(first));
  EXPECT_EQ(findByShortAlias(t.path(), now), lon);
  EXPECT_EQ(findByShortAlias(t.path(), first), t / first) << "the short file keeps its own name";
}

// A field the earlier rule wrote ("LONGPI~1.BMP") still finds its file when
// one long name of the folder gives it; with two it names none of them.
TEST(Alias, AFieldOfTheEarlierRuleIsFoundWhenItIsUnambiguous) {
  plattest::TempDir t;
  touch(t / "LongPicture_Red.bmp");
  EXPECT_EQ(findByShortAlias(t.path(), "LONGPI~1.BMP"), t / "LongPicture_Red.bmp");
  touch(t / "LongPicture_Blue.bmp");
  EXPECT_EQ(findByShortAlias(t.path(), "LONGPI~1.BMP"), "");
  EXPECT_EQ(findByShortAlias(t.path(), "NOTHERE.BMP"), "");
  EXPECT_EQ(findByShortAlias((t / "missing"), "X.BMP"), "");
}

} // namespace

}  // namespace file_alias_test
