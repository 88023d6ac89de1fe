/*
 * Tests SpeechScript, which reads a script file and turns an hour and minute into the phrase file
 * paths of one sentence. The script's first line names a dictionary XML beside it, and the rest
 * holds if(...) and out(...) statements. Each test writes its files into a model_test::AppFolder
 * and checks the phrase names or full paths that phrase_files returns. One test checks that
 * say_time appends those paths to a SoundQueue, and one checks Dictionary directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/Path.h"
#include "model/SoundQueue.h"
#include "model/SpeechScript.h"
#include "model/tests/ModelTestSupport.h"

namespace {

// Narrows each UTF-16 unit to one char, which is enough because every phrase name these tests
// produce is ASCII.
std::string ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The phrase names (file names without folder and extension) of the files.
std::vector<std::string> names(const std::vector<std::u16string>& files) {
  std::vector<std::string> result;
  for (const std::u16string& file : files) result.push_back(ascii(os::path_base_name(file)));
  return result;
}

// A dictionary "words.xml" whose every entry is a phrase of its own name: the words the
// statements use, h0..h23 and m0..m60.
std::string word_dictionary() {
  std::string xml = "<Dictionary>";
  for (const char* word : {"midnight", "yes", "no", "seven", "hours"})
    xml += std::string("<") + word + " value=\"" + word + "\"/>";
  for (int hour = 0; hour < 24; ++hour)
    xml += "<h" + std::to_string(hour) + " value=\"h" + std::to_string(hour) + "\"/>";
  // Minutes run up to 60 inclusive because the %60-M% template gives 60 at minute 0.
  for (int minute = 0; minute <= 60; ++minute)
    xml += "<m" + std::to_string(minute) + " value=\"m" + std::to_string(minute) + "\"/>";
  return xml + "</Dictionary>";
}

class SpeechScriptTest : public ::testing::Test {
 protected:
  // A script "speech/test.script" over "speech/words.xml" with these statements.
  std::vector<std::string> say(const std::string& statements, int hour, int minute) {
    app_.write("speech/words.xml", word_dictionary());
    app_.write("speech/test.script", "words.xml\n" + statements);
    // A new SpeechScript on each call reads both files again, so each case sees only its own
    // statements.
    SpeechScript script(queue_, u"%app_path%/speech/test.script");
    return names(script.phrase_files(hour, minute));
  }

  model_test::AppFolder app_;
  SoundQueue queue_;
};

struct Case {
  const char* statements;
  int hour;
  int minute;
  std::vector<std::string> spoken;
};

// Says midnight at 0:00 and otherwise the hour and minute phrases, for example h7 m5 at 7:05. The
// condition picks exactly one of the two sentences.
const char* const kMidnightScript = "if(%H% == 0 & %M% == 0) out(midnight) out(h%H% m%M%)";

TEST_F(SpeechScriptTest, statements_choose_one_sentence_by_their_conditions) {
  const Case cases[] = {
      {kMidnightScript, 0, 0, {"midnight"}},
      {kMidnightScript, 7, 5, {"h7", "m5"}},
      {kMidnightScript, 0, 1, {"h0", "m1"}},
      // Chains run strictly left to right: (false and false) or true.
      {"if(%M% >= 30 | %M% < 5) out(yes) out(no)", 7, 40, {"yes"}},
      {"if(%M% >= 30 | %M% < 5) out(yes) out(no)", 7, 10, {"no"}},
      {"if(%M% >= 30 & %M% < 5 | %H% == 7) out(yes) out(no)", 7, 10, {"yes"}},
      {"if(%M% >= 30 & %M% < 5 | %H% == 7) out(yes) out(no)", 8, 10, {"no"}},
      {"if(%H% != 7 & %M% <= 10) out(yes) out(no)", 8, 10, {"yes"}},
      {"if(%H% > 6 & %H% < 8) out(yes) out(no)", 7, 0, {"yes"}},
      // Only the last condition before a sentence counts.
      {"if(%H% == 7) if(%M% == 0) out(yes) out(no)", 7, 5, {"no"}},
      {"if(%H% == 7) if(%M% == 5) out(yes) out(no)", 8, 5, {"yes"}},
      // A skipped sentence makes the next one unconditional; only one is ever spoken.
      {"if(%H% == 9) out(yes) out(no) out(midnight)", 7, 5, {"no"}},
      // Integers on either side; a token without digits counts as 0.
      {"if(7 == %H% & x == 0) out(yes) out(no)", 7, 5, {"yes"}},
      {"if(%M% == 05xyz) out(yes) out(no)", 7, 5, {"yes"}},
      // Malformed conditions are false.
      {"if(%H% == ) out(yes) out(no)", 7, 5, {"no"}},
      {"if(%H% = 7) out(yes) out(no)", 7, 5, {"no"}},
      {"if(%H% == 7 and %M% == 5) out(yes) out(no)", 7, 5, {"no"}},
      {"if(%H% == 7 &) out(yes) out(no)", 7, 5, {"no"}},
      {"if() out(yes) out(no)", 7, 5, {"no"}},
      // White space of any kind separates, between statements and inside them.
      {"  if (%H% == 7\r\n\t& %M% == 5)\r\n out(\tyes\n)", 7, 5, {"yes"}},
      // Templates: wrapped hours, 60 minus the minute, and only the first of each replaced.
      {"out(h%H-1%)", 0, 0, {"h23"}},
      {"out(h%H+1%)", 23, 0, {"h0"}},
      {"out(m%60-M%)", 0, 0, {"m60"}},
      {"out(h%H% h%H% m%M%)", 7, 5, {"h7", "m5"}},
      {"if(%H-1% == 23 & %H+1% == 1 & %60-M% == 60) out(yes) out(no)", 0, 0, {"yes"}},
      // Unknown words are skipped; an unknown keyword or a "(" never closed ends the run.
      {"out(its h%H% oclock)", 7, 0, {"h7"}},
      {"say(yes) out(no)", 7, 0, {}},
      {"outs(yes) out(no)", 7, 0, {}},
      {"if(%H% == 7) out(yes", 7, 0, {}},
      {"if(%H% == 8) out(yes) out(no", 7, 0, {}},
      {"out(yes) out(no", 7, 0, {"yes"}},
      {"", 7, 0, {}},
  };
  // The failure message names the statements and the time, so a failing row can be found among the
  // cases.
  for (const Case& c : cases)
    EXPECT_EQ(say(c.statements, c.hour, c.minute), c.spoken) << c.statements << " at " << c.hour << ":" << c.minute;
}

// The dictionary mixes plain values, compositions, an entry with both, a nested composition
// holding an unknown word, a duplicate name and an XML comment.
TEST_F(SpeechScriptTest, words_become_phrase_files_beside_the_dictionary_or_compositions_of_other_words) {
  app_.write("speech/words.xml",
             "<Dictionary>"
             "<seven value=\"seven\"/>"
             "<hours value=\"Hours\"/>"
             "<seven_hours composition=\" seven  hours \"/>"
             "<both value=\"yes\" composition=\"seven\"/>"
             "<nested composition=\"seven_hours unknown seven\"/>"
             "<seven value=\"second-seven\"/>"
             "<!-- not an entry -->"
             "</Dictionary>");
  app_.write("speech/test.script", "words.xml\nout(seven nested both)");
  SpeechScript script(queue_, u"%app_path%/speech/test.script");

  std::vector<std::u16string> files = script.phrase_files(7, 0);
  // Trace: seven gives seven. nested expands seven_hours to seven and Hours, skips unknown, then
  // adds seven. both gives yes, so a value wins over a composition. second-seven never appears, so
  // the first seven entry wins, and the extra blanks inside a composition do not matter.
  ASSERT_EQ(names(files), (std::vector<std::string>{"seven", "seven", "Hours", "seven", "yes"}));
  // A phrase keeps the case of its value and becomes an .mp3 in the dictionary's folder, with
  // %app_path% resolved to the program folder.
  EXPECT_EQ(files[0], u"\\Program Files\\Marn\\Bellwick\\speech\\seven.mp3");
  EXPECT_EQ(files[2], u"\\Program Files\\Marn\\Bellwick\\speech\\Hours.mp3");
}

// self refers to itself, and ping and pong refer to each other, so expansion would never end
// without the depth limit.
TEST_F(SpeechScriptTest, a_composition_that_leads_back_to_itself_is_cut_off) {
  app_.write("speech/words.xml",
             "<Dictionary>"
             "<tick value=\"tick\"/>"
             "<self composition=\"self\"/>"
             "<ping composition=\"tick pong\"/>"
             "<pong composition=\"ping\"/>"
             "</Dictionary>");
  app_.write("speech/test.script", "words.xml\nout(self ping tick)");
  SpeechScript script(queue_, u"%app_path%/speech/test.script");

  std::vector<std::string> spoken = names(script.phrase_files(7, 0));
  ASSERT_FALSE(spoken.empty());
  // At most kMaxDepth + 1 phrases come out, whatever the exact cut point. The last word, tick, is
  // still reached after the cycles are cut.
  EXPECT_LE(spoken.size(), static_cast<std::size_t>(Dictionary::kMaxDepth) + 1);
  EXPECT_EQ(spoken.back(), "tick");
}

TEST_F(SpeechScriptTest, line_ends_and_text_encodings_of_the_script_file_do_not_matter) {
  app_.write("speech/words.xml", word_dictionary());
  const std::string statements = "if(%H% == 7) out(yes) out(no)";
  // A byte-order mark, then CR LF, then the statements. The next line copies the code units' bytes
  // as they lie in memory, which this case names UTF-16LE.
  std::u16string wide = u"\xFEFFwords.xml\r\n" + std::u16string(statements.begin(), statements.end());
  std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  const std::pair<const char*, std::string> files[] = {
      {"LF", "words.xml\n" + statements},
      {"CR LF", "words.xml\r\n" + statements},
      {"UTF-16LE", utf16},
      {"trailing blanks", "words.xml \t\r\n" + statements + "\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    app_.write("speech/test.script", bytes);
    SpeechScript script(queue_, u"%app_path%/speech/test.script");
    EXPECT_TRUE(script.is_loaded()) << name;
    EXPECT_EQ(names(script.phrase_files(7, 0)), std::vector<std::string>{"yes"}) << name;
  }
}

TEST_F(SpeechScriptTest, a_script_without_a_line_feed_is_its_own_dictionary_name_and_statements) {
  // With no line feed, the whole content also serves as the dictionary's file name, so the
  // dictionary is written under the name out(yes).
  app_.write("speech/out(yes)", "<Dictionary><yes value=\"yes\"/></Dictionary>");
  app_.write("speech/test.script", "out(yes)");
  SpeechScript script(queue_, u"%app_path%/speech/test.script");
  EXPECT_EQ(names(script.phrase_files(7, 0)), std::vector<std::string>{"yes"});
}

// is_loaded reports only the script. phrase_files is empty when the script is missing, and also
// when the dictionary is missing, unterminated or wrongly rooted.
TEST_F(SpeechScriptTest, a_missing_script_or_dictionary_says_nothing) {
  SpeechScript missing(queue_, u"%app_path%/speech/none.script");
  EXPECT_FALSE(missing.is_loaded());
  EXPECT_TRUE(missing.phrase_files(0, 0).empty());

  app_.write("speech/test.script", "none.xml\nout(yes)");
  SpeechScript without_dictionary(queue_, u"%app_path%/speech/test.script");
  EXPECT_TRUE(without_dictionary.is_loaded());
  EXPECT_TRUE(without_dictionary.phrase_files(0, 0).empty());

  app_.write("speech/broken.xml", "<Dictionary><yes value=\"yes\"/>");
  app_.write("speech/test.script", "broken.xml\nout(yes)");
  EXPECT_TRUE(SpeechScript(queue_, u"%app_path%/speech/test.script").phrase_files(0, 0).empty());

  // The root element must be Dictionary: load returns false and find has no entry.
  app_.write("speech/other.xml", "<Words><yes value=\"yes\"/></Words>");
  Dictionary dictionary;
  EXPECT_FALSE(dictionary.load(u"%app_path%/speech/other.xml"));
  EXPECT_EQ(dictionary.find(u"yes"), nullptr);
}

TEST_F(SpeechScriptTest, say_time_queues_the_phrases_after_what_the_queue_holds) {
  // The inner block destroys the queue and script while this scheduler is still installed.
  CActiveScheduler scheduler;
  scheduler.install();
  {
    SoundQueue queue;
    app_.write("speech/words.xml", word_dictionary());
    app_.write("speech/test.script", std::string("words.xml\n") + kMidnightScript);
    SpeechScript script(queue, u"%app_path%/speech/test.script");
    queue.play(u"%app_path%/first.wav");
    script.say_time(7, 5);
    script.say_time(0, 0);
    // The order shows that say_time appends: first.wav stays at the head, then the two phrases for
    // 7:05, then the single midnight phrase.
    EXPECT_EQ(queue.pending(),
              (std::vector<std::u16string>{u"%app_path%/first.wav", u"\\Program Files\\Marn\\Bellwick\\speech\\h7.mp3",
                                           u"\\Program Files\\Marn\\Bellwick\\speech\\m5.mp3",
                                           u"\\Program Files\\Marn\\Bellwick\\speech\\midnight.mp3"}));
  }
}

}  // namespace
