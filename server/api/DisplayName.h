#pragma once
/// Display names players choose for the boards. A name is what other players read, so it must
/// not be able to hide or reorder text around it: control characters, bidirectional controls,
/// invisible joiners and private-use characters are refused, not stripped (the player sees why).
/// Runs of white space become one space and the ends are trimmed.

#include <optional>
#include <string>
#include <string_view>

namespace server {

/// At most this many characters (code points), after normalising.
constexpr size_t kMaxNameChars = 20;

struct NameCheck {
    std::optional<std::string> name;  ///< the normalised name when accepted
    std::string error;                ///< one line when refused
};

NameCheck normaliseDisplayName(std::string_view raw);

/// The name a player has before choosing one: "Player " and six digits of the player's id,
/// never anything read from the machine (the OS user name is nobody else's business).
std::string defaultDisplayName(std::string_view playerId);

}  // namespace server
