#pragma once
// The text interfaces of an entry object: its text, caret and selection read from
// the record (in characters, as the toolkit counts), and edits a reader makes
// turned into requests (in bytes, as the program counts).
#include <glib.h>

#include <cstdint>
#include <string>

namespace zavrin::atk_glue {

void text_iface_init(gpointer iface, gpointer data);
void editable_text_iface_init(gpointer iface, gpointer data);

// Characters before byte `byte` of `text` (a byte inside a character counts it).
long char_offset(const std::string& text, std::uint64_t byte);
// The byte where character `chars` starts (the end for anything past it).
std::uint64_t byte_offset(const std::string& text, long chars);

}  // namespace zavrin::atk_glue
