#pragma once
// What the description screen and the save dialog share: the tags of their
// description children, the texts' working limits, the refill of the author
// and tag picks from a storage, a pick copied into its field, and the end of
// an edit (the editor's key grab released).
//
// Threads: the main thread.
#include <cstddef>
#include <string>

class ZMFrame;
class ZMPresetStorage;
class ZMTextEdit;
class ZMViewContainer;

namespace zmdescription {

// Children by tag: the author field and its pick, the four tag fields
// (tag 1 to tag 4) and their picks, the rating menu.
constexpr int kAuthorPick = 2;
constexpr int kAuthorField = 3;
constexpr int kRatingMenu = 6;
constexpr int kFirstTagPick = 7;    // 7 to 10
constexpr int kFirstTagField = 11;  // 11 to 14
constexpr int kTagCount = 4;

// An edited text is stored with at most this many bytes; a shown name has at
// most kShownNameBytes. Neither is cut inside a UTF-8 sequence.
constexpr std::size_t kEditedTextBytes = 127;
constexpr std::size_t kShownNameBytes = 63;

// [any] text's longest prefix of at most maxBytes bytes that ends on a whole
// UTF-8 sequence.
std::string cutText(const std::string& text, std::size_t maxBytes);

// [main] The owner's text field with the tag; null when it has none or the
// child is not a text field.
ZMTextEdit* textField(const ZMViewContainer& owner, int tag);
// [main] Replaces the field's text when it differs (the field is then dirty);
// false when nothing changed.
bool setFieldText(ZMTextEdit* field, const std::string& text);
// [main] The field's text cut to kEditedTextBytes.
std::string editedText(const ZMTextEdit& field);

// [main] The author pick (tag 2) gets the storage's authors in list order, the
// four tag picks (tags 7 to 10) its tag names in bytewise order (case
// matters). Picks the owner lacks are skipped; nothing without a storage.
void fillPicks(const ZMViewContainer& owner, const ZMPresetStorage* storage);
// [main] The pick's current entry becomes the text of the field with
// fieldTag (when they differ); nothing when either is missing or the pick
// has no current entry.
void copyPickIntoField(const ZMViewContainer& owner, int pickTag, int fieldTag);

// [main] Clears the key-grab flag of the frame's editor (no editor: nothing).
void releaseKeys(ZMFrame* frame);

}  // namespace zmdescription
