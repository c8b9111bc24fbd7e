#pragma once
// Errors cross module lines as values: a Result holds either the value or the error.
#include <string>
#include <utility>
#include <variant>

namespace zavrin {

template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}
inline Err<std::string> err(const char* e) { return Err<std::string>{std::string(e)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class E2>
  Result(Err<E2> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// A Result that carries no value, only success or an error.
struct Ok {};
template <class E = std::string>
using Status = Result<Ok, E>;

}  // namespace zavrin

// The one early return of errors as values: TRY(expr) evaluates a Result; when it
// failed, the enclosing function returns its error (converted to that function's
// error type: an IoError becomes its message where only a message is wanted);
// otherwise TRY gives its value, moved out. A statement expression (g++ and clang).
#define ZAVRIN_TRY_CAT2(a, b) a##b
#define ZAVRIN_TRY_CAT(a, b) ZAVRIN_TRY_CAT2(a, b)
#define ZAVRIN_TRY_AS(name, expr)                                   \
  __extension__({                                                   \
    auto&& name = (expr);                                           \
    if (!name.ok()) return ::zavrin::err(std::move(name.error()));  \
    std::move(name).value();                                        \
  })
#define TRY(expr) ZAVRIN_TRY_AS(ZAVRIN_TRY_CAT(zavrin_try_, __COUNTER__), expr)
