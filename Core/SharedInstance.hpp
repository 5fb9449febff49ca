#pragma once

#include <memory>
#include <type_traits>

namespace lv {

// A process-wide instance made on first use, on the platform installed then. Tests drop it so
// that the next use makes a fresh one on their own session. `Holder` is std::shared_ptr for a
// type that hands out weak references to itself.
template <class T, class Holder = std::unique_ptr<T>>
class SharedInstance {
public:
    static T& get() {
        auto& holder = slot();
        if (!holder) {
            if constexpr (std::is_same_v<Holder, std::shared_ptr<T>>)
                holder = std::make_shared<T>();
            else
                holder = std::make_unique<T>();
        }
        return *holder;
    }
    static void reset() { slot().reset(); }

private:
    static Holder& slot() {
        static Holder holder;
        return holder;
    }
};

}  // namespace lv
