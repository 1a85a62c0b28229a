#pragma once

#include <optional>
#include <type_traits>
#include <utility>

// One field of a partial row: absent (not written, so the column keeps its value or takes its
// default) or present with a value, which may be null.
template <typename T>
class Field {
public:
    Field() = default;
    Field(std::nullopt_t)
        : m_present(true)
    {
    }
    Field(const std::optional<T> &value)
        : m_present(true)
        , m_value(value)
    {
    }
    template <typename U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Field>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    Field(U &&value)
        : m_present(true)
        , m_value(T(std::forward<U>(value)))
    {
    }

    static Field absent() { return Field(); }

    bool isPresent() const { return m_present; }
    // The present value (null when present as null, or when absent).
    const std::optional<T> &value() const { return m_value; }

    bool operator==(const Field &) const = default;

private:
    bool m_present = false;
    std::optional<T> m_value;
};
