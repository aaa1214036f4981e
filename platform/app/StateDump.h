#pragma once
/// The JSON state dump of a running engine: the clock first, then the game's own members
/// (written by the game through a callback), then what the engine holds: the main camera,
/// the UI layers and texts, the draw list's summary, the sounds played and the preferences. It
/// only reads.
/// The schema is documented in the README (State dump).

#include <string>

#include "platform/app/GameHooks.h"
#include "platform/app/Json.h"

namespace engine {

class Engine;
class LocalGamesServices;

/// `time`, `unscaledTime`, `frame`, `timeScale` as members of `out`.
void writeClockState(Engine& engine, Json& out);
/// `camera`, `layers`, `texts`, `drawList`, `sounds`, `prefs`, `device`, `wallClock` and (desktop
/// client) `gamesService` as members of `out`.
void writeEngineState(Engine& engine, Json& out);
/// The desktop games client: sign-in state, every request, every report, achievements.
void writeGamesState(const LocalGamesServices& games, Json& out);

/// The whole dump as pretty JSON text, ending with a newline.
std::string stateDump(Engine& engine, const GameDumpFn& dumpGame);

/// Writes `stateDump` to `path` with `writeFileAtomically` (platform/io/AtomicFile.h): a reader
/// never sees half a dump, and only a regular file is ever replaced. False with `error` set
/// (one line) when the file cannot be written.
bool writeStateDump(const std::string& path, Engine& engine, const GameDumpFn& dumpGame,
                    std::string& error);

}  // namespace engine
