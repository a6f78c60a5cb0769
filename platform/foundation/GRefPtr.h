#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace core {

// How a reference-counted GLib type is referenced and released. Every GObject uses the default;
// boxed types with their own counting add a specialisation below.
template <typename T> struct GRefTraits {
    static T* ref(T* object) { return static_cast<T*>(g_object_ref(object)); }
    static void unref(T* object) { g_object_unref(object); }
};

template <> struct GRefTraits<GUri> {
    static GUri* ref(GUri* uri) { return g_uri_ref(uri); }
    static void unref(GUri* uri) { g_uri_unref(uri); }
};

template <> struct GRefTraits<GBytes> {
    static GBytes* ref(GBytes* bytes) { return g_bytes_ref(bytes); }
    static void unref(GBytes* bytes) { g_bytes_unref(bytes); }
};

template <> struct GRefTraits<GSource> {
    static GSource* ref(GSource* source) { return g_source_ref(source); }
    static void unref(GSource* source) { g_source_unref(source); }
};

// Owns one reference to a GLib object. Copying takes another reference, moving hands it over and
// destruction releases it. A reference that GLib hands over ("transfer full") is taken with
// adoptGRef(); a borrowed pointer ("transfer none") is kept by constructing from it.
template <typename T> class GRefPtr {
public:
    GRefPtr() noexcept = default;
    GRefPtr(std::nullptr_t) noexcept {}
    explicit GRefPtr(T* borrowed) : m_ptr(borrowed ? GRefTraits<T>::ref(borrowed) : nullptr) {}
    GRefPtr(const GRefPtr& other) : GRefPtr(other.m_ptr) {}
    GRefPtr(GRefPtr&& other) noexcept : m_ptr(other.release()) {}
    ~GRefPtr() { reset(); }

    GRefPtr& operator=(GRefPtr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    // Gives up the reference without releasing it (for a GLib call that takes ownership).
    [[nodiscard]] T* release() noexcept { return std::exchange(m_ptr, nullptr); }

    void reset() noexcept {
        if (T* old = std::exchange(m_ptr, nullptr))
            GRefTraits<T>::unref(old);
    }

    template <typename U> friend GRefPtr<U> adoptGRef(U* owned) noexcept;

private:
    T* m_ptr = nullptr;
};

// Takes over a reference the caller already owns.
template <typename T> GRefPtr<T> adoptGRef(T* owned) noexcept {
    GRefPtr<T> ptr;
    ptr.m_ptr = owned;
    return ptr;
}

// Frees single-owner GLib memory: strings with g_free, errors with g_error_free.
template <typename T> struct GFreeDeleter {
    void operator()(T* pointer) const noexcept { g_free(pointer); }
};

template <> struct GFreeDeleter<GError> {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};

template <typename T> using GUniquePtr = std::unique_ptr<T, GFreeDeleter<T>>;

} // namespace core
