// Small fixtures the engine tests share.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/context.h"
#include "engine/strings.h"

// A bare context (not initialised) made current with a known position.
class CurrentPosition {
 public:
  CurrentPosition(int line, int column) {
    context_.line = line;
    context_.column = column;
    previous_ = SetCurrentContext(&context_);
  }
  ~CurrentPosition() { SetCurrentContext(previous_); }
  CurrentPosition(const CurrentPosition&) = delete;
  CurrentPosition& operator=(const CurrentPosition&) = delete;
  InterpContext& Context() { return context_; }

 private:
  InterpContext context_;
  InterpContext* previous_ = nullptr;
};

// Switches the name compares for the life of the object.
class NameCompares {
 public:
  explicit NameCompares(bool exact) : previous_(NameComparesAreExact()) { SetExactNameCompares(exact); }
  ~NameCompares() { SetExactNameCompares(previous_); }
  NameCompares(const NameCompares&) = delete;
  NameCompares& operator=(const NameCompares&) = delete;

 private:
  bool previous_;
};

// Sets an environment variable (or unsets it with null) for the life of the object.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      saved_ = old;
      had_ = true;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentVariable() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};
