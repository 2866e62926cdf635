// qex: lines that carry an answer read without echo ([RESPONSE ... -NOECHO]): the answers
// noted while the line is read, and the mask that keeps them out of the echo, the &TEST
// display, the watch file and the trace.
#pragma once
#include <string>
#include <string_view>

namespace qex {

// Notes a text that the line being read now carries and that must not be shown (an empty one
// is passed over).
void secret_note(std::string_view text);
// Forgets the noted texts: the line engine calls it when it starts reading the next line.
void secret_clear();
// The line as it may be shown: when texts were noted, each of them in the line becomes one
// "#" per character, and a line in which none of them stands as noted (an answer changed by
// a function around it) becomes "#" per character as a whole. Without noted texts the line
// as it is.
std::string secret_mask(std::string_view line);

}  // namespace qex
