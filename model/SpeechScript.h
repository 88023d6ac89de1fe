// Saying the time from recorded phrases. A speech script ("*.script") picks one sentence
// for an hour and minute by "if(...)" conditions and "out(...)" sentences; its phrase
// dictionary (an XML document named on the script's first line) turns each word of the
// sentence into phrase files ("<value>.mp3" beside the dictionary) or into other words.
//
//   en.xml
//   if(%H% == 0 & %M% == 0) out(midnight)
//   out(its h%H% m%M%)
//
// Conditions compare the operands %H%, %M%, %60-M%, %H+1%, %H-1% and integers with
// > < >= <= == !=, chained strictly left to right by & and |. A sentence's templates are
// replaced once each by their numbers. Words the dictionary lacks are skipped.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class SoundQueue;

class Dictionary final {
 public:
  struct Entry {
    // Other entries' keys, separated by spaces; spoken when there is no value.
    std::u16string composition;
    // A phrase file's name without its extension.
    std::u16string value;
  };

  // Reads the document's root "Dictionary": each child element is an entry keyed by its
  // name (exact case), with the attributes "value" and "composition"; of two entries with
  // one key the first counts. False when the root is missing.
  bool load(std::u16string_view path);

  // The folder of the document, up to and including its last separator.
  const std::u16string& folder() const { return folder_; }
  const Entry* find(std::u16string_view key) const;
  // Appends the phrase files the word speaks, depth first. An unknown word adds nothing;
  // a composition that leads back to itself is cut off after kMaxDepth levels.
  void expand(std::u16string_view word, std::vector<std::u16string>& files) const;

  static constexpr int kMaxDepth = 16;

 private:
  void expand(std::u16string_view word, std::vector<std::u16string>& files, int depth) const;

  std::u16string folder_;
  std::map<std::u16string, Entry, std::less<>> entries_;
};

class SpeechScript final {
 public:
  // Borrows the queue; loads the script. A script that cannot be read says nothing.
  SpeechScript(SoundQueue& queue, std::u16string_view path);
  SpeechScript(const SpeechScript&) = delete;
  SpeechScript& operator=(const SpeechScript&) = delete;

  // True when the script file was read (its dictionary may still have failed).
  bool is_loaded() const { return loaded_; }
  const Dictionary& dictionary() const { return dictionary_; }

  // Queues the phrases of that time after whatever the queue holds; they play
  // asynchronously.
  void say_time(int hour, int minute);
  // The phrase files say_time queues for that time, in order, macros expanded.
  std::vector<std::u16string> phrase_files(int hour, int minute) const;

 private:
  bool load(std::u16string_view path);

  SoundQueue& queue_;
  bool loaded_ = false;
  std::u16string statements_;
  Dictionary dictionary_;
};
