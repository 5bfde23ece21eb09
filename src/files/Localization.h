// Localised texts: the process-wide key-to-text table and the per-set lists
// of puzzle texts, filled from "localization.xml".
#pragma once

#include "files/Parser.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tilvora {

// The puzzle texts of one set, in file order.
struct SetTextRecord {
    std::string name;
    std::vector<std::string> puzzleTexts;
};

// The tables may be read on the main thread while the loading thread fills
// them: every function here is safe against that, but the record that
// GetSetTexts answers is to be read only once loading has finished.

// The text for key; a key never defined yields "" and is entered with "".
std::string GetText(const std::string& key);
// Defines or replaces the text of key (the text is stored as given).
void SetText(const std::string& key, const std::string& text);
bool HasText(const std::string& key);
void ClearTexts();

// The record for a set name, created empty when absent.
SetTextRecord& GetSetTexts(const std::string& setName);
// Appends a puzzle text to the set's list.
void AddPuzzleText(const std::string& setName, const std::string& text);
// Puzzle text index of the set, or "" when the index is outside the list.
std::string GetPuzzleText(const std::string& setName, int index);
void ClearSetTexts();

// The key of a text that counts things, in the form its counts need: key,
// then "_" + word for every count that is exactly 1, when the data defines
// that form ("credits_time_hour" for one hour and 5 minutes); else key
// itself, which holds the plural form. Every form takes the same values.
std::string CountedTextKey(const std::string& key,
                           std::initializer_list<std::pair<const char*, int>> counts);

// Every "[br]" becomes a line feed, scanning left to right.
std::string ConvertText(const std::string& text);

// The engine's reader: elements named after keys, "id" and "pair" forms.
class Localization : public Parser {
public:
    void OnElementStart(const std::string& name) override;
    void OnText(const std::string& text) override;

protected:
    Localization() = default;
    ~Localization() = default;

    std::string currentKey;
};

// The game's reader: adds "set" elements whose "puzzle" children list the
// puzzle texts of that set. Constructing it parses the file.
class MyLocalization : public Localization {
public:
    MyLocalization();  // "properties/localization.xml"
    // Parses bytes already in memory (tools and tests); name is for messages.
    MyLocalization(std::string bytes, const std::string& name);

    void OnElementStart(const std::string& name) override;
    void OnText(const std::string& text) override;

private:
    std::string currentSet;
};

}  // namespace tilvora
