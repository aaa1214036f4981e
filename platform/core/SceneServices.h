#pragma once
/// The platform services a scene's behaviours use (audio, the device, the pointer, random
/// draws ...), put in by whoever owns them (the engine) and looked up by type. Core knows none
/// of their types: a behaviour includes the header of the service it asks for. The services
/// are not owned here and must outlive every lookup.
///
/// Lookups walk a short list (a dozen entries); a missing service is a wiring fault and
/// throws std::logic_error rather than handing out null.

#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

class SceneServices {
public:
    /// Registers `service` as the one of type T (replacing an earlier one).
    template <class T>
    void provide(T& service) {
        for (auto& [key, ptr] : entries_)
            if (key == keyOf<T>()) {
                ptr = &service;
                return;
            }
        entries_.emplace_back(keyOf<T>(), &service);
    }
    /// The service of type T, or null when none was provided.
    template <class T>
    T* find() const {
        for (const auto& [key, ptr] : entries_)
            if (key == keyOf<T>()) return static_cast<T*>(ptr);
        return nullptr;
    }
    /// The service of type T; throws std::logic_error when none was provided.
    template <class T>
    T& get() const {
        if (T* service = find<T>()) return *service;
        throw std::logic_error("a scene service was asked for but never provided");
    }

private:
    template <class T>
    static const void* keyOf() {
        static const char key = 0;  // one address per type for the whole program
        return &key;
    }
    std::vector<std::pair<const void*, void*>> entries_;
};

}  // namespace engine
