#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace palvex {

// Why a step failed: the lines a front end prints after "Error... ", in order, as bytes
// (UTF-8, or whatever bytes a path came as), none ending in a line end. Usually one; a step
// that fails because a step it called failed adds what it was doing after the cause ("File
// a.png not PNG", then "Failed to read a.png"). None at all when the step has nothing to add
// to what its caller says: when libpng's own line, printed or collected as it came (see
// png/png_setup.cpp and platform/error_capture.h), told the cause, say.
class Problem {
 public:
  Problem() = default;
  explicit Problem(std::string line) { lines_.push_back(std::move(line)); }

  // This problem, then what the step that met it was doing.
  Problem Then(std::string line) && {
    lines_.push_back(std::move(line));
    return std::move(*this);
  }

  // The option ("--size") or input (its name as given) the problem concerns, so that a front
  // end can point at it without reading the lines; empty when it concerns none alone.
  Problem About(std::string subject) && {
    subject_ = std::move(subject);
    return std::move(*this);
  }

  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& subject() const { return subject_; }

 private:
  std::vector<std::string> lines_;
  std::string subject_;
};

// The lines as printed: each after "Error... ", each ending in a newline.
inline std::string ErrorLines(const Problem& problem) {
  std::string text;
  for (const std::string& line : problem.lines()) text += "Error... " + line + '\n';
  return text;
}

// What a step gives back: its value, or the problem that stopped it. palvex's one error form
// above the converter: the steps never print; the front end prints the problem once.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Problem problem) : state_(std::in_place_index<1>, std::move(problem)) {}

  explicit operator bool() const { return state_.index() == 0; }

  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(Value()); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  // Only of a failure.
  const Problem& problem() const& {
    assert(!*this);
    return std::get<1>(state_);
  }
  Problem&& problem() && {
    assert(!*this);
    return std::get<1>(std::move(state_));
  }

 private:
  T& Value() {
    assert(*this);
    return std::get<0>(state_);
  }
  const T& Value() const {
    assert(*this);
    return std::get<0>(state_);
  }

  std::variant<T, Problem> state_;
};

// A step that gives nothing back but whether it was done: `return {};` when it was.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Problem problem) : problem_(std::move(problem)) {}

  explicit operator bool() const { return !problem_; }

  const Problem& problem() const& {
    assert(!*this);
    return *problem_;
  }
  Problem&& problem() && {
    assert(!*this);
    return std::move(*problem_);
  }

 private:
  std::optional<Problem> problem_;
};

}  // namespace palvex
