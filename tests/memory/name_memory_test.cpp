// state.json: defaults, unknown keys and wrongly typed values kept, the name lists,
// and the file's bytes checked against Python's own JSON writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "memory/name_memory.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

// Loads JSON text with parse_memory, changes it with remember_names, forget_name or set_memory_me,
// and checks both the name lists read back and the bytes that memory_bytes writes. The document is
// kept whole in doc, so the readers can skip entries of a wrong type while the file still holds
// them. The array here names the lists under "past" that are filled in as empty arrays when
// absent. The later tests go through save_memory and load_memory in a temporary folder, and one
// hands the saved file to Python for comparison.
const char* six[] = {"artists", "writers", "producers", "feat", "labels", "genres"};

TEST(NameMemory, DefaultsForMissingOrBrokenFiles) {
  // No file, an array, an object cut short, an object with text after it, a plain string and an
  // empty file: each has to end as the same defaults.
  for (std::optional<std::string_view> bytes :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"[]"},
        std::optional<std::string_view>{"{\"me\": \"Ann\""}, std::optional<std::string_view>{"{} x"},
        std::optional<std::string_view>{"\"text\""}, std::optional<std::string_view>{""}}) {
    NameMemory m = parse_memory(bytes);
    EXPECT_EQ(memory_me(m), "");
    EXPECT_TRUE(people_names(m).empty());
    // Indexing a json that is not const adds a null for a missing key, and is_array rejects that
    // null, so a missing list still fails here.
    for (const char* key : six) EXPECT_TRUE(m.doc["past"][key].is_array()) << key;
    EXPECT_EQ(memory_bytes(m),
              R"({"me":"","past":{"artists":[],"feat":[],"genres":[],"labels":[],"producers":[],"writers":[]},"people":[]})");
  }
}

TEST(NameMemory, AFreshDocumentIsTheDefaults) {
  EXPECT_EQ(NameMemory{}.doc, parse_memory(std::nullopt).doc);
}

TEST(NameMemory, LoadingFeedsPeopleFromThePastLists) {
  NameMemory m = parse_memory(R"({"past":{"artists":["Ann","ann","Bob"]},"people":["ANN"]})");
  // "ANN" was in people first, so "Ann" and "ann" from the past list add nothing and only "Bob" is
  // appended.
  EXPECT_EQ(people_names(m), (Names{"ANN", "Bob"}));
  for (const char* key : six) EXPECT_TRUE(m.doc["past"][key].is_array()) << key;
  // Loading does not drop repeats inside a past list, only in people.
  EXPECT_EQ(past_names(m, PastList::Artists), (Names{"Ann", "ann", "Bob"}));

  NameMemory n = parse_memory(R"({"past":{"labels":["Lab"],"genres":["Pop"],"feat":["Fe"],"writers":["W"]}})");
  // Labels and genres are not people. The file names feat before writers, yet "W" comes first
  // because the lists are read in a fixed order.
  EXPECT_EQ(people_names(n), (Names{"W", "Fe"}));  // artists, writers, producers, feat order
}

TEST(NameMemory, UnknownKeysAndWrongTypesSurvive) {
  const std::string file =
      R"({"me":7,"extra":{"deep":[1,2.5,null,true]},"past":{"artists":["Ann",3,"Bob"],"mine":["x"],"writers":"oops"},"people":["P",{"o":1}]})";
  NameMemory m = parse_memory(file);
  // A number under "me" reads as no name, but the bytes checked below still hold the 7.
  EXPECT_EQ(memory_me(m), "");
  EXPECT_EQ(past_names(m, PastList::Artists), (Names{"Ann", "Bob"}));
  EXPECT_EQ(past_names(m, PastList::Writers), Names{});
  EXPECT_EQ(people_names(m), (Names{"P", "Ann", "Bob"}));
  // Parsed from the written bytes rather than taken from doc, so the check covers what reaches the
  // file.
  json out = json::parse(memory_bytes(m));
  EXPECT_EQ(out["me"], 7);
  EXPECT_EQ(out["extra"], json::parse(R"({"deep":[1,2.5,null,true]})"));
  EXPECT_EQ(out["past"]["mine"], json::parse(R"(["x"])"));
  EXPECT_EQ(out["past"]["writers"], "oops");
  EXPECT_EQ(out["past"]["artists"], json::parse(R"(["Ann",3,"Bob"])"));  // untouched until stored again

  // Storing builds the list anew from its names, which is why the 3 disappears while the unrelated
  // keys stay.
  remember_names(m, PastList::Artists, {"Cy"});
  out = json::parse(memory_bytes(m));
  EXPECT_EQ(out["past"]["artists"], json::parse(R"(["Cy","Ann","Bob"])"));  // the number is gone now
  EXPECT_EQ(out["extra"], json::parse(R"({"deep":[1,2.5,null,true]})"));

  set_memory_me(m, "Ann");
  EXPECT_EQ(memory_me(m), "Ann");
}

