// Locked sections: a submenu behind a password prompt, asked again at every entry; and the
// game item, whose reward shows the stored password that opens them.
#pragma once

#include <cstdint>

#include "shell/archive_format.h"

namespace skarnvale {

// The most characters the prompt takes, and of a stored password that are compared.
constexpr int kPasswordLength = 24;

// Asks for the password stored at the archive offset (`size` bytes, scrambled) and returns
// whether the text typed equals it. Letters are upper-cased as they are typed. Leaves the
// screen faded out and the text cursor hidden.
bool PasswordPrompt(int32_t offset, int32_t size);

// Item `item` of `record`, a locked section: the prompt, and when the password is right the
// item's picture and the section's menu, whose record follows the stored password.
void OpenLockedSection(const MenuRecord& record, int item);

// Item `item` of `record`, the game: the maze, whose reward shows the stored password in
// double quotes.
void OpenGame(const MenuRecord& record, int item);

}  // namespace skarnvale
