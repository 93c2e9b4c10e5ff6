#pragma once
// The base of everything a scene holds (objects and components) and the weak link to it.

#include <memory>
#include <type_traits>

namespace pr {

/// Base of scene objects and components: carries the life token that weak links watch.
class Object {
public:
    Object() : life_(std::make_shared<char>(0)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    /// The token that expires when this object is deleted.
    std::weak_ptr<void> lifeToken() const { return life_; }

private:
    std::shared_ptr<void> life_;
};

/// A weak link to an object or component. Reads as empty once the target has been destroyed (at the
/// end of the frame in which destroy was asked for). Copyable and cheap.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->lifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or null once it is gone.
    T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { *this = Ref(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

}  // namespace pr