TEST(NameMemory, RememberNames) {
  NameMemory m = parse_memory(R"({"past":{"artists":["Cy","ANN"]},"people":["ANN"]})");
  // The entries split at commas into Bob, Ann, ann, and the repeat goes. They are put before the
  // old Cy, ANN, where ANN now repeats Ann, leaving Bob, Ann, Cy. People works the other way: the
  // spelling already there stays and new names go to the end.
  remember_names(m, PastList::Artists, {"Bob, Ann", "ann"});
  EXPECT_EQ(past_names(m, PastList::Artists), (Names{"Bob", "Ann", "Cy"}));
  EXPECT_EQ(people_names(m), (Names{"ANN", "Cy", "Bob"}));

  NameMemory labels = parse_memory(std::nullopt);
  // Pieces that are blank after the split are dropped, so one label remains.
  remember_names(labels, PastList::Labels, {"Blue Records, ,  "});
  remember_names(labels, PastList::Genres, {"Pop"});
  EXPECT_EQ(past_names(labels, PastList::Labels), (Names{"Blue Records"}));
  EXPECT_TRUE(people_names(labels).empty());

  NameMemory full = parse_memory(std::nullopt);
  std::vector<std::string> forty;
  // Counts down so that N39 is at the front, the place of the newest name.
  for (int i = 39; i >= 0; --i) forty.push_back("N" + std::to_string(i));
  remember_names(full, PastList::Writers, forty);
  ASSERT_EQ(past_names(full, PastList::Writers).size(), 40u);
  // Two entries but three names after the split: 40 + 3 is three over the limit, so N2, N1 and N0
  // fall off the end.
  remember_names(full, PastList::Writers, {"A, B", "C"});
  Names after = past_names(full, PastList::Writers);
  ASSERT_EQ(after.size(), 40u);
  EXPECT_EQ(Names(after.begin(), after.begin() + 4), (Names{"A", "B", "C", "N39"}));
  EXPECT_EQ(after.back(), "N3");  // the three oldest went
}

TEST(NameMemory, ForgetName) {
  NameMemory m = parse_memory(
      R"({"me":"Ann","people":["Ann","Bob"],"past":{"artists":["ANN","Bob"],"writers":["ann"],"producers":["Ann"],"feat":["Ann"],"labels":["Ann"],"genres":["ann"]}})");
  // Matching ignores case and also clears "me"; labels and genres keep the name because they do
  // not hold people.
  forget_name(m, "ann");
  EXPECT_EQ(memory_me(m), "");
  EXPECT_EQ(people_names(m), (Names{"Bob"}));
  EXPECT_EQ(past_names(m, PastList::Artists), (Names{"Bob"}));
  EXPECT_EQ(past_names(m, PastList::Writers), Names{});
  EXPECT_EQ(past_names(m, PastList::Producers), Names{});
  EXPECT_EQ(past_names(m, PastList::Feat), Names{});
  EXPECT_EQ(past_names(m, PastList::Labels), (Names{"Ann"}));
  EXPECT_EQ(past_names(m, PastList::Genres), (Names{"ann"}));
  // Case is ignored beyond ASCII as well: É and é count as the same letter.
  EXPECT_EQ(remove_name_ci({"Émile", "ÉMILE", "x"}, "émile"), (Names{"x"}));
}

// A state.json holding 16,000 past artists and 16,000 people (a quarter of them a
// second time in capitals): every list ends at its limit, people keeps each name
// once in its first spelling, and the newest names are the ones kept. (How long
// that takes is measured in bench/bench_memory.cpp.)
TEST(NameMemory, ManyNamesAreCutToTheLimitsAndKeptOnce) {
  json people = json::array(), artists = json::array(), genres = json::array();
  for (int i = 0; i < 16000; ++i) {
    people.push_back("Person " + std::to_string(i));
    // Adds 4,000 repeats in capitals, each right after its first spelling.
    if (i % 4 == 0) people.push_back("PERSON " + std::to_string(i));
    artists.push_back("Artist " + std::to_string(i));
    genres.push_back("Genre " + std::to_string(i));
  }
  json file = {{"people", people}, {"past", {{"artists", artists}, {"genres", genres}, {"mine", artists}}}};
  NameMemory m = parse_memory(file.dump());
  Names a = past_names(m, PastList::Artists);
  ASSERT_EQ(a.size(), past_list_limit);
  EXPECT_EQ(a.front(), "Artist 0");
  // Past lists hold the newest name first, so cutting keeps the first 40 entries.
  EXPECT_EQ(a.back(), "Artist 39");
  EXPECT_EQ(past_names(m, PastList::Genres).size(), past_list_limit);
  EXPECT_EQ(m.doc["past"]["mine"].size(), 16000u) << "a list that is not ours is kept as it is";
  Names p = people_names(m);
  // Ends the test on a wrong size, since the fixed positions below would otherwise lie outside the
  // list.
  ASSERT_EQ(p.size(), people_list_limit);
  // 16,000 people once each, then the 40 artists kept: the oldest people gave way.
  EXPECT_EQ(p.front(), "Person 15040");
  // People is cut from the front: 960 people, 15040 to 15999, and 40 artists fill the 1,000
  // places.
  EXPECT_EQ(p[959], "Person 15999");
  EXPECT_EQ(p[960], "Artist 0");
  EXPECT_EQ(p.back(), "Artist 39");
  // rfind with position 0 tests for a prefix; none of the spellings in capitals may have survived.
  EXPECT_EQ(std::count_if(p.begin(), p.end(), [](const std::string& n) { return n.rfind("PERSON", 0) == 0; }), 0);

  // What is saved loads back the same.
  NameMemory again = parse_memory(memory_bytes(m));
  EXPECT_EQ(again.doc, m.doc);

  // Names the file holds twice (ignoring case) are kept once, in the first spelling;
  // a name written another way stays apart ("Zoë" is not "Zoe").
  NameMemory twice = parse_memory(R"({"people":["ann","Bob","ANN","\u00c9mile","\u00e9MILE","Zo\u00eb","Zoe"]})");
  EXPECT_EQ(people_names(twice), (Names{"ann", "Bob", "\xC3\x89mile", "Zo\xC3\xAB", "Zoe"}));
}

