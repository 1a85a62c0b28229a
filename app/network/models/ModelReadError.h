#pragma once

#include <stdexcept>
#include <string>

// Thrown by a reply model's fromJson when the payload cannot be read: a value of the wrong JSON
// type, a missing required key, or a payload that is not an object.
class ModelReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
