#pragma once
/// How the lines of a text stand within its box (and within the widest of them).

namespace engine {

enum class TextAlign { Left, Center, Right };

}  // namespace engine