TEST(NameMemory, BadUtf8IsReplacedNotThrown) {
  NameMemory m = parse_memory(std::nullopt);
  // Two bytes that can't occur in UTF-8. The json library's dump throws on such bytes by default,
  // so the writer has to ask for the replacement character instead.
  remember_names(m, PastList::Artists, {std::string("Bad\xff\xfe name")});
  std::string bytes;
  EXPECT_NO_THROW(bytes = memory_bytes(m));
  EXPECT_NE(bytes.find("Bad\xEF\xBF\xBD"), std::string::npos);
  EXPECT_TRUE(json::accept(bytes));
}

TEST(NameMemory, TooDeepADocumentCountsAsBroken) {
  std::string deep = "{\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  NameMemory m = parse_memory(deep);
  EXPECT_FALSE(m.doc.contains("x"));
}

TEST(NameMemory, SaveAndLoadRoundTrip) {
  test::TempDir dir;
  NameMemory m = parse_memory(R"({"zeta":{"b":1,"a":[]},"me":"Zoë"})");
  // The comma splits this into two names; the second holds a quote and a backslash, which both
  // need escaping in the file.
  remember_names(m, PastList::Producers, {"Pé, \"Q\"\\"});
  // The subfolder does not exist yet, so saving has to create it.
  ASSERT_TRUE(save_memory(m, dir.path() / "Zavrin").ok());
  NameMemory back = load_memory(dir.path() / "Zavrin");
  EXPECT_EQ(back.doc, m.doc);
  EXPECT_EQ(load_memory(dir.path() / "missing").doc, parse_memory(std::nullopt).doc);
}

// The file's bytes are what Python's json.dumps(obj, ensure_ascii=False,
// separators=(',', ':'), sort_keys=True) writes for the same object.
TEST(NameMemory, BytesMatchPythonsJsonWriter) {
  test::TempDir dir;
  // C++ resolves one layer of backslashes and the JSON parser the next, so control characters, raw
  // UTF-8 and a key that is itself a line separator all reach the writer.
  NameMemory m = parse_memory(
      "{\"b\":[1,-2,3.25,1e+20,true,false,null],\"a\":{\"z\":\"\\u0001\\t\\n\\r\\b\\f\\\"\\\\/\",\"\xc3\xa9\":\"\xf0\x9f\x8e\xb5\"},"
      "\"\xe2\x80\xa8\":\"\\u007f\\u2028\",\"me\":\"Zo\xc3\xab\",\"A\":{}}");
  remember_names(m, PastList::Artists, {"Ann, \xe5\x90\x8d\xe5\x89\x8d", "\"Quoted\" \\ back"});
  ASSERT_TRUE(save_memory(m, dir.path()).ok());
  const auto script = dir.path() / "check.py";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before it is run.
  std::ofstream(script) << "import json, sys\n"
                           "raw = open(sys.argv[1], 'rb').read()\n"
                           "want = json.dumps(json.loads(raw.decode('utf-8')), ensure_ascii=False,\n"
                           "                  separators=(',', ':'), sort_keys=True).encode('utf-8')\n"
                           "sys.exit(0 if raw == want else 1)\n";
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + (dir.path() / "state.json").string() + "'";
  // Zero means Python ran and found the bytes equal; on a mismatch the message shows what was
  // written.
  EXPECT_EQ(std::system(command.c_str()), 0) << memory_bytes(m);
}

}  // namespace
}  // namespace zavrin
