#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

// A growable array of trivially copyable values on malloc and realloc. Large blocks grow by
// remapping their pages rather than by copying them, so growing never holds two copies, and
// capacity that is never written costs no memory.
template <typename T> class GrowingBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingBuffer() = default;
    ~GrowingBuffer() { std::free(m_data); }
    GrowingBuffer(GrowingBuffer&& other) noexcept
        : m_data{std::exchange(other.m_data, nullptr)}, m_size{std::exchange(other.m_size, 0)},
          m_capacity{std::exchange(other.m_capacity, 0)} {}
    GrowingBuffer& operator=(GrowingBuffer&& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    T& operator[](size_t index) { return m_data[index]; }
    const T& operator[](size_t index) const { return m_data[index]; }

    // New values are left unset.
    void resizeUninitialized(size_t size) {
        if (size > m_capacity)
            reallocate(std::max(size, m_capacity + m_capacity / 2));
        m_size = size;
    }
    void reserve(size_t capacity) {
        if (capacity > m_capacity)
            reallocate(capacity);
    }
    // Makes room for `count` more values and returns where they go; the size grows by them.
    T* extend(size_t count) {
        const size_t old = m_size;
        resizeUninitialized(m_size + count);
        return m_data + old;
    }
    // Gives memory back down to `capacity`, never below the size.
    void shrink(size_t capacity) {
        if (capacity < m_size)
            capacity = m_size;
        if (capacity < m_capacity)
            reallocate(capacity);
    }

private:
    void reallocate(size_t capacity) {
        if (capacity == 0) {
            std::free(std::exchange(m_data, nullptr));
            m_capacity = 0;
            return;
        }
        void* grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
